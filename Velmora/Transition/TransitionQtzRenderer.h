#pragma once

#include <composition/QCRenderer.h>
#include <graphics/CIImage.h>

#include <QImage>
#include <QSizeF>

#include <memory>
#include <vector>

// Draws one transition composition offscreen: the outgoing picture ("Image1") passing into
// the incoming one ("Image2") at a progress 0 to 1 ("InputTime"), over "BackgroundImage".
// The menu background drawer makes one per page size and transition, and reads each frame
// with snapshotImage after renderAtTime.
//
// Threads: one thread at a time.
class TransitionQtzRenderer : public Platform::QCRenderer
{
public:
    using QCRenderer::QCRenderer;

    // A renderer of the composition at size truncated to whole pixels; null, with
    // "Invilidate Size" logged, for a zero side, and null without a composition.
    static std::shared_ptr<TransitionQtzRenderer> initOffScreenWithSize(
        const QSizeF &size, std::shared_ptr<const Platform::QCComposition> composition);

    // Null pictures clear their inputs.
    void setSourceImage(const QImage &source, const QImage &destination, const QImage &background);
    // Sets "InputTime" to time and draws at that renderer time.
    bool renderAtTime(double time, const QVariantMap &arguments = {}) override;
    // The progress limited to 0..1; the pictures are set for this frame only and cleared
    // after it, so the renderer holds none between frames.
    bool renderAtTime(
        double progress, const QImage &source, const QImage &destination, const QImage &background);

private:
    // The picture as the composition reads it. The last few pictures stay converted, so a
    // picture shown over many frames (the background, the two slides) is converted, and the
    // background scaled, once.
    QVariant pictureValue(const QImage &image);

    struct Converted
    {
        qint64 key;
        Platform::CIImage image;
    };
    std::vector<Converted> m_converted; // the most recent last
};
