/*
 * Checks a clip from its edits to its pixels: trims, chapters, watermark, blur regions, thumbnail
 * and subtitle. Many tests build the clip over a ClockMovie, so that they can set the clock, angle
 * and output size and see which watermark is handed over; others open real media made by the
 * fixtures. Pictures are mostly rendered through Probe and judged by single pixels counted from
 * the bottom left. Clip times are whole microseconds, while trim ranges hold seconds as doubles.
 * Watermark changes reach the movie at once through updateMovieWatermarkImageHelper, or later from
 * the event loop through updateMovieWatermarkImage.
 */
#include <AppExtention/Convert/Clip/Double2LMFFTimeTransformer.h>
#include <AppExtention/Convert/Clip/MosaicItem.h>
#include <AppExtention/Convert/Clip/MovieTrimItem.h>
#include <AppExtention/Convert/Clip/VCMovie.h>

#include "TestSupport.h"
#include "support/ClockMovie.h"
#include "support/ProjectFixtures.h"

#include <archive/KeyedArchiver.h>
#include <archive/KeyedUnarchiver.h>
#include <image/LMMovieImage.h>
#include <timeline/LMFFMovie.h>

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QFile>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <utility>

using Platform::CIImage;

namespace {

// Times are in seconds here, unlike the microseconds of the clip's own trims and fades: a range
// starting at 2 s and lasting 2.5 s becomes a piece from 2000000 to 4500000.
std::shared_ptr<MovieTrimItem> range(
    double start, double duration, double fadeIn = 0, double fadeOut = 0)
{
    auto item = std::make_shared<MovieTrimItem>();
    item->setStart(start);
    item->setDuration(duration);
    item->setFadeIn(fadeIn);
    item->setFadeOut(fadeOut);
    return item;
}

// The mode is set before the rectangle because the item files the rectangle under its current
// mode, as rectForMode0 and rectForMode1 show. The other way round it would go to whichever mode
// the item had before. Times are in microseconds, and the end lies outside the window.
std::shared_ptr<MosaicItem> region(int mode, const QRectF &rect, int64_t start, int64_t end)
{
    auto item = MosaicItem::initNewMosaic();
    item->setMosaicMode(mode);
    item->setMosaicRect(rect);
    item->setStartTime(start);
    item->setEndTime(end);
    return item;
}

// A clip over a movie whose clock and settings the test sets.
std::pair<std::shared_ptr<VCMovie>, std::shared_ptr<ClockMovie>> clockClip()
{
    auto movie = std::make_shared<ClockMovie>();
    auto clip = std::make_shared<VCMovie>();
    clip->setMovie(movie);
    clip->setTrimStop(movie->length);
    return { clip, movie };
}

// An image rendered over (0, 0, size), probed in y-up pixels.
struct Probe
{
    // Rendering as many pixels as the area has units keeps one image unit to one pixel, so the
    // coordinates of the clip's rectangles can be probed unchanged.
    Probe(const CIImage &image, const QSize &size)
        : picture(image.render(QRectF(QPointF(0, 0), QSizeF(size)), size))
    {
    }
    // QImage counts rows from the top, so y is turned over: in a picture 240 high, y 80 reads row
    // 159.
    QColor at(int x, int y) const { return picture.pixelColor(x, picture.height() - 1 - y); }
    QImage picture;
};

// Runs the event loop for the given time, so that work put off to it gets done; a plain sleep
// would deliver no timers or queued calls.
void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

TEST(VCMovie, KeptRangesAndTheirPieces)
{
    auto clip = std::make_shared<VCMovie>();
    clip->setTrimStart(2000000);
    clip->setTrimStop(5000000);
    clip->setFadeIn(250000);

    // Without ranges: one range over the trims in movie time, with the clip's fades.
    auto whole = clip->validTrimArray();
    ASSERT_EQ(whole.size(), 1u);
    EXPECT_DOUBLE_EQ(whole[0]->start(), 2.0);
    EXPECT_DOUBLE_EQ(whole[0]->duration(), 3.0);
    EXPECT_DOUBLE_EQ(whole[0]->fadeIn(), 0.25);
    auto pieces = clip->validVCMovies();
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0]->trimStart(), 2000000);
    EXPECT_EQ(pieces[0]->trimStop(), 5000000);
    EXPECT_EQ(pieces[0]->fadeIn(), 250000);

    clip->setTrimArray({ range(0, 1.0, 0.5), range(2, 2.5), range(6, 0.5, 0, 0.2) });
    const auto ranges = clip->validTrimArray();
    ASSERT_EQ(ranges.size(), 3u);
    // base is where a range begins once the ranges before it are joined: 0, then 1.0 s, then 1.0 +
    // 2.5 = 3.5 s. The last 0.5 s brings the total to 4 s, with the gaps in the movie left out.
    EXPECT_EQ(ranges[0]->base(), 0);
    EXPECT_EQ(ranges[1]->base(), 1000000);
    EXPECT_EQ(ranges[2]->base(), 3500000);
    EXPECT_EQ(clip->trimArrayDuration(), 4000000);
    pieces = clip->validVCMovies();
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[1]->trimStart(), 2000000);
    EXPECT_EQ(pieces[1]->trimStop(), 4500000);
    EXPECT_EQ(pieces[0]->fadeIn(), 500000);
    EXPECT_EQ(pieces[2]->fadeOut(), 200000);

    // A stop before the start: a fallback range of length 0, a negative clip length.
    auto backwards = std::make_shared<VCMovie>();
    backwards->setTrimStart(3000000);
    backwards->setTrimStop(1000000);
    EXPECT_DOUBLE_EQ(backwards->validTrimArray()[0]->duration(), 0.0);
    EXPECT_EQ(backwards->trimDuration(), -2000000);
}

