#pragma once

#include <core/CodingBase.h>
#include <threads/Guarded.h>

#include <QColor>
#include <QRectF>
#include <QSizeF>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class CustomButtonImageResource;
class DVDPage;
class VCMovie;

// The menu side of a project and the disc-wide settings: every menu page, aspect ratio, TV
// standard, bit rate, play mode, highlight colours, the user's button pictures and the
// default slots of new title items. The open project's is the application's dvd; the
// package stores it under "DVDData".
//
// Threads: every field is atomic or guarded; the production thread reads it while the main
// thread may change it.
class DVDResource : public CodingBase
{
public:
    using PageList = std::vector<std::shared_ptr<DVDPage>>;
    using ButtonList = std::vector<std::shared_ptr<CustomButtonImageResource>>;
    using FrameList = std::vector<QRectF>;

    DVDResource();
    ~DVDResource() override;

    // The top pages in order; with more than one, those whose list page has no title are
    // dropped; when none is left, the first page of pageArray alone.
    PageList noSubMenuArray() const;
    PageList subMenuArray() const;
    // The pages to author and preview: every page, except (with more than one page) the top
    // pages whose list page has no title; when none is left, the first page alone.
    PageList pageArrayForPreview() const;
    // Gives every page of pageArray without a background drawer the default one
    // (BackgroundRenderData::defaultDrawer), keeping its background picture in use; pages
    // with a drawer are left as they are. The shell runs it after a project is opened and
    // when a page is added.
    void b_initMenuDrawerInDvd() const;

    // The open project's aspectType; 1 (16:9) when no project is open.
    static int64_t currentAspectType();
    // 640 x 480 for aspect 0, else 854 x 480: the menu design size and every clip's output.
    QSizeF dvdVideoSize() const;
    QRectF menuCanvasRect() const;
    void changeVideoOutputSizeWithVCMovie(const std::shared_ptr<VCMovie> &clip) const;
    // The 22 default item slots of a page of that aspect (200 x 150 each).
    static FrameList initialItemFrameArrayWithAspect(int64_t aspect);
    // The index-th slot of the current aspect; past the end (a negative index included) the
    // last one; the zero rectangle for an empty list.
    QRectF initialPageItemFrameAtIndex(int64_t index) const;

    bool useNoMenu() const { return m_useNoMenu; }
    void setUseNoMenu(bool v) { m_useNoMenu = v; }
    bool autoPlayFirstTitle() const { return m_autoPlayFirstTitle; }
    void setAutoPlayFirstTitle(bool v) { m_autoPlayFirstTitle = v; }
    bool playTitleSequence() const { return m_playTitleSequence; }
    void setPlayTitleSequence(bool v) { m_playTitleSequence = v; }
    bool loopVideo() const { return m_loopVideo; }
    void setLoopVideo(bool v) { m_loopVideo = v; }
    bool useBackMusicLengthAsPageDuration() const { return m_useBackMusicLength; }
    void setUseBackMusicLengthAsPageDuration(bool v) { m_useBackMusicLength = v; }
    bool showPlayButton() const { return m_showPlayButton; }
    void setShowPlayButton(bool v) { m_showPlayButton = v; }
    PageList pageArray() const { return m_pageArray.get(); }
    // Null entries are dropped.
    void setPageArray(PageList pages);
    ButtonList customButtonImageResourceArray() const { return m_customButtons.get(); }
    void setCustomButtonImageResourceArray(ButtonList buttons);
    void addCustomButtonImageResource(const std::shared_ptr<CustomButtonImageResource> &button);
    int64_t aspectType() const { return m_aspectType; } // DVDAspectType
    void setAspectType(int64_t aspect) { m_aspectType = aspect; }
    int64_t dvdBitrate() const { return m_dvdBitrate; } // kbit/s
    void setDvdBitrate(int64_t kbits) { m_dvdBitrate = kbits; }
    int64_t dvdFormat() const { return m_dvdFormat; } // DVDVideoFormat
    void setDvdFormat(int64_t format) { m_dvdFormat = format; }
    QColor borderColor() const { return m_borderColor.get(); }
    void setBorderColor(const QColor &c) { m_borderColor.set(c); }
    double borderWidth() const { return m_borderWidth; } // points
    void setBorderWidth(double v) { m_borderWidth = v; }
    QColor fillColor() const { return m_fillColor.get(); }
    void setFillColor(const QColor &c) { m_fillColor.set(c); }
    FrameList itemInitialFrame16_9Array() const { return m_slots16_9.get(); }
    FrameList itemInitialFrame4_3Array() const { return m_slots4_3.get(); }

    const Platform::KeyValueTable &keyValueTable() const override;
    // "pageArray", "customButtonImageResourceArray", "useBackMusicLengthAsPageDuration",
    // "useNoMenu", "aspectType", "autoPlayFirstTitle", "playTitleSequence", "loopVideo",
    // "dvdBitrate", "dvdFormat", "borderColor", "borderWidth", "fillColor", "showPlayButton".
    QStringList allCoderKeys() const override;
    std::vector<Platform::ObjectPtr> ownedObjects() const override;
    void releaseOwned() override;
    void initWithCoder(Platform::KeyedUnarchiver &coder) override;

private:
    std::atomic<bool> m_useNoMenu { false };
    std::atomic<bool> m_autoPlayFirstTitle { false };
    std::atomic<bool> m_playTitleSequence { true };
    std::atomic<bool> m_loopVideo { false };
    std::atomic<bool> m_useBackMusicLength { true };
    std::atomic<bool> m_showPlayButton { false };
    Platform::Guarded<PageList> m_pageArray;
    Platform::Guarded<ButtonList> m_customButtons;
    std::atomic<int64_t> m_aspectType { 1 };
    std::atomic<int64_t> m_dvdBitrate { 4000 };
    std::atomic<int64_t> m_dvdFormat { 1 };
    Platform::Guarded<QColor> m_borderColor;
    std::atomic<double> m_borderWidth { 0 };
    Platform::Guarded<QColor> m_fillColor;
    Platform::Guarded<FrameList> m_slots16_9;
    Platform::Guarded<FrameList> m_slots4_3;
};
