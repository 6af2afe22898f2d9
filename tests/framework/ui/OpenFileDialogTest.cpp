// The Open dialog chooses a package folder ("Tool.app") as one item, by double click, Return or
// the Open button, and still enters an ordinary folder.
#include "framework/ui/OpenFileDialog.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

using framework::OpenFileDialog;

// Each test gets its own temporary folder with a package folder, a plain folder and a file, and a
// request that opens there. QTemporaryDir removes the folder when the fixture is destroyed.
class OpenFileDialogTest : public ::testing::Test {
protected:
    OpenFileDialogTest() {
        // mkpath creates the missing parents too, so this one call makes both Tool.app and the
        // folder inside it.
        QDir(folder.path()).mkpath(QStringLiteral("Tool.app/Contents"));
        QDir(folder.path()).mkpath(QStringLiteral("Plain"));
        QFile file(folder.filePath(QStringLiteral("a.plist")));
        // Opening for writing is enough to create the file. It stays empty and is closed when file
        // goes out of scope.
        file.open(QIODevice::WriteOnly);
        request.title = QStringLiteral("Open");
        request.prompt = QStringLiteral("Choose one");
        request.directory = folder.path();
        request.packageSuffixes = {QStringLiteral(".app")};
    }

    // The list view's index of the item of that name, once the folder has been read.
    static QModelIndex IndexOf(QAbstractItemView& view, const QString& name) {
        QModelIndex found;
        // The rows turn up only while events are processed, so the search is repeated by qWaitFor,
        // for at most five seconds.
        const bool listed = QTest::qWaitFor(
            [&] {
                // The root is asked for again on each try, because the model may still be changing
                // between tries.
                const QModelIndex root = view.rootIndex();
                for (int row = 0; row < view.model()->rowCount(root); ++row) {
                    const QModelIndex index = view.model()->index(row, 0, root);
                    if (index.data().toString() == name) {
                        found = index;
                        return true;
                    }
                }
                return false;
            },
            5000);
        // An invalid index stands for "not listed in time", and the caller has to check for it
        // before using the index.
        return listed ? found : QModelIndex();
    }

    QTemporaryDir folder;
    framework::OpenFileRequest request;
};

// Three gestures are tried on two items. On the package each must finish the dialog with the
// package's path as the choice. On the plain folder each must leave the dialog open and move it
// into that folder.
TEST_F(OpenFileDialogTest, APackageFolderIsChosenAndAPlainFolderEntered) {
    struct Case {
        const char* what;
        const char* item;
        std::function<void(OpenFileDialog&, QAbstractItemView&, const QModelIndex&)> act;
        bool accepted;
    };
    const auto doubleClick = [](OpenFileDialog&, QAbstractItemView& view, const QModelIndex& at) {
        // A double click begins with a click, as the views expect.
        const QPoint center = view.visualRect(at).center();
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, center);
        QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, center);
    };
    const auto returnKey = [](OpenFileDialog&, QAbstractItemView& view, const QModelIndex& at) {
        // Return acts on the current item, so the item is made current first. The key goes to the
        // view, which handles the keyboard, unlike the clicks.
        view.setCurrentIndex(at);
        QTest::keyClick(&view, Qt::Key_Return);
    };
    const auto openButton = [](OpenFileDialog& dialog, QAbstractItemView& view,
                               const QModelIndex& at) {
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(at).center());
        dialog.accept(); // what the Open button does
    };
    const Case cases[] = {
        {"double click on the package", "Tool.app", doubleClick, true},
        {"Return on the package", "Tool.app", returnKey, true},
        {"Open with the package selected", "Tool.app", openButton, true},
        {"double click on a plain folder", "Plain", doubleClick, false},
        {"Return on a plain folder", "Plain", returnKey, false},
        {"Open with a plain folder selected", "Plain", openButton, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new dialog for each case starts in the request's folder again, even after a case that
        // entered the plain folder.
        OpenFileDialog dialog(request);
        dialog.show();
        // The view is found by its object name, so a change of that name in the dialog makes this
        // lookup give null.
        auto* const view = dialog.findChild<QAbstractItemView*>(QStringLiteral("listView"));
        ASSERT_NE(view, nullptr);
        const QModelIndex index = IndexOf(*view, QString::fromLatin1(c.item));
        ASSERT_TRUE(index.isValid());
        c.act(dialog, *view, index);
        if (c.accepted) {
            // The dialog is shown and not executed, so the outcome is read from result() after the
            // gesture.
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
            EXPECT_EQ(dialog.Chosen(), QStringList{folder.filePath(QString::fromLatin1(c.item))});
        } else {
            EXPECT_TRUE(dialog.isVisible());
            // The move into the folder may finish after the gesture has returned, so it is waited
            // for.
            EXPECT_TRUE(QTest::qWaitFor([&] {
                return dialog.directory().absolutePath() ==
                       folder.filePath(QStringLiteral("Plain"));
            }));
        }
    }
}

TEST_F(OpenFileDialogTest, ShowsItsTitleAndPrompt) {
    OpenFileDialog dialog(request);
    EXPECT_EQ(dialog.windowTitle(), "Open");
    const auto* const prompt = dialog.findChild<QLabel*>(QStringLiteral("promptTxt"));
    // The label is dereferenced next, so a missing one must end the test here.
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->text(), "Choose one");
}

} // namespace