TEST(VCMovie, PiecesShareTheMovieThumbnailAndBlurRegionsButNoOtherEdits)
{
    auto [clip, movie] = clockClip();
    clip->setThumbnail(TestSupport::patternImage(8, 6));
    clip->setMosaicArray({ region(1, QRectF(0, 0, 10, 10), 0, 1000000) });
    clip->setSubtitlePath(QStringLiteral("/somewhere/clip.srt"));
    clip->setWatermarkText(QStringLiteral("mark"));
    clip->setTrimArray({ range(1, 1), range(3, 1) });

    const auto pieces = clip->validVCMovies();
    ASSERT_EQ(pieces.size(), 2u);
    for (const auto &piece : pieces) {
        // Shared pointers compare by address, so this asks for the same movie object, and the
        // check of mosaicArray below for the same region object: a change to the clip's region
        // shows in its pieces.
        EXPECT_EQ(piece->movie(), clip->movie());
        EXPECT_EQ(piece->thumbnail(), clip->thumbnail());
        ASSERT_EQ(piece->mosaicArray().size(), 1u);
        EXPECT_EQ(piece->mosaicArray()[0], clip->mosaicArray()[0]);
        // A piece with ranges of its own would be cut up again when expanded, so it carries none.
        EXPECT_TRUE(piece->trimArray().empty());
        EXPECT_TRUE(piece->subtitlePath().isEmpty());
        EXPECT_TRUE(piece->watermarkText().isNull());
    }

    // As play-list entries: each clip expands into its pieces, in order.
    auto other = std::make_shared<VCMovie>();
    other->setMovie(movie);
    other->setTrimStart(0);
    other->setTrimStop(2000000);
    // The null entry is skipped: two ranges from the first clip and one fallback range from the
    // other make three.
    const auto list = VCMovie::moviesFromTrimMovies(VCMovie::MovieList { clip, nullptr, other });
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0]->trimStart(), 1000000);
    EXPECT_EQ(list[1]->trimStart(), 3000000);
    EXPECT_EQ(list[2]->trimStop(), 2000000);
    EXPECT_EQ(list[2]->playableSegment(), std::dynamic_pointer_cast<PlayableSegment>(list[2]));
}

TEST(VCMovie, ClipsOfFilesAndThePlaceholder)
{
    const QString path = ProjectFixtures::video();
    ASSERT_FALSE(path.isEmpty());
    const auto clip = VCMovie::movieWithPath(path);
    ASSERT_TRUE(clip);
    EXPECT_TRUE(clip->hasVideo());
    EXPECT_TRUE(clip->hasAudio());
    EXPECT_EQ(clip->trimStart(), 0);
    EXPECT_NEAR(double(clip->trimStop()), 2000000.0, 100000.0);
    EXPECT_EQ(clip->defaultZoomType(), 5);
    EXPECT_EQ(clip->rotatedVideoSize(), QSizeF(320, 240));
    clip->setVideoOutputSize(QSizeF(640, 480));
    EXPECT_EQ(clip->videoOutputSize(), QSizeF(640, 480));
    // Pieces share the clip's decoded movie.
    EXPECT_EQ(clip->validVCMovies()[0]->movie(), clip->movie());
    // The read-only keys take any write and change nothing.
    EXPECT_TRUE(clip->setValueForKey(QStringLiteral("hasVideo"), false));
    EXPECT_TRUE(clip->hasVideo());

    EXPECT_FALSE(VCMovie::movieWithPath(QStringLiteral("/nonexistent/clip.mp4")));
    // The placeholder has neither picture nor sound but a length of 360000 s, which is 100 hours.
    // In microseconds that passes the 32-bit range, hence the int64_t before the multiplication.
    const auto empty = VCMovie::movieWithEmptyFFMovie();
    EXPECT_FALSE(empty->hasAudio());
    EXPECT_FALSE(empty->hasVideo());
    EXPECT_EQ(empty->trimDuration(), int64_t(360000) * 1000000);
}

TEST(VCMovie, ASizeTurnsWithQuarterTurnsOnly)
{
    struct Case
    {
        float degrees;
        bool turned;
    };
    // -180 is a half turn: truncating -179.9 would have taken it for a quarter one.
    const Case cases[] = { { 0, false }, { 90, true }, { -90, true }, { 180, false },
        { -180, false }, { 270, true }, { -270, true }, { 360, false }, { 89.6f, true },
        { 359.9f, false }, { -179.6f, false }, { 540, false } };
    auto [clip, movie] = clockClip();
    for (const Case &c : cases) {
        movie->degrees = c.degrees;
        EXPECT_EQ(
            clip->roatedSize(QSizeF(320, 240)), c.turned ? QSizeF(240, 320) : QSizeF(320, 240))
            << c.degrees;
    }
}

