#pragma once

#include <QWidget>

// The green marker of a placement in the content list: a line where a dragged row would be
// inserted, or a box around the clip it would merge into. An empty geometry hides it.
class InsertLineView : public QWidget
{
    Q_OBJECT
public:
    explicit InsertLineView(QWidget *parent = nullptr);

    // Shows the marker over rect (list coordinates); an empty rect hides it.
    void setMarkerRect(const QRectF &rect);
    QRectF markerRect() const { return m_rect; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRectF m_rect;
};
