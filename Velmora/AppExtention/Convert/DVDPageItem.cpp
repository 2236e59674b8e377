/*
 * Draws one element of a menu page and keeps the settings that decide its look. Text and button
 * items return a ready picture; other items are drawn at frame size by menuFrameItem, which calls
 * drawContent for a still or for a frame of the moving excerpt. The excerpt is made at the first
 * moving drawing and kept until setItem_segment_movie or setCurrentTime replaces or drops it.
 * Setters for the user's choices recompute the derived flags, still image or button frame and then
 * refresh the menu canvas, except while an archive is being read.
 */
#include "AppExtention/Convert/DVDPageItem.h"

#include "AppExtention/ArchivedValues.h"
#include "AppExtention/Convert/Clip/VCMovie.h"
#include "AppExtention/Convert/DVDPage.h"
#include "AppExtention/Convert/DVDTitleData.h"
#include "AppExtention/Convert/ExcerptFrameSource.h"
#include "AppExtention/Convert/MediaData.h"
#include "AppExtention/Convert/SegmentsMovie.h"
#include "AppExtention/Function/ControllerFunction.h"
#include "AppExtention/Function/ProjectRoots.h"
#include "View/MenuEditView/TextItem/EffectTextImage.h"

#include <archive/ClassRegistry.h>
#include <archive/KeyValueTable.h>
#include <archive/KeyedUnarchiver.h>
#include <base/RectGeometry.h>
#include <disc/DLBitmapImage.h>
#include <graphics/GraphicsContext.h>
#include <menus/DVDLibraryButtonResource.h>
#include <menus/DVDLibraryFrameResource.h>
#include <menus/DVDLibraryResource.h>
#include <menus/DVDMenu.h>
#include <menus/DVDMenuItem.h>
#include <timeline/LMFFMovie.h>

#include <QPainterPath>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <numbers>

static const bool registered = Platform::ClassRegistry::add<DVDPageItem>(
    QStringLiteral("DVDPageItem"), QStringLiteral("CodingBase"));

namespace {

// One maker serves all items. As a local static it exists from its first use, whatever the order
// in which other statics are initialised.
Platform::Guarded<DVDPageItem::ExcerptMaker> &excerptMaker()
{
    static Platform::Guarded<DVDPageItem::ExcerptMaker> maker;
    return maker;
}

// t + offset, held within 0..INT64_MAX instead of overflowing.
int64_t excerptPosition(int64_t t, int64_t offset)
{
    // A sum can overflow only when both parts have the same sign, so the sign of t tells which end
    // was passed: above gives INT64_MAX, below gives 0. An ordinary negative sum is raised as
    // well: 5 + -8 gives 0.
    int64_t p = 0;
    if (__builtin_add_overflow(t, offset, &p))
        p = t > 0 ? INT64_MAX : 0;
    return std::max<int64_t>(p, 0);
}

} // namespace

void DVDPageItem::setExcerptMaker(ExcerptMaker maker)
{
    // Excerpts that items already hold are not touched. An empty maker brings back the excerpts
    // built from the item's clips.
    excerptMaker().set(std::move(maker));
}

DVDPageItem::DVDPageItem()
{
    // Without a library both resources stay null. The frame falls back to the library's first when
    // none is named "01".
    if (const auto library = ControllerFunction::appDelegate().dvdLibSource()) {
        m_frameResource.set(DVDPage::findDVDResources(library->frames(), QStringLiteral("01")));
        const auto buttons = library->buttons();
        if (!buttons.isEmpty())
            m_buttonResource.set(buttons.first());
    }
}

DVDPageItem::~DVDPageItem() = default;

bool DVDPageItem::isButtonItem() const
{
    const int64_t t = type();
    return t == PreviousButton || t == NextButton || isPlayButtonItem();
}

bool DVDPageItem::highlightModeEmptyInDVD() const
{
    return !isStaticItem() && !isTextItem() && !isButtonItem();
}

