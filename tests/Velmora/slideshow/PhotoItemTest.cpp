/*
 * Tests the way of a photo from the user's file to a slideshow frame. The file is read upright and
 * written as a JPEG working copy with a thumbnail; later that copy is reduced, cropped and brought
 * into a 4:3 box, either fitted on a background or cut to fill it. Saving into a project and the
 * reuse of prepared pictures are covered too. The folder for working copies is set through a
 * static call, so a test that makes photos from files sets its own first. Crop and picture
 * rectangles count y upwards, while QImage pixels count rows from the top.
 */
#include <AppExtention/ProjectFileNames.h>
#include <slideshow/CropItem.h>
#include <slideshow/PhotoItem.h>
#include <slideshow/PhotoReader.h>
#include <slideshow/RenderItem.h>

#include "TestSupport.h"
#include "support/ProjectFixtures.h"

#include <gtest/gtest.h>

#include <graphics/ImageKernels.h>

#include <QDateTime>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QStringList>

#include <cstdlib>
#include <functional>
#include <vector>

namespace {

// The expected sizes are written to two decimals, 1066.67 for 1066.666 and so on, hence the
// tolerance.
void expectSize(const QSizeF &actual, double width, double height)
{
    EXPECT_NEAR(actual.width(), width, 0.01);
    EXPECT_NEAR(actual.height(), height, 0.01);
}

TEST(PhotoItem, WorkingCopyAndThumbnailSizes)
{
    // The copy covers 800 x 600 rather than fitting inside it, so the larger of the two scales
    // wins. For 1920 x 1080 these are 800/1920 = 0.417 and 600/1080 = 0.556; the second gives
    // 1066.67 x 600. For 3000 x 4000 the width decides, and the height grows to 1066.67.
    expectSize(PhotoItem::workingCopySize({ 4000, 3000 }), 800, 600);
    expectSize(PhotoItem::workingCopySize({ 3000, 4000 }), 800, 1066.67);
    expectSize(PhotoItem::workingCopySize({ 1920, 1080 }), 1066.67, 600);
    expectSize(PhotoItem::workingCopySize({ 1600, 1200 }), 800, 600); // exactly 4:3
    // Thumbnails cover their box by the same rule: 800 x 600 needs 80/600 to reach the height,
    // which makes it 106.67 wide.
    expectSize(PhotoItem::thumbnailSize({ 800, 600 }, { 80, 80 }), 106.67, 80);
    expectSize(PhotoItem::thumbnailSize({ 600, 800 }, { 80, 80 }), 80, 106.67);
    expectSize(PhotoItem::standardRatioBoxSize(4.0 / 3.0, { 960, 720 }), 960, 720);
    // The box keeps the display's width and takes its height from the ratio, 960 / (4/3) = 720, so
    // it is taller than a 16:9 display.
    expectSize(PhotoItem::standardRatioBoxSize(4.0 / 3.0, { 960, 540 }), 960, 720);

    // A real photo: the JPEG written covers 800 x 600 with the photo's proportions.
    const QString work = TestSupport::freshFolder(QStringLiteral("photo-sizes/work"));
    // Must come before the photo is made, because itemWithPhotoPath writes the working copy into
    // this folder.
    PhotoItem::updateAppTempPath(work);
    const auto photo = PhotoItem::itemWithPhotoPath(
        ProjectFixtures::picture(QStringLiteral("velmora-photo-wide.png"), 1920, 1080));
    ASSERT_TRUE(photo);
    // The file has whole pixels, so 1066.67 became 1067. QImageReader gets the size without the
    // test decoding the picture.
    EXPECT_EQ(QImageReader(photo->strImagePath()).size(), QSize(1067, 600));
    // The original size stays that of the user's file, not of the smaller working copy.
    EXPECT_EQ(photo->szOriginalSize(), QSizeF(1920, 1080));
    EXPECT_EQ(photo->imgThumbnail().size(), QSize(142, 80));
    EXPECT_TRUE(photo->strImagePath().startsWith(work));
    EXPECT_TRUE(photo->strImageName().endsWith(QLatin1String(".jpg")));
    EXPECT_TRUE(photo->strSavedName().startsWith(QLatin1String("Image-")));
}

// A photo of two colour bands made by ffmpeg: top first, then bottom, stored as they are.
QString bandedPhoto(const QString &name, const QString &size, const QStringList &codec)
{
    // The size is that of one band; stacking two doubles the height, so 400x150 makes a 400 x 300
    // photo. The update option has ffmpeg write a single file instead of expecting a numbered
    // sequence. The codec options come last, where they apply to the output.
    return TestSupport::mediaFixture(name,
        QStringList { QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("color=c=red:s=%1[a];color=c=blue:s=%1[b];[a][b]vstack").arg(size),
            QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-update"),
            QStringLiteral("1") }
            + codec);
}

bool isReddish(const QColor &c)
{
    // The limits leave room for the small colour shifts of JPEG compression.
    return c.red() > 180 && c.blue() < 80 && c.green() < 80;
}

bool isBluish(const QColor &c)
{
    return c.blue() > 180 && c.red() < 80 && c.green() < 80;
}

// The JPEG with an EXIF segment telling viewers to turn it a quarter clockwise
// (orientation 6, as a phone held upright writes it), placed after the start marker.
QByteArray withOrientationSix(const QByteArray &jpeg)
{
    static const unsigned char exif[] = { 0xFF, 0xE1, 0x00, 0x22, 'E', 'x', 'i', 'f', 0, 0, 'M',
        'M', 0x00, 0x2A, 0x00, 0x00, 0x00, 0x08, 0x00, 0x01, 0x01, 0x12, 0x00, 0x03, 0x00, 0x00,
        0x00, 0x01, 0x00, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00 };
    // The JPEG start marker is the first two bytes, so the segment goes in between them and the
    // rest. The length is passed explicitly because the data holds zero bytes, at which a plain C
    // string would end.
    return jpeg.left(2) + QByteArray(reinterpret_cast<const char *>(exif), sizeof exif)
        + jpeg.mid(2);
}

TEST(PhotoItem, PhotosAsCamerasWriteThemAreRead)
{
    const QString work = TestSupport::freshFolder(QStringLiteral("photo-cameras/work"));
    PhotoItem::updateAppTempPath(work);
    struct Case
    {
        const char *what;
        QString path;
        QSize original; // as shown
        QSize copy;
        bool redOnTop; // else red on the right (turned a quarter clockwise)
    };
    const QString plain
        = bandedPhoto(QStringLiteral("velmora-photo-bands.jpg"), QStringLiteral("400x150"), {});
    // Checked here because the turned fixture below is built from this file's bytes.
    ASSERT_FALSE(plain.isEmpty());
    const QString turned
        = TestSupport::inputFixture(QStringLiteral("velmora-photo-orientation-6.jpg"),
            withOrientationSix(TestSupport::readFile(plain)));
    // The phone photo is stored as 400 x 300 but shown as 300 x 400. Covering 800 x 600 then takes
    // the scale 800/300, and 400 rows become 1066.67, rounded to 1067. Small photos are enlarged
    // to the working size as well: 400 x 300 becomes 800 x 600.
    const Case cases[] = {
        { "a photo of 48 megapixels",
            bandedPhoto(QStringLiteral("velmora-photo-48mp.jpg"), QStringLiteral("8000x3000"), {}),
            { 8000, 6000 }, { 800, 600 }, true },
        { "a phone photo taken upright", turned, { 300, 400 }, { 800, 1067 }, false },
        { "a TIFF photo",
            bandedPhoto(QStringLiteral("velmora-photo-bands.tif"), QStringLiteral("400x150"), {}),
            { 400, 300 }, { 800, 600 }, true },
        { "a WebP photo",
            bandedPhoto(QStringLiteral("velmora-photo-bands.webp"), QStringLiteral("400x150"),
                { QStringLiteral("-lossless"), QStringLiteral("1") }),
            { 400, 300 }, { 800, 600 }, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.path.isEmpty());
        QString why;
        const auto photo = PhotoItem::itemWithPhotoPath(c.path, &why);
        ASSERT_TRUE(photo) << why.toStdString();
        EXPECT_EQ(photo->szOriginalSize(), QSizeF(c.original));
        const QImage copy(photo->strImagePath());
        ASSERT_EQ(copy.size(), c.copy);
        const int w = copy.width(), h = copy.height();
        if (c.redOnTop) {
            // The probes sit an eighth in from the edges, far from the seam in the middle, where
            // scaling and compression mix the two colours.
            EXPECT_TRUE(isReddish(copy.pixelColor(w / 2, h / 8)))
                << copy.pixelColor(w / 2, h / 8).name().toStdString();
            EXPECT_TRUE(isBluish(copy.pixelColor(w / 2, h * 7 / 8)));
        } else {
            // A quarter turn clockwise brings the top edge to the right, so red must now be there.
            EXPECT_TRUE(isReddish(copy.pixelColor(w * 7 / 8, h / 2)));
            EXPECT_TRUE(isBluish(copy.pixelColor(w / 8, h / 2)));
        }
    }
}

TEST(PhotoReader, OneListOfTheFormatsRead)
{
    const QStringList suffixes = PhotoReader::readableSuffixes();
    for (const char *suffix : { "jpg", "jpeg", "png", "tif", "tiff", "webp" })
        EXPECT_TRUE(suffixes.contains(QLatin1String(suffix))) << suffix;
    EXPECT_TRUE(PhotoReader::nameFilter().contains(QLatin1String("*.webp")));
    EXPECT_TRUE(PhotoReader::nameFilter().startsWith(QLatin1String("Photos (*.jpg ")));

    // A picture of a format outside the list is refused, whatever Qt could read.
    const QString dir = TestSupport::freshFolder(QStringLiteral("photo-formats"));
    // Qt both writes and reads PPM, so the refusal below comes from the list of formats and not
    // from a missing decoder.
    QImage small(8, 8, QImage::Format_RGB32);
    small.fill(Qt::green);
    ASSERT_TRUE(small.save(dir + QStringLiteral("/small.ppm"), "PPM"));
    const PhotoReader::Result refused = PhotoReader::read(dir + QStringLiteral("/small.ppm"), {});
    EXPECT_TRUE(refused.image.isNull());
    EXPECT_EQ(refused.error, QStringLiteral("not a picture"));
    const PhotoReader::Result read = PhotoReader::read(
        ProjectFixtures::picture(QStringLiteral("velmora-photo-0.png"), 400, 300), {});
    // With an empty second argument the picture keeps its own size.
    EXPECT_EQ(read.image.size(), QSize(400, 300));
}

TEST(CropItem, CropFractions)
{
    struct Case
    {
        double cx, cy, w, h;
        bool cropped;
    };
    // Up to 0.001 away from the full frame still counts as uncropped. In doubles, 0.501 - 0.5
    // comes out a hair above 0.001, so a bare comparison of the difference with 0.001 would get
    // the third case wrong.
    const Case cases[] = {
        { 0.5, 0.5, 1, 1, false },
        { 0.5005, 0.5, 1, 0.9995, false },
        { 0.501, 0.499, 1.001, 0.999, false }, // the bounds are included
        { 0.502, 0.5, 1, 1, true },
        { 0.5, 0.5, 0.99, 1, true },
        { 0.25, 0.75, 0.5, 0.5, true },
    };
    for (const Case &c : cases) {
        CropItem crop;
        crop.setDCenterXRatio(c.cx);
        crop.setDCenterYRatio(c.cy);
        crop.setDWidthRatio(c.w);
        crop.setDHeightRatio(c.h);
        EXPECT_EQ(crop.isCropped(), c.cropped) << c.cx << " " << c.cy << " " << c.w << " " << c.h;
    }
    CropItem quarter;
    quarter.setDCenterXRatio(0.25);
    quarter.setDCenterYRatio(0.75);
    quarter.setDWidthRatio(0.5);
    quarter.setDHeightRatio(0.5);
    // The centre is at 0.25 * 800 = 200 and 0.75 * 600 = 450. Half the crop's size to each side
    // gives x from 0 to 400 and y from 300 to 600, the upper half when y points up.
    EXPECT_EQ(quarter.cropRectInSize({ 800, 600 }), QRectF(0, 300, 400, 300));

    // Cropping keeps the upper left quarter (y-up: the higher half of y).
    const QImage pattern = TestSupport::patternImage(800, 600);
    const auto cropped = PhotoItem::cropCIImage(Platform::CIImage::fromQImage(pattern), quarter);
    // The crop is moved back to the origin; the steps after it need not know where it was taken
    // from.
    EXPECT_EQ(cropped.extent(), QRectF(0, 0, 400, 300));
    const QImage drawn = cropped.render(cropped.extent());
    // QImage counts rows from the top, so the same quarter starts at row 0 here. The formats are
    // matched first because image equality takes them into account.
    EXPECT_EQ(drawn.convertToFormat(QImage::Format_RGBA8888), pattern.copy(0, 0, 400, 300));
    quarter.reset();
    EXPECT_FALSE(quarter.isCropped());
}

TEST(PhotoItem, PreparedPicturesFillTheFourByThreeBox)
{
    const auto wide = Platform::CIImage::fromQImage(TestSupport::patternImage(1600, 900));
    const auto filled
        = PhotoItem::standardRatioFilledCIImage(wide, { 0, 0, 0, 1 }, 4.0 / 3.0, { 960, 540 });
    // 1600 x 900 scaled to the width of 960 is 540 high, which leaves bands of 90 rows above and
    // below in a box of 720. Row 10 lies in a band, row 360 in the photo.
    EXPECT_EQ(filled.extent(), QRectF(0, 0, 960, 720));
    const QImage bands = filled.render(filled.extent());
    EXPECT_EQ(bands.pixelColor(480, 10), QColor(Qt::black)); // black above and below
    EXPECT_NE(bands.pixelColor(480, 360), QColor(Qt::black));
    const auto cut = PhotoItem::standardRatioCuttedCIImage(wide, 4.0 / 3.0, { 960, 540 });
    // To fill the height the scale is 720/900 = 0.8, so the photo is 1280 wide and loses 160
    // columns on each side.
    EXPECT_EQ(cut.extent(), QRectF(0, 0, 960, 720));
    const QImage full = cut.render(cut.extent());
    EXPECT_NE(full.pixelColor(480, 2), QColor(Qt::black)); // filled by the photo
    // No picture in gives no picture out, so the steps can be chained without a check between
    // them.
    EXPECT_TRUE(PhotoItem::standardRatioCuttedCIImage({}, 4.0 / 3.0, { 960, 540 }).isNull());

    // Reduction: an uncropped 800 x 600 copy for a 960 x 720 display stays; a copy cropped
    // to half for 200 x 150 becomes 400 wide (a multiple of 4).
    CropItem whole;
    const auto copy = Platform::CIImage::fromQImage(TestSupport::patternImage(800, 600));
    EXPECT_EQ(PhotoItem::precessImage(copy, { 960, 720 }, whole).extent(), QRectF(0, 0, 800, 600));
    CropItem half;
    half.setDWidthRatio(0.5);
    half.setDHeightRatio(0.5);
    const auto tall = Platform::CIImage::fromQImage(TestSupport::patternImage(800, 1067));
    const auto reduced = PhotoItem::precessImage(tall, { 200, 150 }, half);
    EXPECT_EQ(reduced.extent().width(), 400);
    // Half of 1067 is 533.5, so a height rounded either way passes.
    EXPECT_NEAR(reduced.extent().height(), 533.5, 0.5);
}

TEST(PhotoItem, APhotoWhoseWorkingCopyCannotBeWrittenIsLeftOutAndReported)
{
    const QString dir = TestSupport::freshFolder(QStringLiteral("photo-unwritable"));
    // The working folder's place is taken by a file.
    ASSERT_TRUE(TestSupport::writeFile(dir + QStringLiteral("/work"), "a file"));
    // A folder cannot be made where a file already stands, so writing any working copy fails while
    // the source photo itself stays readable.
    PhotoItem::updateAppTempPath(dir + QStringLiteral("/work"));
    const QString picture
        = ProjectFixtures::picture(QStringLiteral("velmora-photo-0.png"), 400, 300);
    QString why;
    EXPECT_FALSE(PhotoItem::itemWithPhotoPath(picture, &why));
    EXPECT_TRUE(why.contains(QLatin1String("working copy"))) << why.toStdString();

    auto slideshow = std::make_shared<RenderItem>();
    // One bad file does not stop the batch: each refused path comes back with its reason, in the
    // order given, and nothing is added to the slideshow for it.
    const SkippedFiles::List refused
        = slideshow->addPhotoPaths({ picture, dir + QStringLiteral("/not-there.png") });
    ASSERT_EQ(refused.size(), 2u);
    EXPECT_EQ(refused[0].path, picture);
    EXPECT_EQ(refused[1].reason, QStringLiteral("not a picture"));
    EXPECT_TRUE(slideshow->mtAryPhotoItems().empty());
}

TEST(PhotoItem, APhotoNeverSavesAsAnotherOne)
{
    const QString dir = TestSupport::freshFolder(QStringLiteral("photo-names"));
    // The test does not make this folder itself; creating a photo has to.
    PhotoItem::updateAppTempPath(dir + QStringLiteral("/work"));
    const auto first = PhotoItem::itemWithPhotoPath(
        ProjectFixtures::picture(QStringLiteral("velmora-photo-0.png"), 400, 300));
    const auto second = PhotoItem::itemWithPhotoPath(
        ProjectFixtures::picture(QStringLiteral("velmora-photo-1.png"), 440, 300));
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->strImagePath(), second->strImagePath());
    EXPECT_NE(first->strSavedName(), second->strSavedName());

