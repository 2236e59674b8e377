/*
 * Forwards the sheet's drive calls unchanged to one shared DVDBurn. discBurner wraps that same
 * object in a new recorder on each call, so a run uses the drive chosen through setDevice.
 */
#include "View/BurnSetting/BurnSettingDVDBurner.h"

#include "production/BurnDVD/BurnDVDDiscBurner.h"

#include <burn/DVDBurn.h>

BurnSettingDVDBurner::BurnSettingDVDBurner(std::shared_ptr<DVDBurn> burn)
    : m_burn(std::move(burn))
{
}

QList<DVDBurnDrive::Device> BurnSettingDVDBurner::devices()
{
    return m_burn->devices();
}

QString BurnSettingDVDBurner::device() const
{
    return m_burn->device();
}

void BurnSettingDVDBurner::setDevice(const QString &address)
{
    m_burn->setDevice(address);
}

DVDBurnDrive::Media BurnSettingDVDBurner::media()
{
    return m_burn->media();
}

std::shared_ptr<BurnDVDBurner> BurnSettingDVDBurner::discBurner()
{
    return std::make_shared<BurnDVDDiscBurner>(m_burn);
}
