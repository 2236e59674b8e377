#include "AppExtention/Convert/VCConverterSteps.h"

#include "AppExtention/Convert/ImageCachedMovieImage.h"
#include "AppExtention/Convert/VCVideoConverter.h"

#include <core/LMFFHolders.h>
#include <core/LMPixelFormat.h>
#include <graphics/CIImage.h>
#include <graphics/ImageKernels.h>
#include <image/LMBitmapImage.h>
#include <image/LMCImagePool.h>
#include <image/LMFFImage.h>
#include <image/LMFFImageColorspaceConverter.h>
#include <image/LMMovieImage.h>
#include <timeline/PlayableMovie.h>
#include <timeline/PlayableSegment.h>

#include <QFileInfo>
#include <QImage>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace VCConverterSteps {

namespace {

// The converter's last picture as a reference of its own: the converter's next picture goes
// to a new buffer while it is held.
FramePtr takeOutput(const LMFFImageColorspaceConverter &converter)
{
    if (converter.isOutputEmpty())
        return {};
    return FramePtr(av_frame_clone(converter.outputFrame()), LMFFFrameFree());
}

// Whether every pixel of the premultiplied RGBA picture is opaque.
bool isOpaque(const QImage &picture)
{
    for (int y = 0; y < picture.height(); ++y) {
        if (!Platform::ImageKernels::isOpaqueRow(picture.constScanLine(y), picture.width()))
            return false;
    }
    return true;
}

// An opaque edited picture is rendered at its own size (a copy, for the pipeline's
// whole-pixel pictures) and scaled into the encoder's format by the converter's scaler in
// the same pass as the colour conversion: one resampling, where rendering it at the output
// size first would resample it twice. Anything else is drawn as the converter draws it.
bool convertPicture(LMFFImageColorspaceConverter &converter, const Platform::CIImage &picture)
{
    const QRectF extent = picture.extent();
    const QRect pixels = extent.toAlignedRect();
    if (!picture.isInfinite() && QRectF(pixels) == extent && !pixels.isEmpty()) {
        thread_local QImage rendered;
        if (rendered.size() != pixels.size())
            rendered = QImage(pixels.size(), QImage::Format_RGBA8888_Premultiplied);
        if (!rendered.isNull()) {
            picture.render(extent, rendered.bits(), rendered.width(), rendered.height(),
                int(rendered.bytesPerLine()));
            if (isOpaque(rendered)) {
                const FramePtr frame(av_frame_alloc(), LMFFFrameFree());
                if (!frame)
                    return false;
                frame->width = rendered.width();
                frame->height = rendered.height();
                frame->format = AV_PIX_FMT_RGBA; // opaque: premultiplied is straight
                frame->data[0] = rendered.bits();
                frame->linesize[0] = int(rendered.bytesPerLine());
                return converter.convertFrame(frame.get());
            }
        }
    }
    return converter.convertImage(LMBitmapImage::Picture(picture));
}

// A drawn picture of whole pixels (a slideshow's canvas, a menu page) goes to the converter's
// scaler as it lies in memory: scaled and converted in one pass, with no bitmap of the output
// size in between. Its premultiplied colours over black are the colours themselves, which an
// output without alpha takes as they are; false when the picture is not of that kind.
bool convertOwnPixels(LMFFImageColorspaceConverter &converter, const Platform::CIImage &image)
{
    const QRect pixels = image.pixelRect();
    if (image.isNull() || image.isInfinite() || pixels.isEmpty()
        || image.extent() != QRectF(pixels))
        return false;
    const AVPixFmtDescriptor *output
        = av_pix_fmt_desc_get(lm_to_av_pix_fmt(converter.outputFormat().pix_fmt));
    if (!output || (output->flags & AV_PIX_FMT_FLAG_ALPHA))
        return false;
    // y grows upwards: the top row is the highest y, and the rows may run either way in
    // memory (a line size below zero, as the scaler allows).
    const int top = pixels.y() + pixels.height() - 1;
    const uchar *first = image.row(top);
    const qptrdiff step = pixels.height() > 1 ? image.row(top - 1) - first : 4 * pixels.width();
    const FramePtr frame(av_frame_alloc(), LMFFFrameFree());
    if (!frame || std::abs(step) < 4 * pixels.width())
        return false;
    frame->width = pixels.width();
    frame->height = pixels.height();
    frame->format = AV_PIX_FMT_RGBA;
    frame->data[0] = const_cast<uchar *>(first); // only read by the scaler
    frame->linesize[0] = int(step);
    return converter.convertFrame(frame.get());
}

// A frame that draws itself (menu pages, slideshows) into a bitmap of the output size over
// black; nothing when it does not draw. The bitmap comes from the pool, or when the pool has
// none free (the pieces of a title share it) from the picture thread's own: the same
// drawing either way, so a frame's pixels never depend on how busy the pool is.
std::optional<FramePtr> drawnPicture(
    LMFFImageColorspaceConverter &converter, PlayableFrame &decoded, LMCImagePool &pool)
{
    // A held photo draws the same image frame after frame (SlideshowRenderer): the picture
    // made of it last on this thread is that picture again. The encoder only reads it.
    struct Kept
    {
        Platform::CIImage content;
        LMFFVideoFormat format;
        FramePtr picture;
    };
    thread_local Kept kept;
    auto *cached = dynamic_cast<ImageCachedMovieImage *>(&decoded);
    const ImageCachedMovieImage::Content content
        = cached ? cached->content() : ImageCachedMovieImage::Content();
    const auto *image = std::get_if<Platform::CIImage>(&content);
    const LMFFVideoFormat format = converter.outputFormat();
    if (image && kept.picture && kept.format == format
        && Platform::ImageKernels::samePicture(*image, kept.content, false))
        return kept.picture;

    if (image && convertOwnPixels(converter, *image)) {
        FramePtr picture = takeOutput(converter);
        kept = picture ? Kept { *image, format, picture } : Kept {};
        return picture;
    }

    std::shared_ptr<LMBitmapImage> bitmap = pool.getFreeImageContext();
    const bool pooled = bool(bitmap);
    if (!pooled) {
        thread_local std::shared_ptr<LMBitmapImage> own;
        const QSizeF size(format.width, format.height);
        if (!own || own->drawRect().size() != size)
            own = LMBitmapImage::imageWithSize(size);
        bitmap = own;
        if (!bitmap)
            return std::nullopt;
    }
    // A picture is written over black in one pass; anything else is drawn onto a black ground.
    bool drawn = cached && cached->drawToBitmapImageOverBlack(*bitmap);
    if (!drawn) {
        VCVideoConverter::drawImage(Platform::CIImage::constantColor({ 0, 0, 0, 1 }), *bitmap);
        drawn = decoded.drawToBitmapImage(*bitmap);
    }
    const bool converted
        = drawn && bitmap->context() && converter.convertBitmapImage(*bitmap->context());
    if (pooled)
        pool.appendFreeImageContext(bitmap);
    if (!drawn)
        return std::nullopt;
    FramePtr picture = converted ? takeOutput(converter) : nullptr;
    if (image && picture)
        kept = { *image, format, picture };
    else
        kept = {};
    return picture;
}

// The decoded frame of the clip at movie time `time` to the stages (decodeAndSubmit).
void submitPicture(VCConverterStages &stages, const std::shared_ptr<PlayableFrame> &decoded,
    const std::shared_ptr<PlayableClip> &clip, int64_t time, bool direct,
    const std::shared_ptr<LMCImagePool> &pool, const WriteFrame &writeFrame, LastPicture *last)
{
    const auto movieImage = std::dynamic_pointer_cast<LMMovieImage>(decoded);
    std::shared_ptr<LMFFImage> plain;
    if (movieImage && direct && !clip->hasOwnPictureEditsAtTime(time))
        plain = movieImage->uneditedFrame();
    if (plain) {
        const AVFrame *source = plain->frame();
        const bool timed = source && source->data[0] && source->pts != AV_NOPTS_VALUE;
        if (last && last->scaled && timed && last->pixels == source->data[0]
            && last->pts == source->pts) {
            // Written after the preparation that scaled it: the slot is set by then.
            stages.submitWrite([scaled = last->scaled, writeFrame] {
                const VCConverterStages::WriteJob write = writeFrame(*scaled);
                if (write)
                    write();
            });
            return;
        }
        auto scaled = std::make_shared<FramePtr>();
        if (last)
            *last = timed ? LastPicture { source->data[0], source->pts, scaled } : LastPicture {};
        // Scaled straight from the decoder's picture into the encoder's format.
        stages.submit([plain, writeFrame, scaled](LMFFImageColorspaceConverter &converter) {
            *scaled = converter.convertFrame(plain->frame()) ? takeOutput(converter) : nullptr;
            return writeFrame(*scaled);
        });
        return;
    }
    if (last)
        *last = {};
    stages.submit([decoded, movieImage, clip, time, pool, writeFrame](
                      LMFFImageColorspaceConverter &converter) {
        if (movieImage) // pixels of its own, converted here rather than on the queue
            movieImage->cache_data_image_from_referenced();
        if (!movieImage) {
            if (std::optional<FramePtr> drawn = drawnPicture(converter, *decoded, *pool))
                return writeFrame(std::move(*drawn));
        }
        const Platform::CIImage picture = clip->editedImageOfFrame(*decoded, time);
        const bool converted = !picture.isNull() && convertPicture(converter, picture);
        return writeFrame(converted ? takeOutput(converter) : nullptr);
    });
}

} // namespace

