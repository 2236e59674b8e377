/*
 * Turns a template menu element into a picture and carries its properties through copying and
 * archiving. imageAtTime picks the kind of element; for a framed one it prepares a canvas and a
 * rounded clip, and fillImageAtTime then draws the fixed picture or lets the title target draw,
 * with drawInFrame adding mask and frame where wanted. The key table serves both archiving and
 * copy. A text source needs a link back to its element, which setTextSource alone does not make,
 * so loading, copying and useTextSource finish with adoptTextSource.
 */
#include "menus/DVDMenuItem.h"

#include "disc/DLBitmapImage.h"
#include "disc/DVDTitleResource.h"
#include "disc/TessalineLog.h"
#include "menus/DVDLibraryButtonResource.h"
#include "menus/DVDLibraryFrameResource.h"
#include "menus/DVDLibraryResource.h"
#include "menus/DVDMenu.h"
#include "menus/DVDMenuTextResource.h"

#include <archive/ClassRegistry.h>
#include <archive/KeyValueTable.h>
#include <archive/KeyedUnarchiver.h>
#include <base/RectGeometry.h>
#include <graphics/BoundedPicture.h>
#include <graphics/GraphicsContext.h>
#include <graphics/KeptPictures.h>

#include <QPainterPath>

#include <algorithm>
#include <cmath>

static const bool registered = Platform::ClassRegistry::add<DVDMenuItem>(
    QStringLiteral("DVDMenuItem"), QStringLiteral("NSObject"));

DVDMenuItem::DVDMenuItem() = default;

DVDMenuItem::~DVDMenuItem() = default;

QString DVDMenuItem::frameObject() const
{
    return RectGeometry::stringFromRect(frame());
}

void DVDMenuItem::setFrameObject(const QString &frame)
{
    setFrame(RectGeometry::rectFromString(frame));
}

void DVDMenuItem::useTextSource(const Platform::ObjectPtr &source)
{
    setTextSource(source);
    setIs_text_item(true);
    adoptTextSource();
}

// Uses shared_from_this, so the element must already be owned by a shared_ptr; a constructor
// cannot call this. Without a source, or with one of another class, nothing happens.
void DVDMenuItem::adoptTextSource()
{
    if (auto *text = dynamic_cast<DVDMenuTextResource *>(textSource().get()))
        text->setMenuItem(shared_from_this());
}

QByteArray DVDMenuItem::menuStaticImageData() const
{
    return DVDLibraryResource::pngData(menuStaticImage());
}

void DVDMenuItem::setMenuStaticImageData(const QByteArray &png)
{
    // Stays empty for empty data, which clears the picture without a warning.
    QString why;
    setMenuStaticImage(png.isEmpty()
            ? QImage()
            : Platform::BoundedPicture::decode(png, DVDMenu::maxPictureSize, &why));
    if (!why.isEmpty())
        qCWarning(lcTessaline).noquote() << "element picture not decoded:" << why;
}

// --- kinds ---

bool DVDMenuItem::itemBehind() const
{
    // Level -99 is still in front; -100, the level initWithCoder sets for "itemBehind", is behind.
    return level() < -99;
}

bool DVDMenuItem::isValid() const
{
    // A button or framed element needs a living target: jump locks a weak pointer, so the element
    // turns invalid once its target is gone. A plain text element is static and needs none.
    return !disabled() && (isStaticItem() || jump());
}

bool DVDMenuItem::highlightModeEmptyInDVD() const
{
    return !isTextItem() && !isButtonItem();
}

bool DVDMenuItem::isVideoItem() const
{
    return frameResource() != nullptr;
}

bool DVDMenuItem::isTextItem() const
{
    // Both are needed: the flag without a source, or a source without the flag, makes no text
    // element.
    return textSource() && is_text_item();
}

bool DVDMenuItem::isButtonItem() const
{
    return buttonResource() != nullptr;
}

bool DVDMenuItem::isStaticItem() const
{
    return !isButtonItem() && !isVideoItem();
}

// --- drawing ---

Platform::CIImage DVDMenuItem::validStaticImage() const
{
    // No target of the library's own offers a fixed picture of its own.
    if (useStaticImage()) {
        const QImage image = menuStaticImage();
        if (!image.isNull())
            return Platform::CIImage::fromQImage(image);
    }
    return {};
}

QRectF DVDMenuItem::scaleRectIn(const QRectF &a, const QRectF &b)
{
    return RectGeometry::scaleRectIn(a, b);
}

void DVDMenuItem::drawImage(
    const Platform::CIImage &picture, Platform::GraphicsContext &context) const
{
    // An infinite picture has no bounds from which a centred part could be cut.
    if (picture.isNull() || picture.isInfinite())
        return;
    const QRectF canvas(QPointF(0, 0), QSizeF(context.size()));
    // On a 160 by 90 canvas a 400 by 300 picture is cropped to 400 by 225, starting at 37.5, and
    // so fills the canvas undistorted.
    const QRectF crop = scaleRectIn(canvas, picture.extent());
    context.drawImage(picture, canvas, crop);
}

