#pragma once

#include <graphics/CIImage.h>

#include <QPointF>
#include <QWidget>

#include <memory>

class MoviePlayer;

// The picture of the disc preview: the player's current frame fitted into the view, aspect
// kept and centred on the window's grey, with the disc player's lit button laid exactly over
// its place in the menu. The mouse is tracked: moves light the button under it, a press
// clicks it; positions outside the picture (in the letterbox bars) are ignored. Once it has
// the focus (a click or Tab), the keys work as a remote's: the arrows move the lit button
// through the menu's buttons (left and up back, right and down on), Return or Enter plays it.
//
// Geometry is y-up inside the view (origin at the lower-left), as the players use it.
// GUI thread only.
class PreviewDisplayView : public QWidget
{
public:
    explicit PreviewDisplayView(QWidget *parent = nullptr);

    enum class Action { MoveAtPoint, ClickPoint };

    std::shared_ptr<MoviePlayer> player() const { return m_player; }
    void setPlayer(std::shared_ptr<MoviePlayer> player);
    // Shows the frame without its edits.
    bool showOrigin() const { return m_showOrigin; }
    void setShowOrigin(bool origin) { m_showOrigin = origin; }

    // The named compositing of image over background.
    static Platform::CIImage composition(const QString &filterName, const Platform::CIImage &image,
        const Platform::CIImage &background);
    static Platform::CIImage sourceOverImage(
        const Platform::CIImage &image, const Platform::CIImage &background);

    // The disc player's highlight overlay; null for another player.
    Platform::CIImage getDVDHighlightImage() const;
    // Where the current frame's output size lies in the view, y-up; empty without a frame.
    QRectF pictureRect() const;
    // Points in the view's y-up coordinates.
    void moveAtPoint(const QPointF &point);
    void clickPoint(const QPointF &point);
    // Hands the point to the player as fractions of the picture, when it lies inside it.
    void doDVDActionWithPoint(const QPointF &point, Action action);

    // The view's Qt position (y down) in its y-up coordinates.
    QPointF viewPoint(const QPointF &qtPosition) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    std::shared_ptr<MoviePlayer> m_player;
    bool m_showOrigin = false;
};
