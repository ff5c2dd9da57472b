#pragma once
// A push button that draws itself: the classic 3-D face, a small icon at its left and its
// text beside it, both moved one pixel right and down while the button is pressed.

#include <QIcon>
#include <QPoint>
#include <QPushButton>
#include <QSize>

namespace tembrel {

class CIconButton : public QPushButton {
    Q_OBJECT

public:
    // A coordinate of kCentred centres the icon or text in that direction.
    static constexpr int kCentred = -1;

    explicit CIconButton(QWidget* parent = nullptr);
    explicit CIconButton(const QString& text, QWidget* parent = nullptr);

    // Loads icon `iconId` of the resources at width × height. False when there is no such
    // icon: the button then has no icon.
    bool SetIcon(int iconId, int width, int height);

    // Fixed places of the icon and the text (top left in the button; kCentred allowed).
    // Either one turns the automatic layout off. Both return the previous position.
    QPoint SetIconPos(int x, int y);
    QPoint SetTextPos(int x, int y);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPoint IconTopLeft(int offset) const;
    QPoint TextTopLeft(int offset, const QSize& textSize) const;

    bool autoLayout = true;
    QPoint iconPos{0, 0};
    QPoint textPos{0, 0};
    int margin = 4;  // automatic layout: icon from the left edge
    int gap = 8;     // automatic layout: between icon and text
    QIcon icon;
    QSize iconSize;
};

} // namespace tembrel
