/*
 * Draws the chooser's busy overlay: a translucent rounded square with a turning wheel of spokes.
 * The wheel runs its own timer, which advances a step and repaints, and it does so only while the
 * wheel is shown. The overlay paints just the square and keeps the wheel centred when it is
 * resized. It doesn't own the animation: showing or hiding the wheel starts or stops it.
 */
#include "chooser/DomainChooserBusyHud.h"

#include <QPainter>

#include <cmath>

namespace {

constexpr int kSpokes = 12;
// In milliseconds per step, so twelve steps make a full turn in 960 ms.
constexpr int kTurnInterval = 80;

// Half the difference, truncated toward zero (-11.5 is -11).
int Centred(int outer, int inner) {
    return static_cast<int>(std::trunc((outer - inner) / 2.0));
}

} // namespace

DomainChooserBusyWheel::DomainChooserBusyWheel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("busyWheel"));
    resize(kSize, kSize);
    mTurn.setInterval(kTurnInterval);
    QObject::connect(&mTurn, &QTimer::timeout, this, [this] {
        mStep = (mStep + 1) % kSpokes;
        update();
    });
}

void DomainChooserBusyWheel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    mTurn.start();
}

void DomainChooserBusyWheel::hideEvent(QHideEvent* event) {
    mTurn.stop();
    QWidget::hideEvent(event);
}

void DomainChooserBusyWheel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(width() / 2.0, height() / 2.0);
    const double outer = std::min(width(), height()) / 2.0 - 1;
    for (int spoke = 0; spoke < kSpokes; ++spoke) {
        // The spoke at the step is brightest; those behind it fade.
        const int age = (mStep - spoke + kSpokes) % kSpokes;
        QColor colour(Qt::white);
        // At step 3, spoke 3 has age 0 and is opaque, spoke 2 has age 1 and alpha 0.9375, and
        // spoke 4 has age 11 and alpha 0.3125. Adding kSpokes above keeps the remainder from going
        // negative.
        colour.setAlphaF(1.0 - 0.75 * age / kSpokes);
        painter.setPen(QPen(colour, 3, Qt::SolidLine, Qt::RoundCap));
        // Measured clockwise from the top, since y grows downwards: spoke 0 points up and spoke 3
        // to the right.
        const double angle = 2 * M_PI * spoke / kSpokes;
        painter.drawLine(QPointF(std::sin(angle) * outer * 0.5, -std::cos(angle) * outer * 0.5),
                         QPointF(std::sin(angle) * outer, -std::cos(angle) * outer));
    }
}

DomainChooserBusyHud::DomainChooserBusyHud(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("busyHud"));
    // Clicks and scrolling pass through to the list underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
}

QPoint DomainChooserBusyHud::SquareOrigin() const {
    return {Centred(width(), kSquare), Centred(height(), kSquare)};
}

QPoint DomainChooserBusyHud::WheelOrigin() const {
    return mWheel == nullptr
               ? QPoint()
               : QPoint(Centred(width(), mWheel->width()), Centred(height(), mWheel->height()));
}

void DomainChooserBusyHud::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 0xFF - kTransparency));
    // The constant is the corner's full diameter, while Qt expects radii.
    painter.drawRoundedRect(QRect(SquareOrigin(), QSize(kSquare, kSquare)), kCornerArc / 2.0,
                            kCornerArc / 2.0);
}

void DomainChooserBusyHud::resizeEvent(QResizeEvent*) {
    if (mWheel != nullptr && mWheel->pos() != WheelOrigin()) {
        mWheel->move(WheelOrigin());
    }
}
