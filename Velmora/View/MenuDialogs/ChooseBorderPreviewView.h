#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

// The play mode dialog's highlight sample: a picture with the button highlight drawn over it
// while a value was just changed or the pointer is over it. The dialog sets the values; the
// view only draws them.
class ChooseBorderPreviewView : public QWidget
{
public:
    explicit ChooseBorderPreviewView(QWidget *parent = nullptr);

    void setHighlight(const QColor &borderColor, double borderAlpha, double borderWidth,
        const QColor &fillColor, double fillAlpha);
    bool isChangingValue() const { return m_isChangingValue; }
    void setIsChangingValue(bool changing);
    bool isMouseEntered() const { return m_isMouseEntered; }
    // Whether the highlight is drawn now.
    bool showsHighlight() const { return m_isChangingValue || m_isMouseEntered; }

    // The sample as drawn at that size.
    QImage sampleImage(const QSize &size) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void draw(QPainter &painter, const QRectF &bounds) const;

    QImage m_image;
    QColor m_borderColor = Qt::blue;
    double m_borderAlpha = 1.0;
    double m_borderWidth = 20;
    QColor m_fillColor = Qt::yellow;
    double m_fillAlpha = 1.0;
    bool m_isChangingValue = false;
    bool m_isMouseEntered = false;
};
