#pragma once

#include <core/CodingBase.h>
#include <threads/Guarded.h>

#include <QImage>

#include <atomic>
#include <cstdint>
#include <memory>

class DVDResource;
class MediaData;
class SectionDataResource;
class VCMovie;

// A time range of an imported source, the part of it one clip of the content list shows.
// Both links are non-owning: the source owns its ranges, and the clip owns its range.
class MediaSectionItem : public CodingBase
{
public:
    MediaSectionItem();
    ~MediaSectionItem() override;

    std::shared_ptr<SectionDataResource> superResource() const
    {
        return m_superResource.get().lock();
    }
    void setSuperResource(const std::shared_ptr<SectionDataResource> &source)
    {
        m_superResource.set(source);
    }
    int64_t startTimeInMedia() const { return m_start; } // microseconds in the source
    void setStartTimeInMedia(int64_t time) { m_start = time; }
    int64_t endTimeInMedia() const { return m_end; } // microseconds in the source
    void setEndTimeInMedia(int64_t time) { m_end = time; }
    // The clip made from this range; not archived, restored when that clip is loaded.
    std::shared_ptr<MediaData> associatedMedia() const { return m_associatedMedia.get().lock(); }
    void setAssociatedMedia(const std::shared_ptr<MediaData> &media)
    {
        m_associatedMedia.set(media);
    }

    // A new clip of this range over a fresh movie of the whole source (sized by the disc
    // root given, or the open project's), which becomes associatedMedia; null when that
    // movie lasts less than 1 s or has no video. Its label, picture and thumbnail are set;
    // the caller puts it into a title.
    std::shared_ptr<MediaData> createMediaData(const std::shared_ptr<DVDResource> &dvd = nullptr);
    // The same over a clip already made (a chapter shares its file's opened movie), with
    // that picture; a null picture is decoded from the clip.
    std::shared_ptr<MediaData> createMediaDataWithClip(
        const std::shared_ptr<VCMovie> &clip, const QImage &preview);

    const Platform::KeyValueTable &keyValueTable() const override;
    // "superResource", "startTimeInMedia", "endTimeInMedia".
    QStringList allCoderKeys() const override;
    // Refuses times outside 0 to 100 hours.
    void initWithCoder(Platform::KeyedUnarchiver &coder) override;

private:
    Platform::Guarded<std::weak_ptr<SectionDataResource>> m_superResource;
    std::atomic<int64_t> m_start { 0 };
    std::atomic<int64_t> m_end { 0 };
    Platform::Guarded<std::weak_ptr<MediaData>> m_associatedMedia;
};
