/*
 * Builds and runs a modal sheet that asks for a key and a type, handing both back through the
 * caller's strings. Enter resets the state, fills the controls and blocks in exec(); the button
 * handlers end that wait by hiding the window, and mAccepted tells Add from Cancel. Meanwhile each
 * text change runs validateName against the dictionary held in mParentDict, while segment clicks
 * and Ctrl+digit both write mTypeIdx. The segment position is the shared code for a type, so both
 * title tables and the shortcut digits must keep one order.
 */
#include "valuelist/NewValueWin.h"

#include "corefoundation/CFString.h"
#include "framework/TextTrim.h"
#include "framework/ui/ExceptionGuard.h"
#include "framework/ui/KeyText.h"
#include "framework/ui/LineEditLength.h"
#include "framework/ui/Listbox.h"
#include "framework/ui/SegmentedControl.h"
#include "framework/ui/Services.h"
#include "framework/ui/WindowRegistry.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <array>

namespace {

// Parallel to kTypeNames: the same index means the same type in both. Only the first entry
// differs, "Dict" on the segment against "Dictionary" in the value given to callers.
constexpr std::array<const char*, 7> kSegmentTitles = {"Dict",    "Array", "String", "Number",
                                                       "Boolean", "Date",  "Data"};
constexpr std::array<const char*, 7> kTypeNames = {"Dictionary", "Array", "String", "Number",
                                                   "Boolean",    "Date",  "Data"};
constexpr std::int64_t kStringIndex = 2;

QLabel* MakeLabel(QWidget* parent, const char* name, const char* text, QRect geometry,
                  Qt::Alignment alignment) {
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(geometry);
    label->setAlignment(alignment | Qt::AlignVCenter);
    return label;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const char* text, QRect geometry) {
    auto* button = new QPushButton(QString::fromUtf8(text), parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(geometry);
    // An auto-default button in a dialog becomes the default while it has focus; turning that off
    // leaves Add as the one set with setDefault.
    button->setAutoDefault(false);
    return button;
}

bool HasKey(const CoreFoundation::CFDictionary& dictionary, const std::string& key) {
    return dictionary.HasKey(CoreFoundation::MakeCFString(key));
}

} // namespace

NewValueWin::NewValueWin(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("NewValueWin"));
    // A sheet: a title, no close, minimise, maximise or full-screen button, not resizable.
    setWindowFlags(Qt::Sheet | Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(QString::fromLatin1(kTitle));
    setWindowModality(Qt::WindowModal);
    setFixedSize(581, 137);
    framework::WindowRegistry::Instance().Add(this, framework::WindowKind::Modal);
    CreateControls();
}

NewValueWin::~NewValueWin() = default;

// The labels, buttons and line edit are made with this window as parent, so Qt deletes them with
// it and the raw pointers need no cleanup.
void NewValueWin::CreateControls() {
    mNameEdit = new QLineEdit(this);
    mNameEdit->setObjectName(QStringLiteral("nameEdit"));
    mNameEdit->setGeometry(82, 14, 463, 22);
    // A key is taken as long as a cell's editor takes one, never cut without a word.
    mNameEdit->setMaxLength(static_cast<int>(framework::Listbox::kLongestEditText));
    framework::GuardLineEditLength(*mNameEdit);
    // Key presses go to the focused line edit before the dialog, so the filter is what lets
    // Ctrl+digit work while a key is being typed. It also reports the loss of focus.
    mNameEdit->installEventFilter(this);
    connect(mNameEdit, &QLineEdit::textChanged, this,
            framework::Guarded([this](const QString&) { nameEdit_TextChange(); }));

    mLabel1 = MakeLabel(this, "Label1", "Key:", {6, 15, 64, 20}, Qt::AlignRight);

    mOkBut = MakeButton(this, "okBut", "Add", {481, 97, 80, 20});
    mOkBut->setDefault(true);
    connect(mOkBut, &QPushButton::clicked, this,
            framework::Guarded([this](bool) { okBut_Action(); }));

    mCancelBut = MakeButton(this, "cancelBut", "Cancel", {389, 97, 80, 20});
    connect(mCancelBut, &QPushButton::clicked, this,
            framework::Guarded([this](bool) { cancelBut_Action(); }));

    mLabel7 = MakeLabel(this, "Label7", "Use Ctrl+1 to Ctrl+7 to change type.", {85, 71, 227, 20},
                        Qt::AlignLeft);

    std::vector<QString> titles;
    for (const char* title : kSegmentTitles) {
        titles.push_back(QString::fromLatin1(title));
    }
    mTypeSeg = new framework::SegmentedControl(this, titles, 66, 24);
    mTypeSeg->setObjectName(QStringLiteral("typeSeg"));
    mTypeSeg->move(82, 47);
    mTypeSeg->onAction = [this](int index) { typeSeg_Action(index); };

    mLabel2 = MakeLabel(this, "Label2", "Type:", {6, 48, 64, 20}, Qt::AlignRight);

    // Why Add is disabled, beside the buttons.
    mReasonTxt = MakeLabel(this, "reasonTxt", "", {85, 97, 290, 20}, Qt::AlignLeft);
    mReasonTxt->setTextFormat(Qt::PlainText);

    QWidget::setTabOrder(mNameEdit, mTypeSeg->Segment(0));
    for (int i = 1; i < mTypeSeg->SegmentCount(); ++i) {
        QWidget::setTabOrder(mTypeSeg->Segment(i - 1), mTypeSeg->Segment(i));
    }
    QWidget::setTabOrder(mTypeSeg->Segment(mTypeSeg->SegmentCount() - 1), mCancelBut);
    QWidget::setTabOrder(mCancelBut, mOkBut);
}

std::string NewValueWin::TypeName(std::int64_t index) {
    return index >= 0 && index < static_cast<std::int64_t>(kTypeNames.size())
               ? kTypeNames[static_cast<std::size_t>(index)]
               : "";
}

// The match is exact, on the long names: "Dictionary" gives 0, but the segment title "Dict"
// matches nothing and falls back to 2.
std::int64_t NewValueWin::TypeIndex(const std::string& type) {
    for (std::size_t i = 0; i < kTypeNames.size(); ++i) {
        if (type == kTypeNames[i]) {
            return static_cast<std::int64_t>(i);
        }
    }
    return kStringIndex;
}

bool NewValueWin::Enter(QWidget* parent, bool noKey,
                        const std::shared_ptr<CoreFoundation::CFType>& container, std::string& key,
                        std::string& type) {
    // The window can be entered more than once, so the answer, the button and the reason of an
    // earlier run are reset first.
    mAccepted = false;
    mOkBut->setEnabled(true);
    mReasonTxt->clear();
    if (noKey) {
        mNameEdit->setEnabled(false);
        mNameEdit->clear();
        mParentDict.reset();
    } else {
        mNameEdit->setEnabled(true);
        // setText may fire textChanged while mParentDict is still empty, and validateName then
        // does nothing. The explicit call after the dictionary is set is therefore what judges the
        // initial key.
        mNameEdit->setText(QString::fromStdString(key));
        mParentDict = framework::Cast<CoreFoundation::CFDictionary>(container);
        validateName();
    }
    mTypeIdx = TypeIndex(type);
    mTypeSeg->SetSelectedIndex(static_cast<int>(mTypeIdx));

    if (parent != nullptr) {
        // setParent without flags would clear the window flags and turn the sheet into an embedded
        // child; passing the current ones keeps it a window.
        setParent(parent->window(), windowFlags());
    }
    if (mNameEdit->isEnabled()) {
        mNameEdit->setFocus();
    }
    exec(); // returns when Add or Cancel hides the sheet
    // The dictionary is held only while the sheet is up; without it validateName returns at once.
    mParentDict.reset();
    if (!mAccepted) {
        return false;
    }
    if (!noKey) {
        key = mNameEdit->text().toStdString();
    }
    if (const std::string name = TypeName(mTypeIdx); !name.empty()) {
        type = name;
    }
    return true;
}

void NewValueWin::validateName() {
    // With no dictionary there is nothing to check against, and Add stays as Enter left it:
    // enabled.
    if (!mParentDict || CoreFoundation::IsNil(mParentDict)) {
        return;
    }
    const std::string typed = mNameEdit->text().toStdString();
    const std::string trimmed(framework::Trim(typed));
    // The key is written as typed: neither it nor its trimmed form may replace an entry.
    const char* reason = "";
    if (typed.empty()) {
        reason = "Type a key";
    } else if (trimmed.empty()) {
        reason = "A key cannot be only blanks";
    } else if (HasKey(*mParentDict, trimmed) || HasKey(*mParentDict, typed)) {
        reason = "This key is already in use";
    }
    // The empty reason doubles as the verdict, so the button and the text beside it cannot
    // disagree.
    mOkBut->setEnabled(*reason == '\0');
    mReasonTxt->setText(QString::fromUtf8(reason));
}

bool NewValueWin::checkKey(const std::string& key) {
    const bool command = framework::Services::KeyboardModifiers().testFlag(Qt::ControlModifier);
    if (!command || key.size() != 1 || key[0] < '1' || key[0] > '7') {
        return false;
    }
    // '1' maps to index 0, so Ctrl+3 gives 2, "String". Other keys have already returned false and
    // go on to normal handling.
    const int index = key[0] - '1';
    mTypeSeg->SetSelectedIndex(index);
    mTypeIdx = index;
    return true;
}

void NewValueWin::nameEdit_TextChange() {
    validateName();
}

void NewValueWin::nameEdit_LostFocus() {
    validateName();
}

bool NewValueWin::nameEdit_KeyDown(const std::string& key) {
    return checkKey(key);
}

void NewValueWin::okBut_Action() {
    // Set before hiding, since hiding ends exec() and Enter then reads this flag.
    mAccepted = true;
    hide();
}

void NewValueWin::cancelBut_Action() {
    // mAccepted keeps the false that Enter gave it, so the caller's key and type stay untouched.
    hide();
}

void NewValueWin::typeSeg_Action(int index) {
    mTypeIdx = index;
}

bool NewValueWin::Event_KeyDown(const std::string& key) {
    return checkKey(key);
}

void NewValueWin::keyPressEvent(QKeyEvent* event) {
    const std::string key = framework::KeyText(*event);
    if (!key.empty() && framework::GuardOr(true, [&] { return Event_KeyDown(key); })) {
        event->accept();
        return;
    }
    // Keys not used here go to QDialog, which handles Enter and Escape.
    QDialog::keyPressEvent(event);
}

bool NewValueWin::eventFilter(QObject* watched, QEvent* event) {
    if (watched == mNameEdit) {
        if (event->type() == QEvent::KeyPress) {
            const std::string key = framework::KeyText(*static_cast<QKeyEvent*>(event));
            if (!key.empty() && framework::GuardOr(true, [&] { return nameEdit_KeyDown(key); })) {
                // Returning true keeps the used key from the line edit. Focus loss is only
                // observed and falls through, so the edit still does its own handling.
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            framework::Guard([this] { nameEdit_LostFocus(); });
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Replaces QDialog's version without calling it; the dialog's result code is not used, as Enter
// goes by mAccepted.
void NewValueWin::reject() {
    // Escape and the window's own close act as Cancel.
    framework::Guard([this] { cancelBut_Action(); });
}
