#pragma once
// A label that behaves like a link: link colours that follow the light or dark appearance, a
// pointing-hand cursor, an underline while the pointer is over it, and its address opened in the
// default browser when a click is released inside it. A press outside the label's inner area
// (its left and top edge included) is not claimed, and such a click opens nothing.
//
//     auto* link = new ShowURLText(window);
//     link->setText("https://example.com");
//     link->SetURL("https://example.com/");
//     link->Event_Open();   // once the label is in place: colour, tooltip, cursor

#include <QColor>
#include <QLabel>
#include <QString>

class ShowURLText : public QLabel {
    Q_OBJECT
public:
    explicit ShowURLText(QWidget* parent = nullptr);

    // What a click opens. The tooltip shows the address that was set when the label opened.
    const QString& URL() const { return mURL; }
    void SetURL(QString url) { mURL = std::move(url); }

    // The link's colour at rest and while the button is held over it, for the appearance in
    // effect at the moment of the call.
    static QColor ColorReady();
    static QColor ColorActive();
    QColor TextColor() const;
    bool Underlined() const { return font().underline(); }

    // The label's events; x and y are in the label's own coordinates.
    void Event_Open();
    void Event_MouseEnter();
    void Event_MouseExit();
    // True claims the click: only then do the drags and the release count.
    bool Event_MouseDown(int x, int y);
    void Event_MouseDrag(int x, int y);
    void Event_MouseUp(int x, int y);

signals:
    // At the end of the label's own opening.
    void Open();
    // A click was released inside, just before the address is opened.
    void Action();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // Strictly inside: a point on the left or top edge, or at the width or height, is outside.
    bool Inside(int x, int y) const;
    void SetTextColor(const QColor& color);
    void SetUnderline(bool on);

    QString mURL;
    bool mPressed = false;
};
