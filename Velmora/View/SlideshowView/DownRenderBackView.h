#pragma once

#include "View/SlideshowView/RenderBackBandView.h"

// The slideshow editor's bottom band, behind its buttons: greys 0.26 to 0.18, lines 0.03 and 0.29.
class DownRenderBackView : public RenderBackBandView
{
    Q_OBJECT

public:
    explicit DownRenderBackView(QWidget *parent = nullptr);
};
