#pragma once

#include "source/LMMediaSource.h"

// A subtitle file (the movie's external subtitle); it differs only in isSubtitle().
class LMSubtitleSource : public LMMediaSource
{
public:
    static std::shared_ptr<LMSubtitleSource> mediaWithPath(const QString &path);

    std::shared_ptr<LMMediaSource> copy() const override;
    bool isSubtitle() const override { return true; }

protected:
    LMSubtitleSource() = default;
    friend class LMMediaSource;
};
