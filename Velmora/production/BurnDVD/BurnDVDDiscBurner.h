#pragma once

#include "production/BurnDVD/BurnDVDBurner.h"

#include <memory>

class DVDBurn;

// The burn step's recorder over the application's DVDBurn (libburn; "stdio:PATH" drives
// write a file).
class BurnDVDDiscBurner : public BurnDVDBurner
{
public:
    explicit BurnDVDDiscBurner(std::shared_ptr<DVDBurn> burn);

    void prepareForBurn() override;
    bool burnISOPath(const QString &path) override;
    bool isFinished() const override;
    bool isFailed() const override;
    bool mediaIsBlank() const override;
    int64_t mediaWritableSpace() const override;
    void cancel() override;
    double progress() override;
    // The status's state, then the failure reason when there is one.
    QString statusText() const override;

private:
    std::shared_ptr<DVDBurn> m_burn;
};