Platform::ObjectPtr DVDPageItem::jump() const
{
    // The order of the tests decides. Static items lead nowhere, and a sub page comes before a
    // button's target. With hasSubPage set, the result is whatever subPage holds, even null.
    if (isStaticItem())
        return {};
    if (hasSubPage())
        return subPage();
    // Null for an item no shared pointer owns (which no page holds).
    auto self = std::const_pointer_cast<Platform::Object>(weak_from_this().lock());
    if (isButtonItem()) {
        // A set target wins for every button. Without one, only the play button leads to itself;
        // previous and next lead nowhere.
        if (auto target = jumpMenu())
            return target;
        return isPlayButtonItem() ? self : Platform::ObjectPtr();
    }
    return self;
}

double DVDPageItem::roundValue() const
{
    // The setting is a fraction of half the width: 0.2 on a frame 200 wide gives a radius of 20.
    // With a frame resource in use, the corners are not rounded here.
    return useFrame() ? 0.0 : titleRoundValue() * frame().width() * 0.5;
}

DVDShadow DVDPageItem::getItemShadow() const
{
    DVDShadow shadow;
    if (!hasShadow())
        return shadow;
    // The angle is given in degrees and turned into radians for the offset: a distance of 10 at
    // 180 degrees gives about (-10, 0).
    const double d = shadowOffsetValue();
    const double a = double(shadowAngleValue()) / 180 * std::numbers::pi;
    shadow.enabled = true;
    shadow.offset = QPointF(d * std::cos(a), d * std::sin(a));
    shadow.blurRadius = double(shadowBlursizeValue());
    shadow.color = shadowColor();
    return shadow;
}

// --- pictures ---

QImage DVDPageItem::pictureAtTime(DVDTime time) const
{
    return pictureAtTime(time, nullptr);
}

QImage DVDPageItem::pictureAtTime(DVDTime time, ExcerptFrameSource *excerpt) const
{
    // Text and buttons come in their picture's own size and depend neither on the time nor on the
    // excerpt; fitting them into the frame is left to whoever draws them.
    if (isTextItem()) {
        const auto text = textSource();
        return text ? text->textSourceImage() : QImage();
    }
    if (isButtonItem()) {
        const auto button = buttonResource();
        return button ? button->image() : QImage();
    }
    return menuFrameItem([&](const QRectF &rect) { drawContent(time, rect, excerpt); });
}

Platform::CIImage DVDPageItem::imageAtTime(DVDTime time) const
{
    const QImage picture = pictureAtTime(time);
    return picture.isNull() ? Platform::CIImage() : Platform::CIImage::fromQImage(picture);
}

void DVDPageItem::drawContent(DVDTime time, const QRectF &rect, ExcerptFrameSource *excerpt) const
{
    Platform::GraphicsContext *context = Platform::GraphicsContext::current();
    if (!context)
        return;
    // The largest centred part of the content with the rectangle's proportions, over all
    // of it; bounds is where the content lies (a picture at the origin, an image its extent).
    const auto fill = [&](const auto &content, const QRectF &bounds) {
        // Nothing is drawn for missing content, so the background stays visible. Otherwise the
        // overhang is cut: for a 160 x 90 rectangle and a 640 x 480 picture, the part used is 640
        // x 360, starting at y 60.
        if (content.isNull() || bounds.isEmpty())
            return;
        context->drawImage(content, rect, RectGeometry::scaleRectIn(rect, bounds));
    };
    const QImage still = menuStaticImage();
    const bool useStill = useStaticImage();
    // A chosen still image comes before everything else, at any time, and no excerpt is made for
    // it.
    if (!still.isNull() && useStill) {
        fill(still, QRectF(still.rect()));
        return;
    }
    // Reached for a still of the page, or when a still was chosen but none is set. Neither case
    // opens an excerpt for decoding.
    if (time == stillTime || useStill) {
        const QImage picture = stillContent();
        fill(picture, QRectF(picture.rect()));
        return;
    }
    const auto frameOf = [&](ExcerptFrameSource *source) {
        if (!source)
            return Platform::CIImage();
        return source->ciImageAtTime(excerptTimeAt(time, source->duration()));
    };
    // A source handed in is used directly, without this item's guard, so its caller must keep it
    // to one drawing at a time. The item's own excerpt is both made and read inside modify, which
    // holds off other threads until the frame is there.
    const Platform::CIImage frameImage = excerpt
        ? frameOf(excerpt)
        : m_excerpt.modify([&](std::shared_ptr<ExcerptFrameSource> &own) {
              // Made only when first needed. If making it gives null, the next moving drawing
              // tries again.
              if (!own) {
                  const ExcerptMaker make = excerptMaker().get();
                  own = make ? make(*this)
                             : SegmentsMovie::movieWithMovies(
                                 getVCMovieForMedias(getMovieMediasForItem()));
              }
              return frameOf(own.get());
          });
    // An infinite image has no bounds from which a part could be cut.
    if (!frameImage.isNull() && !frameImage.isInfinite())
        fill(frameImage, frameImage.extent());
}