    // A name repeated after a restart: the second photo takes a name of its own.
    second->setStrSavedName(first->strSavedName());
    const QString folder = dir + QStringLiteral("/package/slideshow-photo");
    // The first photo takes the shared name. The second then finds it in use for different content
    // and must move to another name, not overwrite the file or report it as kept.
    ASSERT_TRUE(first->saveSourceAtPath(folder).placed());
    ASSERT_TRUE(second->saveSourceAtPath(folder).placed());
    EXPECT_NE(first->strSavedName(), second->strSavedName());
    EXPECT_TRUE(ProjectFileNames::isPhotoCopyName(second->strSavedName()));
    // Comparing the bytes shows that each item's saved name leads to its own picture, which
    // differing names alone would not prove.
    EXPECT_EQ(TestSupport::readFile(folder + QLatin1Char('/') + second->strSavedName()),
        TestSupport::readFile(second->strImagePath()));
    EXPECT_EQ(TestSupport::readFile(folder + QLatin1Char('/') + first->strSavedName()),
        TestSupport::readFile(first->strImagePath()));
    // Saving again keeps both.
    const QString kept = second->strSavedName();
    // The second photo now recognises its own file. Without this, every save of the project would
    // add one more copy under a new name.
    EXPECT_EQ(second->saveSourceAtPath(folder).outcome, ProjectFileCopy::Outcome::Kept);
    EXPECT_EQ(second->strSavedName(), kept);
}

