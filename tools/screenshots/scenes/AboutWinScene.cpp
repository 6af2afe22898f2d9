// The About window in the light and in the dark appearance.
#include "Scene.h"

#include "app/AboutWin.h"
#include "framework/ui/MenuLayer.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPalette>

namespace {

QPalette DarkPalette() {
    // This constructor derives all roles from one button colour; the calls below then fix the text
    // and field background colours.
    QPalette dark(QColor(50, 50, 50));
    dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
    dark.setColor(QPalette::Text, QColor(230, 230, 230));
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
    return dark;
}

// Relies on the menu command making the window current; without one, no picture is written.
void TakeAbout(screenshots::Shots& shots, const QString& name) {
    framework::MenuLayer::Instance().Perform("AppAbout");
    AboutWin* const about = AboutWin::Current();
    if (about == nullptr) {
        return;
    }
    shots.Take(name, *about);
    about->close();
    // Runs deletions queued by the close now, so the second call does not meet the first call's
    // window.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

VM_SCREENSHOT_SCENE(AboutWin) {
    TakeAbout(shots, QStringLiteral("AboutWin-light"));
    const QPalette saved = QApplication::palette();
    // The palette applies to the whole application, so it is put back below for later scenes.
    QApplication::setPalette(DarkPalette());
    TakeAbout(shots, QStringLiteral("AboutWin-dark"));
    QApplication::setPalette(saved);
}
