#pragma once
// The hex edit control as a widget: it paints the control and hands keys, mouse and focus to the
// control's logic (HexEditCore), which asks its owner for the bytes and reports every edit.

#include "hexedit/HexCanvasMetrics.h"
#include "hexedit/HexEditCore.h"

#include <QWidget>

namespace hexedit {

class HexEditCanvas : public QWidget, public HexEditCore {
    Q_OBJECT
public:
    // The owner calls Open() once it can take the control's Open (defaults, font metrics, the
    // owner's Open, then Reset).
    explicit HexEditCanvas(HexEditOwner* owner, QWidget* parent = nullptr);

    // Paints the whole control onto a painter of the control's size.
    void DoPaint(QPainter& painter);

    const HexCanvasMetrics& Metrics() const { return mMetrics; }

    // Turns a key event into the key text the control reads: special keys become their
    // control codes, other keys their text (the key itself while Ctrl is held); empty for keys
    // that type nothing.
    static std::string KeyText(const QKeyEvent& event);

protected:
    void Beep() override;
    void Invalidate() override { update(); }
    void MeasureFont() override;

    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    HexCanvasMetrics mMetrics;
};

} // namespace hexedit
