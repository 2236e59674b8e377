#pragma once

#include <QGradient>
#include <QString>
#include <QWidget>

class QFont;

// The main window's capacity bar: the size estimate against the chosen disc, filled with a
// yellow-to-red gradient up to capacityValue (1.0 is a full disc; a larger value fills the
// whole bar) over the theme's trough ("levelBottom") and under its gloss ("levelTop"), with
// showString drawn light on the right. A view only: the main window sets both values.
// GUI thread only.
class CustomCapacityView : public QWidget
{
    Q_OBJECT
public:
    explicit CustomCapacityView(QWidget *parent = nullptr);

    // The fill's stops from the left end (0) to the right end (1).
    QGradientStops gradient() const { return m_gradient; }
    void setGradient(const QGradientStops &stops);
    // The estimate divided by the disc's capacity.
    float capacityValue() const { return m_capacityValue; }
    void setCapacityValue(float value);
    // The text drawn in the bar; empty for none. It is also the bar's accessible description.
    QString showString() const { return m_showString; }
    void setShowString(const QString &text);

    // The bounds inset by 5 horizontally and 4 vertically.
    QRectF contentRect() const;
    // text in font, cut in the middle to fit width; what drawRect draws.
    static QString getAttrStrWithString(const QString &text, const QFont &font, qreal width);
    // The text's colour: a light grey.
    static QColor textColor();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void drawRect(QPainter &painter);

    QGradientStops m_gradient;
    float m_capacityValue = 0;
    QString m_showString;
};
