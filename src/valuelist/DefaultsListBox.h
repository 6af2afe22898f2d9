#pragma once
// The list that shows one loaded preference domain as a tree of keys, types and values: column 0
// the key (or "Item " and the index of an array element), column 1 the type name, column 2 the
// value's text. Dictionaries and arrays are folder rows whose children exist while they are
// expanded; every row's tag is its RowInfo, the key path by which the list finds it again after
// the rebuild that follows every change. The filter text of the last Rebuild decides which rows
// exist (see ValueFilter.h).
//
// The window hands it the domain once (SetBundleID), asks for Rebuild whenever the domain or the
// filter text may have changed, and answers its events (DefaultsListBoxOwner).
//
// Editing: key cells of dictionary entries and value cells of strings, numbers and dates are
// edited as text, Booleans by their check box (or as "YES"/"NO" text), data in the hex editor.
// Every change records one undo step before it writes through the domain's PrefsRoot, then raises
// the owner's Save, Booleans included. A change goes to the domain as the store holds it now:
// when another program changed the entry that holds the edited row, the change is made to the
// entry as changed; when the edited row's entry is gone, or an array element on its way no longer
// holds what the row showed (another program moved the elements), nothing is written and the user
// is told. Undo and redo put back the places that the step wrote (see DomainSnapshot.h), as they
// were on the other side of the step, and the list's selection, expansion and scroll position;
// everything else stays, and a place that no longer leads anywhere is refused with the reason.

#include "domains/DomainStore.h"
#include "domains/PrefsID.h"
#include "domains/PrefsRoot.h"
#include "domains/RowInfo.h"
#include "framework/ui/TextWidths.h"
#include "framework/ui/Timer.h"
#include "framework/MemoryBlock.h"
#include "platform/memory/LargeMemory.h"
#include "valuelist/DefaultsListBoxOwner.h"
#include "valuelist/DomainSnapshot.h"
#include "valuelist/ListBoxState.h"
#include "valuelist/PersistentListBox.h"
#include "valuelist/RowIdentity.h"
#include "valuelist/RowIdentityTable.h"
#include "valuelist/UndoEngine.h"
#include "valuelist/ValueFilter.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

struct WriteCommandText;

class DefaultsListBox : public PersistentListBox, private framework::ListboxSource {
public:
    // Three columns headed "Key", "Type" and "Value", widths "250,100,*", hierarchical rows and
    // multiple selection; the window's form may change headings and widths.
    explicit DefaultsListBox(QWidget* parent = nullptr);
    ~DefaultsListBox() override;

    void SetOwner(DefaultsListBoxOwner* owner);
    DefaultsListBoxOwner* ListOwner() const { return mOwner; }

    // Loads the domain into a new PrefsRoot (releasing one loaded before); builds no rows.
    void SetBundleID(const PrefsID& id, std::shared_ptr<DomainStore> store = DomainStore::System());
    // The loaded domain; nil before SetBundleID.
    const std::shared_ptr<PrefsRoot>& RootDict() const { return mRootDict; }
    // Builds every row again from the domain with this filter text (used as it is, blanks
    // included), keeping the selection, expanded rows and scroll position by key path. Raises
    // NilObjectException before SetBundleID.
    void Rebuild(const std::string& filter);
    // Brings the rows up to date with what changed in the domain since they were made (its
    // journal of changed top-level keys) and ends with the rows, order, expansion and selection
    // that a rebuild with the same filter text shows: the rows of each changed entry are made
    // again where a rebuild puts them, with their expansion and selection; rows collapsed under
    // the filter that hold a match open again, as a rebuild opens the path to every match; every
    // other row stays as it is. Then an insertion's row or an undo's list state is applied as
    // after a rebuild's sort. Rebuilds when the filter text is another or the domain was read
    // again; answers false then.
    bool Refresh(const std::string& filter);
    // The text of a dictionary key: a string's own text, any other key as its value converts.
    static std::string KeyText(CFTypeRef key);
    const std::string& FilterText() const { return mFilter.Text(); }
    const ValueFilter& Filter() const { return mFilter; }
    // Sets the value column's width: wide enough for the widest value text (at most 10000
    // points), and at least the space the other columns leave.
    void UpdateTotalWidth();

