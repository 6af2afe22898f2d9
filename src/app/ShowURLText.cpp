/*
 * Draws a link and turns Qt's mouse events into clicks on it. The Qt handlers convert the position
 * to whole label coordinates and pass it to the Event_ methods, which do the work. mPressed ties a
 * click together: a press inside sets it, drags and the release count only while it is set, and
 * the release clears it.
 */
#include "app/ShowURLText.h"

#include "framework/ui/Appearance.h"
#include "framework/ui/ExceptionGuard.h"
#include "framework/ui/Services.h"

#include <QMouseEvent>
#include <QUrl>

ShowURLText::ShowURLText(QWidget* parent) : QLabel(parent) {}

QColor ShowURLText::ColorReady() {
    return framework::IsDarkAppearance() ? QColor(65, 156, 255) : QColor(0, 0, 192);
}

QColor ShowURLText::ColorActive() {
    return framework::IsDarkAppearance() ? QColor(255, 71, 59) : QColor(192, 0, 0);
}

QColor ShowURLText::TextColor() const {
    return palette().color(foregroundRole());
}

// For a label 100 wide and 20 high, x from 1 to 99 and y from 1 to 19 are inside.
bool ShowURLText::Inside(int x, int y) const {
    return 0 < x && x < width() && 0 < y && y < height();
}

// Writes the same palette role that TextColor reads, and leaves the other colours as they are.
void ShowURLText::SetTextColor(const QColor& color) {
    QPalette colors = palette();
    colors.setColor(foregroundRole(), color);
    setPalette(colors);
}

void ShowURLText::SetUnderline(bool on) {
    QFont shown = font();
    shown.setUnderline(on);
    setFont(shown);
}

// Colour and tooltip are taken once here; a later SetURL changes what a click opens but not the
// tooltip.
void ShowURLText::Event_Open() {
    SetTextColor(ColorReady());
    setToolTip(mURL);
    setCursor(Qt::PointingHandCursor);
    emit Open();
}

void ShowURLText::Event_MouseEnter() {
    SetUnderline(true);
}

void ShowURLText::Event_MouseExit() {
    SetUnderline(false);
}

bool ShowURLText::Event_MouseDown(int x, int y) {
    mPressed = Inside(x, y);
    if (mPressed) {
        SetTextColor(ColorActive());
    }
    return mPressed;
}

void ShowURLText::Event_MouseDrag(int x, int y) {
    if (!mPressed) {
        return;
    }
    // mPressed stays set outside the label, so dragging back in restores the active look and the
    // click can still succeed.
    const bool inside = Inside(x, y);
    SetTextColor(inside ? ColorActive() : ColorReady());
    SetUnderline(inside);
}

void ShowURLText::Event_MouseUp(int x, int y) {
    if (!mPressed) {
        return;
    }
    // Cleared before the signal goes out, so a slot finds the click already finished.
    mPressed = false;
    SetTextColor(ColorReady());
    // The underline stays: after a release inside, the pointer is still over the label.
    if (Inside(x, y)) {
        emit Action();
        // Read after Action, so a directly connected slot can still change the address with
        // SetURL.
        framework::Services::OpenUrl(QUrl(mURL));
    }
}

void ShowURLText::mousePressEvent(QMouseEvent* event) {
    framework::Guard([&] {
        const QPoint at = event->position().toPoint();
        // Another button never reaches Event_MouseDown and leaves mPressed alone. An event that is
        // not accepted goes on to the parent widget.
        const bool claimed = event->button() == Qt::LeftButton && Event_MouseDown(at.x(), at.y());
        event->setAccepted(claimed);
    });
}

void ShowURLText::mouseMoveEvent(QMouseEvent* event) {
    framework::Guard([&] {
        // toPoint rounds to the nearest pixel: x = 0.4 becomes 0, which is outside.
        const QPoint at = event->position().toPoint();
        Event_MouseDrag(at.x(), at.y());
    });
}

void ShowURLText::mouseReleaseEvent(QMouseEvent* event) {
    framework::Guard([&] {
        if (event->button() == Qt::LeftButton) {
            const QPoint at = event->position().toPoint();
            Event_MouseUp(at.x(), at.y());
        }
    });
}

void ShowURLText::enterEvent(QEnterEvent* event) {
    framework::Guard([this] { Event_MouseEnter(); });
    QLabel::enterEvent(event);
}

void ShowURLText::leaveEvent(QEvent* event) {
    framework::Guard([this] { Event_MouseExit(); });
    QLabel::leaveEvent(event);
}
