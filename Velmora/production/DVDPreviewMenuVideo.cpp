#include "production/DVDPreviewMenuVideo.h"

#include "AppExtention/Convert/DVDPageItem.h"
#include "AppExtention/Convert/ExcerptAtHand.h"
#include "AppExtention/Convert/ImageCachedMovieImage.h"
#include "AppExtention/Convert/OwnDrawingThread.h"
#include "AppExtention/Convert/SegmentsMovie.h"

namespace {

// The button's moving excerpt, decoded from copies of its clips' movies (the project's
// own stay with the title they play), its still picture shown until then.
std::shared_ptr<ExcerptFrameSource> excerptAtHandOf(const std::shared_ptr<DVDPageItem> &item)
{
    const int64_t length
        = SegmentsMovie(DVDPageItem::getVCMovieForMedias(item->getMovieMediasForItem())).duration();
    const QImage still = item->stillContent();
    return std::make_shared<ExcerptAtHand>([item] { return item->excerptOfItsOwn(0); }, length,
        still.isNull() ? Platform::CIImage() : Platform::CIImage::fromQImage(still));
}

} // namespace

DVDPreviewMenuVideo::DVDPreviewMenuVideo()
    : m_thread(std::make_shared<OwnDrawingThread>(QStringLiteral("menu-preview")))
{
    // The items' resets on a seek stay off the player's thread too.
    setDrawsOnItsOwnThread();
}

DVDPreviewMenuVideo::~DVDPreviewMenuVideo() = default;

void DVDPreviewMenuVideo::decodeImageAtTime(int64_t time, FrameAction action, bool waitUntilDone)
{
    if (waitUntilDone) {
        m_thread->sync([&] { drawFrame(time, action); });
        return;
    }
    // Held weakly, so that a menu the player has let go is not drawn.
    m_thread->async([self = weak_from_this(), time, action = std::move(action)] {
        if (const auto menu = std::static_pointer_cast<DVDPreviewMenuVideo>(self.lock()))
            menu->drawFrame(time, action);
    });
}

void DVDPreviewMenuVideo::drawFrame(int64_t time, const FrameAction &action)
{
    if (time == kCurrentTime)
        time = currentTime();
    Platform::CIImage picture;
    if (const auto page = menu())
        if (const QImage drawn = page->pictureAtTime(time, nullptr, sourcesOf(*page));
            !drawn.isNull())
            picture = Platform::CIImage::fromQImage(drawn);
    auto frame = ImageCachedMovieImage::imageWithContent(picture, videoOutputSize());
    // Rendered here, once, rather than where the frame is shown.
    frame->currentCIImage();
    if (action)
        action(std::move(frame));
}

const DVDPage::Sources *DVDPreviewMenuVideo::sourcesOf(const DVDPage &page)
{
    std::lock_guard lock(m_sourcesMutex);
    if (m_triedSources)
        return m_sources.get();
    m_triedSources = true;
    auto sources = std::make_unique<DVDPage::Sources>();
    const bool copied
        = page.copySources(*sources, [this](const std::shared_ptr<DVDPageItem> &item) {
              const auto handedOver = m_handedOver.find(item);
              return handedOver != m_handedOver.end() ? handedOver->second : excerptAtHandOf(item);
          });
    if (!copied)
        return nullptr;
    m_handedOver.clear();
    m_sources = std::move(sources);
    return m_sources.get();
}

void DVDPreviewMenuVideo::continueFrom(const DVDPreviewMenuVideo &previous)
{
    if (&previous == this || !menu() || previous.menu() != menu())
        return;
    std::scoped_lock lock(m_sourcesMutex, previous.m_sourcesMutex);
    if (previous.m_sources)
        m_handedOver = previous.m_sources->excerpts;
}