void DVDMenuItem::fillImageAtTime(DVDTime time, Platform::GraphicsContext &context) const
{
    const Platform::CIImage fixed = validStaticImage();
    if (!fixed.isNull()) {
        drawImage(fixed, context);
        return;
    }
    // Held in a local so that the target outlives the drawing even if its owner lets it go
    // meanwhile. A target that is not a title draws nothing here.
    const Platform::ObjectPtr target = jump();
    if (auto *title = dynamic_cast<DVDTitleResource *>(target.get())) {
        auto self = std::const_pointer_cast<Platform::Object>(shared_from_this());
        title->fillImageAtTime(self, time, context);
    }
}

namespace {

bool isWholePixels(const QRectF &rect)
{
    // The bound keeps later conversions to int in range; it also turns away infinities and NaN,
    // for which the comparison is false.
    const auto whole = [](qreal v) { return std::abs(v) < 1e6 && v == std::floor(v); };
    return whole(rect.x()) && whole(rect.y()) && whole(rect.width()) && whole(rect.height());
}

// The frame's picture (or mask) stretched over a rectangle of that size at the origin, as
// drawing it there gives it, kept: a moving thumbnail draws its frame on every picture, and
// stretched once it is blended where it lies. The few latest are kept.
QImage stretchedFramePicture(const QImage &picture, const QSize &size)
{
    // Shared by all callers, with picture and size as the key, so elements using the same frame at
    // the same size can share one stretched picture.
    static Platform::KeptPictures kept(16);
    return kept.picture(picture, size, [&] {
        QImage stretched(size, QImage::Format_RGBA8888_Premultiplied);
        if (stretched.isNull())
            return stretched;
        stretched.fill(Qt::transparent);
        Platform::GraphicsContext context(&stretched);
        context.drawImage(picture, QRectF(QPointF(0, 0), QSizeF(size)));
        context.end();
        return stretched;
    });
}

} // namespace

void DVDMenuItem::drawInFrame(Platform::GraphicsContext &context, const QRectF &rect,
    const QImage &mask, const QImage &frame, const std::function<void()> &fill)
{
    QPainter *painter = context.painter();
    if (!painter)
        return;
    painter->save();
    // A 120 by 90 rectangle leaves 110 by 80 for the content, starting 5 in from the left and top.
    const QRectF inside = rect.adjusted(5, 5, -5, -5);
    if (isWholePixels(inside) && !inside.isEmpty())
        context.drawImage(Platform::CIImage::constantColor({ 0, 0, 0, 1 }).cropped(inside), inside);
    else
        painter->fillRect(inside, Qt::black);
    painter->setClipRect(inside, Qt::IntersectClip);
    fill();
    // Drops the clip before mask and frame are drawn: they cover the whole rectangle, including
    // the 5 wide border that the clip shuts out.
    painter->restore();
    // On whole pixels the two pictures are stretched once and kept.
    const bool whole = isWholePixels(rect) && !rect.isEmpty();
    const auto stretched = [&](const QImage &picture) {
        return whole && !picture.isNull() ? stretchedFramePicture(picture, rect.size().toSize())
                                          : picture;
    };
    // The mask has to come before the frame, since destination-out would otherwise cut the frame
    // picture away as well.
    context.drawImage(stretched(mask), rect, {}, 1.0, QPainter::CompositionMode_DestinationOut);
    context.drawImage(stretched(frame), rect);
}

Platform::CIImage DVDMenuItem::imageAtTime(DVDTime time) const
{
    const bool thumbnail = time == thumbnailTime;
    const bool menuThumbnail = time == menuThumbnailTime;
    // The menu thumbnail is drawn even for a disabled element or one without a target, as it shows
    // the frame picture and not the target's content.
    if (!(forceShowItem() && thumbnail) && !menuThumbnail && !isValid())
        return {};

    // The order of these tests decides for an element that fits several kinds: text wins over a
    // button, a button over a frame.
    if (isTextItem()) {
        auto *text = dynamic_cast<DVDMenuTextResource *>(textSource().get());
        return text ? text->textSourceImage() : Platform::CIImage();
    }
    if (const auto button = buttonResource()) {
        const Platform::CIImage fixed = validStaticImage();
        return fixed.isNull() ? Platform::CIImage::fromQImage(button->image()) : fixed;
    }
    const auto frameRes = frameResource();
    if (!frameRes)
        return {};

    // Clamped first: the integral rectangle of a huge frame overflows int.
    const QSizeF size = DVDMenu::clampedCanvasSize(frame().size());
    // Rounds outwards, so a frame of 100.4 by 60 gets a canvas of 101 by 60 and loses no edge.
    const QRectF r = QRectF(QPointF(0, 0), size).toAlignedRect();
    const bool withFrame = useVideoFrame() || (forceShowItem() && thumbnail && !jump());
    auto canvas = DLBitmapImage::imageWithSize(r.size());
    if (!canvas)
        return {};
    canvas->lockFocus();
    Platform::GraphicsContext *context = canvas->context();
    QPainter *painter = context ? context->painter() : nullptr;
    if (!painter) {
        // Each way out after lockFocus has to unlock the canvas again.
        canvas->unlockFocus();
        return {};
    }
    painter->save();
    const double round = roundValue();
    if (round > 0.9) {
        // Limited to half of each side: a value of 30 on a 40 by 20 frame gives a radius of 10.
        // The clip stays set for whichever branch draws below.
        const double radius = std::min({ round, size.height() / 2, size.width() / 2 });
        QPainterPath rounded;
        rounded.addRoundedRect(QRectF(QPointF(0, 0), size), radius, radius);
        painter->setClipPath(rounded, Qt::IntersectClip);
    }
    // Tested first, so an element behind the others shows its content without a frame, even as a
    // menu thumbnail.
    if (itemBehind()) {
        fillImageAtTime(time, *context);
    } else if (menuThumbnail) {
        context->drawImage(frameRes->frameImage(), r);
    } else if (withFrame) {
        drawInFrame(*context, r, frameRes->maskImage(), frameRes->frameImage(),
            [&] { fillImageAtTime(time, *context); });
    } else {
        painter->save();
        fillImageAtTime(time, *context);
        painter->restore();
    }
    painter->restore();
    // Painting is ended before the bitmap is read.
    canvas->unlockFocus();
    return Platform::CIImage::fromQImage(canvas->bitmap_image());
}

