#include "framework/ui/Services.h"

#include "framework/System.h"
#include "framework/ui/OpenFileDialog.h"
#include "framework/ui/ShellRunner.h"
#include "framework/ui/WindowRegistry.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QToolTip>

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

void RealMessageBox(const QString& text) {
    // Over the window it speaks of; a modal window of the program, so that closing it gives the
    // activation back to that window.
    QMessageBox box(QApplication::activeWindow());
    WindowRegistry::Instance().Add(&box, WindowKind::Modal);
    box.setText(text);
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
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

} // namespace

ServiceTable Services::Defaults() {
    return ServiceTable{
        RealBeep,    RealVisualBell,     RealSystemLog,        RealMessageBox,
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

void Services::MessageBox(const QString& text) {
    Table().messageBox(text);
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

Qt::KeyboardModifiers Services::KeyboardModifiers() {
    return Table().keyboardModifiers();
}

ScopedServices::ScopedServices() : saved_(Services::Table()) {}

ScopedServices::~ScopedServices() {
    Services::Table() = std::move(saved_);
}

} // namespace framework
