#pragma once

#include "AppExtention/Convert/Clip/PlayableClip.h"

#include <archive/Value.h>
#include <graphics/CIImage.h>
#include <threads/Guarded.h>
#include <timeline/LMSegmentMovie.h>

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class LMMediaSource;
class LMMoviePlayer;
class MosaicItem;
class MovieTrimItem;

// The application's clip: a segment [trimStart, trimStop] of a movie (the base's start and
// stop, microseconds of movie time) with the edits that belong to the clip rather than to
// the decoded picture: the kept ranges (trimArray, seconds on the clip's edit axis, which
// for a clip of the content tree starts at its section's start) with their fades, an
// image or text watermark, timed blur regions (mosaicArray), the choice of an external
// subtitle file and a thumbnail. The picture edits (crop, zoom, colour, rotation, flips,
// volume) live on the movie, which every piece of the clip shares.
//
// It is never archived: its owner saves selected properties by key (MovieAttributes) and
// rebuilds the clip from its source on load.
//
// The watermark is drawn once into watermarkCacheImage, in output pixels (y-up, origin at
// the lower-left of the output frame), and handed to the movie as one image that the frame
// pipeline lays over every frame. A change of what the watermark shows drops the cache;
// watermark() renders it again. Text is laid out at 72 dpi, so a font of 80 points is 80
// pixels high.
//
// Threads: clips are made on import threads, edited on the main thread and read on the
// converter thread. The scalar fields are atomics; every other field is read and written
// whole under a lock of its own (the watermark cache with the point it is placed at).
class VCMovie : public LMSegmentMovie, public PlayableClip
{
public:
    using TrimList = std::vector<std::shared_ptr<MovieTrimItem>>;
    using MosaicList = std::vector<std::shared_ptr<MosaicItem>>;
    using MovieList = std::vector<std::shared_ptr<VCMovie>>;

    enum WatermarkType { PictureWatermark = 0, TextWatermark = 1 };

    // The base's initialiser, then resetWatermark.
    VCMovie();
    ~VCMovie() override;

    // The segment movie over the source (null where the base refuses it); a DVD title
    // source then decodes its first audio stream only and no subtitle stream.
    static std::shared_ptr<VCMovie> movieWithSource(const std::shared_ptr<LMMediaSource> &source);
    static std::shared_ptr<VCMovie> movieWithPath(const QString &path);
    // A silent placeholder: an empty movie, trimStart 0, trimStop 100 hours.
    static std::shared_ptr<VCMovie> movieWithEmptyFFMovie();
    // The validClips of each entry, in order (null entries are skipped).
    static ClipList moviesFromTrimMovies(const ClipList &clips);
    static ClipList moviesFromTrimMovies(const MovieList &clips);

    // PlayableClip
    std::shared_ptr<PlayableSegment> playableSegment() override;
    std::shared_ptr<PlayableMovie> movie() const override { return ffmovie(); }
    int64_t trimStart() const override { return start(); } // microseconds
    int64_t trimStop() const override { return stop(); } // microseconds
    bool hasAudio() const override;
    bool hasVideo() const override;
    // validVCMovies.
    ClipList validClips() const override;
    // When the movie has no watermark and the watermark is enabled, hands it over at once.
    void updateMovieWatermarkImageIfNeeded() const override;
    // A decoded frame's edited picture with the blur regions that apply at `time` laid on
    // its source picture before the frame's own edits (mosaicSourceImage, oriented by the
    // frame's flips and rotation); any other frame's as it is.
    Platform::CIImage editedImageOfFrame(PlayableFrame &frame, int64_t time) const override;
    // Blur regions that apply then.
    bool hasOwnPictureEditsAtTime(int64_t time) const override;
    bool hasOwnPictureEditsBetween(int64_t start, int64_t stop) const override;
    // Range, fades, volume ramps, kept ranges (copies of their own), blur regions and the
    // subtitle file (opened again in the movie, which must have no external subtitle of its
    // own); null when the subtitle does not open again as it did here. The watermark is the
    // movie's (copied with it).
    std::shared_ptr<PlayableClip> copyOverMovie(
        const std::shared_ptr<PlayableMovie> &movie) const override;

    void setMovie(std::shared_ptr<PlayableMovie> movie) { updateFFMovie(std::move(movie)); }
    void setTrimStart(int64_t time) { setStart(time); }
    void setTrimStop(int64_t time) { setStop(time); }
    int64_t timeToMediaTime(int64_t time) const { return time + trimStart(); }
    // The length of all kept ranges together, microseconds.
    int64_t trimArrayDuration() const;

    QSizeF videoOutputSize() const;
    // Sets the movie's output size and drops the watermark cache and the movie's watermark.
    void setVideoOutputSize(const QSizeF &size);
    // The size as the picture shows after the movie's rotation: unchanged for a rotation
    // that is a multiple of 180 degrees (rounded to whole degrees), else turned.
    QSizeF roatedSize(const QSizeF &size) const;
    QSizeF rotatedVideoSize() const;
    // roatedSize of the movie's crop rectangle.
    QSizeF contentImageSize() const;
    // 5 for a file; for a DVD title 4 when its title set is 4:3, else 3.
    int defaultZoomType() const override;

