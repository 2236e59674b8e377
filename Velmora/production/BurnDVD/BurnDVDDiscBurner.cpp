/*
 * Forwards the burn step's recorder calls unchanged to a shared DVDBurn; only statusText adds
 * logic of its own. The pointer is used without a null check, so the constructor needs a real
 * object.
 */
#include "production/BurnDVD/BurnDVDDiscBurner.h"

#include <burn/DVDBurn.h>

BurnDVDDiscBurner::BurnDVDDiscBurner(std::shared_ptr<DVDBurn> burn)
    : m_burn(std::move(burn))
{
}

void BurnDVDDiscBurner::prepareForBurn()
{
    m_burn->prepareForBurn();
}

bool BurnDVDDiscBurner::burnISOPath(const QString &path)
{
    return m_burn->burnISOPath(path);
}

bool BurnDVDDiscBurner::isFinished() const
{
    return m_burn->isFinished();
}

bool BurnDVDDiscBurner::isFailed() const
{
    return m_burn->isFailed();
}

bool BurnDVDDiscBurner::mediaIsBlank() const
{
    return m_burn->mediaIsBlank();
}

int64_t BurnDVDDiscBurner::mediaWritableSpace() const
{
    return m_burn->mediaWritableSpace();
}

void BurnDVDDiscBurner::cancel()
{
    m_burn->cancel();
}

double BurnDVDDiscBurner::progress()
{
    return m_burn->progress();
}

QString BurnDVDDiscBurner::statusText() const
{
    // One copy of the map supplies both texts, so they describe the same moment. A state "Failed"
    // with the reason "No disc" gives "Failed: No disc".
    const QVariantMap status = m_burn->status();
    QString text = status.value(DVDBurn::StatusStateKey).toString();
    const QString reason = status.value(DVDBurn::StatusFailureReasonKey).toString();
    if (!reason.isEmpty())
        text += QStringLiteral(": ") + reason;
    return text;
}
