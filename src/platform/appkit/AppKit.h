#pragma once
// A small AppKit over Qt widgets, on the Foundation stand-in: run-time classes whose instances
// are backed by widgets, so that code written against AppKit's messages places and drives real
// Qt controls.
//
//   "NSView"             a widget. +alloc -initWithFrame: -init -frame -setFrame: -addSubview:
//                        -removeFromSuperview -superview -window -autoresizingMask
//                        -setAutoresizingMask: -setNeedsDisplay: -isHidden -setHidden:
//                        -acceptsFirstResponder
//   "NSControl"          (an NSView) -stringValue -setStringValue: -cell -isEnabled -setEnabled:
//                        -target -setTarget: -action -setAction: -sendAction:to: -calcSize
//                        -sizeToFit -updateCell: -updateCellInside: -selectCell: -drawCell:
//                        -drawCellInside:
//   "NSCell"             -controlView -isScrollable -setScrollable:
//   "NSSearchFieldCell"  (an NSCell) -maximumRecents -setMaximumRecents: -placeholderString
//                        -setPlaceholderString: -sendsSearchStringImmediately
//                        -setSendsSearchStringImmediately: -sendsWholeSearchString
//                        -setSendsWholeSearchString:
//   "NSSearchField"      (an NSControl over a QLineEdit) -delegate -setDelegate:
//                        -recentsAutosaveName -setRecentsAutosaveName: -recentSearches
//                        -setRecentSearches: -selectText:
//   "NSWindow"           a top-level widget. -makeFirstResponder: -firstResponder -contentView
//                        -title -setTitle: -representedFilename -setTitleWithRepresentedFilename:
//
// Coordinates are Qt's: a frame is in its superview's coordinates, y growing downward. A view's
// superview retains it; a view made by -initWithFrame: owns its widget until it is placed, after
// which the superview's widget owns it. Views of existing widgets (ViewOf) and windows (WindowOf)
// live as long as their widgets. Targets and delegates are not retained.
//
// The search field reports user edits only (typing, pasting, its clear button, a recent search
// picked from its menu), never a text that code sets. Its action goes to the target on Return, on
// clearing and on a recent search picked; the two "sends..." flags of its cell are kept and
// change nothing. Tab, Shift-Tab, Return, Escape, Up and Down are first offered to the delegate
// as "control:textView:doCommandBySelector:" ("insertTab:", "insertBacktab:", "insertNewline:",
// "cancelOperation:", "moveUp:", "moveDown:"); YES means the delegate handled the command. After
// a Tab or Shift-Tab that the delegate left to the field, the field moves the focus on only when
// the focus is still in the field. Recent searches are kept per autosave name in the program's
// own settings domain (see RecentSearches.h).

#include "platform/objc/ObjCTypes.h"

class QWidget;

namespace appkit {

// AppKit's NSRect: "{NSRect={NSPoint=dd}{NSSize=dd}}".
struct NSRect {
    double x;
    double y;
    double width;
    double height;
};
inline constexpr const char* kRectEncoding = "{NSRect={NSPoint=dd}{NSSize=dd}}";

// The autoresizing mask: which distances and sizes follow the superview's size.
enum AutoresizingMask : unsigned long {
    kViewNotSizable = 0,
    kViewMinXMargin = 1,
    kViewWidthSizable = 2,
    kViewMaxXMargin = 4,
    kViewMinYMargin = 8,
    kViewHeightSizable = 16,
    kViewMaxYMargin = 32,
};

// Registers the classes with the run time, once per process (the Foundation first).
void RegisterAppKit();

// The view of an existing widget, made on first request and released when the widget goes; the
// same object on every call. Nil for a null widget.
objc::Id ViewOf(QWidget* widget);
// The window of the widget's top-level window, made and kept as ViewOf's views are.
objc::Id WindowOf(QWidget* widget);
// The widget behind a view or window; null for anything else, or once the widget has gone.
QWidget* WidgetOf(objc::Id viewOrWindow);

} // namespace appkit
