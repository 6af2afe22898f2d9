#pragma once
// The program's Open dialog: Qt's own file dialog (the same on every desktop) with a prompt line,
// and folders that stand for one item, such as application bundles, chosen as a whole: a double
// click, Return or the Open button on such a folder chooses it instead of entering it.

#include "framework/ui/ShellTypes.h"

#include <QAbstractItemView>
#include <QFileDialog>
#include <QPointer>

#include <vector>

namespace framework {

class OpenFileDialog : public QFileDialog {
    Q_OBJECT
public:
    explicit OpenFileDialog(const OpenFileRequest& request, QWidget* parent = nullptr);

    // The chosen paths once the dialog was accepted.
    QStringList Chosen() const;

    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool IsPackage(const QString& path) const;
    // Accepts the dialog with the package at path.
    void ChoosePackage(const QString& path);

    QStringList packageSuffixes_;
    // The file list and the detail view, when packages are chosen as items.
    std::vector<QPointer<QAbstractItemView>> views_;
    QStringList chosenPackage_;
};

} // namespace framework
