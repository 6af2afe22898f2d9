/*
 * Asks the user which of several preferences files is meant and hands back the chosen entry, or
 * null when the dialog is cancelled. Choose runs it all: it fills the list, blocks in exec, then
 * reads the result. The rows show only text; the entries themselves sit in mRowTags, and a row's
 * index is the link between the two. The buttons record the outcome in mAccepted before they end
 * the dialog, and Result needs both that flag and a selected row.
 */
#include "chooser/ChoosePrefsFileDlg.h"

#include "domains/PrefsID.h"
#include "framework/ui/ExceptionGuard.h"
#include "framework/ui/WindowRegistry.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <functional>

namespace {

constexpr int kTypeColumnWidth = 80;
constexpr int kButtonWidth = 80;

// The list raises its double click wherever it lands, on a row or on empty space.
class ChoiceList : public QTreeWidget {
public:
    explicit ChoiceList(std::function<void()> doubleClick) : mDoubleClick(std::move(doubleClick)) {}

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        QTreeWidget::mouseDoubleClickEvent(event);
        framework::Guard(mDoubleClick);
    }

private:
    std::function<void()> mDoubleClick;
};

} // namespace

ChoosePrefsFileDlg::ChoosePrefsFileDlg()
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    framework::WindowRegistry::Instance().Add(this, framework::WindowKind::Modal);
    setWindowTitle(QStringLiteral("Choose Prefs File"));
    setMinimumSize(64, 64);
    resize(674, 180);

    promptTxt = new QLabel(QStringLiteral("There is more than one preferences file for the "
                                          "bundle ID ^0"));
    promptTxt->setObjectName(QStringLiteral("promptTxt"));
    promptTxt->setTextInteractionFlags(Qt::NoTextInteraction);

    // The callback captures the dialog, which becomes the list's parent through the layout below
    // and destroys it, so the list does not outlive what it calls.
    theList = new ChoiceList([this] { theList_DoubleClick(); });
    theList->setObjectName(QStringLiteral("theList"));
    theList->setColumnCount(2);
    theList->setHeaderLabels({QStringLiteral("Type"), QStringLiteral("Path")});
    theList->setRootIsDecorated(false);
    theList->setItemsExpandable(false);
    theList->setSelectionMode(QAbstractItemView::SingleSelection);
    // Sorting must stay off: Result looks entries up by row index, and reordered rows would no
    // longer match mRowTags.
    theList->setSortingEnabled(false);
    theList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    theList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    theList->setAllColumnsShowFocus(true);
    theList->header()->setSectionsMovable(false);
    theList->header()->setStretchLastSection(true);
    // The type column keeps its 80 pixels while the path takes up the remaining width, which suits
    // a list without a horizontal scroll bar.
    theList->header()->setSectionResizeMode(0, QHeaderView::Fixed);
    theList->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    theList->header()->resizeSection(0, kTypeColumnWidth);
    // The program's points are pixels, as in the chooser's list.
    QFont listFont = theList->font();
    listFont.setPixelSize(12);
    theList->setFont(listFont);

    cancelBut = new QPushButton(QStringLiteral("Cancel"));
    cancelBut->setObjectName(QStringLiteral("cancelBut"));
    // With auto-default on, Cancel would become the default button whenever it had the focus, and
    // Return would cancel instead of meaning OK.
    cancelBut->setAutoDefault(false);
    cancelBut->setMinimumWidth(kButtonWidth);
    okBut = new QPushButton(QStringLiteral("OK"));
    okBut->setObjectName(QStringLiteral("okBut"));
    okBut->setDefault(true);
    okBut->setMinimumWidth(kButtonWidth);
    // Nothing is selected yet; theList_Change enables the button once a row is.
    okBut->setEnabled(false);

    auto* const buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->addStretch(1);
    buttons->addWidget(cancelBut);
    buttons->addWidget(okBut);
    // The widgets were made without a parent. This layout belongs to the dialog, so adding them to
    // it makes the dialog their parent.
    auto* const column = new QVBoxLayout(this);
    column->setContentsMargins(20, 14, 20, 20);
    column->setSpacing(12);
    column->addWidget(promptTxt);
    column->addWidget(theList, 1);
    column->addLayout(buttons);

    // Tab order can only be set between widgets of one window, hence after the layout has taken
    // them in.
    setTabOrder(theList, cancelBut);
    setTabOrder(cancelBut, okBut);

    connect(okBut, &QPushButton::clicked, this,
            framework::Guarded([this](bool) { okBut_Action(); }));
    connect(cancelBut, &QPushButton::clicked, this,
            framework::Guarded([this](bool) { cancelBut_Action(); }));
    connect(theList, &QTreeWidget::itemSelectionChanged, this,
            framework::Guarded([this] { theList_Change(); }));
}

