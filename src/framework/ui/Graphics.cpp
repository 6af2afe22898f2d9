/*
 * Draws lines and text through a QPainter that it borrows and hands back as it found it. The
 * drawing methods go through Painter(), which saves the painter's state and limits it on first
 * use; the destructor undoes that. Colour, pen size and font are kept here and applied at each
 * drawing, so a setter touches no painter.
 */
#include "framework/ui/Graphics.h"

#include <QFontMetricsF>
#include <QPainter>

namespace framework {

Graphics::Graphics(QPainter& painter, const QRect& bounds, const QFont& font, Color foreColor)
    : mPainter(painter), mBounds(bounds), mFont(font), mBaseFont(font), mForeColor(foreColor) {}

Graphics::~Graphics() {
    // Without a drawing there was no save(), and a restore() here would pop a state that the
    // painter's owner had saved.
    if (mPrepared) {
        mPainter.restore();
    }
}

QPainter& Graphics::Painter() {
    if (!mPrepared) {
        mPrepared = true;
        mPainter.save();
        // The clip comes before the translation because mBounds is in the painter's own
        // coordinates: set afterwards, bounds starting at (20, 10) would be clipped at (40, 20).
        // IntersectClip keeps a clip that is already set.
        mPainter.setClipRect(mBounds, Qt::IntersectClip);
        mPainter.translate(mBounds.topLeft());
        mPainter.setRenderHint(QPainter::Antialiasing, false);
    }
    return mPainter;
}

std::string Graphics::TextFont() const {
    return mFont.family() == mBaseFont.family() ? std::string("System")
                                                : mFont.family().toStdString();
}

void Graphics::SetTextFont(const std::string& family) {
    mFont.setFamily(family.empty() || family == "System" ? mBaseFont.family()
                                                         : QString::fromStdString(family));
}

double Graphics::TextSize() const {
    return mFont.pointSizeF() == mBaseFont.pointSizeF() ? 0 : mFont.pointSizeF();
}

void Graphics::SetTextSize(double points) {
    mFont.setPointSizeF(points > 0 ? points : mBaseFont.pointSizeF());
}

void Graphics::DrawLine(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2) {
    const QColor color = ToQColor(mForeColor);
    QPainter& painter = Painter();
    if (mPenWidth == 1 && mPenHeight == 1) {
        // A pen of width 0 is cosmetic: one device pixel whatever the painter's scale.
        painter.setPen(QPen(color, 0));
        painter.drawLine(QPoint(static_cast<int>(x1), static_cast<int>(y1)),
                         QPoint(static_cast<int>(x2), static_cast<int>(y2)));
        return;
    }
    // A thick pen: the line swept by a pen rectangle of PenWidth by PenHeight.
    const QRect start(static_cast<int>(x1), static_cast<int>(y1), static_cast<int>(mPenWidth),
                      static_cast<int>(mPenHeight));
    const QRect end(static_cast<int>(x2), static_cast<int>(y2), static_cast<int>(mPenWidth),
                    static_cast<int>(mPenHeight));
    // With a pen of 2 by 3, a line from (0, 0) to (10, 0) unites two rectangles into one of 12 by
    // 3.
    painter.fillRect(start.united(end), color);
}

void Graphics::DrawString(const std::string& text, double x, double y) {
    QPainter& painter = Painter();
    painter.setPen(ToQColor(mForeColor));
    painter.setFont(mFont);
    painter.drawText(QPointF(x, y), QString::fromStdString(text));
}

double Graphics::StringWidth(const std::string& text) const {
    return QFontMetricsF(mFont).horizontalAdvance(QString::fromStdString(text));
}

QColor Graphics::ToQColor(Color color) {
    return QColor(color.Red(), color.Green(), color.Blue());
}

Color Graphics::FromQColor(const QColor& color) {
    return Color::RGB(color.red(), color.green(), color.blue());
}

} // namespace framework
