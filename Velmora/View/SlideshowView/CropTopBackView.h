#pragma once

#include "View/SlideshowView/RenderBackBandView.h"

// The crop sheet's band, behind its fields and buttons: greys 0.12 to 0.19, lines 0.03 and 0.21.
class CropTopBackView : public RenderBackBandView
{
    Q_OBJECT

public:
    explicit CropTopBackView(QWidget *parent = nullptr);
};
