/*
 * Keeps input values by key, has the composition's program draw them on one canvas, and hands out
 * that canvas as snapshots. Before drawing, it compares the program's frame key and the inputs
 * with those of the last frame, and skips the work when both match. Inputs, outputs, canvas and
 * the record of the last frame must therefore stay in step. Without a composition there are no
 * keys and rendering fails.
 */
#include "composition/QCRenderer.h"

#include "base/PlatformLog.h"
#include "composition/CompositionCanvas.h"
#include "composition/CompositionProgram.h"

#include "graphics/ImageKernels.h"

#include <algorithm>
#include <cmath>

namespace Platform {

namespace {

// Whether two input values are the same: pictures by their buffers, lists and dictionaries
// entry by entry, anything else as QVariant compares it (types it cannot compare differ).
bool sameValue(const QVariant &a, const QVariant &b)
{
    // An int 1 and a double 1.0 already differ here. A false "different" only costs a redraw,
    // while a false "same" would leave a stale frame.
    if (a.metaType() != b.metaType())
        return false;
    const QMetaType type = a.metaType();
    if (type == QMetaType::fromType<CIImage>())
        return ImageKernels::samePicture(a.value<CIImage>(), b.value<CIImage>(), false);
    // Copies of a QImage share a cache key until one is changed; equal pixels in separately made
    // images count as different.
    if (type == QMetaType::fromType<QImage>())
        return a.value<QImage>().cacheKey() == b.value<QImage>().cacheKey();
    if (type == QMetaType::fromType<QVariantList>()) {
        const QVariantList x = a.toList(), y = b.toList();
        return x.size() == y.size() && std::equal(x.begin(), x.end(), y.begin(), sameValue);
    }
    if (type == QMetaType::fromType<QVariantMap>()) {
        const QVariantMap x = a.toMap(), y = b.toMap();
        // QMap keeps its keys sorted, so equal key lists mean that y has an entry for each key
        // looked up.
        return x.keys() == y.keys()
            && std::all_of(x.keyValueBegin(), x.keyValueEnd(),
                [&y](const auto &entry) { return sameValue(entry.second, y.value(entry.first)); });
    }
    return a == b;
}

// The inputs but the time input the same.
bool sameInputsBesidesTime(const QVariantMap &a, const QVariantMap &b)
{
    // The maps are copied so that removing the time leaves the caller's inputs whole. Time is left
    // to the frame key, which is computed from the inputs too.
    QVariantMap x = a, y = b;
    x.remove(CompositionProgram::timeInput());
    y.remove(CompositionProgram::timeInput());
    return sameValue(QVariant(x), QVariant(y));
}

} // namespace

// A side below 1 is raised to 1, so 0 x 5 becomes 1 x 5. The key list reads the member, not the
// parameter, which has been moved from by then; this relies on m_composition being declared first.
QCRenderer::QCRenderer(std::shared_ptr<const QCComposition> composition, QSize size)
    : m_composition(std::move(composition))
    , m_size(size.expandedTo(QSize(1, 1)))
    , m_inputKeys(m_composition ? m_composition->inputKeys() : QStringList())
    , m_canvas(std::make_unique<CompositionCanvas>(m_size))
{
}

QCRenderer::~QCRenderer() = default;

std::optional<QSize> QCRenderer::offscreenPixelSize(const QSizeF &size)
{
    // The range is tested before the conversion, as int() of a NaN or a huge double is undefined.
    // 640.9 gives 640, while 0.5 and 8192.5 give 0 and are refused.
    auto side = [](double v) { return std::isfinite(v) && v >= 1 && v <= maxSide ? int(v) : 0; };
    const int w = side(size.width()), h = side(size.height());
    if (w == 0 || h == 0) {
        qCWarning(lcPlatform) << "Invilidate Size";
        return std::nullopt;
    }
    return QSize(w, h);
}

QStringList QCRenderer::inputKeys() const
{
    return m_inputKeys;
}

QStringList QCRenderer::outputKeys() const
{
    return m_composition ? m_composition->outputKeys() : QStringList();
}

bool QCRenderer::setValueForInputKey(const QVariant &value, const QString &key)
{
    if (!m_inputKeys.contains(key))
        return false;
    if (value.isValid())
        m_inputs.insert(key, value);
    else
        m_inputs.remove(key);
    return true;
}

QVariant QCRenderer::valueForInputKey(const QString &key) const
{
    return m_inputs.value(key);
}

QVariant QCRenderer::valueForOutputKey(const QString &key) const
{
    return m_outputs.value(key);
}

bool QCRenderer::renderAtTime(double time, const QVariantMap &)
{
    if (!m_composition)
        return false;
    const CompositionProgram &program = m_composition->program();
    // A frame like the last one (a photo held): the canvas and outputs already are it.
    const std::optional<CompositionProgram::FrameKey> key = program.frameKey(time, m_inputs);
    if (key && m_drawn && m_drawn->key == *key && sameInputsBesidesTime(m_drawn->inputs, m_inputs))
        return true;
    // Cleared first, so an output the program does not set this time cannot linger from an earlier
    // frame.
    m_outputs.clear();
    program.render(*m_canvas, time, m_inputs, m_outputs);
    // A frame without a key must drop the old record. Otherwise, after frames A, B (no key) and A
    // again, the last would be skipped with B still on the canvas.
    if (key)
        m_drawn = Drawn { *key, m_inputs };
    else
        m_drawn.reset();
    return true;
}

CIImage QCRenderer::snapshotCIImage()
{
    return m_canvas->snapshot();
}

QImage QCRenderer::snapshotImage() const
{
    return m_canvas->snapshotImage();
}

void QCRenderer::snapshotInto(QImage &image) const
{
    m_canvas->snapshotInto(image);
}

} // namespace Platform
