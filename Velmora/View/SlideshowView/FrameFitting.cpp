/*
 * Picks the limiting side by comparing the two ratios, then centres the result.
 */
#include "View/SlideshowView/FrameFitting.h"

namespace FrameFitting {

QRectF fitted(const QRectF &frame, double ratio)
{
    const double w = frame.width();
    const double h = frame.height();
    // Negated comparisons also catch NaN.
    if (!(ratio > 0) || !(h > 0))
        return QRectF(frame.center(), QSizeF());
    // Ratio 2 in a 100 x 100 frame gives 100 x 50.
    const QSizeF size = ratio > w / h ? QSizeF(w, w / ratio) : QSizeF(h * ratio, h);
    return QRectF(frame.x() + (w - size.width()) / 2, frame.y() + (h - size.height()) / 2,
        size.width(), size.height());
}

} // namespace FrameFitting
