#pragma once

#include <threads/Guarded.h>

#include <memory>

class MediaData;

// The content list's row of a clip or a chapter (MediaData). The model object holds its row
// strongly; the row points back without owning it, so a row outliving its object finds the link
// empty. The content list derives its row widgets from this.
class MediaDataView
{
public:
    MediaDataView();
    virtual ~MediaDataView();
    MediaDataView(const MediaDataView &) = delete;
    MediaDataView &operator=(const MediaDataView &) = delete;

    std::shared_ptr<MediaData> media() const { return m_media.get().lock(); }
    virtual void setMedia(const std::shared_ptr<MediaData> &media) { m_media.set(media); }

private:
    Platform::Guarded<std::weak_ptr<MediaData>> m_media;
};
