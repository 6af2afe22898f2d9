/*
 * Counts the appearance as dark when the palette's window colour lies in the lower half of Qt's
 * lightness range, 0 to 255.
 */
#include "framework/ui/Appearance.h"

#include <QGuiApplication>
#include <QPalette>

namespace framework {

bool IsDarkAppearance() {
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}

} // namespace framework
