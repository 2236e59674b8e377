/*
 * Passes four fixed greys to the base and sets the accessible name.
 */
#include "View/SlideshowView/DownRenderBackView.h"

DownRenderBackView::DownRenderBackView(QWidget *parent)
    : RenderBackBandView({ 0.26, 0.18, 0.03, 0.29 }, parent)
{
    setAccessibleName(QStringLiteral("Editor buttons"));
}