TEST(PhotoItem, TheSortGridsThumbnailCoversItsSizeWithTheThumbnailsProportions)
{
    struct Case
    {
        QSize thumbnail; // empty: the photo has none
        QSizeF maxSize;
        QSize expected;
    };
    // The larger scale wins here too. For 120 x 80 in 160 x 120 the scales are 1.33 and 1.5,
    // giving 180 x 120; for 80 x 120 they are 2 and 1, giving 160 x 240.
    const Case cases[] = {
        { { 120, 80 }, { 160, 120 }, { 180, 120 } }, // wider than the box: its height
        { { 80, 120 }, { 160, 120 }, { 160, 240 } }, // narrower: its width
        { { 160, 120 }, { 80, 60 }, { 80, 60 } }, // the box's own proportions
        { {}, { 160, 120 }, {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.thumbnail.width() << " x " << c.thumbnail.height());
        // Only the thumbnail is set: the grid picture is made from it alone, with no working copy
        // to read.
        PhotoItem photo;
        if (!c.thumbnail.isEmpty()) {
            QImage thumbnail(c.thumbnail, QImage::Format_RGB32);
            thumbnail.fill(Qt::darkCyan);
            photo.setImgThumbnail(thumbnail);
        }
        const QImage shown = photo.resortableThumnbailOfMaxSize(c.maxSize);
        if (c.expected.isEmpty()) {
            EXPECT_TRUE(shown.isNull());
            continue;
        }
        EXPECT_EQ(shown.size(), c.expected);
        EXPECT_EQ(shown.pixelColor(shown.width() / 2, shown.height() / 2), QColor(Qt::darkCyan));
    }
}

bool isNear(const QColor &actual, const QColor &expected)
{
    // Allows for rounding in scaling and rendering, yet stays far below the distance between the
    // pure colours probed.
    return std::abs(actual.red() - expected.red()) <= 24
        && std::abs(actual.green() - expected.green()) <= 24
        && std::abs(actual.blue() - expected.blue()) <= 24;
}

// The frame engine's picture of one photo, from its working copy: reduced for the display,
// cropped, then fitted into the 4:3 box on black or cut to fill it.
TEST(PhotoItem, APhotoIsReducedCroppedAndBroughtToTheFourByThreeBox)
{
    // A 16:9 working copy: a green band over its leftmost tenth, then red to the middle,
    // then blue. Lossless, so only the scaling touches the colours.
    const QString dir = TestSupport::freshFolder(QStringLiteral("photo-prepared"));
    QImage copy(1600, 900, QImage::Format_RGB32);
    {
        // The inner block ends the painter before the image is saved; a QImage should not be used
        // while a painter is still active on it.
        QPainter painter(&copy);
        painter.fillRect(0, 0, 160, 900, Qt::green);
        painter.fillRect(160, 0, 640, 900, Qt::red);
        painter.fillRect(800, 0, 800, 900, Qt::blue);
    }
    const QString path = dir + QStringLiteral("/working-copy.png");
    ASSERT_TRUE(copy.save(path, "PNG"));

    struct Probe
    {
        int x, y; // top row first
        QColor colour;
    };
    struct Case
    {
        const char *what;
        bool keepStandardRatio;
        double cropCenterX, cropWidth; // the crop keeps the whole height
        // Where the photo lies in the box when bands are left around it.
        QRectF photoRect; // empty: the photo fills the box
        std::vector<Probe> probes;
    };
    const QColor black(Qt::black), green(Qt::green), red(Qt::red), blue(Qt::blue);
    // Fitted, 1600 x 900 shrinks by 0.6 to 960 x 540 and starts at (720 - 540) / 2 = 90. Cut, it
    // shrinks by 0.8 and loses 200 source columns on each side, more than the green band's 160.
    // The left fifth is 320 x 900, half green and half red: fitted it is 256 x 720 at x = 352,
    // changing colour at 480; cut it is enlarged three times to 960 wide and changes colour at 480
    // too.
    const Case cases[] = {
        { "fitted on black: bands above and below", true, 0.5, 1.0, QRectF(0, 90, 960, 540),
            { { 480, 40, black }, { 480, 680, black }, { 40, 360, green }, { 300, 360, red },
                { 700, 360, blue } } },
        { "cut to fill: the sides go, the green band with them", false, 0.5, 1.0, QRectF(),
            { { 4, 4, red }, { 4, 716, red }, { 300, 360, red }, { 956, 4, blue },
                { 700, 716, blue } } },
        { "cropped to its left fifth and fitted: bands at the sides", true, 0.1, 0.2,
            QRectF(352, 0, 256, 720),
            { { 100, 360, black }, { 860, 360, black }, { 400, 360, green }, { 560, 360, red },
                { 400, 4, green }, { 560, 716, red } } },
        { "cropped to its left fifth and cut", false, 0.1, 0.2, QRectF(),
            { { 100, 4, green }, { 400, 716, green }, { 560, 4, red }, { 900, 716, red } } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        PhotoItem photo;
        // Setting the path directly skips the JPEG step of itemWithPhotoPath, so the lossless PNG
        // is what gets prepared.
        photo.setStrImagePath(path);
        photo.setBKeepStandardRatio(c.keepStandardRatio);
        photo.oCropItem()->setDCenterXRatio(c.cropCenterX);
        // The vertical centre and the height are left at their defaults, the whole height.
        photo.oCropItem()->setDWidthRatio(c.cropWidth);
        const PhotoItem::SlideshowPicture picture = photo.slideshowPictureInSize({ 960, 540 });
        ASSERT_FALSE(picture.image.isNull());
        // The display asked for is 960 x 540, but the picture is the 4:3 box of that width.
        EXPECT_EQ(picture.image.extent(), QRectF(0, 0, 960, 720));
        EXPECT_EQ(picture.photoRect, c.photoRect);
        const QImage drawn = picture.image.render(picture.image.extent());
        for (const Probe &p : c.probes)
            EXPECT_TRUE(isNear(drawn.pixelColor(p.x, p.y), p.colour))
                << p.x << ", " << p.y << ": " << drawn.pixelColor(p.x, p.y).name().toStdString();
        // The call that returns the image alone must agree with the one that also tells where the
        // photo lies.
        EXPECT_EQ(photo.slideshowCIImageInSize({ 960, 540 }).extent(), picture.image.extent());
    }

    // A working copy that is gone gives no picture, and the first step to meet it says so.
    const TestSupport::LogCapture log("velmora");
    PhotoItem gone;
    gone.setStrImagePath(dir + QStringLiteral("/not-there.jpg"));
    EXPECT_TRUE(gone.originalCIImage().isNull());
    EXPECT_TRUE(gone.slideshowCIImageInSize({ 960, 540 }).isNull());
    EXPECT_TRUE(gone.slideshowPictureInSize({ 960, 540 }).photoRect.isEmpty());
    EXPECT_TRUE(log.lines().contains(QStringLiteral("CropCIImage: Image is nil")))
        << log.lines().join(QLatin1Char('|')).toStdString();

    // Each step refuses a missing picture and one without area, with its own line.
    const Platform::CIImage none;
    // Not a null picture, just one 0.005 wide: it gets past the check for a missing image, so the
    // size check has to refuse it.
    const Platform::CIImage sliver
        = Platform::CIImage::fromQImage(copy).cropped(QRectF(0, 0, 0.005, 900));
    CropItem half;
    half.setDWidthRatio(0.5);
    struct Refusal
    {
        std::function<Platform::CIImage(const Platform::CIImage &)> step;
        QString name;
    };
    const Refusal refusals[] = {
        { [&](const Platform::CIImage &image) { return PhotoItem::cropCIImage(image, half); },
            QStringLiteral("CropCIImage") },
        { [](const Platform::CIImage &image) {
             return PhotoItem::standardRatioCuttedCIImage(image, 4.0 / 3.0, { 960, 540 });
         },
            QStringLiteral("standardRatioCuttedCIImage") },
        { [](const Platform::CIImage &image) {
             return PhotoItem::standardRatioFilledCIImage(
                 image, { 0, 0, 0, 1 }, 4.0 / 3.0, { 960, 540 });
         },
            QStringLiteral("standardRatioFilledCIImage") },
    };
    for (const Refusal &r : refusals) {
        SCOPED_TRACE(r.name.toStdString());
        // A new capture for each step, so the exact comparison below sees only the lines of this
        // step: one for each refused call, in call order.
        const TestSupport::LogCapture lines("velmora");
        EXPECT_TRUE(r.step(none).isNull());
        EXPECT_TRUE(r.step(sliver).isNull());
        EXPECT_EQ(lines.lines(),
            QStringList({ r.name + QStringLiteral(": Image is nil"),
                r.name + QStringLiteral(": Imagesize isn't valid") }));
    }
}

TEST(PhotoItem, APreparedPictureIsMadeOnceUntilThePhotoItsCropOrTheSizeChanges)
{
    // Every renderer set up over a slideshow (each piece of a title has its own) asks for
    // the same prepared pictures: they are read and scaled once, the same pixels for all.
    const QString dir = TestSupport::freshFolder(QStringLiteral("photo-prepared-once"));
    const QString path = dir + QStringLiteral("/working-copy.png");
    // Writes to the same path each time, so the later call changes the file's content but not its
    // name.
    auto write = [&path](const QColor &colour) {
        QImage copy(1600, 900, QImage::Format_RGB32);
        copy.fill(colour);
        return copy.save(path, "PNG");
    };
    ASSERT_TRUE(write(Qt::red));
    auto centre = [](const PhotoItem::SlideshowPicture &picture) {
        // The middle of the 960 x 720 box, which shows the photo whether it is fitted or cut.
        return picture.image.render(picture.image.extent()).pixelColor(480, 360);
    };
    PhotoItem photo;
    photo.setStrImagePath(path);
    const PhotoItem::SlideshowPicture first = photo.slideshowPictureInSize({ 960, 540 });
    ASSERT_FALSE(first.image.isNull());
    EXPECT_TRUE(isNear(centre(first), Qt::red));

    const PhotoItem::SlideshowPicture again = photo.slideshowPictureInSize({ 960, 540 });
    // The copy is one flat colour, so probing pixels could not tell a reused picture from a new
    // one of another shape.
    EXPECT_TRUE(Platform::ImageKernels::samePicture(again.image, first.image, false));
    EXPECT_EQ(again.photoRect, first.photoRect);
    // A separate object with equal settings gets the same picture, so reuse depends on what the
    // picture is made from and not on which PhotoItem asks.
    PhotoItem twin; // the same photo in another slideshow
    twin.setStrImagePath(path);
    EXPECT_TRUE(Platform::ImageKernels::samePicture(
        twin.slideshowPictureInSize({ 960, 540 }).image, first.image, false));

    // Anything the picture is made of makes it anew.
    const PhotoItem::SlideshowPicture otherSize = photo.slideshowPictureInSize({ 640, 480 });
    EXPECT_FALSE(Platform::ImageKernels::samePicture(otherSize.image, first.image, false));
    twin.setBKeepStandardRatio(false);
    const PhotoItem::SlideshowPicture cut = twin.slideshowPictureInSize({ 960, 540 });
    EXPECT_FALSE(Platform::ImageKernels::samePicture(cut.image, first.image, false));
    // A picture that fills the box reports no photo rectangle, and reuse must not bring back the
    // one of the fitted picture.
    EXPECT_TRUE(cut.photoRect.isEmpty());
    photo.oCropItem()->setDWidthRatio(0.5);
    const PhotoItem::SlideshowPicture cropped = photo.slideshowPictureInSize({ 960, 540 });
    EXPECT_FALSE(Platform::ImageKernels::samePicture(cropped.image, first.image, false));
    // Half the width makes the photo 800 x 900, fitted as 640 x 720 with bands at the sides. The
    // uncropped photo was 960 x 540 with bands above and below.
    EXPECT_NE(cropped.photoRect, first.photoRect);
    // Puts the crop back, so that in the next step the file is the only thing that differs from
    // the first picture.
    photo.oCropItem()->setDWidthRatio(1);

    // A working copy written again (the editor's rotate does) is read again.
    ASSERT_TRUE(write(Qt::blue));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Both writes can fall within one tick of the file system's clock. Moving the time a minute
    // ahead makes the change certain to show, without having to wait in the test.
    ASSERT_TRUE(file.setFileTime(
        QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
    file.close();
    const PhotoItem::SlideshowPicture rewritten = photo.slideshowPictureInSize({ 960, 540 });
    EXPECT_TRUE(isNear(centre(rewritten), Qt::blue));
}

} // namespace
