#pragma once

#include "View/MenuEditView/TextItem/TextSourceHolder.h"

#include <core/CodingBase.h>
#include <disc/DVDMenuElement.h>
#include <threads/Guarded.h>

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class DVDLibraryButtonResource;
class DVDLibraryFrameResource;
class DVDPage;
class EffectTextImage;
class ExcerptFrameSource;
class MediaData;
class VCMovie;

// A menu item: a title or clip thumbnail, a text, or a navigation button, on a page in menu
// design coordinates (y-up). What it stands for (media: a DVDTitleData on a top page, a
// MediaData on a sub page) and where a button leads (jumpMenu) are non-owning links; the
// sub page a title opens and its text (textSource) are owned. It draws itself for any time
// of the menu video and is read by the authoring library as a DVDMenuElement.
//
// Threads: fields are atomic or guarded; the editor changes them on the main thread while
// production draws the item on its own thread. Drawing the moving excerpt is serialised by
// the item's own lock (the page drawing it holds its lock first). Redraw requests to the
// menu editor are queued onto the main thread, and none is made while the item decodes.
class DVDPageItem : public CodingBase, public DVDMenuElement, public TextSourceHolder
{
public:
    // DVDPageItemType.
    enum Type : int64_t {
        Title = 1,
        StaticText = 2,
        TextTitle = 4,
        PlayButton = 11,
        PreviousButton = 12,
        NextButton = 13,
    };
    // DVDPageItemTitleUseType.
    enum TitleUseType : int64_t {
        TitleUseRoundedPicture = 0, // corners rounded by itemRoundValue
        TitleUseFramedPicture = 1, // inside frameResource
        TitleUseText = 2,
    };
    // DVDPageItemImageSource.
    enum ImageSource : int64_t {
        ImageFromClips = 0, // the moving excerpt
        ImageFromVideoImage = 1, // the still videoImage
        ImageFromLocalImage = 2, // the user's localImage
    };
    // DVDPageItemButtonUseType.
    enum ButtonUseType : int64_t {
        ButtonUsePicture = 0, // buttonResource
        ButtonUseText = 1, // textSource
        ButtonUseLocalImage = 2, // dvdbuttonLocalImage sets the frame's proportions
    };
    // The time of the menu video that asks for a still picture.
    static constexpr DVDTime stillTime = INT64_MAX;

    using MediaList = std::vector<std::shared_ptr<MediaData>>;
    using MovieList = std::vector<std::shared_ptr<VCMovie>>;
    // Makes the frame source of an item's moving excerpt (its clips end to end); null when
    // it has none.
    using ExcerptMaker = std::function<std::shared_ptr<ExcerptFrameSource>(const DVDPageItem &)>;
    // The maker every item uses from then on; null restores the default, a SegmentsMovie
    // over getVCMovieForMedias(getMovieMediasForItem()). Any thread.
    static void setExcerptMaker(ExcerptMaker maker);

    DVDPageItem();
    ~DVDPageItem() override;

    // --- kinds (DVDMenuElement) ---
    double rotation() const override { return 0; }
    // 0 for a static text, 1 for every other item.
    int level() const override { return isStaticItem() ? 0 : 1; }
    bool isValid() const override { return true; }
    // The thumbnails: neither static texts, text items nor buttons.
    bool highlightModeEmptyInDVD() const override;
    bool isStaticItem() const override { return type() == StaticText; }
    bool isTextItem() const override
    {
        return isTextButtonItem() || isTextTitleItem() || isStaticItem();
    }
    bool isButtonItem() const override;
    bool isPlayButtonItem() const { return type() == PlayButton; }
    bool isTextButtonItem() const { return isButtonItem() && useTextSource(); }
    bool isTextTitleItem() const { return type() == TextTitle; }
    bool itemBehind() const { return false; }
    // Null for a static text; subPage when the item opens one; a button's jumpMenu (a play
    // button without one leads to itself, the others nowhere); any other item itself.
    Platform::ObjectPtr jump() const override;
    DVDShadow shadow() const override { return getItemShadow(); }
    // itemRoundValue x frame width x 0.5; 0 with useFrame.
    double roundValue() const override;
    // Off without hasShadow; else offset (d cos a, d sin a) of shadowOffsetValue and
    // shadowAngleValue, blur shadowBlursizeValue, colour shadowColor.
    DVDShadow getItemShadow() const;