// Pieces of a clip cut at the chapter marks of its source, as ffprobe lists those marks.
TEST(VCMovie, ChapterPiecesFollowTheMarksOfTheSource)
{
    struct Case
    {
        const char *name;
        QString path;
        std::vector<double> marks; // as ffprobe lists them, seconds
        std::vector<std::pair<double, double>> pieces; // seconds
    };
    // The first piece starts at 0 even when the first mark comes later, as with marks at 10, 20
    // and 20.01, and a mark before 0 is moved up to it. Without marks the whole movie is the one
    // piece.
    const Case cases[] = {
        { "no marks", ProjectFixtures::chapteredVideo({}), {}, { { 0, 30 } } },
        { "10 s and 20 s", ProjectFixtures::chapteredVideo({ 0, 10, 20 }), { 0, 10, 20 },
            { { 0, 10 }, { 10, 20 }, { 20, 30 } } },
        // The piece between two marks 0.01 s apart is dropped.
        { "0.01 s apart", ProjectFixtures::chapteredVideo({ 10, 20, 20.01 }), { 10, 20, 20.01 },
            { { 0, 10 }, { 10, 20 }, { 20.01, 30 } } },
        { "a negative start", ProjectFixtures::concatScriptWithChapters({ -2, 10 }), { -2, 10 },
            { { 0, 10 }, { 10, 30 } } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.path.isEmpty());
        // The marks are read back with ffprobe first, so that a fixture made differently than
        // planned fails here and isn't mistaken for the clip's doing.
        const auto probe = TestSupport::runProgram(QStringLiteral("ffprobe"),
            { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                QStringLiteral("chapter=start_time"), QStringLiteral("-of"),
                QStringLiteral("csv=p=0"), c.path });
        ASSERT_EQ(probe.exitCode, 0) << probe.errors.constData();
        std::vector<double> listed;
        for (const QString &line :
            QString::fromUtf8(probe.output).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            listed.push_back(line.trimmed().toDouble());
        ASSERT_EQ(listed.size(), c.marks.size());
        for (size_t i = 0; i < listed.size(); ++i)
            EXPECT_NEAR(listed[i], c.marks[i], 1e-6);

        const auto clip = VCMovie::movieWithPath(c.path);
        ASSERT_TRUE(clip);
        clip->setThumbnail(TestSupport::patternImage(4, 3));
        EXPECT_EQ(clip->hasChaptersInSource(), !c.marks.empty());
        // The length of the file is only close to 30 s, so the last piece is compared with the
        // length the movie itself gives, while the other stops come from the table.
        const int64_t end = clip->movie()->duration();
        EXPECT_NEAR(double(end), 30e6, 0.2e6);
        const auto pieces = clip->getChapterMovies();
        ASSERT_EQ(pieces.size(), c.pieces.size());
        for (size_t i = 0; i < pieces.size(); ++i) {
            EXPECT_EQ(pieces[i]->movie(), clip->movie());
            EXPECT_EQ(pieces[i]->thumbnail(), clip->thumbnail());
            // Adding 0.5 rounds to the nearest microsecond, since a mark such as 20.01 has no
            // exact binary form and plain truncation could give 20009999.
            EXPECT_EQ(pieces[i]->trimStart(), int64_t(c.pieces[i].first * 1e6 + 0.5)) << i;
            const int64_t stop
                = i + 1 == pieces.size() ? end : int64_t(c.pieces[i].second * 1e6 + 0.5);
            EXPECT_EQ(pieces[i]->trimStop(), stop) << i;
        }
    }
    EXPECT_TRUE(VCMovie::chaptersToMarks({ Platform::Value(Platform::ValueMap()) }).empty());
}

// Two halves, each 50 pixels wide, so that a crop, shift or mirroring shows in the colour a pixel
// has. Together the fills cover the whole picture, which QImage leaves uninitialised.
QImage halvesPicture(const QColor &left, const QColor &right)
{
    QImage picture(100, 50, QImage::Format_ARGB32);
    QPainter painter(&picture);
    painter.fillRect(0, 0, 50, 50, left);
    painter.fillRect(50, 0, 50, 50, right);
    return picture;
}

TEST(VCMovie, WatermarkGeometryIsNormalisedToTheOutputFrame)
{
    auto [clip, movie] = clockClip();
    EXPECT_EQ(clip->watermarkRect(), QRectF(0, 0, 0.3, 0.3));
    EXPECT_DOUBLE_EQ(clip->watermarkOpacity(), 1.0);
    EXPECT_EQ(clip->watermarkTextColor(), QColor(Qt::white));
    EXPECT_DOUBLE_EQ(clip->watermarkTextFont().pointSizeF(), 80);

    // The output is 320 x 240, and the rectangle is stored as fractions of it: 32/320 = 0.1,
    // 48/240 = 0.2, 64/320 = 0.2 and 24/240 = 0.1.
    clip->setRealWatermarkRect(QRectF(32, 48, 64, 24));
    EXPECT_EQ(clip->watermarkRect(), QRectF(0.1, 0.2, 0.2, 0.1));
    EXPECT_EQ(clip->watermarkPoint(), QPointF(32, 48));
    EXPECT_EQ(clip->watermarkImageDisplaySize(), QSizeF(64, 24));
    // Picture and text share the position but not the size: once the type is text,
    // realWatermarkRect takes its 160 x 24 from the text size and keeps the corner at (32, 48).
    clip->setWatermarkType(VCMovie::TextWatermark);
    clip->setWatermarkTextDisplaySize(QSizeF(160, 24));
    EXPECT_EQ(clip->watermarkTextSize(), QSizeF(0.5, 0.1));
    EXPECT_EQ(clip->realWatermarkRect(), QRectF(32, 48, 160, 24));
    EXPECT_EQ(clip->maxWatermarkRect(), QRectF(0, 0, 320, 240));

    // Seventeen significant digits are written, enough for a double to be read back as the same
    // value.
    EXPECT_EQ(clip->watermarkRectString(),
        QStringLiteral("{{0.10000000000000001, 0.20000000000000001}, {0.20000000000000001, "
                       "0.10000000000000001}}"));
    clip->setWatermarkRectString(QStringLiteral("{{0.5, 0.25}, {0.125, 1}}"));
    EXPECT_EQ(clip->watermarkRect(), QRectF(0.5, 0.25, 0.125, 1));
    clip->setWatermarkTextSizeString(QStringLiteral("{0.75, 0.5}"));
    EXPECT_EQ(clip->watermarkTextSize(), QSizeF(0.75, 0.5));
    // Text that can't be parsed sets an empty rectangle instead of keeping the one before.
    clip->setWatermarkRectString(QStringLiteral("not a rectangle"));
    EXPECT_EQ(clip->watermarkRect(), QRectF(0, 0, 0, 0));

    // An output of 0 x 0 divides by 1.
    movie->output = QSizeF(0, 0);
    clip->setWatermarkPoint(QPointF(5, 7));
    EXPECT_EQ(clip->watermarkRect().topLeft(), QPointF(5, 7));

    clip->resetWatermark();
    EXPECT_FALSE(clip->enableWatermark());
    EXPECT_EQ(clip->watermarkType(), VCMovie::PictureWatermark);
    EXPECT_EQ(clip->watermarkTextSize(), QSizeF(0.75, 0.5)); // kept
}

TEST(VCMovie, WatermarkPixelsFollowOpacityPlacementAndTheSwitch)
{
    auto [clip, movie] = clockClip();
    const QSize frame(320, 240);
    clip->setWatermarkImage(halvesPicture(Qt::red, Qt::blue));
    // The 100 x 50 picture is placed at its own size over x 80..180, y 60..110: red up to x 130,
    // blue after it. The probes at x 60 and y 120 therefore fall outside.
    clip->setRealWatermarkRect(QRectF(80, 60, 100, 50));

    // Off: nothing, cache or not.
    EXPECT_TRUE(clip->watermark().isNull());
    clip->setEnableWatermark(true);
    {
        const Probe full(clip->watermark(), frame);
        EXPECT_EQ(full.at(90, 80), QColor(Qt::red));
        EXPECT_EQ(full.at(170, 80), QColor(Qt::blue));
        EXPECT_EQ(full.at(60, 80).alpha(), 0);
        EXPECT_EQ(full.at(90, 120).alpha(), 0);
    }
    EXPECT_FALSE(clip->watermarkCacheImage().isNull());

    // Opacity 0.5 halves the alpha.
    clip->setWatermarkOpacity(0.5f);
    {
        const Probe half(clip->watermark(), frame);
        // Half of 255 is 127.5, so rounding either way has to pass.
        EXPECT_NEAR(half.at(90, 80).alpha(), 128, 1);
    }
    clip->setWatermarkOpacity(1.0f);

    // A stale cache is never handed over once the watermark is switched off.
    clip->updateMovieWatermarkImageHelper();
    EXPECT_FALSE(movie->picture.isNull());
    clip->setEnableWatermark(false);
    EXPECT_FALSE(clip->watermarkCacheImage().isNull());
    clip->updateMovieWatermarkImageHelper();
    EXPECT_TRUE(movie->picture.isNull());
    clip->setEnableWatermark(true);

    // Partly off the left and bottom edges: the part inside lands where it belongs.
    clip->setRealWatermarkRect(QRectF(-25, -20, 100, 50));
    {
        // The rectangle covers x -25..75 and y -20..30, so 75 x 30 pixels remain inside the frame
        // and only those are cached. Pixel 5 shows column 30 of the picture, which is red, and
        // pixel 30 shows column 55, which is blue; a picture pushed back to start at 0 would still
        // be red there.
        const Probe clipped(clip->watermark(), frame);
        EXPECT_EQ(clip->watermarkCacheImage().size(), QSize(75, 30));
        EXPECT_EQ(clipped.at(5, 10), QColor(Qt::red));
        EXPECT_EQ(clipped.at(30, 10), QColor(Qt::blue));
        EXPECT_EQ(clipped.at(80, 10).alpha(), 0);
    }

    // Wholly outside: no cache and nothing to draw.
    clip->setRealWatermarkRect(QRectF(400, 10, 100, 50));
    EXPECT_TRUE(clip->watermark().isNull());
    EXPECT_TRUE(clip->watermarkCacheImage().isNull());

    // A picture watermark without a picture still gives a transparent cache.
    clip->setWatermarkImage(QImage());
    clip->setRealWatermarkRect(QRectF(10, 10, 40, 20));
    // Asking for the watermark is what builds the cache, so this has to come before its size is
    // read.
    const Probe empty(clip->watermark(), frame);
    EXPECT_EQ(clip->watermarkCacheImage().size(), QSize(40, 20));
    EXPECT_EQ(empty.at(20, 20).alpha(), 0);
}

TEST(VCMovie, TextWatermarksAreSetAt72Dpi)
{
    auto [clip, movie] = clockClip();
    movie->output = QSizeF(720, 480);
    clip->setEnableWatermark(true);
    clip->setWatermarkType(VCMovie::TextWatermark);

    // 80 points are 80 pixels: a line of the default font is about 1.2 times that, where
    // at 96 dpi it would be over 106.
    VCMovie::AttributedText text = clip->watermarkAttributedText();
    EXPECT_TRUE(text.text.isEmpty());
    EXPECT_FALSE(text.text.isNull());
    text.text = QStringLiteral("Hg");
    const QSizeF natural = VCMovie::attributedTextSize(text);
    // The upper bound leaves room above 1.2 x 80 = 96 pixels for fonts with taller lines, yet
    // stays under what 96 dpi would give.
    EXPECT_GT(natural.height(), 80);
    EXPECT_LT(natural.height(), 104);

    // Empty text draws nothing.
    clip->setWatermarkTextDisplaySize(QSizeF(200, 100));
    clip->setWatermarkPoint(QPointF(100, 100));
    const Probe blank(clip->watermark(), QSize(720, 480));
    bool anyInk = false;
    for (int y = 100; y < 200; y += 3)
        for (int x = 100; x < 300; x += 3)
            anyInk = anyInk || blank.at(x, y).alpha() > 0;
    EXPECT_FALSE(anyInk);

    // A block of text fills the rectangle in its colour, and nothing falls outside it.
    clip->setWatermarkText(QString(QChar(0x2588)));
    clip->setWatermarkTextColor(Qt::green);
    const Probe inked(clip->watermark(), QSize(720, 480));
    // Steps of 2 take 100 x 50 = 5000 samples from the 200 x 100 rectangle. A fifth of them
    // strongly green and opaque is enough, as the shape of the block depends on the font.
    int green = 0;
    for (int y = 100; y < 200; y += 2)
        for (int x = 100; x < 300; x += 2)
            green += inked.at(x, y).green() > 200 && inked.at(x, y).alpha() > 200;
    EXPECT_GT(green, 1000);
    EXPECT_EQ(inked.at(310, 150).alpha(), 0);
    EXPECT_EQ(inked.at(200, 90).alpha(), 0);

    // Half off the left edge, a block followed by a space shows its right half: the space.
    const auto inkIn = [](const Probe &p, int x0, int x1) {
        int ink = 0;
        for (int y = 0; y < 100; y += 2)
            for (int x = x0; x < x1; x += 2)
                ink += p.at(x, y).alpha() > 128;
        return ink;
    };
    clip->setWatermarkText(QString(QChar(0x2588)) + QChar(0x2588) + QStringLiteral("    "));
    clip->setRealWatermarkRect(QRectF(0, 0, 200, 100));
    const Probe whole(clip->watermark(), QSize(720, 480));
    // These two hold the premise of the last check: ink in the left half, none in the right.
    // Without it, finding no ink after the move would prove nothing.
    ASSERT_GT(inkIn(whole, 0, 90), 500);
    ASSERT_EQ(inkIn(whole, 110, 200), 0);
    clip->setRealWatermarkRect(QRectF(-100, 0, 200, 100));
    const Probe halfOff(clip->watermark(), QSize(720, 480));
    // With the rectangle moved 100 to the left, the frame's columns 10..100 show the text's
    // columns 110..200, which are spaces. Text laid out anew in the visible part would put blocks
    // here.
    EXPECT_EQ(inkIn(halfOff, 10, 100), 0);
}

TEST(VCMovie, AWatermarkRequestBurstRendersOnce)
{
    auto [clip, movie] = clockClip();
    clip->setEnableWatermark(true);
    clip->setWatermarkImage(halvesPicture(Qt::red, Qt::red));
    // Requests are only noted here: nothing reaches the movie until the event loop runs, and then
    // the five become one rendering.
    for (int i = 0; i < 5; ++i)
        clip->updateMovieWatermarkImage();
    EXPECT_EQ(movie->watermarksSet, 0);
    spin(50);
    EXPECT_EQ(movie->watermarksSet, 1);
    EXPECT_FALSE(movie->picture.isNull());

    // The pieces made for play and conversion hand an enabled watermark over when the movie
    // has none.
    movie->picture = CIImage();
    clip->validVCMovies();
    EXPECT_FALSE(movie->picture.isNull());
    EXPECT_EQ(movie->watermarksSet, 2);
    // The movie now has a picture, so the second call hands over nothing and the count stays at 2.
    clip->validVCMovies();
    EXPECT_EQ(movie->watermarksSet, 2);

    // A new output size drops both.
    clip->setVideoOutputSize(QSizeF(640, 480));
    // Both were drawn in pixels of the old output size; kept, they would have the wrong size and
    // place in the new one.
    EXPECT_TRUE(movie->picture.isNull());
    EXPECT_TRUE(clip->watermarkCacheImage().isNull());
}

TEST(VCMovie, AWatermarkShowsOnTheFramesOnlyWhileEnabled)
{
    const QString path = ProjectFixtures::video();
    ASSERT_FALSE(path.isEmpty());
    const auto clip = VCMovie::movieWithPath(path);
    ASSERT_TRUE(clip);
    clip->setWatermarkImage(halvesPicture(Qt::red, Qt::red));
    clip->setRealWatermarkRect(QRectF(20, 20, 100, 50));
    clip->setEnableWatermark(true);
    clip->updateMovieWatermarkImageHelper();
    QImage frame = ProjectFixtures::editedFrameAt(clip->movie(), 500000);
    ASSERT_EQ(frame.size(), QSize(320, 240));
    // The image's rows run down, so row 240 - 1 - 40 is y 40 from the bottom, and (50, 40) lies
    // within the watermark's x 20..120, y 20..70.
    EXPECT_EQ(frame.pixelColor(50, 240 - 1 - 40), QColor(Qt::red));

    clip->setEnableWatermark(false);
    clip->updateMovieWatermarkImageHelper();
    frame = ProjectFixtures::editedFrameAt(clip->movie(), 500000);
    EXPECT_NE(frame.pixelColor(50, 240 - 1 - 40), QColor(Qt::red));
}

TEST(VCMovie, BlurRegionsApplyInTheirWindowAndMode)
{
    auto [clip, movie] = clockClip();
    const QSize size(200, 100);
    const CIImage picture = CIImage::fromQImage(TestSupport::patternImage(200, 100));
    const Probe original(picture, size);
    const QRectF rect(40, 20, 60, 40);
    // (70, 40) is the middle of the region at x 40..100, y 20..60, and (150, 80) is well outside
    // it. Sharp means equal to the untouched pixel.
    const auto inside = [&](const Probe &p) { return p.at(70, 40) == original.at(70, 40); };
    const auto outside = [&](const Probe &p) { return p.at(150, 80) == original.at(150, 80); };

    struct Case
    {
        int mode;
        int64_t clock;
        bool insideSharp, outsideSharp;
    };
    // The window takes in its start and leaves out its end. Outside it both pixels stay sharp in
    // either mode, so mode 0 doesn't blur the whole picture when its region isn't active.
    const Case cases[] = {
        { 1, 999999, true, true }, // before the window
        { 1, 1000000, false, true }, // from its start: the region is blurred
        { 1, 1999999, false, true },
        { 1, 2000000, true, true }, // its end is outside it
        { 0, 1500000, true, false }, // mode 0: all but the region is blurred
        { 0, 2500000, true, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " at " << c.clock);
        clip->setMosaicArray({ region(c.mode, rect, 1000000, 2000000) });
        movie->clock = c.clock;
        const CIImage result = clip->processMosaicEffect(picture);
        // A blur spreads past the borders of what it is given, so the result has to be cut back to
        // the picture's extent.
        EXPECT_EQ(result.extent(), QRectF(0, 0, 200, 100));
        const Probe p(result, size);
        EXPECT_EQ(inside(p), c.insideSharp);
        EXPECT_EQ(outside(p), c.outsideSharp);
        EXPECT_EQ(p.at(70, 40).alpha(), 255);
    }

    // A region larger than the picture blurs the picture and no more.
    clip->setMosaicArray({ region(1, QRectF(-1e6, -1e6, 4e6, 4e6), 0, 10000000) });
    // The clock is put inside the window, or the extent would match without any blur at all.
    movie->clock = 0;
    EXPECT_EQ(clip->processMosaicEffect(picture).extent(), QRectF(0, 0, 200, 100));

    // The blurred picture is opaque and null stays null.
    const CIImage blurred = VCMovie::mosaicImageForImage(picture);
    // At the corner a blur would mix in the emptiness beyond the picture, so this is where lost
    // opacity would show.
    EXPECT_EQ(Probe(blurred, size).at(0, 0).alpha(), 255);
    EXPECT_TRUE(VCMovie::mosaicImageForImage(CIImage()).isNull());
}

TEST(VCMovie, BlurRegionsAreInThePixelsOfTheOrientedPicture)
{
    auto [clip, movie] = clockClip();
    const CIImage picture = CIImage::fromQImage(halvesPicture(Qt::black, Qt::white));
    movie->degrees = 90;
    // No region is set, and still the picture comes back turned: orientation doesn't depend on
    // there being a blur. The 100 x 50 picture becomes 50 x 100, with its corner at (0, 0) again.
    const CIImage turned = clip->processMosaicEffect(picture);
    EXPECT_EQ(turned.extent(), QRectF(0, 0, 50, 100));
    // Counter-clockwise: the left (black) half is at the bottom.
    EXPECT_EQ(Probe(turned, QSize(50, 100)).at(25, 10), QColor(Qt::black));
    EXPECT_EQ(Probe(turned, QSize(50, 100)).at(25, 90), QColor(Qt::white));

    // Mirrored by the decoded movie's flips.
    const auto decoded = VCMovie::movieWithPath(ProjectFixtures::video());
    ASSERT_TRUE(decoded);
    std::dynamic_pointer_cast<LMFFMovie>(decoded->movie())->setHflip(true);
    const Probe mirrored(decoded->processMosaicEffect(picture), QSize(100, 50));
    EXPECT_EQ(mirrored.at(10, 25), QColor(Qt::white));
    EXPECT_EQ(mirrored.at(90, 25), QColor(Qt::black));
}

// The converter and the players lay the blurs on the picture before the frame's own edits
// turn it: a region given in the turned picture lands where that picture shows it, the rest
// of the picture keeps its pixels, and turning the result gives processMosaicEffect's.
TEST(VCMovie, BlurRegionsLieOnThePictureWhereTheTurnedPictureShowsThem)
{
    auto [clip, movie] = clockClip();
    const CIImage picture = CIImage::fromQImage(TestSupport::patternImage(200, 100));
    const Probe original(picture, QSize(200, 100));
    // The angle and clock are set on the movie because processMosaicEffect takes them from there,
    // while mosaicSourceImage gets them as arguments; the two must agree for the results to match
    // below.
    movie->degrees = 90;
    movie->clock = 1500000;
    // Turned a quarter counter-clockwise, (x, y) shows at (100 - y, x) (pixel (x, y) at
    // (99 - y, x), centres being at halves): the region
    // x 10..50, y 10..50 of the turned picture is x 10..50, y 50..90 of the picture.
    clip->setMosaicArray({ region(1, QRectF(10, 10, 40, 40), 1000000, 2000000) });
    const CIImage blurred = clip->mosaicSourceImage(picture, movie->clock, false, false, 90);
    EXPECT_EQ(blurred.extent(), picture.extent());
    const Probe onPicture(blurred, QSize(200, 100));
    // (30, 70) lies where the region belongs on the picture. (30, 30) is inside the rectangle as
    // it was given, so it would change if the region were laid on without turning it back.
    EXPECT_NE(onPicture.at(30, 70), original.at(30, 70));
    EXPECT_EQ(onPicture.at(30, 30), original.at(30, 30));
    EXPECT_EQ(onPicture.at(150, 20), original.at(150, 20));
    const Probe turned(clip->processMosaicEffect(picture), QSize(100, 200));
    // The probes are followed through the turn: (30, 70) goes to (99 - 70, 30) = (29, 30), and
    // (150, 20) to (99 - 20, 150) = (79, 150).
    EXPECT_EQ(turned.at(29, 30), onPicture.at(30, 70));
    EXPECT_EQ(turned.at(79, 150), onPicture.at(150, 20));

    // Mode 0 keeps the region sharp and blurs the rest.
    clip->setMosaicArray({ region(0, QRectF(10, 10, 40, 40), 1000000, 2000000) });
    const Probe sharp(
        clip->mosaicSourceImage(picture, movie->clock, false, false, 90), QSize(200, 100));
    EXPECT_EQ(sharp.at(30, 70), original.at(30, 70));
    EXPECT_NE(sharp.at(150, 20), original.at(150, 20));

    // A turn that is no quarter turn brings the blurred piece back onto the picture.
    clip->setMosaicArray({ region(1, QRectF(60, 60, 40, 40), 1000000, 2000000) });
    const CIImage slanted = clip->mosaicSourceImage(picture, movie->clock, false, false, 30);
    EXPECT_EQ(slanted.extent(), picture.extent());
    const Probe onSlanted(slanted, QSize(200, 100));
    // The grid has 40 x 20 = 800 samples, and a 40 x 40 region can cover about 1600 / 25 = 64 of
    // them. The bounds catch a blur that is missing and one that spills over a quarter of the
    // picture, without depending on exact edges.
    int changed = 0;
    for (int x = 0; x < 200; x += 5)
        for (int y = 0; y < 100; y += 5)
            changed += onSlanted.at(x, y) != original.at(x, y) ? 1 : 0;
    EXPECT_GT(changed, 10);
    EXPECT_LT(changed, 200);
    EXPECT_EQ(onSlanted.at(195, 95), original.at(195, 95));

    // Outside the window, the picture itself.
    EXPECT_EQ(
        clip->mosaicSourceImage(picture, 2000000, false, false, 30).extent(), picture.extent());
    EXPECT_EQ(
        Probe(clip->mosaicSourceImage(picture, 2000000, false, false, 30), QSize(200, 100)).picture,
        original.picture);
    // Here too the window leaves out its end at 2000000. In hasOwnPictureEditsBetween the later
    // time is outside the span as well, so a span ending exactly at the window's start, 1000000,
    // meets nothing.
    EXPECT_TRUE(clip->hasOwnPictureEditsAtTime(1999999));
    EXPECT_FALSE(clip->hasOwnPictureEditsAtTime(2000000));
    EXPECT_TRUE(clip->hasOwnPictureEditsBetween(0, 1000001));
    EXPECT_FALSE(clip->hasOwnPictureEditsBetween(0, 1000000));
}

TEST(MosaicItem, TheModeTravelsBeforeItsRectangle)
{
    const auto item = region(1, QRectF(10, 20, 30, 40), 1000000, 3000000);
    EXPECT_EQ(item->rectForMode1(), QRectF(10, 20, 30, 40));
    EXPECT_TRUE(item->rectForMode0().isNull());

    QString error;
    const QByteArray data = Platform::KeyedArchiver::archivedData(Platform::Value(item), &error);
    ASSERT_FALSE(data.isEmpty()) << error.toStdString();
    // Loading has to restore the mode ahead of the rectangle, or the rectangle could be filed
    // under a fresh item's mode, where mosaicRect would not find it for mode 1.
    const auto loaded
        = Platform::KeyedUnarchiver::unarchiveTopLevelObject(data, &error).toObject<MosaicItem>();
    ASSERT_TRUE(loaded) << error.toStdString();
    EXPECT_EQ(loaded->mosaicMode(), 1);
    EXPECT_EQ(loaded->mosaicRect(), QRectF(10, 20, 30, 40));
    EXPECT_EQ(loaded->startTime(), 1000000);
    EXPECT_EQ(loaded->endTime(), 3000000);

    const auto copy = std::dynamic_pointer_cast<MosaicItem>(item->copy());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->mosaicMode(), 1);
    EXPECT_EQ(copy->rectForMode1(), QRectF(10, 20, 30, 40));
}