int64_t DVDPageItem::excerptTimeAt(DVDTime time, int64_t length) const
{
    // The excerpt repeats: at 12 s, with an offset of 3 s and a length of 10 s, it shows second 5.
    // With an offset of -5 s it stays at 0 until the menu reaches 5 s. A length of 0 or less
    // counts as 1, which avoids a division by zero and gives position 0.
    return excerptPosition(time, titleVideoImageTime()) % std::max<int64_t>(length, 1);
}

QImage DVDPageItem::stillContent() const
{
    // The item's own still comes first, then the preview of its first clip. With neither, the null
    // picture makes drawContent paint nothing.
    if (QImage still = menuStaticImage(); !still.isNull())
        return still;
    const MediaList medias = getMovieMediasForItem();
    return medias.empty() || !medias.front() ? QImage() : medias.front()->previewImage();
}

std::shared_ptr<ExcerptFrameSource> DVDPageItem::excerptOfItsOwn(int decoderThreads) const
{
    // A maker that has been set takes over entirely; decoderThreads is then not used.
    if (const ExcerptMaker make = excerptMaker().get())
        return make(*this);
    const MovieList clips = getVCMovieForMedias(getMovieMediasForItem());
    const PlayableClip::ClipList copies
        = PlayableClip::copiesOverOwnMovies({ clips.begin(), clips.end() }, decoderThreads, true);
    // The copies decode straight at the size the button draws them (its frame covered, the
    // picture's proportions kept, never enlarged): a 1080p clip behind a small button is
    // then never converted at full size, and the smaller picture is scaled from the whole one.
    const QSizeF drawn = DVDMenu::clampedCanvasSize(frame().size());
    MovieList own;
    for (const auto &copy : copies) {
        auto clip = std::dynamic_pointer_cast<VCMovie>(copy);
        // A copy of another kind cannot join the excerpt. The null result makes
        // DVDPage::copySources fail instead of leaving out a clip.
        if (!clip)
            return nullptr;
        const QSizeF output = clip->videoOutputSize();
        // The larger ratio is taken so that the picture covers the frame both ways. For 1920 x
        // 1080 drawn at 160 x 135 the ratios are 0.083 and 0.125, so the clip is decoded at 240 x
        // 135 and drawContent cuts the sides. An empty size on either side leaves the scale at 1.
        const double scale = output.isEmpty() || drawn.isEmpty()
            ? 1.0
            : std::min(
                1.0, std::max(drawn.width() / output.width(), drawn.height() / output.height()));
        // Only pictures are taken from the copies (which read no sound: it would pile up,
        // as nothing reads it): each decoded frame is kept as decoded until it is drawn, then
        // scaled straight to the drawn size. Drawn a third of its size or less, the scaling
        // hides the block edges a loop filter smooths, which costs a sixth of the decoding.
        if (const auto movie = std::dynamic_pointer_cast<LMFFMovie>(clip->movie())) {
            movie->setExportMovie(true);
            movie->setScalesStraightToOutput(true);
            movie->setSkipsLoopFilter(scale <= kLoopFilterScale);
        }
        // Rounded up, so that the decoded picture does not fall short of the drawn size by a
        // fraction of a pixel.
        if (scale < 1.0)
            clip->setVideoOutputSize(
                QSizeF(std::ceil(output.width() * scale), std::ceil(output.height() * scale)));
        own.push_back(std::move(clip));
    }
    return SegmentsMovie::movieWithMovies(std::move(own));
}

