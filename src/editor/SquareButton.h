#pragma once
// The small square push buttons below a list that add and remove entries: 17 × 17 points, a
// momentary press, no focus, and the add or remove image: the icon theme's "list-add" or
// "list-remove" when the theme has it, else a plus or minus drawn in the palette's button text
// colour (drawn again when the palette changes, so it stays visible in a dark appearance).

#include <QToolButton>

class SquareButton : public QToolButton {
    Q_OBJECT
public:
    enum class Glyph { Add, Remove };
    static constexpr int kSide = 17;

    SquareButton(Glyph glyph, QWidget* parent = nullptr);

    // True while the button shows its drawn image rather than the theme's.
    bool DrawnImage() const { return mDrawn; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void UpdateIcon();

    Glyph mGlyph;
    bool mDrawn = false;
};