std::shared_ptr<const PrefsID> ChoosePrefsFileDlg::Choose(const PrefsIDs& ids) {
    ChoosePrefsFileDlg dialog;
    dialog.Fill(ids);
    dialog.exec();
    // Read before close(), since reject() clears mAccepted. The shared pointer keeps the entry
    // alive after the dialog on the stack is gone.
    const std::shared_ptr<const PrefsID> result = dialog.Result();
    dialog.close();
    return result;
}

void ChoosePrefsFileDlg::Fill(const PrefsIDs& ids) {
    // The prompt takes its bundle ID from the first entry alone; with an empty list or a null
    // first entry the text stays as it is.
    if (!ids.empty() && ids.front()) {
        QString prompt = promptTxt->text();
        const qsizetype mark = prompt.indexOf(QStringLiteral("^0"));
        if (mark >= 0) {
            // Replacing by position touches just the first mark, so a "^0" inside the bundle ID
            // itself is left alone.
            prompt.replace(mark, 2, QString::fromStdString(ids.front()->BundleID()));
        }
        promptTxt->setText(prompt);
    }
    for (const std::shared_ptr<const PrefsID>& id : ids) {
        // A null entry gets neither a row nor a tag, which keeps both numberings equal: from A,
        // null, B come rows 0 and 1, and row 1 leads to B.
        if (!id) {
            continue;
        }
        auto* const row = new QTreeWidgetItem(theList);
        row->setText(0, QString::fromStdString(id->Type()));
        row->setText(1, QString::fromStdString(id->Path()));
        row->setToolTip(1, row->text(1));
        mRowTags.push_back(id);
    }
    // No row starts out chosen, so the user has to pick one before OK can be pressed.
    theList->clearSelection();
    theList->setCurrentItem(nullptr);
}

int ChoosePrefsFileDlg::ListIndex() const {
    const QList<QTreeWidgetItem*> selected = theList->selectedItems();
    return selected.isEmpty() ? -1 : theList->indexOfTopLevelItem(selected.front());
}

std::shared_ptr<const PrefsID> ChoosePrefsFileDlg::Result() const {
    const int index = ListIndex();
    // The flag is tested as well as the row, because a row can still be selected when the user
    // cancels.
    if (!mAccepted || index < 0 || static_cast<std::size_t>(index) >= mRowTags.size()) {
        return nullptr;
    }
    return mRowTags[static_cast<std::size_t>(index)];
}

void ChoosePrefsFileDlg::okBut_Action() {
    mAccepted = true;
    done(QDialog::Accepted);
}

void ChoosePrefsFileDlg::cancelBut_Action() {
    mAccepted = false;
    done(QDialog::Rejected);
}

void ChoosePrefsFileDlg::reject() {
    // Escape, or any other way of closing: the same as Cancel.
    cancelBut_Action();
}

void ChoosePrefsFileDlg::theList_Change() {
    okBut->setEnabled(ListIndex() >= 0);
}

void ChoosePrefsFileDlg::theList_DoubleClick() {
    // The double click may have landed on empty space, so the selection decides. Going through the
    // button's click takes the same guarded path as OK and does nothing while the button is
    // disabled.
    if (theList->selectedItems().size() == 1) {
        okBut->click();
    }
}
