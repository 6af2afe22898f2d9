#pragma once
// Base of the program's document windows: registers itself as a document window and shows the
// installed menu bar in its own QMenuBar.

#include <QMainWindow>

namespace framework {

class DocumentWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit DocumentWindow(QWidget* parent = nullptr);
};

} // namespace framework