// --- copying and archiving ---

std::shared_ptr<DVDMenuItem> DVDMenuItem::copy() const
{
    auto made = std::dynamic_pointer_cast<DVDMenuItem>(copyByKeys());
    if (!made) {
        qCWarning(lcTessaline) << "cannot copy" << description() << ": class not registered";
        return {};
    }
    auto *text = dynamic_cast<DVDMenuTextResource *>(textSource().get());
    // Replaces whatever source copyByKeys put there. A source is told of one element, so sharing
    // it would let adoptTextSource below turn the original's source towards the copy. The jump
    // target, by contrast, is not duplicated here.
    made->setTextSource(text ? text->copyTextResource() : Platform::ObjectPtr());
    made->adoptTextSource();
    return made;
}

const Platform::KeyValueTable &DVDMenuItem::keyValueTable() const
{
    using I = DVDMenuItem;
    // Archives refer to these names, so renaming a key cuts off the data stored under it. The
    // lambda for "jump" drops the bool that setJump returns, and "menuStaticImage" travels as PNG
    // data.
    static const Platform::KeyValueTable table
        = Platform::KeyValueTable(&Platform::KeyListCoding::keyValueTable())
              .property<I>(QStringLiteral("frameObject"), &I::frameObject, &I::setFrameObject)
              .property<I>(QStringLiteral("jump"), &I::jump,
                  [](I &o, const Platform::ObjectPtr &v) { o.setJump(v); })
              .property<I>(QStringLiteral("disabled"), &I::disabled, &I::setDisabled)
              .property<I>(QStringLiteral("rotation"), &I::rotation, &I::setRotation)
              .property<I>(QStringLiteral("level"), &I::level, &I::setLevel)
              .property<I>(QStringLiteral("is_text_item"), &I::is_text_item, &I::setIs_text_item)
              .property<I>(QStringLiteral("frameResource"), &I::frameResource, &I::setFrameResource)
              .property<I>(
                  QStringLiteral("buttonResource"), &I::buttonResource, &I::setButtonResource)
              .property<I>(QStringLiteral("textSource"), &I::textSource, &I::setTextSource)
              .property<I>(QStringLiteral("useFrame"), &I::useFrame, &I::setUseFrame)
              .property<I>(
                  QStringLiteral("useStaticImage"), &I::useStaticImage, &I::setUseStaticImage)
              .property<I>(QStringLiteral("menuStaticImage"), &I::menuStaticImageData,
                  &I::setMenuStaticImageData);
    return table;
}

// Each key listed here needs its entry in keyValueTable.
QStringList DVDMenuItem::allCoderKeys() const
{
    return { QStringLiteral("frameObject"), QStringLiteral("jump"), QStringLiteral("disabled"),
        QStringLiteral("rotation"), QStringLiteral("level"), QStringLiteral("is_text_item"),
        QStringLiteral("frameResource"), QStringLiteral("buttonResource"),
        QStringLiteral("textSource"), QStringLiteral("useFrame"), QStringLiteral("useStaticImage"),
        QStringLiteral("menuStaticImage") };
}

void DVDMenuItem::initWithCoder(Platform::KeyedUnarchiver &coder)
{
    Platform::KeyListCoding::initWithCoder(coder);
    if (coder.failed())
        return;
    // Read after the listed keys, so a true "itemBehind" overrides the level they gave.
    if (coder.containsValueForKey(QStringLiteral("itemBehind"))
        && coder.decodeBool(QStringLiteral("itemBehind")))
        setLevel(-100);
    adoptTextSource();
}