    // The row's RowInfo, made anew at every call: the row's entry by its chain of keys.
    std::shared_ptr<RowInfo> RowInfoAt(std::int64_t row) const;
    // Where column 0's key text of a row starts, as its last painting recorded (0 before).
    std::int64_t RowIndent(std::int64_t row) const;

    // What a copy puts on the clipboard: the selection as an XML property list, the command that
    // writes the selected entry (WriteCommand.h), the selected row's key, its value's text.
    enum class CopyType : std::int64_t { Plist = 0, Command = 1, Key = 2, Value = 3 };
    // The clipboard type that carries the key of one copied dictionary entry, as UTF-8 bytes.
    static constexpr const char* kKeyFlavour = "com.apple.xcode.plist.key";
    // Replaces the clipboard's content with the selection in the form of type. Refuses (a beep
    // and the reason shown) and changes nothing when no row is selected or the selection has no
    // such form (Command on an array element, or a value that no command can carry).
    void copyToClipboard(bool cut, CopyType type);
    // Records the step "Paste" (also when nothing comes of it), then inserts what the clipboard
    // holds (see insertKeyAndXMLValue).
    void pasteFromClipboard(bool spread);
    // Parses xml (XML, binary or old-style text) and inserts it where the selection says, with
    // key when the place is a dictionary: made unique there, "New item" when empty. A dictionary
    // without a key goes in entry by entry; into an array, a dictionary goes in value by value
    // only with spread. Refuses and inserts nothing when xml is no property list or the result
    // would be nested deeper than a domain's file can hold. The last entry inserted is selected
    // after the rebuild.
    void insertKeyAndXMLValue(std::string key, const std::string& xml, bool spread);
    // The same with the text in data, parsed where it lies.
    void insertKeyAndXMLData(std::string key, CFMutableDataRef xml, bool spread);

    // Set by an insertion or paste: the row selected (and, with editValue, whose value cell is
    // opened) once the rebuilt list has restored its state.
    void SelectAfterStateRestoration(RowIdentity identity, bool editValue);
    // An entry just added or pasted: its row stays in the list whatever the filter text, until
    // Rebuild gets another filter text, so that the user sees what was added.
    void ShowDespiteFilter(RowIdentity identity);
    // Set by an undo or redo: the list state applied after the next sort's restoration.
    void RestoreAfterNextSort(std::shared_ptr<ListBoxState> state);
    // Above 0 while the list does not act on StateRestored.
    std::int64_t IgnoreStateRestoredCount() const { return mIgnoreStateRestoredEvent; }

    // The modal editors the list opens, replaceable (tests answer them). The data editor edits
    // the bytes in place and answers whether the user saved; the add sheet answers whether the
    // user pressed Add, with key and type (see NewValueWin::Enter).
    using DataEditor = std::function<bool(framework::MemoryBlock& bytes, const std::string& name)>;
    using AddSheet = std::function<bool(QWidget* parent, bool noKey,
                                        const std::shared_ptr<CoreFoundation::CFType>& container,
                                        std::string& key, std::string& type)>;
    void SetDataEditor(DataEditor editor);
    void SetAddSheet(AddSheet sheet);

    // Asks for a key and a type and adds the entry where the selection says (one "Add" step, also
    // when the sheet is cancelled); the new row is selected and its value opened after the
    // rebuild. An entry is never replaced: a key in use is refused and nothing is written.
    virtual void InsertNewItem();
    // Deletes the entry of every selected row (one "Delete" step, also with nothing selected):
    // the elements of each array in descending index order, a row's children before the row.
    virtual void DeleteSelected();
    // Where a new or pasted entry goes: row is the first selected row (-1: none); target's
    // Container receives the entry and its RootKey is the top-level key to rewrite; index is -1 for
    // a dictionary (a key is needed) or the position in an array.
    void determineInsertionLocation(std::int64_t& row, std::shared_ptr<RowInfo>& target,
                                    std::int64_t& index) const;
    // A key that the dictionary does not hold yet, made from key (see UniqueKey.h).
    static std::string uniqueKey(const CoreFoundation::CFDictionary& dict, const std::string& key);
    // The identity of the entry key (text, or an array index) in target's container.
    static RowIdentity ContainerIdentityPlus(const RowInfo& target, const framework::Variant& key);