QImage DVDPageItem::menuFrameItem(const std::function<void(const QRectF &)> &draw) const
{
    // Placed at the origin and widened to whole pixels, since it becomes the bitmap's size: 100.4
    // x 50 gives 101 x 50.
    const QRectF r
        = QRectF(QPointF(0, 0), DVDMenu::clampedCanvasSize(frame().size())).toAlignedRect();
    return DLBitmapImage::imageDrawnWith(
        r.size(), [&](Platform::GraphicsContext &context, QPainter &painter) {
            if (useFrame()) {
                const auto frameRes = frameResource();
                // Without a frame resource two null images are passed, and the content is still
                // handed over for drawing.
                DVDMenuItem::drawInFrame(context, r, frameRes ? frameRes->maskImage() : QImage(),
                    frameRes ? frameRes->frameImage() : QImage(), [&] { draw(r); });
                return;
            }
            // Held to half of the shorter side. A frame of 200 x 60 with a round setting of 0.8
            // asks for 80 and gets 30.
            const double radius = std::min({ roundValue(), r.height() / 2, r.width() / 2 });
            QPainterPath shape;
            shape.addRoundedRect(r, radius, radius);
            painter.save();
            // Black lies under the content, so an item whose content is missing or partly
            // transparent still shows its shape.
            painter.fillPath(shape, Qt::black);
            // The clip keeps the content inside the rounded corners, and the restore below lifts
            // it again.
            painter.setClipPath(shape, Qt::IntersectClip);
            draw(r);
            painter.restore();
        });
}

DVDPageItem::MediaList DVDPageItem::getMovieMediasForItem() const
{
    const Platform::ObjectPtr what = media();
    // A title stands for all of its clips, and a single clip for itself. Anything else, including
    // a link that has lapsed, gives an empty list.
    if (const auto title = std::dynamic_pointer_cast<DVDTitleData>(what))
        return title->mediaDataArray();
    if (auto clip = std::dynamic_pointer_cast<MediaData>(what))
        return { std::move(clip) };
    return {};
}

DVDPageItem::MovieList DVDPageItem::getVCMovieForMedias(const MediaList &medias)
{
    MovieList movies;
    const auto append = [&](const MediaData &clip) {
        for (auto &piece : clip.segmentMovies())
            movies.push_back(std::move(piece));
    };
    for (const auto &media : medias) {
        if (!media)
            continue;
        // A clip with chapters is represented by the chapters' pieces, not by its own. A plain
        // clip of 2 pieces followed by one with 3 chapters of 1 piece each gives 5 pieces, in that
        // order.
        if (!media->hasSubMedia()) {
            append(*media);
            continue;
        }
        for (const auto &chapter : media->subMediaArray())
            if (chapter)
                append(*chapter);
    }
    return movies;
}

void DVDPageItem::setCurrentTime(int64_t time)
{
    // The time itself is not used. Dropping the excerpt makes the next moving drawing build a new
    // one from the clips as they are then.
    Q_UNUSED(time)
    setItem_segment_movie(nullptr);
}

std::shared_ptr<ExcerptFrameSource> DVDPageItem::item_segment_movie() const
{
    return m_excerpt.get();
}

void DVDPageItem::setItem_segment_movie(std::shared_ptr<ExcerptFrameSource> source)
{
    m_excerpt.set(std::move(source));
}

// --- derived values ---

void DVDPageItem::displayCanvasView() const
{
    // Setters also run while an archive is read. Refreshing the canvas then would show an item
    // that is only partly filled.
    if (!m_decoding)
        ControllerFunction::displayMenuCanvas();
}

void DVDPageItem::updateItemDisplayType()
{
    // Static items keep the flag they have, whatever the button setting says.
    if (!isStaticItem())
        m_useTextSource = buttonUseType() == ButtonUseText;
}