    // The kept ranges; empty keeps the whole clip.
    TrimList trimArray() const;
    void setTrimArray(TrimList ranges);
    // Inserts the range into the kept ranges in order of start and returns its index, or -1
    // without a change for a range that would break the list's invariant: at least 1 s
    // long, within 0 .. axisLength (seconds on the edit axis), overlapping no other range
    // (touching is allowed), at most kMaxTrimCount ranges.
    static constexpr int kMaxTrimCount = 9999;
    int addTrim(const std::shared_ptr<MovieTrimItem> &range, double axisLength);
    // The ranges (the clip's own objects) with their base set; without ranges, one new
    // range over trimStart..trimStop in movie time. Never empty.
    TrimList validTrimArray() const;
    // One new clip per kept range, sharing this clip's movie, thumbnail, blur regions and
    // subtitle file.
    MovieList validVCMovies() const;

    // Chapters: whether the movie's first source has chapter marks; the pieces between
    // them, sharing this clip's movie and thumbnail: one from 0 and one from each mark of
    // 0 or more, in time order, each ending where the next begins and the last at the
    // movie's end; pieces of 0.01 s or less are dropped.
    bool hasChaptersInSource() const;
    MovieList getChapterMovies() const;
    // An empty list, whatever the chapters.
    static Platform::ValueList chaptersToMarks(const Platform::ValueList &chapters);

    QImage thumbnail() const;
    void setThumbnail(const QImage &image);
    void setThumbnailNSImage(const QImage &image) { setThumbnail(image); }
    // The picture a clip is shown by: the frame at trimStart + min(5.5 s, trimDuration / 2)
    // at the movie's video size, fitted into 480 x 320 when larger; null without one.
    QImage previewThumbnail() const;

    // Never set by the application; a non-owning link.
    LMMoviePlayer *player() const { return m_player; }
    void setPlayer(LMMoviePlayer *player) { m_player = player; }

    // Watermark settings.
    bool enableWatermark() const { return m_enableWatermark; }
    void setEnableWatermark(bool enable) { m_enableWatermark = enable; }
    int watermarkType() const { return m_watermarkType; }
    void setWatermarkType(int type);
    float watermarkOpacity() const { return m_watermarkOpacity; } // 0..1
    void setWatermarkOpacity(float opacity) { m_watermarkOpacity = opacity; }
    QString watermarkText() const { return m_watermarkText.get(); }
    void setWatermarkText(const QString &text);
    QFont watermarkTextFont() const { return m_watermarkTextFont.get(); }
    void setWatermarkTextFont(const QFont &font);
    QColor watermarkTextColor() const { return m_watermarkTextColor.get(); }
    void setWatermarkTextColor(const QColor &color);
    // The file a picture watermark came from, for the editor only.
    QString watermarkImagePath() const { return m_watermarkImagePath.get(); }
    void setWatermarkImagePath(const QString &path) { m_watermarkImagePath.set(path); }
    QImage watermarkImage() const { return m_watermarkImage.get(); }
    void setWatermarkImage(const QImage &image);
    // The rendered watermark (output pixels); null means it must be rendered again.
    QImage watermarkCacheImage() const;
    void setWatermarkCacheImage(const QImage &image);
    // Origin and picture-watermark size, normalised to the output frame.
    QRectF watermarkRect() const { return m_watermarkRect.get(); }
    void setWatermarkRect(const QRectF &rect);
    // The text watermark's size, normalised to the output frame.
    QSizeF watermarkTextSize() const { return m_watermarkTextSize.get(); }
    void setWatermarkTextSize(const QSizeF &size);
    // "{{x, y}, {w, h}}" and "{w, h}"; text that does not parse gives zeros.
    QString watermarkRectString() const;
    void setWatermarkRectString(const QString &text);
    QString watermarkTextSizeString() const;
    void setWatermarkTextSizeString(const QString &text);

    // Watermark geometry in output pixels; normalising divides by the output size, each
    // side at least 1.
    QRectF maxWatermarkRect() const;
    QPointF watermarkPoint() const;
    void setWatermarkPoint(const QPointF &point);
    QSizeF watermarkImageDisplaySize() const;
    void setWatermarkImageDisplaySize(const QSizeF &size);
    QSizeF watermarkTextDisplaySize() const;
    void setWatermarkTextDisplaySize(const QSizeF &size);
    // At watermarkPoint, of the display size of the current type.
    QRectF realWatermarkRect() const;
    void setRealWatermarkRect(const QRectF &rect);

    struct AttributedText
    {
        QString text; // empty, never null
        QColor color;
        QFont font;
    };
    AttributedText watermarkAttributedText() const;
    // The text's natural size at 72 dpi, one line per line of the text, not wrapped.
    static QSizeF attributedTextSize(const AttributedText &text);