    // Undo and Redo: end an open cell edit first (committing it), then undo or redo one step;
    // Undo pressed to end a changed edit that left the value as it was does no more. True.
    bool HandleUndo();
    bool HandleRedo();
    // The Edit menu commands the list handles itself; each answers true.
    bool EditUndo_Action() { return HandleUndo(); }
    bool EditRedo_Action() { return HandleRedo(); }
    // Selects the top-level rows only, so that a copy or delete acts on whole entries.
    bool EditSelectAll_Action();
    bool EditDeselectAll_Action();
    // Copy, Cut and the three special copies; Paste spreads while Alt (Option) is held.
    bool EditCopy_Action();
    bool EditCut_Action();
    bool EditPaste_Action();
    bool EditCopyAsCommand_Action();
    bool EditCopyValue_Action();
    bool EditCopyKey_Action();
    // The undo history and the list's snapshots of itself (Undoable).
    const std::shared_ptr<UndoEngine>& Undoer() const { return mUndoer; }
    framework::Variant UndoBackup(framework::Variant& hint, bool restoring);
    void UndoRestore(const framework::Variant& snapshot);

    // Whether a text edit of a cell is open, and whether its text changed.
    bool EditCellInProgress() const { return mEditCellInProgress; }
    bool EditCellHasBeenModified() const { return mEditCellHasBeenModified; }
    // The type chosen in the last successful add ("" before).
    const std::string& LastType() const { return mLastType; }

protected:
    void Event_Open() override;
    bool Event_KeyDown(const std::string& key) override;
    bool Event_CellKeyDown(std::int64_t row, std::int64_t column, const std::string& key) override;
    void Event_DoubleClick() override;
    void Event_CellAction(std::int64_t row, std::int64_t column) override;
    void Event_CellGotFocus(std::int64_t row, std::int64_t column) override;
    void Event_CellLostFocus(std::int64_t row, std::int64_t column) override;
    void Event_CellTextChange(std::int64_t row, std::int64_t column) override;
    std::string Event_CellEditText(std::int64_t row, std::int64_t column) override;
    void Event_EnableMenuItems() override;
    void Event_ExpandRow(std::int64_t row) override;
    void Event_CollapseRow(std::int64_t row) override;
    bool Event_CellClick(std::int64_t row, std::int64_t column, std::int64_t x,
                         std::int64_t y) override;
    bool Event_CellTextPaint(framework::Graphics& g, std::int64_t row, std::int64_t column,
                             std::int64_t x, std::int64_t y) override;
    bool Event_CellBackgroundPaint(framework::Graphics& g, std::int64_t row,
                                   std::int64_t column) override;
    const RowIdentity& Event_RowID(std::int64_t row) override;
    // Key paths: the keys of a dictionary differ and so do the indexes of an array.
    bool Event_UniqueRowIDs() const override { return true; }
    bool Event_FindsRows() const override { return true; }
    std::int64_t Event_FindRow(const RowIdentity& identity) override;
    void Event_StateRestored() override;
    void Event_SortFinished() override;
    void Event_Close() override;
    void RowsGoing(std::int64_t first, std::int64_t count) override;
    void ManyRowsGoing(std::int64_t count) override;

private:
    // The copied key (the key of one selected dictionary entry, else empty) and the XML text of
    // the copied value; false when the value has no XML form.
    bool getSelectedValues(std::string& key, std::string& xml);
    // The command of the top-level entry that holds the row, or why there is none.
    WriteCommandText commandForRow(std::int64_t row) const;

    // The rows' items: the entry's value, and a dictionary entry's key (both retained) or an
    // array element's index (the row's number); the flag says whether the row is matched.
    static constexpr std::uint8_t kMatched = 1;
    static bool IsEntryOfDictionary(const framework::ListboxRow& row);
    static bool IsRoot(const framework::ListboxRow& row);
    // The row's value (the domain's for the root), not retained.
    CFTypeRef ValueOf(const framework::ListboxRow& row) const;
    // The row's own key as text (an index in decimal digits), and as a RowInfo key.
    static std::string KeyTextOf(const framework::ListboxRow& row);
    static framework::Variant KeyOf(const framework::ListboxRow& row);
    static void IdentityOf(const framework::ListboxRow& row, RowIdentity& identity);
    std::shared_ptr<RowInfo> RowInfoOf(const framework::ListboxRow& row) const;

