#pragma once

#include "AppTheme/MouseFirstResponderView.h"

// A background band of the slideshow windows: a vertical gradient between two greys, from
// the top to the bottom, with a one-point line in a third grey along its top edge and a
// darker one along its bottom edge. A click on it takes the keyboard focus (from a photo
// thumbnail, say, so the Delete key no longer reaches it).
class RenderBackBandView : public MouseFirstResponderView
{
    Q_OBJECT

public:
    struct Greys
    {
        double top, bottom; // the gradient
        double bottomLine, topLine;
    };
    RenderBackBandView(const Greys &greys, QWidget *parent);
    const Greys &greys() const { return m_greys; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Greys m_greys;
};
