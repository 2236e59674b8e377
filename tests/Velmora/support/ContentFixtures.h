#pragma once

// A project's two roots built by hand for the menu structure, disc description and list tests:
// list pages of titles of clips (clips over no decoded movie unless given one, each with its
// source section), and the open project set to them for the test's length (the menu pages
// read the project's aspect).

#include <AppExtention/Convert/Clip/VCMovie.h>
#include <AppExtention/Convert/DVDMenuStructure.h>
#include <AppExtention/Convert/DVDPageData.h>
#include <AppExtention/Convert/DVDPageItemSlots.h>
#include <AppExtention/Convert/DVDResource.h>
#include <AppExtention/Convert/DVDTitleData.h>
#include <AppExtention/Convert/DataResource.h>
#include <AppExtention/Convert/MediaData.h>
#include <AppExtention/Convert/MediaSectionItem.h>
#include <AppExtention/Function/ControllerFunction.h>
#include <AppExtention/Function/ProjectRoots.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace ContentFixtures {

inline constexpr int64_t second = 1'000'000;

// A clip of the section start to start + seconds of its source (microseconds); its clip
// object keeps that whole range, over movie when one is given.
inline std::shared_ptr<MediaData> clip(
    double seconds, int64_t start = 0, std::shared_ptr<VCMovie> movie = nullptr)
{
    auto section = std::make_shared<MediaSectionItem>();
    section->setStartTimeInMedia(start);
    section->setEndTimeInMedia(start + int64_t(seconds * second));
    if (!movie)
        movie = std::make_shared<VCMovie>();
    movie->setTrimStart(section->startTimeInMedia());
    movie->setTrimStop(section->endTimeInMedia());
    auto media = std::make_shared<MediaData>();
    media->setSectionItem(section);
    media->setVcmovie(movie);
    return media;
}

// A merged clip (no section of its own) holding the given chapters.
inline std::shared_ptr<MediaData> mergedOf(const MediaData::MediaList &chapters)
{
    auto media = std::make_shared<MediaData>();
    media->setHasSubMedia(true);
    for (const auto &chapter : chapters)
        chapter->flushSuperMediaData(media);
    media->setSubMediaArray(chapters);
    return media;
}

// A clip merged from chapters of those lengths, one after the other in one source.
inline std::shared_ptr<MediaData> mergedClip(const std::vector<double> &chapterSeconds)
{
    double total = 0;
    for (double s : chapterSeconds)
        total += s;
    auto merged = clip(total);
    MediaData::MediaList chapters;
    int64_t start = 0;
    for (double s : chapterSeconds) {
        auto chapter = clip(s, start);
        chapter->setIsSubMedia(true);
        chapter->setSuperMediaData(merged);
        chapters.push_back(chapter);
        start += int64_t(s * second);
    }
    merged->setSubMediaArray(chapters);
    merged->setHasSubMedia(true);
    return merged;
}

// The open project's roots for the length of a test; the previous ones come back after.
class Project
{
public:
    Project()
        : m_before(ControllerFunction::appDelegate().snapshot())
    {
        ControllerFunction::appDelegate().setRoots({ dvd, data });
    }
    ~Project() { ControllerFunction::appDelegate().setRoots(m_before); }
    Project(const Project &) = delete;
    Project &operator=(const Project &) = delete;

    std::shared_ptr<DVDPageData> addListPage()
    {
        auto page = std::make_shared<DVDPageData>();
        data->addDvdPageToArray(page);
        return page;
    }
    std::shared_ptr<DVDTitleData> addTitle(
        const std::shared_ptr<DVDPageData> &page, MediaData::MediaList clips = {})
    {
        auto title = std::make_shared<DVDTitleData>();
        title->setSuperPage(page);
        for (const auto &c : clips)
            addClip(title, c);
        page->addTitleData(title);
        return title;
    }
    // A title of that many clips of 10 s each.
    std::shared_ptr<DVDTitleData> addTitle(const std::shared_ptr<DVDPageData> &page, int clips)
    {
        MediaData::MediaList list;
        for (int i = 0; i < clips; ++i)
            list.push_back(clip(10, i * 10 * second));
        return addTitle(page, list);
    }
    static void addClip(
        const std::shared_ptr<DVDTitleData> &title, const std::shared_ptr<MediaData> &c)
    {
        c->setSuperTitleData(title);
        title->addMediaData(c);
    }
    // What the main window does after a list change.
    void rebuild()
    {
        DVDMenuStructure::flushDVDResourceBeforeEdit(*data, *dvd);
        DVDPageItemSlots::flushDVDPageEditWhenOpen(*dvd);
    }

    std::shared_ptr<DataResource> data = std::make_shared<DataResource>();
    std::shared_ptr<DVDResource> dvd = std::make_shared<DVDResource>();

private:
    ProjectRoots::Snapshot m_before;
};

} // namespace ContentFixtures
