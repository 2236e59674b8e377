#pragma once

#include "AppExtention/Convert/MoviePlayer.h"

#include <cstdint>
#include <memory>
#include <vector>

class MovieTrimItem;

// The video editor's player of the clip it has open. Its time axis starts at the start
// of the clip's source section (oldMovieTrimStart, movie time), on which the clip's kept
// ranges are measured; a clip without kept ranges has one over its trimStart..trimStop,
// put on the same axis. In preview mode it plays only the kept ranges, in list order,
// jumping over the gaps and starting again at the first range after the last; otherwise it
// plays to the section's end and starts again at its beginning.
//
// Times are microseconds; the player's axis unless said otherwise.
class VideoEditPlayer : public MoviePlayer
{
public:
    VideoEditPlayer();
    ~VideoEditPlayer() override;

    // The section's bounds in the movie; set before the clip.
    int64_t oldMovieTrimStart() const { return m_oldMovieTrimStart; }
    void setOldMovieTrimStart(int64_t time) { m_oldMovieTrimStart = time; }
    int64_t oldMovieTrimStop() const { return m_oldMovieTrimStop; }
    void setOldMovieTrimStop(int64_t time) { m_oldMovieTrimStop = time; }
    // The kept range the play position belongs to, updated on every playing tick.
    std::shared_ptr<MovieTrimItem> currentTrim() const { return m_currentTrim; }

    // The clip's kept ranges on the player's axis (validTrimArray; without ranges, the one
    // over trimStart..trimStop moved onto the axis). Empty without a clip.
    std::vector<std::shared_ptr<MovieTrimItem>> playRanges() const;

    void seek(int64_t time) override;
    int64_t duration() const override;
    int64_t currentTime() const override;
    void updatePlayerPlaySegment() override;
    // Back to the section's start.
    void playerTimeIsToEnd() override;
    // To the first range: the preview loops.
    void playerIsAfterPreviewTime() override;
    // Over a gap to the start of the current range.
    void playerIsBeforePreviewTime() override;

private:
    std::shared_ptr<MovieTrimItem> m_currentTrim;
    int64_t m_oldMovieTrimStart = 0;
    int64_t m_oldMovieTrimStop = 0;
};