TEST(VCMovie, TheThumbnailIsTakenPartWayInAndFittedInto480By320)
{
    struct Case
    {
        const char *name;
        QString path;
        int64_t trimStart, trimStop;
        int number; // the frame shown, or -1 when not numbered
        QSize size;
    };
    // Frames are numbered ten to the second: the first clip runs from 1 s to 5 s, so its middle is
    // at 3 s, frame 30, and the second is held at 5.5 s, frame 55. 1920 x 1080 fits into 480 x 320
    // at a quarter, giving 480 x 270, while 320 x 240 fits already and isn't enlarged.
    const Case cases[] = {
        // Half of a 4 s clip: 2 s after its start.
        { "4 s", ProjectFixtures::numberedVideo(6), 1000000, 5000000, 30, QSize(320, 240) },
        // At most 5.5 s in.
        { "60 s", ProjectFixtures::numberedVideo(60), 0, 60000000, 55, QSize(320, 240) },
        { "1080p", ProjectFixtures::hdVideo(), 0, 1000000, -1, QSize(480, 270) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.path.isEmpty());
        const auto clip = VCMovie::movieWithPath(c.path);
        ASSERT_TRUE(clip);
        clip->setTrimStart(c.trimStart);
        clip->setTrimStop(c.trimStop);
        const QImage thumbnail = clip->previewThumbnail();
        EXPECT_EQ(thumbnail.size(), c.size);
        if (c.number >= 0) {
            EXPECT_EQ(ProjectFixtures::numberShownBy(thumbnail), c.number);
        }
    }
}

