#pragma once

#include <QColor>
#include <QRectF>
#include <QWidget>

// The theme chooser's grid document: a dark grey strip at its left edge and a yellow rounded
// frame around the chosen tile. GUI thread only.
class QuartzBackView : public QWidget
{
    Q_OBJECT
public:
    explicit QuartzBackView(QWidget *parent = nullptr);

    // Stores the tile's rectangle grown by 5 points on every side; an empty rectangle
    // frames nothing.
    void setRctChoosenFrame(const QRectF &tile);
    QRectF rctChoosenFrame() const { return m_chosenFrame; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_backColor = QColor::fromRgbF(0.13f, 0.13f, 0.13f);
    QRectF m_chosenFrame;
};