void decodeAndSubmit(VCConverterStages &stages, PlayableMovie *movie,
    const std::shared_ptr<PlayableClip> &clip, int64_t time, bool direct,
    const std::shared_ptr<LMCImagePool> &pool, const WriteFrame &writeFrame, LastPicture *last)
{
    std::shared_ptr<PlayableFrame> decoded;
    if (movie)
        movie->decodeImageAtTime(
            time, [&decoded](std::shared_ptr<PlayableFrame> f) { decoded = std::move(f); }, true);
    if (!decoded) {
        if (last)
            *last = {};
        stages.submitWrite(writeFrame(nullptr));
    } else {
        submitPicture(stages, decoded, clip, time, direct, pool, writeFrame, last);
    }
}

int picturesInFlight(int pictureThreads)
{
    return std::min(VCVideoConverter::kPoolSize, 2 * pictureThreads + 2);
}

FramePtr blackPicture(const LMFFVideoFormat &format)
{
    // Made once while held: each piece made its own before, a bitmap of the output size and a
    // scaler with it, and kept its picture to its end.
    static std::mutex mutex;
    static std::vector<std::pair<LMFFVideoFormat, std::weak_ptr<AVFrame>>> made;
    const std::lock_guard guard(mutex);
    std::erase_if(made, [](const auto &entry) { return entry.second.expired(); });
    for (const auto &[kind, picture] : made) {
        if (kind == format)
            return picture.lock();
    }
    LMFFImageColorspaceConverter converter;
    converter.setOutputFormat(format);
    QImage black(format.width, format.height, QImage::Format_RGBA8888_Premultiplied);
    black.fill(Qt::black);
    FramePtr picture
        = converter.convertImage(LMBitmapImage::Picture(black)) ? takeOutput(converter) : nullptr;
    if (picture)
        made.emplace_back(format, picture);
    return picture;
}

