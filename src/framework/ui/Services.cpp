#include "framework/ui/Services.h"

#include "framework/System.h"
#include "framework/ui/Application.h"
#include "framework/ui/ExceptionGuard.h"
#include "framework/ui/OpenFileDialog.h"
#include "framework/ui/ShellRunner.h"
#include "framework/ui/WindowRegistry.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QToolTip>

#include <deque>
#include <optional>

namespace framework {

namespace {

void RealBeep() {
    QApplication::beep();
}

// How long a refusal's reason stays in view.
constexpr int kVisualBellMilliseconds = 4000;

void RealVisualBell(const QString& reason) {
    QWidget* window = QApplication::activeWindow();
    if (window == nullptr) {
        window = WindowRegistry::Instance().FrontVisibleWindow();
    }
    if (window == nullptr || reason.isEmpty()) {
        return;
    }
    if (auto* const own = dynamic_cast<VisualBellWindow*>(window)) {
        own->ShowRefusal(reason);
        return;
    }
    const QRect area = window->rect();
    QToolTip::showText(window->mapToGlobal(QPoint(16, 8)), reason, window, area,
                       kVisualBellMilliseconds);
}

void RealSystemLog(const QString& line) {
    System::DebugLog(line.toStdString());
}

// The window a message or question stands over: the one it speaks of while that is on screen,
// else the active window, else the front one.
QWidget* WindowToStandOver(QWidget* over) {
    if (over != nullptr && over->window()->isVisible()) {
        return over->window();
    }
    if (QWidget* const active = QApplication::activeWindow()) {
        return active;
    }
    return WindowRegistry::Instance().FrontVisibleWindow();
}

// A modal window of the program over its parent, so that closing it gives the activation back to
// that window.
void ShowModal(QMessageBox& box) {
    WindowRegistry::Instance().Add(&box, WindowKind::Modal);
    box.exec();
}

void RealMessageBox(const QString& text, QWidget* over) {
    QMessageBox box(WindowToStandOver(over));
    box.setText(text);
    box.setStandardButtons(QMessageBox::Ok);
    ShowModal(box);
}

bool RealAsk(const Question& question, QWidget* over) {
    QMessageBox box(WindowToStandOver(over));
    box.setIcon(QMessageBox::Warning);
    // Domain names and the system's reasons are shown as they are, never read as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(question.text);
    box.setInformativeText(question.details);
    if (auto* const details =
            box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
        details->setTextFormat(Qt::PlainText);
    }
    QPushButton* const proceed = box.addButton(question.proceed, QMessageBox::DestructiveRole);
    QPushButton* const keep = box.addButton(question.keep, QMessageBox::RejectRole);
    box.setDefaultButton(keep);
    box.setEscapeButton(keep);
    ShowModal(box);
    return box.clickedButton() == proceed;
}

bool RealOpenUrl(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

QStringList RealOpenFileDialog(const OpenFileRequest& request) {
    OpenFileDialog dialog(request);
    if (dialog.exec() != QDialog::Accepted) {
        return {};
    }
    return dialog.Chosen();
}

Qt::KeyboardModifiers RealKeyboardModifiers() {
    return QGuiApplication::queryKeyboardModifiers();
}

// Nobody is there to answer once the session ends.
bool SessionEnding() {
    const Application* const app = Application::Instance();
    return app != nullptr && app->SessionEnding();
}

void ShowMessage(const QString& text, QWidget* over) {
    if (SessionEnding()) {
        Services::SystemLog(text);
        return;
    }
    Services::Table().messageBox(text, over);
}

// The messages held back (HeldMessages) and what shows them.
struct HeldMessage {
    QString text;
    QPointer<QWidget> over;
};
struct Held {
    int holders = 0;
    std::deque<HeldMessage> waiting;
    // A pass of the loop will show the waiting boxes.
    bool posted = false;
    // The waiting boxes are being shown; one that waits meanwhile comes after them.
    bool showing = false;
};

Held& HeldState() {
    static Held held;
    return held;
}

void ShowHeldMessages() {
    Held& held = HeldState();
    held.posted = false;
    if (held.showing) {
        return;
    }
    const QScopedValueRollback<bool> showing(held.showing, true);
    while (held.holders == 0 && !held.waiting.empty()) {
        const HeldMessage next = std::move(held.waiting.front());
        held.waiting.pop_front();
        ShowMessage(next.text, next.over);
    }
}

void PostHeldMessages() {
    Held& held = HeldState();
    if (held.holders > 0 || held.waiting.empty() || held.posted || held.showing) {
        return;
    }
    held.posted = true;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { Guard(ShowHeldMessages); }, Qt::QueuedConnection);
}

} // namespace

HeldMessages::HeldMessages() {
    ++HeldState().holders;
}

HeldMessages::~HeldMessages() {
    --HeldState().holders;
    PostHeldMessages();
}

void HeldMessages::ShowWaiting() {
    ShowHeldMessages();
}

ServiceTable Services::Defaults() {
    return ServiceTable{
        RealBeep,    RealVisualBell,     RealSystemLog,        RealMessageBox,       RealAsk,
        RealOpenUrl, RealOpenFileDialog, RunProgramWithLimits, RealKeyboardModifiers};
}

ServiceTable& Services::Table() {
    static ServiceTable table = Defaults();
    return table;
}

void Services::Beep() {
    Table().beep();
}

void Services::Refuse(const QString& reason) {
    Table().beep();
    if (Table().visualBell) {
        Table().visualBell(reason);
    }
}

void Services::SystemLog(const QString& line) {
    Table().systemLog(line);
}

void Services::MessageBox(const QString& text, QWidget* over) {
    // Held, or asked for while held ones wait their turn: after them.
    if (Held& held = HeldState();
        !SessionEnding() && (held.holders > 0 || (held.showing && !held.waiting.empty()))) {
        held.waiting.push_back({text, over});
        return;
    }
    ShowMessage(text, over);
}

bool Services::Ask(const Question& question, QWidget* over) {
    if (SessionEnding()) {
        SystemLog(question.text + QStringLiteral(" ") + question.proceed);
        return true;
    }
    // A question cancelled because the session ends is answered as the session needs.
    return Table().ask(question, over) || SessionEnding();
}

bool Services::OpenUrl(const QUrl& url) {
    return Table().openUrl(url);
}

QStringList Services::OpenFileDialog(const OpenFileRequest& request) {
    return Table().openFileDialog(request);
}

ShellResult Services::RunProgram(const QString& program, const QStringList& args,
                                 const ShellOptions& options) {
    return Table().runProgram(program, args, options);
}

namespace {

struct Steady {
    int depth = 0;
    std::optional<Qt::KeyboardModifiers> read;
};

Steady& SteadyState() {
    static Steady steady;
    return steady;
}

} // namespace

Qt::KeyboardModifiers Services::KeyboardModifiers() {
    Steady& steady = SteadyState();
    if (steady.depth == 0) {
        return Table().keyboardModifiers();
    }
    if (!steady.read) {
        steady.read = Table().keyboardModifiers();
    }
    return *steady.read;
}

SteadyModifiers::SteadyModifiers() {
    ++SteadyState().depth;
}

SteadyModifiers::~SteadyModifiers() {
    Steady& steady = SteadyState();
    if (--steady.depth == 0) {
        steady.read.reset();
    }
}

ScopedServices::ScopedServices() : saved_(Services::Table()) {}

ScopedServices::~ScopedServices() {
    HeldState().waiting.clear();
    Services::Table() = std::move(saved_);
}

} // namespace framework
