// App's opening of domains: files, bundles, bundle identifiers, the global domain and the Open
// dialog all end in HandleOpenID.
#include "app/App.h"

#include "app/FileToOpen.h"
#include "app/FileTypesForOpen.h"
#include "framework/FolderItem.h"
#include "app/ShellWindows.h"
#include "domains/PrefsFolders.h"
#include "domains/PrefsID.h"
#include "framework/ui/ExceptionGuard.h"
#include "framework/ui/Services.h"
#include "framework/ui/WindowRegistry.h"

#include <QWidget>

namespace {

// Run when an opening is over, whichever way it ended: when the chooser was put away and nothing
// else became visible (the Open dialog cancelled, say), the program would go on running with no
// window and so no menu bar; the chooser comes back instead.
class KeepAWindowVisible {
public:
    KeepAWindowVisible() = default;
    ~KeepAWindowVisible() {
        // The destructor also runs while an exception unwinds the opening, when a second one
        // escaping from here would end the program; the work therefore runs inside Guard.
        framework::Guard([] {
            const framework::WindowRegistry& windows = framework::WindowRegistry::Instance();
            // Both conditions count: registered windows that are all hidden bring the chooser
            // back, while an empty registry leaves things as they are.
            if (!windows.AnyVisible() && windows.WindowCount() > 0) {
                ShellWindows::PresentChooser();
            }
        });
    }
    // A copy would repeat the check at the end of its own lifetime.
    KeepAWindowVisible(const KeepAWindowVisible&) = delete;
    KeepAWindowVisible& operator=(const KeepAWindowVisible&) = delete;
};

void BringToFront(QWidget& window) {
    // Raising alone does not restore a minimised window, so that comes first.
    if (window.isMinimized()) {
        window.showNormal();
    }
    window.show();
    window.raise();
    window.activateWindow();
    framework::WindowRegistry::Instance().BringToFront(&window);
}

} // namespace

void App::HandleOpenFile(const framework::FolderItem& item) {
    // Of only classifies the item; the beeps, the message and the opening all happen here.
    const FileToOpen file = FileToOpen::Of(item);
    switch (file.kind) {
    case FileToOpen::Kind::Refused:
        framework::Services::Beep();
        return;
    case FileToOpen::Kind::OutsidePreferences:
        framework::Services::Beep();
        framework::Services::MessageBox(QString::fromUtf8(kOutsidePreferencesMessage));
        return;
    case FileToOpen::Kind::Domain:
        HandleOpenID(file.id);
        return;
    case FileToOpen::Kind::Bundle:
        // No preference file, or the user's choice cancelled: nothing, silently.
        if (const auto id = LocatePrefsIDForBundleID(file.bundleID)) {
            HandleOpenID(id);
        }
        return;
    }
}

void App::HandleOpenID(const std::shared_ptr<const PrefsID>& id) {
    // Checked before anything changes, so a nil domain leaves the chooser where it was.
    if (!id) {
        throw framework::NilObjectException("no domain to open");
    }
    // Declared ahead of the dismissal so that its check covers both returns and the throw below.
    // When OpenWithFileChooser led here, its own instance checks again later and does nothing if a
    // window is visible by then.
    const KeepAWindowVisible keep;
    ShellWindows::DismissChooser();
    std::int64_t domainWindows = 0;
    for (QWidget* window : framework::WindowRegistry::Instance().Windows()) {
        const auto* const domainWindow = dynamic_cast<const DomainWindow*>(window);
        if (domainWindow == nullptr) {
            continue;
        }
        // Counted before the comparison, but used only when the loop finishes without a match:
        // with two domain windows open for other domains, the new one gets number 3.
        ++domainWindows;
        // Identity decides, not the pointer, so a newly made PrefsID still finds the window
        // already open for its domain.
        if (id->Operator_Compare(domainWindow->ID()) == 0) {
            BringToFront(*window);
            return;
        }
    }
    QWidget* const window = ShellWindows::NewDefaultsWin(id, domainWindows + 1);
    if (window == nullptr) {
        throw framework::NilObjectException("no window for " + id->Title());
    }
    BringToFront(*window);
}

std::shared_ptr<const PrefsID> App::LocatePrefsIDForBundleID(const std::string& bundleID) {
    // All matches are requested, not just the first, because the user has to choose between
    // several.
    const std::vector<std::shared_ptr<PrefsID>> found = PrefIDsForBundleID(bundleID, false);
    if (found.empty()) {
        return nullptr;
    }
    if (found.size() == 1) {
        return found.front();
    }
    return ShellWindows::ChoosePrefsFile(ShellWindowTable::PrefsIDs(found.begin(), found.end()));
}

void App::OpenWithFileChooser() {
    const KeepAWindowVisible keep;
    framework::OpenFileRequest request;
    request.title = QStringLiteral("Open");
    request.prompt = QStringLiteral("Choose a .plist file or an app to open its preferences");
    request.nameFilters = FileTypesForOpen::NameFilters();
    // The dialog starts in the user's preference folder, as a property list outside the preference
    // folders would be refused.
    request.directory = QString::fromStdString(PrefsFolders::UserPath());
    request.multiple = false;
    request.packageSuffixes = {QString::fromStdString(FileTypesForOpen::App().extension)};
    const QStringList chosen = framework::Services::OpenFileDialog(request);
    // An empty list means nothing was chosen; keep then decides whether the chooser returns.
    if (!chosen.isEmpty()) {
        // The choice passes the same checks as a document that reaches Event_OpenDocument.
        HandleOpenFile(framework::FolderItem(chosen.front().toStdString()));
    }
}

bool App::_FileOpen_Action() {
    // Dismissing before keep exists is harmless: it looks only at what is visible when the opening
    // ends.
    ShellWindows::DismissChooser();
    OpenWithFileChooser();
    return true;
}

bool App::_FileOpenBundleID_Action() {
    // The chooser is where a bundle identifier is picked.
    ShellWindows::PresentChooser();
    return true;
}

bool App::_FileOpenGlobals_Action() {
    const bool hostWide = framework::Services::KeyboardModifiers().testFlag(Qt::AltModifier);
    HandleOpenID(std::make_shared<PrefsID>(
        std::string(), hostWide ? PrefsID::Location::Host : PrefsID::Location::User,
        std::string()));
    return true;
}