    // --- pictures ---
    // The item at a time of the menu video (microseconds; stillTime for a still): a text
    // item's text picture, a button's picture, else the thumbnail shape with its content.
    // Null when there is nothing to show.
    QImage pictureAtTime(DVDTime time) const;
    // The same with the moving excerpt taken from excerpt instead of the item's own (null:
    // the item's own); the caller makes one call with it at a time.
    QImage pictureAtTime(DVDTime time, ExcerptFrameSource *excerpt) const;
    // A frame source of the moving excerpt over copies of its clips' movies (decoding on
    // decoderThreads threads, 0 the default), for drawing the item beside its own excerpt:
    // the registered maker's, when there is one. Null when a movie cannot be copied. A copy
    // drawn at kLoopFilterScale of its size or less decodes without its loop filter.
    std::shared_ptr<ExcerptFrameSource> excerptOfItsOwn(int decoderThreads) const;
    static constexpr double kLoopFilterScale = 1.0 / 3;
    Platform::CIImage imageAtTime(DVDTime time) const override;
    QImage thumbnailImage() const { return pictureAtTime(stillTime); }
    // A bitmap of the frame's size (integral, each side at most the largest menu canvas) in
    // the item's shape: with useFrame the rectangle inset by 5, black, under the frame
    // pictures, else a black rounded rectangle of radius min(roundValue, half a side); draw
    // fills it, clipped to the shape, given the whole rectangle. Null for an empty frame.
    QImage menuFrameItem(const std::function<void(const QRectF &)> &draw) const;
    // Whether its picture shows the moving excerpt (at a time other than stillTime): a
    // thumbnail without a still picture in its place.
    bool showsExcerpt() const { return highlightModeEmptyInDVD() && !useStaticImage(); }
    // The thumbnail's still content: menuStaticImage, else the preview picture of the first
    // clip it shows; null when neither has one.
    QImage stillContent() const;
    // The clips the item shows: a title's clips (a copy of its list), or the item's clip.
    MediaList getMovieMediasForItem() const;
    // The pieces those clips play, in order: of a merged clip, its chapters' pieces.
    static MovieList getVCMovieForMedias(const MediaList &medias);

    // --- calls the menu movie forwards to its elements ---
    // Drops the moving excerpt's frame source, so the next picture rebuilds it from the
    // clips as they are then.
    void setCurrentTime(int64_t time);
    void setExportMovie(bool exporting) { Q_UNUSED(exporting) }
    void flushOperation() { }

    // --- derived values ---
    // Unless a static text: useTextSource = (buttonUseType is 1).
    void updateItemDisplayType();
    // Unless a static text: the static picture and its use from the button or title
    // settings (a button's frame refitted), then a canvas redraw.
    void updateItemImage();
    // A canvas redraw.
    void updateItemRound();
    void updateAllEditToItem();
    // r with its width and vertical centre kept and the height of the size's proportions.
    static QRectF adjustRect(const QRectF &r, const QSizeF &fitSize);
    // A text item's frame to its text picture's proportions, a button's to its picture's
    // (the static picture's when it uses one); other items, and items without a picture, are
    // left alone.
    void updateItemFrameAutoFit();