    // Off, picture, no text, opacity 1, the system font of 80 points, white, no picture,
    // no cache, rectangle (0, 0, 0.3, 0.3); the text size stays.
    void resetWatermark();
    // Renders the cache from the settings (nothing while disabled; no cache when the
    // watermark lies wholly outside the output frame).
    void forceUpdateWatermarkImage() const;
    // forceUpdateWatermarkImage when there is no cache.
    void updateWatermarkImage() const;
    // The watermark as the movie draws it: the cache placed where it lies in the output,
    // its alpha multiplied by watermarkOpacity. Null while disabled or without a cache.
    Platform::CIImage watermark() const;
    // The movie's watermark := watermark().
    void updateMovieWatermarkImageHelper() const;
    // The helper, 0.001 s later on this thread's event loop; a request still pending is
    // dropped, so that a burst of edits renders once.
    void updateMovieWatermarkImage();

    // Compositing through the named filter: image over background.
    static Platform::CIImage composition(const QString &filterName, const Platform::CIImage &image,
        const Platform::CIImage &background);
    static Platform::CIImage sourceOverImage(
        const Platform::CIImage &image, const Platform::CIImage &background);
    static Platform::CIImage sourceInImage(
        const Platform::CIImage &image, const Platform::CIImage &background);
    static Platform::CIImage sourceOutImage(
        const Platform::CIImage &image, const Platform::CIImage &background);

    // Blur regions (the list is shared with the clip's pieces).
    MosaicList mosaicArray() const;
    void setMosaicArray(MosaicList regions);
    // The image over opaque black, blurred (radius 20); null for null.
    static Platform::CIImage mosaicImageForImage(const Platform::CIImage &image);
    // The image oriented as the movie shows it (flips, then rotation; its extent from
    // (0, 0)), with the blur regions that apply at the movie's current time. A region is
    // clipped to the picture.
    Platform::CIImage processMosaicEffect(const Platform::CIImage &image) const;
    // The same blurs on the picture as it is, not turned: each region's rectangle is taken
    // in the picture oriented by those flips and that rotation (degrees, counter-clockwise)
    // and its blur brought back onto the picture, which keeps its extent. The picture itself
    // is never resampled; only for a rotation that is no multiple of 90 degrees are the
    // blurred pieces. The image unchanged when no region applies at `time`.
    Platform::CIImage mosaicSourceImage(
        const Platform::CIImage &image, int64_t time, bool hflip, bool vflip, double degrees) const;

    // The external subtitle file chosen for the clip and its text encoding (a
    // SubtitleTextEncoding identifier; 0 detects it).
    QString subtitlePath() const { return m_subtitlePath.get(); }
    void setSubtitlePath(const QString &path) { m_subtitlePath.set(path); }
    uint64_t subtitleEncoding() const { return m_subtitleEncoding; }
    void setSubtitleEncoding(uint64_t encoding) { m_subtitleEncoding = encoding; }
    // Makes path the clip's subtitle file and opens it in the movie, read in the clip's
    // encoding (or the one detected, or the first of the list that reads it) and handed
    // over as a temporary UTF-8 copy; a file that reads in no encoding clears the movie's
    // subtitle. Returns whether the movie now has a subtitle; when it has none, *error says
    // why (a file too large, or no subtitles that can be read).
    bool openSubtitlePath(const QString &path, QString *error = nullptr);

    // Keys of the edits that owners save, and of the rest of the clip's state.
    const Platform::KeyValueTable &keyValueTable() const override;

private:
    // The cache, with the output point its lower-left corner goes to.
    struct WatermarkCache
    {
        QImage image;
        QPointF origin;
    };
    // The watermark rectangle and what it shows; the part inside the output frame.
    QRectF watermarkDrawRect() const;
    void dropWatermarkCache() const;

    std::atomic<bool> m_enableWatermark { false };
    std::atomic<int> m_watermarkType { PictureWatermark };
    std::atomic<float> m_watermarkOpacity { 1.0f };
    std::atomic<uint64_t> m_subtitleEncoding { 0 };
    std::atomic<LMMoviePlayer *> m_player { nullptr };
    std::atomic<uint64_t> m_watermarkRequest { 0 }; // bumped by updateMovieWatermarkImage

    Platform::Guarded<TrimList> m_trimArray;
    Platform::Guarded<MosaicList> m_mosaicArray;
    Platform::Guarded<QImage> m_thumbnail;
    Platform::Guarded<QString> m_watermarkText;
    Platform::Guarded<QFont> m_watermarkTextFont;
    Platform::Guarded<QColor> m_watermarkTextColor;
    Platform::Guarded<QString> m_watermarkImagePath;
    Platform::Guarded<QImage> m_watermarkImage;
    mutable Platform::Guarded<WatermarkCache> m_watermarkCache;
    Platform::Guarded<QRectF> m_watermarkRect;
    Platform::Guarded<QSizeF> m_watermarkTextSize;
    Platform::Guarded<QString> m_subtitlePath;
};
