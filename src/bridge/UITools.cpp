/*
 * Works out with plain rectangles where a window belongs, then applies the answer to the widget.
 * ConstrainToScreen gets a screen from DominantScreen when none is given, hands its available area
 * to ConstrainedToArea and moves the window to the result. The functions that take a widget go
 * through WindowOf first, so a null one raises before any geometry or native handle is read.
 */
#include "bridge/UITools.h"

#include "bridge/NativeStrings.h"
#include "corefoundation/FileManager.h"
#include "framework/RuntimeException.h"
#include "platform/appkit/AppKit.h"
#include "platform/objc/Runtime.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cstdint>

namespace UITools {

namespace {

QWidget& WindowOf(const QWidget* widget) {
    if (widget == nullptr) {
        throw framework::NilObjectException();
    }
    return *widget->window();
}

} // namespace

int DominantScreenIndex(const QRect& window, const std::vector<QRect>& availableAreas) {
    int best = 0;
    std::int64_t bestOverlap = 0;
    for (std::size_t index = 0; index < availableAreas.size(); ++index) {
        const QRect shared = window.intersected(availableAreas[index]);
        // One factor is widened before the multiplication, so the area is computed in 64 bits and
        // cannot overflow an int.
        const std::int64_t overlap =
            shared.isEmpty() ? 0 : std::int64_t(shared.width()) * shared.height();
        if (overlap > bestOverlap) {
            best = static_cast<int>(index);
            bestOverlap = overlap;
        }
    }
    return best;
}

QRect ConstrainedToArea(const QRect& window, const QRect& area, const QSize& minimumSize) {
    const int areaLeft = area.x();
    const int areaTop = area.y();
    const int areaRight = area.x() + area.width();
    const int areaBottom = area.y() + area.height();
    // A window of no height could not be seen or grabbed.
    const int minimumHeight = std::max(minimumSize.height(), 1);
    int left = window.x();
    int top = window.y();
    int width = window.width();
    int height = window.height();

    if (top - kTitleBarHeight < areaTop || areaBottom < top) {
        top = areaTop + kTitleBarHeight;
    }
    // The order matters for a window that is too wide. In an area from 0 to 1000, a window at 100
    // with width 1200 goes to -200, then to 0, and is then narrowed to 1000 unless its minimum
    // width is larger.
    if (left + width > areaRight) {
        left = areaRight - width;
    }
    if (left < areaLeft) {
        left = areaLeft;
    }
    if (left + width > areaRight) {
        width = std::max(areaRight - left, minimumSize.width());
    }
    if (top + height > areaBottom) {
        // With the area's bottom at 800, a top of 790 and a minimum height of 100, only 10 pixels
        // would remain. The else branch then moves the top to 700 and cuts a height of 300 to 100.
        if (areaBottom - top >= minimumHeight) {
            height = areaBottom - top;
        } else {
            top = std::max(areaTop + kTitleBarHeight, areaBottom - minimumHeight);
            height = std::max(minimumHeight, std::min(height, areaBottom - top));
        }
    }
    return {left, top, width, height};
}

void DocumentFile(QWidget* window, const std::optional<framework::FolderItem>& file) {
    const objc::Id handle = appkit::WindowOf(&WindowOf(window));
    if (handle == nullptr) {
        return;
    }
    if (!file) {
        throw framework::NilObjectException();
    }
    objc::Send<void(CFStringRef)>(
        handle, "setTitleWithRepresentedFilename:",
        static_cast<CFStringRef>(Cocoa::NativeString(FileManager::POSIXPath(*file))->Reference()));
}

QScreen* DominantScreen(const QWidget* window) {
    const QRect frame = WindowOf(window).geometry();
    const QList<QScreen*> screens = QGuiApplication::screens();
    std::vector<QRect> areas;
    // The areas keep the order of the screens, so the index found among them also picks the
    // screen.
    for (const QScreen* screen : screens) {
        areas.push_back(screen->availableGeometry());
    }
    const int index = DominantScreenIndex(frame, areas);
    // Without screens the index is still 0, and this check turns it into null.
    return index < screens.size() ? screens[index] : nullptr;
}

void ConstrainToScreen(QWidget* window, QScreen* screen) {
    QWidget& top = WindowOf(window);
    if (screen == nullptr) {
        screen = DominantScreen(&top);
    }
    if (screen == nullptr) {
        return;
    }
    const QRect constrained =
        ConstrainedToArea(top.geometry(), screen->availableGeometry(), top.minimumSize());
    if (constrained != top.geometry()) {
        top.setGeometry(constrained);
    }
}

} // namespace UITools