void DVDPageItem::updateItemImage()
{
    if (isStaticItem())
        return;
    if (isButtonItem()) {
        // The flag and the image are set before the frame is fitted, because the fitting reads
        // both to choose the picture it measures. With another button type the old still image
        // stays stored but is not used.
        const bool local = buttonUseType() == ButtonUseLocalImage;
        m_useStaticImage = local;
        if (local)
            setMenuStaticImage(buttonLocalImage());
        updateItemFrameAutoFit();
    } else {
        // For ImageFromClips the video image is stored but the flag is off: the excerpt moves in
        // the menu video, while a still of the page shows that image.
        const int64_t from = titleUseImageFrom();
        setMenuStaticImage(from == ImageFromLocalImage ? titleLocalImage() : titleVideoImage());
        m_useStaticImage = from != ImageFromClips;
    }
    displayCanvasView();
}

void DVDPageItem::updateItemRound()
{
    // roundValue works the radius out at each drawing, so there is nothing to recompute, only a
    // canvas to refresh.
    displayCanvasView();
}

void DVDPageItem::updateAllEditToItem()
{
    // Recomputes the derived values in one go, which is of use after choices were written directly
    // to their fields, as the property table does for several of them.
    updateItemDisplayType();
    updateItemImage();
    updateItemRound();
}

QRectF DVDPageItem::adjustRect(const QRectF &r, const QSizeF &fitSize)
{
    // Width and vertical middle stay, and the height follows the picture's proportions. The frame
    // (450, 10, 80, 70) with a 40 x 20 picture becomes 40 high at y 25. Taking the width as at
    // least 1 avoids a division by zero.
    const double height = r.width() * fitSize.height() / std::max(fitSize.width(), 1.0);
    return QRectF(r.x(), r.y() + (r.height() - height) / 2, r.width(), height);
}

void DVDPageItem::updateItemFrameAutoFit()
{
    QImage picture;
    if (isTextItem()) {
        if (const auto text = textSource())
            picture = text->textSourceImage();
    } else if (isButtonItem()) {
        const QImage still = menuStaticImage();
        // Measures the picture the button is set to show, with the library button as the fallback
        // when no still image is present.
        if (useStaticImage() && !still.isNull()) {
            picture = still;
        } else if (const auto button = buttonResource()) {
            picture = button->image();
        }
    }
    // With no picture to measure, the frame stays as it is.
    if (!picture.isNull())
        setFrame(adjustRect(frame(), QSizeF(picture.size())));
}

void DVDPageItem::setButtonUseType(int64_t v)
{
    // The text flag is derived from the type just stored, so the field has to be written first.
    m_buttonUseType = v;
    updateItemDisplayType();
    updateItemImage();
}

void DVDPageItem::setButtonLocalImage(const QImage &image)
{
    m_buttonLocalImage.set(image);
    updateItemImage();
}

void DVDPageItem::setTitleRoundValue(double v)
{
    m_itemRoundValue = v;
    updateItemRound();
}

void DVDPageItem::setTitleUseType(int64_t v)
{
    m_titleUseType = v;
    updateItemDisplayType();
    updateItemImage();
}

void DVDPageItem::setTitleUseImageFrom(int64_t v)
{
    m_useImageFrom = v;
    updateItemImage();
}

void DVDPageItem::setTitleVideoImageTime(int64_t v)
{
    // An offset before the clips is expected (the excerpt then starts at 0); both ways it is
    // held within 100 hours, as a project keeps it.
    m_videoImageTime
        = std::clamp<int64_t>(v, -ArchivedValues::maxMediaTime, ArchivedValues::maxMediaTime);
    updateItemImage();
}

void DVDPageItem::setTitleVideoImage(const QImage &image)
{
    m_videoImage.set(image);
    updateItemImage();
}

void DVDPageItem::setTitleLocalImage(const QImage &image)
{
    m_localImage.set(image);
    updateItemImage();
}

QString DVDPageItem::itemFrame() const
{
    // Frames are archived as text; this pair converts between that text and the rectangle used for
    // drawing.
    return RectGeometry::stringFromRect(frame());
}

void DVDPageItem::setItemFrame(const QString &frame)
{
    setFrame(RectGeometry::rectFromString(frame));
}

QString DVDPageItem::lastTitleFrame() const
{
    return RectGeometry::stringFromRect(lastTimeTitleFrame());
}

