#pragma once
// The window the program starts with, "Open Prefs Domain": it lists every preference domain of
// the current user, filters the list and opens the chosen domain in its editor window. At most
// one exists; only Present makes one. Opening a domain hides it unless the option "keep domains
// window open" is on (the default); a hidden chooser keeps its list and comes back with the next
// Present, a closed one is gone.
//
// The names are gathered once per window, on its first activation (or its first showing, on a
// desktop that never activates it), and the list is built one pass of the event loop later;
// typing in the filter field builds it again 200 ms after the last change. With "Show Dates" on,
// each row shows the modification date of the domain's one preference file.
//
// The window's half is here; the list's half (gathering, building, dates, the overlay) is in
// DomainChooserList.cpp.

#include "framework/Date.h"
#include "framework/FolderItem.h"
#include "framework/ui/DocumentWindow.h"
#include "framework/ui/Timer.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class PrefsID;
class QCheckBox;
class QMenu;
class QPushButton;
namespace Cocoa {
class NSSearchField;
}
namespace framework {
class Listbox;
}

class DomainChooserBusyHud;
class DomainChooserBusyWheel;

class DomainChooser : public framework::DocumentWindow {
public:
    static constexpr const char* kTitle = "Open Prefs Domain";
    // The form's size: the window's area below its menu bar.
    static constexpr int kWidth = 532;
    static constexpr int kHeight = 406;
    static constexpr int kMinimumWidth = 480;
    static constexpr int kMinimumHeight = 176;
    // How long the filter field waits after the last change before the list is built again.
    static constexpr int kFilterDelay = 200;
    // Settings.
    static constexpr const char* kWidthKey = "DomainChooserWin.Width";
    static constexpr const char* kHeightKey = "DomainChooserWin.Height";
    static constexpr const char* kTopKey = "DomainChooserWin.Top";
    static constexpr const char* kLeftKey = "DomainChooserWin.Left";
    static constexpr const char* kShowDatesKey = "Show Dates";
    static constexpr const char* kColumnWidthsKey = "DomainChooser.Listbox.ColumnWidths";
    static constexpr const char* kTextFontKey = "DomainChooser.Listbox.TextFont";
    static constexpr const char* kTextSizeKey = "DomainChooser.Listbox.TextSize";

    // Makes the shell present and dismiss this chooser, and ask ChoosePrefsFileDlg to pick one of
    // several preference files.
    static void Install();
    // Shows the chooser (the first one in the window list, a hidden one too), making one when
    // none is open.
    static void Present();
    // closeWindow on every chooser: hidden unless the option keeps it open.
    static void Dismiss();
    // checkOptions on every chooser: Cancel shows only while the option is off.
    static void OptionsChanged();

    ~DomainChooser() override;

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    friend class DomainChooserTestAccess;
    class ListEvents;
    class FilterEvents;

    DomainChooser();
    void CreateControls();
    void AddMenuHandlers();
    int MenuBarHeight() const;
    // The form's size (the window's below its menu bar), and the window sized for a form.
    QSize FormSize() const;
    void SetFormSize(int width, int height);
    void LayOutControls();

    // The window's events.
    void Event_Open();
    void Event_Activate();
    void Event_Close();
    void Event_DropObject(const std::vector<framework::FolderItem>& files);

    // The controls' events.
    void okBut_Action();
    void cancelBut_Action();
    void openFileBut_Action();
    void openRecentBevel_Action(int index);
    void pidOpener_Action();
    void focusOnFilterTimer_Action();
    void filterEdit_Open();
    void filterEdit_TextChanged();
    void filterEdit_Action();
    void filterEdit_MoveFocus(bool forward);
    void lb_Open();
    void lb_Change();
    void lb_DoubleClick();
    bool lb_CompareRows(std::int64_t row1, std::int64_t row2, std::int64_t column,
                        std::int64_t& result);
    void showDatesChk_Open();
    void showDatesChk_Action();
    void showDatesChk_Close();
    void rebuildListTimer_Action();

    // Menu handlers.
    bool _FileClose_Action();
    bool _EditFilter_Action();
    bool _EditClearFilter_Action();

    // The list's half.
    void fetchDomains();
    void rebuildList();
    void rebuildListDeferred(int period);
    // The date column shown or not, as the builds and the form have it.
    void ShowDateColumn(bool shown);
    // The modification date of the domain's one preference file; a row with none, or with
    // several files, has none.
    std::optional<framework::Date> DomainDate(const std::string& name);

    void rebuildRecentsButton();
    void openPrefsID(const std::shared_ptr<const PrefsID>& id);
    void closeWindow();
    void checkOptions();
    // The Open button as a click would push it, enabled or not.
    void PushOK();

    static std::vector<DomainChooser*> Choosers();
    static bool KeepOpen();
    static bool RestorePositions();

    // Fields.
    std::vector<std::string> mDomains;
    // mDomains folded to lower case, for the filter.
    std::vector<std::string> mFoldedDomains;
    std::vector<std::shared_ptr<const PrefsID>> mRecentItems;
    std::shared_ptr<const PrefsID> mPrefsIDToOpen;
    std::int64_t mActivationState = 0;
    bool mReady = false;
    // Dropped files wait here until the drop is over.
    std::vector<framework::FolderItem> mDroppedFiles;
    // The column widths that the list opened with, applied again when the dates come back.
    std::string mDateColumnWidths;

    // Controls, in creation order.
    QWidget* mForm = nullptr;
    framework::Listbox* lb = nullptr;
    QPushButton* okBut = nullptr;
    QPushButton* cancelBut = nullptr;
    framework::Timer rebuildListTimer;
    QPushButton* openFileBut = nullptr;
    QPushButton* openRecentBevel = nullptr;
    QMenu* mRecentMenu = nullptr;
    framework::Timer pidOpener;
    QCheckBox* showDatesChk = nullptr;
    DomainChooserBusyHud* busyHud = nullptr;
    DomainChooserBusyWheel* busyWheel = nullptr;
    Cocoa::NSSearchField* filterEdit = nullptr;
    framework::Timer focusOnFilterTimer;
    // The first showing counts as the first activation on a desktop that never activates the
    // window; this runs on the next pass after that showing.
    framework::Timer firstShowTimer;
    framework::Timer dropTimer;

    std::unique_ptr<ListEvents> mListEvents;
    std::unique_ptr<FilterEvents> mFilterEvents;
};
