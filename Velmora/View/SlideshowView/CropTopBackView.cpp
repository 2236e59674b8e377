/*
 * Passes four fixed greys to the base class for painting.
 */
#include "View/SlideshowView/CropTopBackView.h"

CropTopBackView::CropTopBackView(QWidget *parent)
    : RenderBackBandView({ 0.12, 0.19, 0.03, 0.21 }, parent)
{
    setAccessibleName(QStringLiteral("Crop controls"));
}
