#pragma once
// Base of the program's document windows: registers itself as a document window and shows the
// installed menu bar in its own QMenuBar. A window that is hidden and shown again has the focus
// in the control that had it, as a window that is put away keeps its first responder.

#include <QMainWindow>
#include <QPointer>

namespace framework {

class DocumentWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit DocumentWindow(QWidget* parent = nullptr);

protected:
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QPointer<QWidget> mFocusWhenHidden;
};

} // namespace framework