    // Finding rows: by a key of their own (an index in decimal digits), in the order a rebuild
    // gives rows (built in key or index order, then sorted by the sort column).
    static bool RowHasKey(const framework::ListboxRow& row, std::string_view key);
    static int CompareInBuildOrder(const framework::ListboxRow& a, const framework::ListboxRow& b);
    bool RowGoesBefore(const framework::ListboxRow& a, const framework::ListboxRow& b);
    // The same for rows whose texts in the sorted column are given.
    bool GoesBefore(std::string_view aText, const framework::ListboxRow& a, std::string_view bText,
                    const framework::ListboxRow& b);
    // The text the row sorts by in the column: lent from its key where its row shows the key
    // whole, else made in buffer.
    std::string_view SortText(const framework::ListboxRow& row, std::size_t column,
                              std::string& buffer);
    // The child row of the key; nullptr when there is none.
    const framework::ListboxRow* FindChild(const framework::ListboxRow& parent,
                                           std::string_view key);
    // The child row of the key where the order of a rebuild puts it, found by halving; nullptr
    // when it is not there (absent, or out of that order) or the sort needs values to tell.
    const framework::ListboxRow* findChildInOrder(const framework::ListboxRow& parent,
                                                  std::string_view key);
    // The top-level rows of these keys, in the keys' order (nullptr where none).
    std::vector<const framework::ListboxRow*> topLevelRowsOf(const std::vector<std::string>& keys);
    // Makes the rows of the top-level entries of these keys again (Refresh): a value that stays
    // in its place is shown by its row, every other entry's rows go and come back in one change
    // of the list.
    struct RemadeEntry;
    // One for each entry a change remakes: for a change of many, a large block of its own.
    using RemadeEntries = std::vector<RemadeEntry, memory::LargeAllocator<RemadeEntry>>;
    class GoingRows;
    void refreshEntries(const std::vector<std::string>& keys);
    // Notes which rows of the entry's row old (itself included) are expanded and selected.
    void rememberRows(const framework::ListboxRow& old, RemadeEntry& remade);
    // The new rows' places among the top-level rows that stay, in the order they go in; order
    // gets the index in coming of each.
    framework::ListboxRows::PlacedItems placeRemadeEntries(const GoingRows& going,
                                                           const RemadeEntries& coming,
                                                           std::vector<std::size_t>& order);
    // Opens the remade entry's row (at first) when it opens at once, and expands and selects its
    // rows that were.
    void restoreRemadeRows(std::int64_t first, const RemadeEntry& remade);
    // Opens again the rows collapsed under the filter that hold a match (Refresh).
    void reopenPathsToMatches();
    // Whether a row of this item would stand where the row old stands now, between its nearest
    // neighbours that do not go, so that old can show it without moving.
    bool staysInPlace(const framework::ListboxRow& old, const framework::ListboxItem& item,
                      const GoingRows& going);

    // ListboxSource.
    std::string SourceCellText(const framework::ListboxRow& row, std::size_t column) override;
    int SourceCellType(const framework::ListboxRow& row, std::size_t column) override;
    bool SourceCellCheck(const framework::ListboxRow& row, std::size_t column) override;
    framework::Variant SourceCellTag(const framework::ListboxRow& row, std::size_t column) override;
    framework::Variant SourceRowTag(const framework::ListboxRow& row) override;
    bool SourceChildrenInOrder(const framework::ListboxRow& parent, std::size_t column) override;
    // Rows equal in the sorted column stand in the order they are built in.
    int SourceCompareEqualRows(const framework::ListboxRow& a,
                               const framework::ListboxRow& b) override;

