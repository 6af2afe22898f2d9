// The domain chooser on the sample store: as the program starts, its File menu, with dates,
// filtered, busy while the first list is gathered; and the program's windows together.
#include "Scene.h"

#include "app/App.h"
#include "bridge/NSSearchField.h"
#include "chooser/DomainChooser.h"
#include "domains/SmartPreferences.h"
#include "framework/ui/MenuBarView.h"
#include "framework/ui/MenuLayer.h"
#include "framework/ui/WindowRegistry.h"
#include "platform/appkit/AppKit.h"

#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QMenu>

namespace {

DomainChooser* PresentedChooser() {
    App::Instance().Event_NewDocument();
    for (QWidget* window : framework::WindowRegistry::Instance().Windows()) {
        if (auto* const chooser = dynamic_cast<DomainChooser*>(window)) {
            return chooser;
        }
    }
    return nullptr;
}

// Lets the event loop run until the chooser's list is built (its overlay gone).
void WaitForList(DomainChooser& chooser) {
    QWidget* const hud = chooser.findChild<QWidget*>(QStringLiteral("busyHud"));
    const QDeadlineTimer deadline(5000);
    while (hud != nullptr && !hud->isHidden() && !deadline.hasExpired()) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    // The filter's deferred build, if one was asked for.
    const QDeadlineTimer quiet(DomainChooser::kFilterDelay + 50);
    while (!quiet.hasExpired()) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

// Types the text as keys, one character at a time.
void Type(QWidget& field, const QString& text) {
    for (const QChar character : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(character));
        QApplication::sendEvent(&field, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(character));
        QApplication::sendEvent(&field, &release);
    }
}

// Closing the chooser as the last window would quit the program, and the scenes after this one
// still need it: the window goes without closing.
void Discard(QWidget& window) {
    window.hide();
    window.deleteLater();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

VM_SCREENSHOT_SCENE(Chooser) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    App::Instance().Prefs().SetValue(DomainChooser::kShowDatesKey, false);
    DomainChooser* chooser = PresentedChooser();
    if (chooser == nullptr) {
        return;
    }
    WaitForList(*chooser);
    shots.Take(QStringLiteral("Chooser"), *chooser);

    // The File menu as the chooser in front leaves it.
    if (auto* const bar = qobject_cast<framework::MenuBarView*>(chooser->menuBar())) {
        if (QMenu* const file = bar->MenuFor("FileMenu")) {
            file->popup(chooser->mapToGlobal(QPoint(0, bar->height())));
            shots.TakeWithPopup(QStringLiteral("Chooser-FileMenu"), *chooser, *file);
            file->hide();
        }
    }

    chooser->findChild<QCheckBox*>(QStringLiteral("showDatesChk"))->click();
    shots.Take(QStringLiteral("Chooser-Dates"), *chooser);

    auto* const filter = chooser->findChild<Cocoa::NSSearchField*>(QStringLiteral("filterEdit"));
    Type(*appkit::WidgetOf(filter->id()), QStringLiteral("example"));
    WaitForList(*chooser);
    shots.Take(QStringLiteral("Chooser-Filtered"), *chooser);
    Discard(*chooser);

    // Dates on from the start: the overlay and its wheel cover the list until the first build. The
    // window above went without closing, so it did not keep its check box's state: it is set here.
    App::Instance().Prefs().SetValue(DomainChooser::kShowDatesKey, true);
    chooser = PresentedChooser();
    if (chooser == nullptr) {
        return;
    }
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(chooser, &activate);
    shots.TakeNow(QStringLiteral("Chooser-Busy"), *chooser);
    WaitForList(*chooser);
    Discard(*chooser);
    App::Instance().Prefs().SetValue(DomainChooser::kShowDatesKey, false);
}

VM_SCREENSHOT_SCENE(Program) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    framework::WindowRegistry& registry = framework::WindowRegistry::Instance();
    DomainChooser* const chooser = PresentedChooser();
    if (chooser == nullptr) {
        return;
    }
    WaitForList(*chooser);
    chooser->move(40, 60);
    framework::MenuLayer::Instance().Perform("AppAbout");
    QWidget* const about = registry.FrontVisibleWindow();
    // A domain opened from the chooser: the sample's own.
    App::Instance().HandleOpenID(App::Instance().LocatePrefsIDForBundleID("com.vellumark.Sample"));
    QWidget* const domain = registry.FrontVisibleWindow();
    if (about == nullptr || domain == nullptr) {
        return;
    }
    about->move(700, 80);
    domain->move(300, 260);
    shots.TakeDesktop(QStringLiteral("Program"), {domain, about, chooser});
    domain->close();
    about->close();
    Discard(*chooser);
}
