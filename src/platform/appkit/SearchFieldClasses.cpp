// "NSSearchField" and "NSSearchFieldCell": the search field over a line edit, its delegate's
// notifications and commands, its action, and its recent searches.

#include "platform/appkit/AppKitInternal.h"
#include "platform/appkit/RecentSearches.h"
#include "platform/appkit/SearchLineEdit.h"
#include "platform/objc/AutoreleasePool.h"
#include "platform/objc/FoundationInternal.h"
#include "platform/objc/Runtime.h"

#include <algorithm>

namespace appkit::internal {

namespace {

using objc::Id;
using objc::Sel;

// Null until MakeSearchFieldClasses runs. InitWithFrame sends it "alloc" to make each field's
// cell, so the class must be registered before the first field is made.
objc::Class gSearchCellClass = nullptr;

class SearchCellState : public CellState {
public:
    // The setter keeps this between 0 and kMaximumRecentsLimit. The field reads it through its
    // cell each time it builds a list of recents.
    std::int64_t maximumRecents = kDefaultMaximumRecents;
    std::string placeholder;
    bool sendsImmediately = false;
    bool sendsWhole = false;
};

// Serves both as the control's state and as the listener of its line edit. The line edit holds a
// plain pointer to this object, set in InitWithFrame and taken back in the destructor. The Events
// overrides are private here because they are meant to be reached through the Events interface.
class SearchFieldState : public ControlState, public SearchLineEdit::Events {
public:
    SearchFieldState(Id self, SearchLineEdit* edit) : ControlState(self, edit, true) {}
    // The line edit points at this object and the cell points at the field, and neither pointer
    // keeps its target alive. Both are cut here because the edit or the cell may outlive the
    // field.
    ~SearchFieldState() override {
        if (SearchLineEdit* edit = Edit()) {
            edit->SetEvents(nullptr);
        }
        if (auto* cell = StateOf<CellState>(Cell())) {
            cell->controlView = nullptr;
        }
    }

    // The cast holds because InitWithFrame passes a SearchLineEdit to the constructor. The result
    // can be null, so callers test it before use.
    SearchLineEdit* Edit() const { return static_cast<SearchLineEdit*>(Widget()); }

    std::string Text() const override {
        const SearchLineEdit* edit = Edit();
        return edit ? edit->text().toStdString() : std::string();
    }
    // Code's text: the delegate hears nothing of it.
    void SetText(const std::string& text) override {
        // QLineEdit::setText emits textChanged but not textEdited, so the clear button follows the
        // new text while TextEdited is not called.
        if (SearchLineEdit* edit = Edit()) {
            edit->setText(QString::fromStdString(text));
        }
    }

    Id delegate = nullptr; // not retained
    std::string autosaveName;

    // Without a search cell the default limit applies, so a list can still be built.
    std::int64_t MaximumRecents() const {
        const auto* cell = StateOf<SearchCellState>(Cell());
        return cell ? cell->maximumRecents : kDefaultMaximumRecents;
    }
    // An autosave name decides where the recents live: with one they are loaded anew on each call,
    // without one they come from memory. Setting a name neither moves nor clears the list in
    // memory, so that list shows again once the name is emptied.
    std::vector<std::string> CurrentRecents() const {
        return autosaveName.empty() ? mMemoryRecents : LoadRecentSearches(autosaveName);
    }
    void StoreRecents(const std::vector<std::string>& searches) {
        if (autosaveName.empty()) {
            mMemoryRecents = searches;
        } else {
            SaveRecentSearches(autosaveName, searches);
        }
    }

private:
    // False means that the delegate does not implement the method or declined the command, and the
    // line edit then carries out its own default. The field is retained for the call because the
    // delegate may drop the last other reference to it.
    bool Command(const char* selector) override {
        const objc::Owned kept = objc::Owned::Retain(Self());
        const Sel command = objc::Selector("control:textView:doCommandBySelector:");
        if (!DelegateAnswers(command)) {
            return false;
        }
        // The field is its own field editor, so it goes as the text view too.
        return objc::Send<objc::Bool(Id, Id, Sel)>(delegate, command, Self(), Self(),
                                                   objc::Selector(selector)) != objc::kNo;
    }
    // The first edit announces the start of editing, later ones only the change: typing "ab" and
    // leaving gives begin, change, change, end. The flag is set before the notification goes out,
    // so an edit made while the delegate handles it does not announce a second start.
    void TextEdited() override {
        const objc::Owned kept = objc::Owned::Retain(Self());
        if (!mEditing) {
            mEditing = true;
            Notify("controlTextDidBeginEditing:", "NSControlTextDidBeginEditingNotification");
        }
        Notify("controlTextDidChange:", "NSControlTextDidChangeNotification");
    }
    // Focus that passes through an untouched field sends nothing, because only an edit sets
    // mEditing.
    void FocusLeft() override {
        const objc::Owned kept = objc::Owned::Retain(Self());
        if (mEditing) {
            mEditing = false;
            Notify("controlTextDidEndEditing:", "NSControlTextDidEndEditingNotification");
        }
    }
    // Clearing goes out as an edit and as the action, but an empty text is not offered to the
    // recents.
    void ClearRequested() override { Choose(std::string(), false); }
    // The text is already in the field, so Choose finds no difference and sends no change
    // notification; it only remembers the search and sends the action.
    void ReturnPressed() override { Choose(Text(), true); }
    std::vector<std::string> RecentSearches() override { return CurrentRecents(); }
    void RecentSearchPicked(const std::string& search) override { Choose(search, true); }
    void RecentSearchesCleared() override { StoreRecents({}); }

