/*
 * Hands its greys to RenderBackBandView and names the band for accessibility.
 */
#include "View/SlideshowView/UpRenderBackView.h"

UpRenderBackView::UpRenderBackView(QWidget *parent)
    : RenderBackBandView({ 0.13, 0.14, 0.03, 0.15 }, parent)
{
    setAccessibleName(QStringLiteral("Preview area"));
}
