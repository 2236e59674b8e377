#pragma once

#include <archive/Object.h>
#include <disc/DVDTitleVideoSource.h>
#include <threads/Guarded.h>

#include <QList>

#include <atomic>
#include <memory>
#include <vector>

class DVDChapterVideo;
class VCMovie;

// A disc title: its chapters in play order. The authoring library reads it as a
// DVDTitleVideoSource; the title encoder and the disc preview ask it for the clips to play
// (vcmovies), in which neighbouring segments that continue one another in the same source
// are joined, so that a title cut into chapters plays as few long clips.
//
// Threads: built on the main thread and read by production's and the preview's threads; the
// chapter list is read and replaced whole under its lock, the flag is atomic.
class DVDTitleVideo : public Platform::Object, public DVDTitleVideoSource
{
public:
    using ChapterList = std::vector<std::shared_ptr<DVDChapterVideo>>;
    using MovieList = std::vector<std::shared_ptr<VCMovie>>;

    DVDTitleVideo();
    ~DVDTitleVideo() override;

    // Whether clip may play as the direct continuation of old (the last clip kept so far):
    // both plain segments of one decoded file (no kept ranges, no subtitle, no watermark or
    // fade on clip, no fade-out on old), clip starting within 0.01 s of old's end, with the
    // same picture edits. False when old is null.
    static bool canJoinVideo(
        const std::shared_ptr<VCMovie> &clip, const std::shared_ptr<VCMovie> &old);
    // The chapters' clips in order, each expanded into its kept ranges; a clip that may join
    // the last one kept extends it instead. Every clip returned is a new object (the movies
    // are shared), so callers may change them without touching the chapters' own clips.
    static MovieList vcmoviesForChapters(const ChapterList &chapters);
    // vcmoviesForChapters of chapters, made afresh on every call.
    MovieList vcmovies() const;
    // The sum of the chapters' durations, seconds.
    double duration() const override;

    // A title played once before anything else; nothing in the application sets it.
    bool isWarningVideo() const override { return m_isWarningVideo; }
    void setIsWarningVideo(bool warning) { m_isWarningVideo = warning; }
    // The chapters as the authoring library reads them.
    QList<Platform::ObjectPtr> chapters() const override;
    ChapterList chapterList() const { return m_chapters.get(); }
    // Null entries are dropped.
    void setChapters(ChapterList chapters);

private:
    std::atomic<bool> m_isWarningVideo { false };
    Platform::Guarded<ChapterList> m_chapters;
};
