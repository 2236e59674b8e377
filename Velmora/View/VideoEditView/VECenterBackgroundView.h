#pragma once

#include <QWidget>

// The ground of the video edit sheet's middle band (the trim timeline and the transport under
// the pictures): a vertical gradient from grey 0.3 at the top to 0.2 at the bottom, a light
// one-pixel line (0.34) along the top edge and a black one along the bottom edge. It draws
// only; clicks and keys pass to the sheet.
class VECenterBackgroundView : public QWidget
{
    Q_OBJECT

public:
    explicit VECenterBackgroundView(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