TEST(Double2LMFFTimeTransformer, ConvertsMicrosecondsAndSeconds)
{
    const Double2LMFFTimeTransformer transformer;
    EXPECT_TRUE(Double2LMFFTimeTransformer::allowsReverseTransformation());
    EXPECT_EQ(Double2LMFFTimeTransformer::transformedValueClass(), QStringLiteral("NSNumber"));
    EXPECT_DOUBLE_EQ(transformer.transformedValue(int64_t(1500000)).toDouble(), 1.5);
    EXPECT_EQ(transformer.reverseTransformedValue(2.25).toInt64(), 2250000);
    // Truncated toward zero.
    EXPECT_EQ(transformer.reverseTransformedValue(1.9999999).toInt64(), 1999999);
    // -1.9 microseconds becomes -1; rounding down would have given -2.
    EXPECT_EQ(transformer.reverseTransformedValue(-0.0000019).toInt64(), -1);
    // A string is refused even when it reads as a number, and so is a number of seconds whose
    // microseconds don't fit in 64 bits. Both give a null value instead of a guessed or wrapped
    // one.
    EXPECT_TRUE(transformer.transformedValue(QStringLiteral("1")).isNull());
    EXPECT_TRUE(transformer.reverseTransformedValue(1e300).isNull());
}

