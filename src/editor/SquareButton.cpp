/*
 * Draws and refreshes the image of a small fixed-size tool button. The constructor sets size and
 * style, then takes the first image; palette or style changes run the same choice again, so a
 * theme icon and a drawn one can replace each other while the button lives.
 */
#include "editor/SquareButton.h"

#include <QEvent>
#include <QIcon>
#include <QPainter>
#include <QPixmap>

namespace {

// The drawn plus or minus: a 9-point bar, and for the plus a second one across it.
QPixmap DrawGlyph(SquareButton::Glyph glyph, const QColor& colour, qreal ratio) {
    constexpr int kImage = 13;
    QPixmap image(QSize(kImage, kImage) * ratio);
    // With a ratio of 2 the image has 26 pixels a side, yet the painter below still works in 13
    // units.
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    const QRectF bar(2, 5.75, 9, 1.5);
    painter.drawRect(bar);
    if (glyph == SquareButton::Glyph::Add) {
        // Transposing keeps the top-left corner, so the upright bar must be moved back onto the
        // shared centre (6.5, 6.5): from x 2, y 5.75 to x 5.75, y 2.
        painter.drawRect(bar.transposed().translated(bar.center() - bar.transposed().center()));
    }
    return image;
}

} // namespace

SquareButton::SquareButton(Glyph glyph, QWidget* parent) : QToolButton(parent), mGlyph(glyph) {
    setFixedSize(kSide, kSide);
    setFocusPolicy(Qt::NoFocus);
    setAutoRaise(false);
    setIconSize(QSize(13, 13));
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    UpdateIcon();
}

void SquareButton::changeEvent(QEvent* event) {
    QToolButton::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        UpdateIcon();
    }
}

void SquareButton::UpdateIcon() {
    const QString name =
        mGlyph == Glyph::Add ? QStringLiteral("list-add") : QStringLiteral("list-remove");
    if (QIcon::hasThemeIcon(name)) {
        mDrawn = false;
        setIcon(QIcon::fromTheme(name));
        return;
    }
    mDrawn = true;
    setIcon(QIcon(DrawGlyph(mGlyph, palette().color(QPalette::ButtonText), devicePixelRatioF())));
}
