/*
 * Keeps a process-wide table from filter names to constructors, and implements the filters they
 * build: a map of named inputs plus a kernel that turns the map into an image. The built-in
 * definitions enter the table on first use, after which names can be added, replaced, removed and
 * looked up under one mutex. Values are normalized on their way into a filter, and the kernel gets
 * the current map when the output is asked for, so no result is cached here.
 */
#include "graphics/CIFilter.h"

#include "base/PlatformLog.h"
#include "graphics/ImageKernels.h"

#include <QHash>
#include <QMutex>

namespace Platform {

namespace {

struct Registry
{
    QMutex mutex;
    QHash<QString, std::function<std::shared_ptr<CIFilter>()>> constructors;
};

Registry &registry()
{
    // Built-ins are added on first use, before anyone can register or look up a name.
    static Registry *r = [] {
        // Never deleted, so the table stays usable while static objects are being destroyed at
        // exit.
        auto *reg = new Registry;
        namespace IK = ImageKernels;
        for (const auto &list : { IK::colorFilterDefinitions(), IK::blurFilterDefinitions(),
                 IK::stylizeFilterDefinitions(), IK::compositeFilterDefinitions() }) {
            for (const IK::FilterDefinition &def : list) {
                // The definition is captured by value, because the lists looped over end with the
                // loop.
                reg->constructors.insert(def.name, [def] {
                    return std::make_shared<CIFilter>(def.name, def.defaults, def.apply);
                });
            }
        }
        return reg;
    }();
    return *r;
}

// Leaves kernels one numeric type to deal with: an int 3 becomes 3.0 and true becomes 1.0.
// Anything else, a string of digits included, is kept as it is.
QVariant normalized(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Bool:
        return QVariant(value.toDouble());
    default:
        return value;
    }
}

} // namespace

CIFilter::CIFilter(const QString &name, const QVariantMap &defaults, Kernel kernel)
    : m_name(name)
    , m_defaults(defaults)
    , m_kernel(std::move(kernel))
{
    setDefaults();
}

CIFilter::~CIFilter() = default;

std::shared_ptr<CIFilter> CIFilter::filterWithName(const QString &name)
{
    // Copied out under the lock but run after its release, so that a constructor may use the
    // registry itself; the mutex is not recursive.
    std::function<std::shared_ptr<CIFilter>()> constructor;
    {
        Registry &r = registry();
        QMutexLocker lock(&r.mutex);
        constructor = r.constructors.value(name);
    }
    if (!constructor) {
        qCInfo(lcPlatform) << "CIFilter: no filter named" << name;
        return nullptr;
    }
    return constructor();
}

void CIFilter::registerFilterName(
    const QString &name, std::function<std::shared_ptr<CIFilter>()> constructor)
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    if (constructor)
        r.constructors.insert(name, std::move(constructor));
    else
        r.constructors.remove(name);
}

QStringList CIFilter::filterNames()
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    QStringList names = r.constructors.keys();
    names.sort();
    return names;
}

QString CIFilter::name() const
{
    return m_name;
}

void CIFilter::setValue(const QString &key, const QVariant &value)
{
    // Clearing does not bring a default back; setDefaults does that.
    if (value.isValid())
        m_values.insert(key, normalized(value));
    else
        m_values.remove(key);
}

QVariant CIFilter::value(const QString &key) const
{
    return m_values.value(key);
}

void CIFilter::setDefaults()
{
    // Set images stay: defaults never name an image.
    for (auto it = m_defaults.cbegin(); it != m_defaults.cend(); ++it) {
        if (it.value().isValid())
            m_values.insert(it.key(), normalized(it.value()));
    }
}

QStringList CIFilter::inputKeys() const
{
    return m_defaults.keys();
}

QVariantMap CIFilter::inputs() const
{
    return m_values;
}

CIImage CIFilter::outputImage() const
{
    // Applies only to filters that declare the input; a filter without it goes straight to its
    // kernel.
    if (m_defaults.contains(QStringLiteral("inputImage"))
        && ImageKernels::image(m_values, QStringLiteral("inputImage")).isNull())
        return {};
    return m_kernel ? m_kernel(m_values) : CIImage();
}

std::shared_ptr<CIFilter> CIFilter::copy() const
{
    // Makes a plain CIFilter, so a subclass with state or behaviour of its own has to override
    // this. The copy constructor is protected, which rules out make_shared.
    return std::shared_ptr<CIFilter>(new CIFilter(*this));
}

} // namespace Platform
