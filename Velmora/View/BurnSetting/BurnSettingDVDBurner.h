#pragma once

#include "View/BurnSetting/BurnSettingBurner.h"

class DVDBurn;

// The sheet's burner over the disc library's DVDBurn (libburn). Make and destroy it on the
// main thread, as DVDBurn requires; the rest as BurnSettingBurner says.
class BurnSettingDVDBurner : public BurnSettingBurner
{
public:
    explicit BurnSettingDVDBurner(std::shared_ptr<DVDBurn> burn);

    QList<DVDBurnDrive::Device> devices() override;
    QString device() const override;
    void setDevice(const QString &address) override;
    DVDBurnDrive::Media media() override;
    std::shared_ptr<BurnDVDBurner> discBurner() override;

private:
    std::shared_ptr<DVDBurn> m_burn;
};