void DVDPageItem::setLastTitleFrame(const QString &frame)
{
    setLastTimeTitleFrame(RectGeometry::rectFromString(frame));
}

const Platform::KeyValueTable &DVDPageItem::keyValueTable() const
{
    using I = DVDPageItem;
    using MediaLink = ObjectLink<DVDTitleData, MediaData>;
    // Several choices and images are written straight to their fields, so that reading one does
    // not set off updateItemImage while others are still to come. The image time skips its setter
    // for another reason: the setter would clamp the value before initWithCoder can judge it.
    static const Platform::KeyValueTable table
        = Platform::KeyValueTable(&CodingBase::keyValueTable())
              .property<I>(QStringLiteral("itemFrame"), &I::itemFrame, &I::setItemFrame)
              .property<I>(
                  QStringLiteral("lastTitleFrame"), &I::lastTitleFrame, &I::setLastTitleFrame)
              .property<I>(QStringLiteral("type"), &I::type, &I::setType)
              .property<I>(QStringLiteral("textSource"), &I::textSource, &I::setTextSource)
              .property<I>(QStringLiteral("frameResource"), &I::frameResource, &I::setFrameResource)
              .property<I>(
                  QStringLiteral("buttonResource"), &I::buttonResource, &I::setButtonResource)
              .property<I>(
                  QStringLiteral("media"), [](const I &i) { return MediaLink { i.media() }; },
                  [](I &i, const MediaLink &v) { i.setMedia(v.object.lock()); })
              .property<I>(QStringLiteral("hasSubPage"), &I::hasSubPage, &I::setHasSubPage)
              .property<I>(QStringLiteral("subPage"), &I::subPage, &I::setSubPage)
              .property<I>(QStringLiteral("useFrame"), &I::useFrame, &I::setUseFrame)
              .property<I>(
                  QStringLiteral("useStaticImage"), &I::useStaticImage, &I::setUseStaticImage)
              .property<I>(
                  QStringLiteral("menuStaticImage"), &I::menuStaticImage, &I::setMenuStaticImage)
              .property<I>(QStringLiteral("hasShadow"), &I::hasShadow, &I::setHasShadow)
              .property<I>(
                  QStringLiteral("shadowAngleValue"), &I::shadowAngleValue, &I::setShadowAngleValue)
              .property<I>(QStringLiteral("shadowColor"), &I::shadowColor, &I::setShadowColor)
              .property<I>(QStringLiteral("shadowOffsetValue"), &I::shadowOffsetValue,
                  &I::setShadowOffsetValue)
              // Read as it stands, so that a larger blur is refused below.
              .property<I>(QStringLiteral("shadowBlursizeValue"), &I::shadowBlursizeValue,
                  [](I &i, int64_t v) {
                      // The field has 32 bits. Cast without the clamp, 4294967301 would wrap to 5
                      // and pass the check in initWithCoder; clamped, it stays far too large and
                      // is refused.
                      i.m_shadowBlur = int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
                  })
              .property<I>(QStringLiteral("dvdTitleUseType"), &I::titleUseType,
                  [](I &i, int64_t v) { i.m_titleUseType = v; })
              .property<I>(QStringLiteral("titleUseImageFrom"), &I::titleUseImageFrom,
                  &I::setTitleUseImageFrom)
              .property<I>(QStringLiteral("videoImageTime"), &I::titleVideoImageTime,
                  [](I &i, int64_t v) { i.m_videoImageTime = v; })
              .property<I>(QStringLiteral("videoImage"), &I::titleVideoImage,
                  [](I &i, const QImage &v) { i.m_videoImage.set(v); })
              .property<I>(QStringLiteral("localImage"), &I::titleLocalImage,
                  [](I &i, const QImage &v) { i.m_localImage.set(v); })
              .property<I>(
                  QStringLiteral("itemRoundValue"), &I::titleRoundValue, &I::setTitleRoundValue)
              .property<I>(QStringLiteral("oldFrame"), &I::titleOldFrame, &I::setTitleOldFrame)
              .property<I>(QStringLiteral("dvdbuttonUseType"), &I::buttonUseType,
                  [](I &i, int64_t v) { i.m_buttonUseType = v; })
              .property<I>(QStringLiteral("dvdbuttonLocalImage"), &I::buttonLocalImage,
                  [](I &i, const QImage &v) { i.m_buttonLocalImage.set(v); });
    return table;
}

