#pragma once
// The framework's drawing context handed to paint events: a painter limited to one rectangle,
// whose own coordinates start at (0, 0) in its top-left corner. ForeColor is the colour of lines
// and of text; PenWidth and PenHeight the thickness of lines.

#include "framework/Color.h"

#include <QFont>
#include <QRect>

#include <cstdint>
#include <string>

class QPainter;

namespace framework {

class Graphics {
public:
    // Draws on painter inside bounds (painter coordinates), clipped to them.
    Graphics(QPainter& painter, const QRect& bounds, const QFont& font, Color foreColor);
    ~Graphics();
    Graphics(const Graphics&) = delete;
    Graphics& operator=(const Graphics&) = delete;

    std::int64_t Width() const { return mBounds.width(); }
    std::int64_t Height() const { return mBounds.height(); }

    Color ForeColor() const { return mForeColor; }
    void SetForeColor(Color color) { mForeColor = color; }
    std::int64_t PenWidth() const { return mPenWidth; }
    void SetPenWidth(std::int64_t width) { mPenWidth = width < 1 ? 1 : width; }
    std::int64_t PenHeight() const { return mPenHeight; }
    void SetPenHeight(std::int64_t height) { mPenHeight = height < 1 ? 1 : height; }

    // The family name; "System" stands for the widget's own font.
    std::string TextFont() const;
    void SetTextFont(const std::string& family);
    // Points; 0 stands for the widget's own size.
    double TextSize() const;
    void SetTextSize(double points);
    const QFont& Font() const { return mFont; }

    // Both end points included, as the framework draws lines.
    void DrawLine(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2);
    // The text with its baseline at y.
    void DrawString(const std::string& text, double x, double y);
    double StringWidth(const std::string& text) const;

    static QColor ToQColor(Color color);
    static Color FromQColor(const QColor& color);

private:
    // The painter is limited to the rectangle at the first drawing, so that a painting event that
    // only chooses a colour costs nothing.
    QPainter& Painter();

    QPainter& mPainter;
    bool mPrepared = false;
    QRect mBounds;
    QFont mFont;
    QFont mBaseFont;
    Color mForeColor;
    std::int64_t mPenWidth = 1;
    std::int64_t mPenHeight = 1;
};

} // namespace framework
