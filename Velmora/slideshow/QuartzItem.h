#pragma once

#include <archive/Value.h>
#include <composition/QCComposition.h>

#include <QImage>
#include <QString>

#include <memory>

// One loaded slideshow template: its main composition (the frames), its index composition
// (which photos the frames need; null when the template has none), its name (the property
// list's "QuartzName"), its thumbnail (null when it could not be read) and the whole property
// list. Never changes after loading, so any thread may read it.
class QuartzItem
{
public:
    QuartzItem(std::shared_ptr<const Platform::QCComposition> composition,
        std::shared_ptr<const Platform::QCComposition> compositionIndexs, const QString &name,
        const QImage &thumbnail, const Platform::ValueMap &information);

    std::shared_ptr<const Platform::QCComposition> oComposition() const { return m_composition; }
    std::shared_ptr<const Platform::QCComposition> oCompositionIndexs() const
    {
        return m_compositionIndexs;
    }
    QString strQuartzName() const { return m_name; }
    QImage imgThumbnail() const { return m_thumbnail; }
    const Platform::ValueMap &dicInformation() const { return m_information; }

private:
    const std::shared_ptr<const Platform::QCComposition> m_composition;
    const std::shared_ptr<const Platform::QCComposition> m_compositionIndexs;
    const QString m_name;
    const QImage m_thumbnail;
    const Platform::ValueMap m_information;
};
