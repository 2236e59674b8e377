#pragma once

#include "composition/QCComposition.h"
#include "graphics/CIImage.h"

#include <QImage>
#include <QSize>
#include <QSizeF>
#include <QVariant>
#include <QVariantMap>

#include <memory>
#include <optional>
#include <vector>

namespace Platform {

class CompositionCanvas;

// Draws one composition offscreen at a fixed size: inputs are set by key, a frame is drawn
// with renderAtTime, and the frame is read as a snapshot. Input values are QVariants: numbers,
// CIImage or QImage pictures, lists and dictionaries of them. A frame depends only on the
// inputs, the time and the size, so the same inputs give the same pixels.
//
// Threads: a renderer is used by one thread at a time; the composition it draws may be
// shared with other renderers on other threads.
class QCRenderer
{
public:
    // size must have whole positive sides (see offscreenPixelSize).
    QCRenderer(std::shared_ptr<const QCComposition> composition, QSize size);
    virtual ~QCRenderer();
    QCRenderer(const QCRenderer &) = delete;
    QCRenderer &operator=(const QCRenderer &) = delete;

    // The pixel size of an offscreen renderer asked for at size: each side truncated to whole
    // pixels. Nothing, with "Invilidate Size" logged, when a side comes to 0 (or is not a
    // number, or larger than a renderer is ever made).
    static std::optional<QSize> offscreenPixelSize(const QSizeF &size);

    const std::shared_ptr<const QCComposition> &composition() const { return m_composition; }
    QSize size() const { return m_size; }
    QStringList inputKeys() const;
    QStringList outputKeys() const;

    // False for a key the composition has no input of. An invalid value clears the input.
    bool setValueForInputKey(const QVariant &value, const QString &key);
    QVariant valueForInputKey(const QString &key) const;
    // The output of the last frame.
    QVariant valueForOutputKey(const QString &key) const;

    // Draws a frame at the renderer time (seconds); arguments are not used. A frame the
    // program's frame key says is the last one, of the same inputs, is not drawn again.
    virtual bool renderAtTime(double time, const QVariantMap &arguments = {});
    // The last frame: shares its pixels (a frame drawn after it goes to a new buffer; one
    // not drawn again is the same picture). Null before the first frame, and for
    // compositions that draw no picture.
    CIImage snapshotCIImage();
    // The last frame as a Format_RGBA8888_Premultiplied copy, top row first.
    QImage snapshotImage() const;
    // The same, into image's own pixels where it can (CompositionCanvas::snapshotInto).
    void snapshotInto(QImage &image) const;

    static constexpr int maxSide = 8192;

private:
    std::shared_ptr<const QCComposition> m_composition;
    QSize m_size;
    QStringList m_inputKeys;
    QVariantMap m_inputs;
    QVariantMap m_outputs;
    std::unique_ptr<CompositionCanvas> m_canvas;
    // What the canvas shows, when its program could tell.
    struct Drawn
    {
        std::vector<double> key;
        QVariantMap inputs;
    };
    std::optional<Drawn> m_drawn;
};

} // namespace Platform