TEST(MovieTrimItem, ArchivesItsFourKeys)
{
    const auto item = range(1.5, 2.25, 0.5, 0.75);
    item->setBaseStartTime(123);
    EXPECT_EQ(item->description(), QStringLiteral("1.500000 2.250000"));
    // Start plus duration, 1.5 + 2.25 = 3.75 s, comes out in microseconds from stopTime and in
    // seconds from stop.
    EXPECT_EQ(item->stopTime(), 3750000);
    const auto copy = std::dynamic_pointer_cast<MovieTrimItem>(item->copy());
    ASSERT_TRUE(copy);
    EXPECT_DOUBLE_EQ(copy->stop(), 3.75);
    EXPECT_DOUBLE_EQ(copy->fadeOut(), 0.75);
    EXPECT_EQ(copy->baseStartTime(), 0); // not archived, not copied
}

// A clip without a subtitle look of its own draws its subtitle readably on any picture:
// light glyphs on a black one, with dark edges that show them on a white one.
TEST(VCMovie, TheDefaultSubtitleReadsOnBlackAndOnWhite)
{
    // The cue runs from 0.5 s to 2 s, so the frame taken at 1 s below lies within it.
    const QString subtitle = TestSupport::inputFixture(QStringLiteral("velmora-readable.srt"),
        "1\r\n00:00:00,500 --> 00:00:02,000\r\nREADABLE WORDS\r\n\r\n");
    const struct
    {
        const char *picture;
        int background; // grey level
    } cases[] = { { "black", 0 }, { "white", 255 } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.picture);
        const QString video = TestSupport::mediaFixture(
            QStringLiteral("velmora-plain-%1-2s.mkv").arg(QLatin1String(c.picture)),
            { "-f", "lavfi", "-i",
                QStringLiteral("color=c=%1:size=320x240:rate=25:duration=2")
                    .arg(QLatin1String(c.picture)),
                "-c:v", "mpeg4", "-q:v", "2" });
        ASSERT_FALSE(video.isEmpty());
        const auto clip = VCMovie::movieWithPath(video);
        ASSERT_TRUE(clip);
        ASSERT_TRUE(clip->openSubtitlePath(subtitle));
        const QImage frame = ProjectFixtures::editedFrameAt(clip->movie(), 1000000);
        ASSERT_FALSE(frame.isNull());
        int light = 0, dark = 0;
        for (int y = 0; y < frame.height(); ++y) {
            for (int x = 0; x < frame.width(); ++x) {
                const QColor p = frame.pixelColor(x, y);
                // A pixel counts as light when its weakest channel is above 200 and as dark when
                // its strongest is below 80, so a strong colour such as pure red is neither.
                const int low = std::min({ p.red(), p.green(), p.blue() });
                const int high = std::max({ p.red(), p.green(), p.blue() });
                light += low > 200;
                dark += high < 80;
            }
        }
        const int pixels = frame.width() * frame.height();
        // On black only the light glyphs can be told from the background, so dark edges are looked
        // for on white alone. There more than half of the 76800 pixels must stay light, which a
        // large dark box behind the text would fail.
        if (c.background == 0) {
            EXPECT_GT(light, 40); // the glyphs
        } else {
            EXPECT_GT(dark, 40); // their edges
            EXPECT_GT(light, pixels / 2); // the picture, still white
        }
    }
}