    // Whether an entry gets a row (its filter and ShowDespiteFilter), and if so the row's item
    // (nothing retained): key is the dictionary's key object (nullptr for an array element, whose
    // index is index; -1 for a dictionary entry); parent the identity of the row the entry is in.
    // expand becomes whether the row opens at once.
    bool entryRow(std::string_view label, CFTypeRef key, std::int64_t index,
                  const RowIdentity& parent, CFTypeRef value, bool& expand, bool parentMatched,
                  framework::ListboxItem& item);
    // Adds the row of one entry: key is the dictionary's key object (nullptr for an array
    // element, whose index is index; -1 for a dictionary entry); parent the identity of the row
    // the entry is in.
    void addElementToList(std::string_view label, CFTypeRef key, std::int64_t index,
                          const RowIdentity& parent, CFTypeRef value, bool expand,
                          bool parentMatched);
    // Adds the row of an item (retaining its item and key), expanded when asked; rootIndex is
    // the entry's place in the top level's order for a top-level row.
    void addRow(framework::ListboxItem item, bool expand,
                std::optional<std::size_t> rootIndex = {});
    // The rows of the top level, in the order of its keys.
    void addTopLevelRows(bool expand);
    // Whether the entry key of the row parent is one that ShowDespiteFilter keeps.
    bool shownDespiteFilter(const RowIdentity& parent, const std::string& key) const;
    // Whether a rebuild opens the container of an entry (key text label, or array index) as the
    // list before it showed it open.
    bool openedBeforeRebuild(const RowIdentity& parent, std::string_view label,
                             std::int64_t index) const;
    // A renamed entry that ShowDespiteFilter keeps, or one inside it, stays kept.
    void renameShownDespiteFilter(const RowIdentity& before, const RowIdentity& after);
    // Adds the rows of a dictionary's entries in the order of their keys; answers whether each
    // row shows its whole key, so that the key column sorts them in that order.
    bool addItemsOfDictToList(CFTypeRef dict, bool expand, const RowIdentity& parent,
                              bool parentMatched);
    void addItemsOfArrayToList(CFTypeRef array, bool expand, const RowIdentity& parent,
                               bool parentMatched);
    void changeExpansion(bool expand);
    void expandRow(std::int64_t row);
    void updateTotalWidthViaTimer();
    // The widest value text: measured once over every row, then kept up to date as rows come and
    // go; measured again when the widest one went or the font changed.
    framework::TextWidths& valueTextWidths();
    // The row's value text as its row shows it, lent from the value itself where it can be, else
    // held in buffer.
    std::string_view valueTextToMeasure(std::int64_t row, std::string& buffer);
    // The row's value text's width; nothing for a text that cannot be the widest.
    std::optional<double> valueTextWidth(std::int64_t row);
    // A width that the row's value text cannot exceed, known without making the text (whole
    // numbers, dates, data); none where only the text tells.
    std::optional<double> valueWidthBound(std::int64_t row);
    // Whether that bound is below the widest value text known.
    bool narrowerThanWidest(std::int64_t row);
    void countValueWidths(std::int64_t first, std::int64_t count, bool adding);
    void countValueWidth(std::optional<double> width, bool adding);
    // When going rows are most of the list, the widest value is left to be found among those
    // that stay; answers whether it was.
    bool forgetWidestWhenMostGo(std::int64_t going);
    void measureValueTexts();
    bool isEditableCell(std::int64_t row, std::int64_t column) const;
    bool findNextEditableCell(std::int64_t& row, std::int64_t& column, bool forward) const;
    void editCellViaTimer(std::int64_t row, std::int64_t column);
    void editCellFromTimer();
    void cellGotFocusFromTimer();
    void editDataValue(std::int64_t row);
    // The commit of a cell (Event_CellAction) without its failure handling.
    void commitCell(std::int64_t row, std::int64_t column);
    void renameKey(std::int64_t row, const std::string& oldKey, const std::string& newKey);
    void setValueFromCheckbox(std::int64_t row);
    void setValue(std::int64_t row, const framework::Variant& v);
    void raiseSave(bool rebuild);
    // Records one undo step of this list. The domain catches up with the store first, so the
    // change that follows goes to the entries as the store holds them now.
    void backup(const std::string& label);
    // Whether the row still names the entry it shows in the loaded domain: every key on its way
    // meets a container of its kind and the entry is there (else Gone), and every array element
    // on the way, the row's own included, holds the value its row shows (else Moved: another
    // program moved the array's elements, and the index names another one).
    enum class RowEntry { Stands, Gone, Moved };
    RowEntry rowEntry(std::int64_t row) const;
    // Before a change of the row's entry, once the step has taken in what other programs wrote:
    // when the row no longer names its entry, the step goes, nothing is written, the rows are
    // built again from the domain as it is, the user is told why with the entry named, and the
    // answer is true.
    bool rowEntryGone(std::int64_t row);
    // The refusal of rowEntryGone, for the entry of this identity.
    void changeRefused(const RowIdentity& entry, RowEntry state);
    // rowEntryGone for the selected row, where the insertion point of an add or paste is found.
    bool selectedEntryGone();
    void rememberMenuCaptions();
    // The list's one-shot timer routine: the handler is taken when the timer is made; a timer
    // started again before it fired fires once.
    static void startTimer(std::unique_ptr<framework::Timer>& timer, std::function<void()> handler);

