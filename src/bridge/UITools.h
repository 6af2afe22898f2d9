#pragma once
// Window helpers: a window's represented file, the screen a window mostly lies on, and keeping a
// restored window on a screen. The geometry is in pure functions over rectangles; the window
// forms apply them to a window.
//
// Rectangles are a window's content area in global coordinates (QWidget::geometry of a
// top-level), y growing downward; the title bar is taken to be the 30 pixels above the content's
// top. Right and bottom edges are x + width and y + height (not QRect::right and bottom).

#include "framework/FolderItem.h"

#include <QRect>
#include <QSize>

#include <optional>
#include <vector>

class QScreen;
class QWidget;

namespace UITools {

inline constexpr int kTitleBarHeight = 30;

// The index of the area that shares the largest area with the window; the lower index on a tie,
// and 0 when the window overlaps none (or there are no areas).
int DominantScreenIndex(const QRect& window, const std::vector<QRect>& availableAreas);

// The window moved and, if need be, shrunk into the area, in this order: a title bar above the
// area's top or a content top below the area's bottom puts the top 30 below the area's top; a
// window over the right edge moves left, one over the left edge moves right, one still too wide
// is narrowed to end at the right edge; one reaching below the bottom is shortened to end there.
// Equal edges count as inside. The minimum size is kept: a window that could keep less than its
// minimum height (its top at or near the area's bottom) is moved up instead, its bottom on the
// area's bottom, but never with its title bar above the area; one narrower than its minimum
// width keeps that width.
QRect ConstrainedToArea(const QRect& window, const QRect& area, const QSize& minimumSize);

// Makes the file the window's represented file: the file's name becomes its title. A widget
// inside a window stands for its window. A null window or no file raises NilObjectException.
void DocumentFile(QWidget* window, const std::optional<framework::FolderItem>& file);
// The screen whose available area shares the largest area with the window (the first on a tie
// and when it overlaps none). A null window raises NilObjectException.
QScreen* DominantScreen(const QWidget* window);
// Keeps the window within the available area of the screen (ConstrainedToArea); a null screen
// means the window's DominantScreen. A null window raises NilObjectException.
void ConstrainToScreen(QWidget* window, QScreen* screen = nullptr);

} // namespace UITools
