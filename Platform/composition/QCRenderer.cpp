#include "composition/QCRenderer.h"

#include "base/PlatformLog.h"
#include "composition/CompositionCanvas.h"
#include "composition/CompositionProgram.h"

#include <cmath>

namespace Platform {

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
    m_outputs.clear();
    m_composition->program().render(*m_canvas, time, m_inputs, m_outputs);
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

} // namespace Platform
