/*
 * Turns an OpenFileRequest into a configured Qt dialog and steers two routes to one end:
 * eventFilter catches a double click or Return inside a view, accept catches the rest, and both
 * ask IsPackage before ChoosePackage stores the path that Chosen then returns. Without package
 * suffixes no view is watched, IsPackage answers false and Qt's behaviour stays.
 */
#include "framework/ui/OpenFileDialog.h"

#include "framework/ui/WindowRegistry.h"

#include <QAbstractItemView>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>

namespace framework {

namespace {

// The file path of the item at index, empty when it has none.
QString PathAt(const QModelIndex& index) {
    // An invalid index, such as one from a click below the last row, gives an invalid QVariant and
    // so an empty path.
    const QVariant path = index.data(QFileSystemModel::FilePathRole);
    return path.typeId() == QMetaType::QString ? path.toString() : QString();
}

} // namespace

OpenFileDialog::OpenFileDialog(const OpenFileRequest& request, QWidget* parent)
    : QFileDialog(parent, request.title, request.directory),
      packageSuffixes_(request.packageSuffixes) {
    // Registered, so that the menu bar's Edit commands reach its text field.
    WindowRegistry::Instance().Add(this, WindowKind::Modal);
    // Qt's own dialog, so that its views can be told about packages.
    setOption(QFileDialog::DontUseNativeDialog);
    setNameFilters(request.nameFilters);
    setFileMode(request.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    if (!request.prompt.isEmpty()) {
        if (auto* const grid = qobject_cast<QGridLayout*>(layout())) {
            auto* const prompt = new QLabel(request.prompt, this);
            prompt->setObjectName(QStringLiteral("promptTxt"));
            // rowCount() is the first row past the existing ones, so the prompt takes a new bottom
            // row across all columns.
            grid->addWidget(prompt, grid->rowCount(), 0, 1, grid->columnCount());
        }
    }
    if (!packageSuffixes_.isEmpty()) {
        // The file list and the detail view; the side bar names places, not items.
        for (const char* name : {"listView", "treeView"}) {
            if (auto* const view = findChild<QAbstractItemView*>(QLatin1String(name))) {
                // Keys arrive at the view itself but mouse events at its viewport, so both need
                // the filter.
                view->installEventFilter(this);
                view->viewport()->installEventFilter(this);
                views_.push_back(view);
            }
        }
    }
}

QStringList OpenFileDialog::Chosen() const {
    return chosenPackage_.isEmpty() ? selectedFiles() : chosenPackage_;
}

void OpenFileDialog::accept() {
    // Qt's dialog does not count folders among the selected files, so the package is taken from
    // the name field, or else from the one selected item.
    QStringList candidates;
    if (const auto* const name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
        if (!name->text().isEmpty()) {
            // A typed name is taken relative to the folder shown: Foo.app in /Apps becomes
            // /Apps/Foo.app, while an absolute path stays as typed.
            candidates << directory().absoluteFilePath(name->text());
        }
    }
    for (const QPointer<QAbstractItemView>& view : views_) {
        if (view == nullptr || !view->isVisible() || view->selectionModel() == nullptr) {
            continue;
        }
        const QModelIndexList selected = view->selectionModel()->selectedRows();
        // Several selected rows name no single package, so they are left to Qt's own accept.
        if (selected.size() == 1) {
            candidates << PathAt(selected.front());
        }
    }
    for (const QString& candidate : candidates) {
        if (IsPackage(candidate)) {
            ChoosePackage(candidate);
            return;
        }
    }
    QFileDialog::accept();
}

bool OpenFileDialog::eventFilter(QObject* watched, QEvent* event) {
    // The watched object is either a view or its viewport, whose parent is the view.
    auto* const view = qobject_cast<QAbstractItemView*>(watched) != nullptr
                           ? static_cast<QAbstractItemView*>(watched)
                           : qobject_cast<QAbstractItemView*>(watched->parent());
    if (view == nullptr) {
        return QFileDialog::eventFilter(watched, event);
    }
    QString path;
    if (event->type() == QEvent::MouseButtonDblClick && watched == view->viewport()) {
        path = PathAt(view->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint()));
    } else if (event->type() == QEvent::KeyPress && watched == view) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            path = PathAt(view->currentIndex());
        }
    }
    if (!path.isEmpty() && IsPackage(path)) {
        ChoosePackage(path);
        // Swallows the event; passed on, it would let the view activate the folder and the dialog
        // enter it.
        return true;
    }
    return QFileDialog::eventFilter(watched, event);
}

bool OpenFileDialog::IsPackage(const QString& path) const {
    const QFileInfo info(path);
    if (!info.isDir()) {
        return false;
    }
    for (const QString& suffix : packageSuffixes_) {
        // The name must be longer than the suffix: with .app, Foo.APP matches (7 against 4
        // characters), a folder named just .app does not.
        if (info.fileName().endsWith(suffix, Qt::CaseInsensitive) &&
            info.fileName().size() > suffix.size()) {
            return true;
        }
    }
    return false;
}

void OpenFileDialog::ChoosePackage(const QString& path) {
    chosenPackage_ = QStringList{QFileInfo(path).absoluteFilePath()};
    // Skips both accept overrides: this class's would search for a package again, and
    // QFileDialog's would enter the folder instead of closing.
    QDialog::accept();
}

} // namespace framework