    // The user settled on a text: it replaces the field's text as an edit of the user's, joins
    // the recent searches when asked, and goes out as the action.
    void Choose(const std::string& search, bool remember) {
        // The notifications and the action run outside code that may release the field. This
        // reference keeps the object, and with it this state, valid to the end of the method.
        const objc::Owned kept = objc::Owned::Retain(Self());
        // SetText is silent towards the delegate, so TextEdited is called by hand to make the
        // change count as the user's. Picking the search that already stands in the field skips
        // both.
        if (Text() != search) {
            SetText(search);
            TextEdited();
        }
        if (remember) {
            const std::vector<std::string> current = CurrentRecents();
            const auto next = WithRecentSearch(current, search, MaximumRecents());
            // An unchanged list is not stored again, which spares a save when an autosave name is
            // set.
            if (next != current) {
                StoreRecents(next);
            }
        }
        // The action goes last, so a target that reads the text or the recent searches finds the
        // new ones.
        SendAction();
    }

    // A delegate may implement just some of the methods, so this is asked before each message to
    // it.
    bool DelegateAnswers(Sel selector) const {
        return delegate != nullptr &&
               objc::ClassRespondsToSelector(objc::ObjectClass(delegate), selector);
    }

    void Notify(const char* selector, const char* name) const {
        const Sel method = objc::Selector(selector);
        if (!DelegateAnswers(method)) {
            return;
        }
        // The notification comes from a convenience constructor and is autoreleased. The local
        // pool frees it on return rather than leaving it to whatever pool the caller has.
        objc::AutoreleasePool pool;
        const Id notification = objc::Send<Id(CFStringRef, Id)>(
            objc::LookUpClass("NSNotification"), "notificationWithName:object:", TextString(name),
            Self());
        objc::Send<void(Id)>(delegate, method, notification);
    }