// A subtitle file is read whole as it opens: one of the largest size taken opens within
// the bound of a hostile input, and a larger one is refused at once, saying why.
TEST(VCMovie, SubtitleFilesOpenOrAreRefusedWithinTheBound)
{
    const QString video = TestSupport::mediaFixture(QStringLiteral("velmora-plain-black-2s.mkv"),
        { "-f", "lavfi", "-i", "color=c=black:size=320x240:rate=25:duration=2", "-c:v", "mpeg4",
            "-q:v", "2" });
    ASSERT_FALSE(video.isEmpty());
    const struct
    {
        const char *name;
        qint64 bytes;
        bool opens;
    } cases[] = { { "just under 16 MiB", 16 * 1024 * 1024 - 4096, true },
        { "60 MB", 60 * 1000 * 1000, false } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray text;
        text.reserve(c.bytes + 256);
        // Whole cues are added until at most 128 bytes are missing, and a cue is shorter than
        // that, so the text stays under the size named. The 256 spare bytes reserved keep it from
        // being moved as it grows.
        for (int i = 0; text.size() < c.bytes - 128; ++i) {
            // A cue starts every 10 ms and lasts 5, so neighbours don't overlap. The last start
            // within a second is 990, so adding 5 gives 995 at most and the seconds need no carry.
            // Minutes wrap after 59 because the hours are written as a fixed 00.
            const int ms = i * 10;
            text += QStringLiteral("%1\r\n00:%2:%3,%4 --> 00:%2:%3,%5\r\nWORDS OF CUE %1\r\n\r\n")
                        .arg(i + 1)
                        .arg(ms / 60000 % 60, 2, 10, QLatin1Char('0'))
                        .arg(ms / 1000 % 60, 2, 10, QLatin1Char('0'))
                        .arg(ms % 1000, 3, 10, QLatin1Char('0'))
                        .arg(ms % 1000 + 5, 3, 10, QLatin1Char('0'))
                        .toLatin1();
        }
        const QString subtitle = TestSupport::freshFolder(QStringLiteral("big-subtitle"))
            + QStringLiteral("/cues.srt");
        QFile file(subtitle);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(text), text.size());
        file.close();
        // The test's own copy, up to 60 MB, is given back before the opening is measured.
        text.clear();
        text.squeeze();
        // The video is opened outside the measured call, so that the figures cover the subtitle
        // alone.
        const auto clip = VCMovie::movieWithPath(video);
        ASSERT_TRUE(clip);
        bool opened = false;
        const TestSupport::Cost cost
            = TestSupport::costOf([&] { opened = clip->openSubtitlePath(subtitle); });
        std::printf("[ subtitle ] %s: %.2f s, %.0f MiB\n", c.name, cost.seconds,
            cost.peakBytes / 1048576.0);
        EXPECT_EQ(opened, c.opens);
        EXPECT_LE(cost.seconds, TestSupport::kHostileInputSeconds);
        EXPECT_LE(cost.peakBytes, TestSupport::kHostileInputBytes);
    }
}

} // namespace
