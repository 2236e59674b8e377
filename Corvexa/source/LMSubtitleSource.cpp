/*
 * Either way of making a subtitle source runs through makeWithPath(), which opens nothing yet.
 */
#include "source/LMSubtitleSource.h"

std::shared_ptr<LMSubtitleSource> LMSubtitleSource::mediaWithPath(const QString &path)
{
    return makeWithPath<LMSubtitleSource>(path);
}

std::shared_ptr<LMMediaSource> LMSubtitleSource::copy() const
{
    return mediaWithPath(fullpath());
}