    // True from the first edit until the focus leaves; it pairs the begin and end notifications.
    bool mEditing = false;
    std::vector<std::string> mMemoryRecents;
};

SearchFieldState* Field(Id self) {
    return StateOf<SearchFieldState>(self);
}

SearchCellState* SearchCell(Id self) {
    return StateOf<SearchCellState>(self);
}

Id InitWithFrame(Id self, Sel, NSRect frame) {
    // The line edit starts without a listener because the state that listens needs the edit for
    // its own construction. SetEvents then closes the circle.
    auto* const edit = new SearchLineEdit(nullptr);
    auto state = std::make_unique<SearchFieldState>(self, edit);
    edit->SetEvents(state.get());
    state->SetFrame(frame);
    // "alloc" and "init" yield a reference that passes through Owned to the state. The cell learns
    // its control view so that setPlaceholderString: can reach the line edit.
    objc::Owned cell(objc::Send<Id()>(objc::Send<Id()>(gSearchCellClass, "alloc"), "init"));
    objc::Send<void(Id)>(cell.get(), "setControlView:", self);
    state->SetCell(std::move(cell));
    // Moving the unique_ptr leaves the state at its address, so the pointer given to SetEvents
    // stays valid.
    SetState(self, std::move(state));
    return self;
}

Id Delegate(Id self, Sel) {
    const SearchFieldState* field = Field(self);
    return field ? field->delegate : nullptr;
}

void SetDelegate(Id self, Sel, Id delegate) {
    if (SearchFieldState* field = Field(self)) {
        field->delegate = delegate;
    }
}

// An empty name is answered as nil, the same as a name that was never set.
CFStringRef RecentsAutosaveName(Id self, Sel) {
    const SearchFieldState* field = Field(self);
    return field && !field->autosaveName.empty() ? TextString(field->autosaveName) : nullptr;
}

void SetRecentsAutosaveName(Id self, Sel, CFStringRef name) {
    if (SearchFieldState* field = Field(self)) {
        field->autosaveName = objc::internal::ReadString(name);
    }
}

// Without a state the answer is an empty array rather than nil. The array is autoreleased, so the
// caller does not own it.
CFArrayRef RecentSearches(Id self, Sel) {
    const SearchFieldState* field = Field(self);
    const std::vector<std::string> searches =
        field ? field->CurrentRecents() : std::vector<std::string>();
    return static_cast<CFArrayRef>(objc::AutoreleaseCF(StringArray(searches).release()));
}

// Strings only, without duplicates, cut to the field's limit; kept as recents are kept.
void SetRecentSearches(Id self, Sel, CFArrayRef array) {
    if (SearchFieldState* field = Field(self)) {
        field->StoreRecents(LimitedRecentSearches(StringsOf(array), field->MaximumRecents()));
    }
}

// The whole text ends up selected, so the next typing replaces it. The sender is ignored.
void SelectText(Id self, Sel, Id) {
    if (SearchFieldState* field = Field(self); field && field->Edit()) {
        field->Edit()->setFocus(Qt::OtherFocusReason);
        field->Edit()->selectAll();
    }
}

// The cell

Id CellInit(Id self, Sel) {
    SetState(self, std::make_unique<SearchCellState>());
    return self;
}

// Null when the control view has no widget or its widget is no line edit, since qobject_cast
// answers null in both cases.
QLineEdit* CellEdit(const SearchCellState& cell) {
    return qobject_cast<QLineEdit*>(WidgetOf(cell.controlView));
}

std::int64_t MaximumRecents(Id self, Sel) {
    const SearchCellState* cell = SearchCell(self);
    return cell ? cell->maximumRecents : 0;
}

void SetMaximumRecents(Id self, Sel, std::int64_t limit) {
    if (SearchCellState* cell = SearchCell(self)) {
        // A limit of -5 becomes 0. Recents that are already stored are not cut here; the new limit
        // counts when a list is next built.
        cell->maximumRecents = std::clamp<std::int64_t>(limit, 0, kMaximumRecentsLimit);
    }
}

CFStringRef PlaceholderString(Id self, Sel) {
    const SearchCellState* cell = SearchCell(self);
    return cell && !cell->placeholder.empty() ? TextString(cell->placeholder) : nullptr;
}

void SetPlaceholderString(Id self, Sel, CFStringRef text) {
    if (SearchCellState* cell = SearchCell(self)) {
        // The cell keeps its own copy, which the getter answers, and passes the text on when it
        // belongs to a field with a line edit.
        cell->placeholder = objc::internal::ReadString(text);
        if (QLineEdit* edit = CellEdit(*cell)) {
            edit->setPlaceholderText(QString::fromStdString(cell->placeholder));
        }
    }
}

} // namespace

// The encodings must match the C++ signatures: "v@:q" is no result, the object, the selector and a
// 64-bit integer. The superclasses are given by name, so NSCell and NSControl have to be
// registered first.
void MakeSearchFieldClasses() {
    gSearchCellClass = objc::MakeClass({
        .name = "NSSearchFieldCell",
        .superclass = "NSCell",
        .instanceMethods =
            {
                {"init", objc::AsImp(&CellInit), "@@:"},
                {"maximumRecents", objc::AsImp(&MaximumRecents), "q@:"},
                {"setMaximumRecents:", objc::AsImp(&SetMaximumRecents), "v@:q"},
                {"placeholderString", objc::AsImp(&PlaceholderString), "@@:"},
                {"setPlaceholderString:", objc::AsImp(&SetPlaceholderString), "v@:@"},
                {"sendsSearchStringImmediately",
                 objc::AsImp(&FlagGetter<SearchCellState, &SearchCellState::sendsImmediately>),
                 "C@:"},
                {"setSendsSearchStringImmediately:",
                 objc::AsImp(&FlagSetter<SearchCellState, &SearchCellState::sendsImmediately>),
                 "v@:C"},
                {"sendsWholeSearchString",
                 objc::AsImp(&FlagGetter<SearchCellState, &SearchCellState::sendsWhole>), "C@:"},
                {"setSendsWholeSearchString:",
                 objc::AsImp(&FlagSetter<SearchCellState, &SearchCellState::sendsWhole>), "v@:C"},
            },
    });
    objc::MakeClass({
        .name = "NSSearchField",
        .superclass = "NSControl",
        .instanceMethods =
            {
                {"initWithFrame:", objc::AsImp(&InitWithFrame), std::string("@@:") + kRectEncoding},
                {"delegate", objc::AsImp(&Delegate), "@@:"},
                {"setDelegate:", objc::AsImp(&SetDelegate), "v@:@"},
                {"recentsAutosaveName", objc::AsImp(&RecentsAutosaveName), "@@:"},
                {"setRecentsAutosaveName:", objc::AsImp(&SetRecentsAutosaveName), "v@:@"},
                {"recentSearches", objc::AsImp(&RecentSearches), "@@:"},
                {"setRecentSearches:", objc::AsImp(&SetRecentSearches), "v@:@"},
                {"selectText:", objc::AsImp(&SelectText), "v@:@"},
            },
    });
}

} // namespace appkit::internal