    std::shared_ptr<PrefsRoot> mRootDict;
    std::shared_ptr<const PrefsID> mPrefsID;
    // The identity that Event_RowID lends.
    RowIdentity mIdentity;
    DefaultsListBoxOwner* mOwner = nullptr;
    RowIdentity mSelectAfterStateRestoration;
    bool mEditValueAfterStateRestoration = false;
    RowIdentitySet mShownDespiteFilter;
    // Rows collapsed under the filter since the last rebuild: where one holds a match, the next
    // refresh opens it again, as a rebuild opens the path to every match.
    RowIdentitySet mCollapsedUnderFilter;
    std::int64_t mIgnoreStateRestoredEvent = 0;
    std::shared_ptr<ListBoxState> mStateToRestore;
    ValueFilter mFilter;
    // The top level's order by key, as places in the order CFDictionaryGetKeysAndValues lists
    // its entries, and the widths of their value texts once measured: kept while the domain does
    // not change, so that a filter keystroke on a big domain neither sorts nor measures again.
    struct TopLevelOrder {
        std::vector<std::uint32_t> order;
        // By place in order; not a number where not measured yet.
        std::vector<float> widths;
        // The measures the widths were taken in.
        std::uint64_t widthsGeneration = 0;

        void Clear();
        std::optional<double> Width(std::size_t i, std::uint64_t generation) const;
        void SetWidth(std::size_t i, std::uint64_t generation, double width);
    };
    TopLevelOrder mTopLevel;
    // While a rebuild sorts: its top-level rows stand in key order, each key shown whole.
    bool mRootRowsInKeyOrder = false;
    std::unique_ptr<framework::Timer> mCollapseTimer;
    std::unique_ptr<framework::TextWidths> mTextWidths;
    QFont mTextWidthsFont;
    // Counts the measures made anew (a new font): widths kept from older ones are measured again.
    std::uint64_t mTextWidthsGeneration = 0;
    double mWidestValue = 0;
    std::int64_t mWidestValueRows = 0;
    bool mWidestValueKnown = false;
    // Above zero while a rebuild counts the widest value as its rows are added.
    std::int64_t mCountingRebuild = 0;
    // Above zero while a rebuild makes its rows and opens them: each row's item is then the value
    // the loaded domain holds for it, read in that same pass.
    std::int64_t mBuildingFromDomain = 0;
    // While a rebuild makes its rows: the rows open before it, each opened as it is made.
    RowIdentityTable mOpenBeforeRebuild;
    std::vector<std::int32_t> mRowIndent;
    std::int64_t mLastRow = -1;
    std::int64_t mLastCol = -1;
    std::unique_ptr<framework::Timer> mEditCellTimer;
    std::pair<std::int64_t, std::int64_t> mEditCellRowCol{-1, -1};
    // The entry of the cell to edit, by which it is found again after a rebuild.
    RowIdentity mEditCellIdentity;
    std::string mEditCellType;
    std::unique_ptr<framework::Timer> mGotFocusTimer;
    std::pair<std::int64_t, std::int64_t> mCellGetFocusRowCol{-1, -1};
    bool mEditCellInProgress = false;
    bool mEditCellHasBeenModified = false;
    bool mIgnoreCellCheck = false;
    bool mEditCellDidNotChange = false;
    std::string mLastType;
    std::string mUndoText;
    std::string mRedoText;
    std::shared_ptr<UndoEngine> mUndoer = std::make_shared<UndoEngine>(0);
    // The list as the undo history holds it: weakly, through this stand-in that goes with it.
    std::shared_ptr<Undoable> mUndoable;
    SnapshotMaker mSnapshots;
    DataEditor mDataEditor;
    AddSheet mAddSheet;
};