QStringList DVDPageItem::allCoderKeys() const
{
    // Written out by hand: a property added to the table is archived only if its key is added here
    // too.
    return { QStringLiteral("itemFrame"), QStringLiteral("lastTitleFrame"), QStringLiteral("type"),
        QStringLiteral("textSource"), QStringLiteral("frameResource"),
        QStringLiteral("buttonResource"), QStringLiteral("media"), QStringLiteral("hasSubPage"),
        QStringLiteral("subPage"), QStringLiteral("useFrame"), QStringLiteral("useStaticImage"),
        QStringLiteral("menuStaticImage"), QStringLiteral("hasShadow"),
        QStringLiteral("shadowAngleValue"), QStringLiteral("shadowColor"),
        QStringLiteral("shadowOffsetValue"), QStringLiteral("shadowBlursizeValue"),
        QStringLiteral("dvdTitleUseType"), QStringLiteral("titleUseImageFrom"),
        QStringLiteral("videoImageTime"), QStringLiteral("videoImage"),
        QStringLiteral("localImage"), QStringLiteral("itemRoundValue"), QStringLiteral("oldFrame"),
        QStringLiteral("dvdbuttonUseType"), QStringLiteral("dvdbuttonLocalImage") };
}

namespace {

// What a project file may ask of an item, in points: no shadow blurs or lies further off,
// and no frame lies further out or is larger, than ten menu canvases (854 x 480) of room;
// beyond that a single page drawing takes seconds and gigabytes.
constexpr int64_t kMaxShadowBlur = 100;
constexpr double kMaxShadowOffset = 1000;
// Ten times the canvas width of 854, applied to heights and vertical positions as well.
constexpr double kMaxFrameExtent = 8540;

} // namespace

void DVDPageItem::initWithCoder(Platform::KeyedUnarchiver &coder)
{
    // Holds back canvas refreshes while the setters run. It is cleared before the checks, whether
    // or not the reading failed.
    m_decoding = true;
    CodingBase::initWithCoder(coder);
    m_decoding = false;
    if (!coder.failed() && std::abs(titleVideoImageTime()) > ArchivedValues::maxMediaTime)
        coder.fail(QStringLiteral("\"videoImageTime\" is an offset beyond 100 hours"));
    // The offset test is written as a negated "at most", so that NaN, for which each comparison is
    // false, is refused too.
    if (!coder.failed()
        && (shadowBlursizeValue() < 0 || shadowBlursizeValue() > kMaxShadowBlur
            || !(std::fabs(shadowOffsetValue()) <= kMaxShadowOffset)))
        coder.fail(QStringLiteral("\"shadowBlursizeValue\" or \"shadowOffsetValue\" is beyond "
                                  "what a menu page shows"));
    // Positions may be negative, sizes may not. NaN in any of the four values fails its comparison
    // and so counts as outside.
    const auto within = [](const QRectF &r) {
        return std::fabs(r.x()) <= kMaxFrameExtent && std::fabs(r.y()) <= kMaxFrameExtent
            && r.width() >= 0 && r.width() <= kMaxFrameExtent && r.height() >= 0
            && r.height() <= kMaxFrameExtent;
    };
    // The last title frame is held to the same bounds, although the message names only
    // "itemFrame".
    if (!coder.failed() && (!within(frame()) || !within(lastTimeTitleFrame())))
        coder.fail(QStringLiteral("\"itemFrame\" is larger than a menu page holds"));
}

std::vector<Platform::ObjectPtr> DVDPageItem::ownedObjects() const
{
    // Only the sub page is listed; media is a link to an object kept elsewhere.
    std::vector<Platform::ObjectPtr> owned;
    addOwned(owned, subPage());
    return owned;
}

void DVDPageItem::releaseOwned()
{
    // Lets the sub page go, which ends the chain from a page through its items to further pages.
    setSubPage(nullptr);
}