bool isDvdPath(const QString &path)
{
    return QFileInfo(path).suffix().toLower() == u"dvd";
}

std::shared_ptr<LMFFMedia> lastMedia(const LMFFMovie::MediaList &medias)
{
    return medias.empty() ? nullptr : medias.back();
}

int64_t largestSourcePixels(const PlayableClip::ClipList &clips)
{
    int64_t pixels = 0;
    for (const auto &clip : clips) {
        if (const auto decoded
            = std::dynamic_pointer_cast<LMFFMovie>(clip ? clip->movie() : nullptr)) {
            const QSizeF size = decoded->videoSize();
            pixels = std::max(pixels, int64_t(size.width() * size.height()));
        }
    }
    return pixels;
}

std::pair<int64_t, int64_t> fadeFrames(const std::shared_ptr<PlayableClip> &clip, int rate)
{
    const std::shared_ptr<PlayableSegment> span = clip ? clip->playableSegment() : nullptr;
    if (!span)
        return { 0, 0 };
    return { int64_t(double(span->fadeIn()) * rate / 1e6),
        int64_t(double(span->fadeOut()) * rate / 1e6) };
}

QString failureText(Failure failure, const QString &path, const QString &stream)
{
    const QString prefix = QStringLiteral("Converting to %1: ").arg(path);
    switch (failure) {
    case Failure::NoContainer:
        return prefix + QStringLiteral("no container writes files of this kind.");
    case Failure::NoStream:
        return prefix + QStringLiteral("%1 could not be made.").arg(stream);
    case Failure::NothingToWrite:
        return prefix + QStringLiteral("there is neither picture nor sound to write.");
    case Failure::CannotOpen:
        return prefix + QStringLiteral("the file could not be opened for writing.");
    case Failure::Pictures:
        return prefix + QStringLiteral("pictures could not be made.");
    case Failure::Writing:
        return prefix + QStringLiteral("writing the file failed (is the disk full?).");
    case Failure::CannotFinish:
        return prefix + QStringLiteral("the file could not be finished.");
    case Failure::NothingWritten:
        return prefix + QStringLiteral("nothing was written.");
    case Failure::Pieces:
        return prefix + QStringLiteral("encoding the title's segments failed.");
    }
    return prefix;
}

} // namespace VCConverterSteps
