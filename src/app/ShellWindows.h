#pragma once
// The windows that the application shell opens but that live in the layers above it: the domain
// editor window, the domain chooser and the dialog that picks one of several preference files.
// App reaches them only through this table, which main() fills with the real classes
// (DefaultsWin::Install and DomainChooser::Install). An entry left empty does nothing: no domain
// window opens, there is no chooser to present or dismiss, and a choice is cancelled.
//
//     ScopedShellWindows windows;                 // tests: restores the table when it goes
//     windows->newDefaultsWin = [](const auto& id, std::int64_t n) { return new FakeWin(id, n); };
//
// App finds the open domain windows among the program's windows by the DomainWindow interface.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class PrefsID;
class QWidget;

// What App needs of a domain editor window (DefaultsWin): the domain it shows.
class DomainWindow {
public:
    virtual ~DomainWindow() = default;
    virtual std::shared_ptr<const PrefsID> ID() const = 0;

protected:
    DomainWindow() = default;
    DomainWindow(const DomainWindow&) = default;
    DomainWindow& operator=(const DomainWindow&) = default;
};

struct ShellWindowTable {
    using PrefsIDs = std::vector<std::shared_ptr<const PrefsID>>;

    // DefaultsWin's constructor: a new, hidden domain window (a top-level widget that is a
    // DomainWindow) for the domain with its instance number; App shows it. Empty: no window.
    std::function<QWidget*(const std::shared_ptr<const PrefsID>& id, std::int64_t instance)>
        newDefaultsWin;
    // DomainChooser::Present: shows the one chooser, creating it when none is open.
    std::function<void()> presentChooser;
    // DomainChooser::Dismiss: puts every open chooser away as the option "keep domains window
    // open" decides.
    std::function<void()> dismissChooser;
    // DomainChooser::OptionsChanged: every open chooser shows or hides its Cancel button.
    std::function<void()> chooserOptionsChanged;
    // ChoosePrefsFileDlg::Choose: the user's pick among two or more domains, nil on Cancel.
    std::function<std::shared_ptr<const PrefsID>(const PrefsIDs& ids)> choosePrefsFile;
};

class ShellWindows {
public:
    // The live table; see above for the entries left empty.
    static ShellWindowTable& Table();

    static QWidget* NewDefaultsWin(const std::shared_ptr<const PrefsID>& id, std::int64_t instance);
    static void PresentChooser();
    static void DismissChooser();
    static void ChooserOptionsChanged();
    static std::shared_ptr<const PrefsID> ChoosePrefsFile(const ShellWindowTable::PrefsIDs& ids);
};

// Replaces entries of the live table for its lifetime and restores the whole table afterwards.
class ScopedShellWindows {
public:
    ScopedShellWindows();
    ~ScopedShellWindows();
    ScopedShellWindows(const ScopedShellWindows&) = delete;
    ScopedShellWindows& operator=(const ScopedShellWindows&) = delete;

    ShellWindowTable* operator->() { return &ShellWindows::Table(); }

private:
    ShellWindowTable saved_;
};
