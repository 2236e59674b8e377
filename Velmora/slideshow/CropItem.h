#pragma once

#include <archive/Object.h>

#include <QRectF>
#include <QSizeF>

#include <atomic>

// The crop of one photo as fractions of the photo's width and height, y-up (origin at the
// photo's lower left): its centre and its size. The fields are atomics: the crop sheet
// writes them on the main thread while the frame engine reads them on its render queue.
class CropItem : public Platform::Object
{
public:
    CropItem();
    ~CropItem() override;

    // Centre (0.5, 0.5), size (1, 1): the whole photo.
    void reset();
    // False exactly when both centre fractions lie within 0.001 of 0.5 and both size
    // fractions within 0.001 of 1 (bounds included).
    bool isCropped() const;
    // The crop in the pixels of a picture of that size: size (W x width, H x height),
    // lower left corner at the centre minus half that size.
    QRectF cropRectInSize(const QSizeF &size) const;

    double dCenterXRatio() const { return m_centerX; }
    void setDCenterXRatio(double v) { m_centerX = v; }
    double dCenterYRatio() const { return m_centerY; }
    void setDCenterYRatio(double v) { m_centerY = v; }
    double dWidthRatio() const { return m_width; }
    void setDWidthRatio(double v) { m_width = v; }
    double dHeightRatio() const { return m_height; }
    void setDHeightRatio(double v) { m_height = v; }

    // Keys "CI_CenterXRatio", "CI_CenterYRatio", "CI_WidthRatio", "CI_HeightRatio";
    // a missing key decodes as 0.
    void encodeWithCoder(Platform::KeyedArchiver &coder) const override;
    void initWithCoder(Platform::KeyedUnarchiver &coder) override;

private:
    std::atomic<double> m_centerX { 0.5 };
    std::atomic<double> m_centerY { 0.5 };
    std::atomic<double> m_width { 1.0 };
    std::atomic<double> m_height { 1.0 };
};
