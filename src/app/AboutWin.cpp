#include "app/AboutWin.h"

#include "app/App.h"
#include "app/ShowURLText.h"
#include "framework/ui/MenuLayer.h"
#include "framework/ui/WindowRegistry.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QtGlobal>

namespace {

QPointer<AboutWin>& OpenWindow() {
    static QPointer<AboutWin> window;
    return window;
}

constexpr int kWidth = 280;
constexpr int kHeight = 168;

// The years and the rights holder, one line each.
constexpr const char* kNotice = "Copyright © 2024–2025\nThe makers of Vellumark\n";

// The compiler and the Qt version that built this program.
QString ToolChain() {
#if defined(__clang__)
    const QString compiler = QStringLiteral("Clang %1.%2.%3")
                                 .arg(__clang_major__)
                                 .arg(__clang_minor__)
                                 .arg(__clang_patchlevel__);
#elif defined(__GNUC__)
    const QString compiler =
        QStringLiteral("GCC %1.%2.%3").arg(__GNUC__).arg(__GNUC_MINOR__).arg(__GNUC_PATCHLEVEL__);
#else
    const QString compiler = QStringLiteral("a C++ compiler");
#endif
    return compiler + QStringLiteral(" and Qt ") + QStringLiteral(QT_VERSION_STR);
}

// The web page's address as the link shows it: without its final "/".
QString LinkText(QString address) {
    if (address.endsWith(QLatin1Char('/'))) {
        address.chop(1);
    }
    return address;
}

} // namespace

AboutWin& AboutWin::Instance() {
    QPointer<AboutWin>& window = OpenWindow();
    if (window.isNull()) {
        window = new AboutWin;
    }
    return *window;
}

AboutWin* AboutWin::Current() {
    return OpenWindow().data();
}

AboutWin::AboutWin() : QWidget(nullptr) {
    Layout();
    CreateControls();
    AddMenuHandlers();
    Event_Open();
}

void AboutWin::Layout() {
    setAttribute(Qt::WA_DeleteOnClose);
    // A title bar with a close button only: no minimise or zoom button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(kWidth, kHeight);
    setWindowTitle(QStringLiteral("About "));
    framework::WindowRegistry::Instance().Add(this, framework::WindowKind::Document);
}

void AboutWin::CreateControls() {
    // The system font at the size the window's geometry was laid out for. Text keeps the
    // palette's own colour so that it stays readable in the dark appearance.
    QFont font = QWidget::font();
    font.setPixelSize(12);
    const auto place = [&](QLabel* label, int top, int height, bool lines, const QString& text) {
        label->setGeometry(20, top, 240, height);
        label->setFont(font);
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        label->setWordWrap(lines);
        label->setText(text);
        return label;
    };
    mStaticText1 = place(new QLabel(this), 51, 37, true, QString::fromUtf8(kNotice));
    mVersTxt = place(new QLabel(this), 14, 20, true, QStringLiteral("Version "));
    mBuiltTxt = place(new QLabel(this), 100, 20, false, QStringLiteral("Built with "));
    mShowURLText1 = new ShowURLText(this);
    place(mShowURLText1, 139, 20, false, LinkText(QString::fromUtf8(App::kWebPage)));
    mShowURLText1->SetURL(QString::fromUtf8(App::kWebPage));

    versTxt_Open(*mVersTxt);
    builtTxt_Open(*mBuiltTxt);
    mShowURLText1->Event_Open();
}

void AboutWin::versTxt_Open(QLabel& label) {
    label.setText(label.text() + QCoreApplication::applicationVersion() +
                  QStringLiteral(" (%1 bit)").arg(sizeof(void*) * 8));
}

void AboutWin::builtTxt_Open(QLabel& label) {
    label.setText(label.text() + ToolChain());
}

void AboutWin::AddMenuHandlers() {
    framework::MenuLayer::Instance().BindWindow(this, "FileClose",
                                                [this] { return _FileClose_Action(); });
}

void AboutWin::Event_Open() {
    setWindowTitle(windowTitle() + QString::fromUtf8(App::kProductName));
}

bool AboutWin::_FileClose_Action() {
    close();
    return true;
}

void AboutWin::closeEvent(QCloseEvent* event) {
    // Closing ends this instance at once, though Qt deletes the window only later: the next
    // About builds a new window, and the Window menu no longer lists this one.
    if (OpenWindow() == this) {
        OpenWindow() = nullptr;
    }
    framework::WindowRegistry::Instance().Remove(this);
    QWidget::closeEvent(event);
}