    bool useTextSource() const { return m_useTextSource; } // derived, not archived
    bool hasSubPage() const { return m_hasSubPage; }
    void setHasSubPage(bool v) { m_hasSubPage = v; }
    bool useFrame() const { return m_useFrame; }
    void setUseFrame(bool v) { m_useFrame = v; }
    bool useStaticImage() const { return m_useStaticImage; }
    void setUseStaticImage(bool v) { m_useStaticImage = v; }
    bool hasShadow() const { return m_hasShadow; }
    void setHasShadow(bool v) { m_hasShadow = v; }
    double shadowOffsetValue() const { return m_shadowOffset; } // points
    void setShadowOffsetValue(double v) { m_shadowOffset = float(v); }
    int64_t shadowBlursizeValue() const { return m_shadowBlur; } // points
    void setShadowBlursizeValue(int64_t v) { m_shadowBlur = int32_t(v); }
    int64_t type() const { return m_type; }
    void setType(int64_t type) { m_type = type; }
    // The text of a text item or a text button.
    std::shared_ptr<EffectTextImage> textSource() const { return m_textSource.get(); }
    void setTextSource(std::shared_ptr<EffectTextImage> text) { m_textSource.set(std::move(text)); }
    std::shared_ptr<DVDLibraryFrameResource> frameResource() const { return m_frameResource.get(); }
    void setFrameResource(std::shared_ptr<DVDLibraryFrameResource> r)
    {
        m_frameResource.set(std::move(r));
    }
    // A template button or a CustomButtonImageResource.
    std::shared_ptr<DVDLibraryButtonResource> buttonResource() const
    {
        return m_buttonResource.get();
    }
    void setButtonResource(std::shared_ptr<DVDLibraryButtonResource> r)
    {
        m_buttonResource.set(std::move(r));
    }
    // A DVDTitleData or a MediaData; non-owning.
    Platform::ObjectPtr media() const { return m_media.get().lock(); }
    void setMedia(const Platform::ObjectPtr &media) { m_media.set(media); }
    // The page a button leads to; non-owning, not archived.
    std::shared_ptr<DVDPage> jumpMenu() const { return m_jumpMenu.get().lock(); }
    void setJumpMenu(const std::shared_ptr<DVDPage> &page) { m_jumpMenu.set(page); }
    std::shared_ptr<DVDPage> subPage() const { return m_subPage.get(); }
    void setSubPage(std::shared_ptr<DVDPage> page) { m_subPage.set(std::move(page)); }
    QImage menuStaticImage() const { return m_menuStaticImage.get(); }
    void setMenuStaticImage(const QImage &image) { m_menuStaticImage.set(image); }
    int64_t shadowAngleValue() const { return m_shadowAngle; } // degrees
    void setShadowAngleValue(int64_t v) { m_shadowAngle = v; }
    QColor shadowColor() const { return m_shadowColor.get(); }
    void setShadowColor(const QColor &c) { m_shadowColor.set(c); }
    int64_t buttonUseType() const { return m_buttonUseType; }
    void setButtonUseType(int64_t v);
    QImage buttonLocalImage() const { return m_buttonLocalImage.get(); }
    void setButtonLocalImage(const QImage &image);
    int64_t titleUseType() const { return m_titleUseType; }
    void setTitleUseType(int64_t v);
    double titleRoundValue() const { return m_itemRoundValue; }
    void setTitleRoundValue(double v);
    int64_t titleUseImageFrom() const { return m_useImageFrom; }
    void setTitleUseImageFrom(int64_t v);
    int64_t titleVideoImageTime() const { return m_videoImageTime; } // microseconds
    // The time of its moving excerpt (of that length) shown at a time of the menu: the
    // excerpt starts at the title's video image time and loops.
    int64_t excerptTimeAt(DVDTime time, int64_t length) const;
    void setTitleVideoImageTime(int64_t v);
    QImage titleVideoImage() const { return m_videoImage.get(); }
    void setTitleVideoImage(const QImage &image);
    QImage titleLocalImage() const { return m_localImage.get(); }
    void setTitleLocalImage(const QImage &image);
    QRectF frame() const override { return m_frame.get(); }
    void setFrame(const QRectF &frame) override { m_frame.set(frame); }
    QRectF lastTimeTitleFrame() const { return m_lastTimeTitleFrame.get(); }
    void setLastTimeTitleFrame(const QRectF &frame) { m_lastTimeTitleFrame.set(frame); }
    QRectF titleOldFrame() const { return m_oldFrame.get(); }
    void setTitleOldFrame(const QRectF &frame) { m_oldFrame.set(frame); }
    // frame and lastTimeTitleFrame in the archive's rectangle notation.
    QString itemFrame() const;
    void setItemFrame(const QString &frame);
    QString lastTitleFrame() const;
    void setLastTitleFrame(const QString &frame);
    // The cached frame source of the moving excerpt; not archived.
    std::shared_ptr<ExcerptFrameSource> item_segment_movie() const;
    void setItem_segment_movie(std::shared_ptr<ExcerptFrameSource> source);

