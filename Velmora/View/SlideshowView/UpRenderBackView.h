#pragma once

#include "View/SlideshowView/RenderBackBandView.h"

// The slideshow editor's top band, behind the preview: greys 0.13 to 0.14, lines 0.03 and 0.15.
class UpRenderBackView : public RenderBackBandView
{
    Q_OBJECT

public:
    explicit UpRenderBackView(QWidget *parent = nullptr);
};
