#pragma once
// The chooser's busy overlay: a half-transparent black square with rounded corners in the middle
// of the list, over which a progress wheel turns while the names and their dates are gathered.
// The overlay lets every click through to the list beneath it.

#include <QTimer>
#include <QWidget>

class DomainChooserBusyWheel : public QWidget {
public:
    static constexpr int kSize = 32;
    explicit DomainChooserBusyWheel(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QTimer mTurn;
    int mStep = 0;
};

class DomainChooserBusyHud : public QWidget {
public:
    static constexpr int kSquare = 100;
    static constexpr int kCornerArc = 12;
    // Black at 0x80 on a scale where 0 is opaque and 0xFF fully transparent.
    static constexpr int kTransparency = 0x80;

    explicit DomainChooserBusyHud(QWidget* parent);
    // The wheel, centred in the overlay whenever the overlay's size changes.
    void SetWheel(QWidget* wheel) { mWheel = wheel; }
    // The square's top-left corner and the wheel's, in the overlay's coordinates.
    QPoint SquareOrigin() const;
    QPoint WheelOrigin() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* mWheel = nullptr;
};