    const Platform::KeyValueTable &keyValueTable() const override;
    // "itemFrame", "lastTitleFrame", "type", "textSource", "frameResource",
    // "buttonResource", "media", "hasSubPage", "subPage", "useFrame", "useStaticImage",
    // "menuStaticImage", "hasShadow", "shadowAngleValue", "shadowColor",
    // "shadowOffsetValue", "shadowBlursizeValue", "dvdTitleUseType", "titleUseImageFrom",
    // "videoImageTime", "videoImage", "localImage", "itemRoundValue", "oldFrame",
    // "dvdbuttonUseType", "dvdbuttonLocalImage".
    QStringList allCoderKeys() const override;
    std::vector<Platform::ObjectPtr> ownedObjects() const override;
    void releaseOwned() override;
    // Refuses a still time outside 0 to 100 hours. The setters' redraw requests are not
    // made meanwhile: the loader refreshes every item once the project is whole.
    void initWithCoder(Platform::KeyedUnarchiver &coder) override;

private:
    // The thumbnail's content at a time: a still picture or a frame of the moving excerpt,
    // drawn into the rectangle; the excerpt from excerpt when it is not null.
    void drawContent(DVDTime time, const QRectF &rect, ExcerptFrameSource *excerpt) const;
    void displayCanvasView() const;

    std::atomic<bool> m_decoding { false };
    std::atomic<bool> m_useTextSource { false };
    std::atomic<bool> m_hasSubPage { false };
    std::atomic<bool> m_useFrame { true };
    std::atomic<bool> m_useStaticImage { false };
    std::atomic<bool> m_hasShadow { true };
    std::atomic<float> m_shadowOffset { 3.0f };
    std::atomic<int32_t> m_shadowBlur { 10 };
    std::atomic<int64_t> m_type { Title };
    Platform::Guarded<std::shared_ptr<EffectTextImage>> m_textSource;
    Platform::Guarded<std::shared_ptr<DVDLibraryFrameResource>> m_frameResource;
    Platform::Guarded<std::shared_ptr<DVDLibraryButtonResource>> m_buttonResource;
    Platform::Guarded<std::weak_ptr<Platform::Object>> m_media;
    Platform::Guarded<std::weak_ptr<DVDPage>> m_jumpMenu;
    Platform::Guarded<std::shared_ptr<DVDPage>> m_subPage;
    Platform::Guarded<QImage> m_menuStaticImage;
    std::atomic<int64_t> m_shadowAngle { 0 };
    Platform::Guarded<QColor> m_shadowColor { QColor::fromRgbF(0, 0, 0, 0.5) };
    std::atomic<int64_t> m_buttonUseType { 0 };
    Platform::Guarded<QImage> m_buttonLocalImage;
    std::atomic<int64_t> m_titleUseType { 1 };
    std::atomic<double> m_itemRoundValue { 0.1 };
    std::atomic<int64_t> m_useImageFrom { 0 };
    std::atomic<int64_t> m_videoImageTime { 5500000 };
    Platform::Guarded<QImage> m_videoImage;
    Platform::Guarded<QImage> m_localImage;
    Platform::Guarded<QRectF> m_frame;
    Platform::Guarded<QRectF> m_lastTimeTitleFrame;
    Platform::Guarded<QRectF> m_oldFrame;
    // Its lock is held while the excerpt is made and while it gives a frame.
    mutable Platform::Guarded<std::shared_ptr<ExcerptFrameSource>> m_excerpt;
};
