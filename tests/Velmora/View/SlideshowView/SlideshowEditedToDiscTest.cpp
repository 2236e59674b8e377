#include "TestSupport.h"
#include "support/BurnDVDFixtures.h"
#include "support/MenuFixtures.h"
#include "support/ProductionFixtures.h"
#include "support/SlideshowFixtures.h"
#include "support/WhileOpen.h"

#include <AppExtention/Convert/MediaData.h>
#include <AppExtention/Convert/MediaSectionItem.h>
#include <AppExtention/Convert/SectionDataResource.h>
#include <View/SlideshowView/AudioLineCtrl.h>
#include <View/SlideshowView/CropWndCtrl.h>
#include <View/SlideshowView/QuartzPreviewView.h>
#include <View/SlideshowView/RenderEditWndCtrl.h>
#include <View/SlideshowView/RenderThumbnailView.h>
#include <View/SlideshowView/ResortableThumbnailView.h>
#include <View/SlideshowView/SlideshowWndCtrl.h>
#include <View/SlideshowView/SortWndCtrl.h>
#include <disc/DVDLibrary.h>
#include <production/BurnDVD/BurnDVDOutputName.h>
#include <slideshow/CropItem.h>
#include <slideshow/PhotoItem.h>
#include <slideshow/RenderItem.h>
#include <slideshow/SlideshowItem.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QMainWindow>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSizeF>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <tuple>

namespace {

using TestSupport::Between;
using TestSupport::eventually;

// The photos of odd sizes, each known by its colour: hues 36 degrees apart, far enough apart
// that the disc's compression cannot turn one into its neighbour. The cropped ones are four
// quadrants with their colour in the bottom-left one only (black, white and grey elsewhere),
// so a frame of the whole photo and a frame of the crop differ.
const QSize kSizes[] = { { 4000, 3000 }, { 3000, 4000 }, { 1920, 1080 }, { 500, 2000 },
    { 2000, 500 }, { 1000, 1000 }, { 640, 480 }, { 333, 777 }, { 1234, 567 }, { 800, 600 } };
constexpr int kCount = int(std::size(kSizes));
const int kCropped[] = { 0, 2 };
constexpr int kMoved = 7; // moved to the second place
constexpr double kPerPhoto = 1.5;

QColor colourOf(int photo)
{
    return QColor::fromHsv(photo * 36, 255, 230);
}

bool isCropped(int photo)
{
    return std::find(std::begin(kCropped), std::end(kCropped), photo) != std::end(kCropped);
}

QStringList makePhotos(const QString &folder)
{
    QStringList paths;
    for (int i = 0; i < kCount; ++i) {
        const QSize size = kSizes[i];
        QImage image(size, QImage::Format_RGB32);
        image.fill(colourOf(i));
        if (isCropped(i)) {
            const int w = size.width() / 2, h = size.height() / 2;
            QPainter painter(&image);
            painter.fillRect(0, 0, w, h, Qt::black);
            painter.fillRect(w, 0, size.width() - w, h, Qt::white);
            painter.fillRect(w, h, size.width() - w, size.height() - h, Qt::gray);
        }
        const QString path = QDir(folder).filePath(QStringLiteral("photo%1.jpg").arg(i));
        EXPECT_TRUE(image.save(path, "JPEG", 92)) << path.toStdString();
        paths << path;
    }
    return paths;
}

// A photo is known by its size: no two are alike.
int photoOf(const PhotoItem &photo)
{
    for (int i = 0; i < kCount; ++i)
        if (photo.szOriginalSize() == QSizeF(kSizes[i]))
            return i;
    return -1;
}

std::vector<int> photoOrder(const RenderItem &slideshow)
{
    std::vector<int> order;
    for (const auto &photo : slideshow.mtAryPhotoItems())
        order.push_back(photoOf(*photo));
    return order;
}

bool near(const QColor &a, const QColor &b, int tolerance = 40)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

QString describe(const QColor &c)
{
    return QStringLiteral("(%1, %2, %3)").arg(c.red()).arg(c.green()).arg(c.blue());
}

// Every frame of the program stream in order, as ffmpeg decodes it, made small (a frame's
// time is its index over the NTSC rate; seeking into a program stream is not frame exact).
std::vector<QImage> smallFrames(const QString &path, const QSize &size)
{
    const auto result = TestSupport::runProgram(QStringLiteral("ffmpeg"),
        { "-nostdin", "-v", "error", "-i", path, "-map", "0:v", "-vf",
            QStringLiteral("scale=%1:%2").arg(size.width()).arg(size.height()), "-f", "rawvideo",
            "-pix_fmt", "rgb24", "-" });
    const qsizetype bytes = qsizetype(size.width()) * size.height() * 3;
    std::vector<QImage> frames;
    for (qsizetype at = 0; at + bytes <= result.output.size(); at += bytes)
        frames.push_back(QImage(reinterpret_cast<const uchar *>(result.output.constData() + at),
            size.width(), size.height(), size.width() * 3, QImage::Format_RGB888)
                             .copy());
    return frames;
}

// The length lsdvd reads for the disc's first title, seconds; -1 when it reads none.
double lsdvdLength(const QString &disc)
{
    const auto listing = TestSupport::runProgram(QStringLiteral("lsdvd"), { disc });
    const QRegularExpressionMatch m
        = QRegularExpression(QStringLiteral("Title: 01, Length: (\\d+):(\\d+):([0-9.]+)"))
              .match(QString::fromUtf8(listing.output));
    if (!m.hasMatch())
        return -1;
    return m.captured(1).toInt() * 3600 + m.captured(2).toInt() * 60 + m.captured(3).toDouble();
}

// Sets a crop sheet field as a person types into it.
void type(CropWndCtrl &sheet, QLineEdit *field, int pixels)
{
    field->setFocus();
    sheet.controlTextDidBeginEditing(field);
    field->setText(QString::number(pixels));
    sheet.controlTextDidEndEditing(field);
}

// Ten photos of odd sizes and 25 s of music, edited in the slideshow editor through its own
// sheets (the theme "Cross Fade" at 1.5 s a photo, two crops, one photo moved, the music
// added), then produced by the burn controller's real encoding into a VIDEO_TS folder: the
// title lasts what the model gives, (first + last + n - 2) photo times; the music runs to
// its end and fades over its last second; and the frame in the middle of every photo's time
// shows that photo in the new order, the cropped ones only their kept quadrant.
TEST(SlideshowEditedToDisc, TenOddPhotosWithMusicPlayAsEditedOnTheDisc)
{
    (void)SlideshowFixtures::resourcesDir();
    const MenuFixtures::ProjectAspect aspect(0); // 4:3
    const QStringList paths = makePhotos(TestSupport::freshFolder("slideshow-disc-photos"));
    SkippedFiles::List refused;
    // The project keeps the source; its clips hold it only weakly.
    const auto source = SectionDataResource::resourceWithImagePaths(paths, &refused);
    const auto media = SectionDataResource::createMediaDataWithResource(source);
    ASSERT_EQ(SkippedFiles::message(refused), QString());
    ASSERT_TRUE(media && media->isImageData());
    const auto section = media->sectionItem();
    ASSERT_TRUE(section && section->superResource() == source);
    const auto slideshow = source->imageSource();
    ASSERT_TRUE(slideshow);
    std::vector<int> expected(kCount);
    std::iota(expected.begin(), expected.end(), 0);
    ASSERT_EQ(photoOrder(*slideshow), expected);
    const QString music = ProductionFixtures::music(25);

    QMainWindow window;
    window.resize(1100, 850);
    window.show();
    const auto editor = RenderEditWndCtrl::makeImageEditController(&window, [] {});
    const auto idle
        = [&] { return eventually([&] { return !editor->isBusy(); }, Between::ProcessEvents); };
    whileOpenRun(
        editor.get(), [&] { editor->startEditting(slideshow); },
        [&] {
            ASSERT_TRUE(idle());
            ASSERT_EQ(editor->thumbnailViews().size(), size_t(kCount));

            SlideshowWndCtrl *themes = editor->slideshowWindow();
            whileOpenRun(
                editor.get(), [&] { editor->themesButton()->click(); },
                [&] {
                    QuartzPreviewView *tile = themes->previewViewOfName("Cross Fade.qtz");
                    ASSERT_NE(tile, nullptr);
                    QTest::mouseClick(tile, Qt::LeftButton, {}, QPoint(80, 60));
                    themes->durationSlider()->setValue(int(kPerPhoto * 10));
                },
                [&] { themes->doneButton()->click(); });
            ASSERT_TRUE(idle());

            for (const int photo : kCropped) {
                SCOPED_TRACE(photo);
                QTest::mouseClick(
                    editor->thumbnailViews()[size_t(photo)], Qt::LeftButton, {}, QPoint(50, 50));
                ASSERT_EQ(editor->oPhotoItem(), slideshow->mtAryPhotoItems()[size_t(photo)]);
                CropWndCtrl *crop = editor->cropWindow();
                whileOpenRun(
                    editor.get(), [&] { editor->cropButton()->click(); },
                    [&] {
                        // Half the width and height from the bottom-left corner, which the
                        // fields keep: the bottom-left quadrant.
                        type(*crop, crop->widthField(), kSizes[photo].width() / 2);
                        type(*crop, crop->heightField(), kSizes[photo].height() / 2);
                    },
                    [&] { crop->doneButton()->click(); });
                ASSERT_TRUE(idle());
            }

            SortWndCtrl *sort = editor->sortWindow();
            whileOpenRun(
                editor.get(), [&] { editor->sortButton()->click(); },
                [&] {
                    ASSERT_TRUE(eventually(
                        [&] {
                            return !sort->isBuilding()
                                && sort->thumbnailViews().size() == size_t(kCount);
                        },
                        Between::ProcessEvents));
                    sort->cancelAllThumbnailViews();
                    sort->thumbnailViews()[kMoved]->setBIsChoosen(true);
                    sort->resortAtIndex(1);
                },
                [&] { sort->doneButton()->click(); });
            ASSERT_TRUE(idle());

            AudioLineCtrl *musicWindow = editor->audioLineCtrl();
            whileOpenRun(
                editor.get(), [&] { editor->musicButton()->click(); },
                [&] {
                    musicWindow->dragAudioPaths({ music }, -1);
                    ASSERT_TRUE(eventually(
                        [&] {
                            return musicWindow->pendingImports() == 0
                                && musicWindow->getAudioItems().size() == 1;
                        },
                        Between::ProcessEvents));
                },
                [&] { musicWindow->doneButton()->click(); });
            ASSERT_TRUE(idle());
        },
        [&] { editor->doneButton()->click(); });

    // The model holds the edits.
    EXPECT_EQ(slideshow->oSlideshowItem()->strSlideshowName(), "Cross Fade.qtz");
    EXPECT_DOUBLE_EQ(slideshow->slideshowMetaDuration(), kPerPhoto);
    std::vector<int> order = { 0, kMoved };
    for (int i = 1; i < kCount; ++i)
        if (i != kMoved)
            order.push_back(i);
    ASSERT_EQ(photoOrder(*slideshow), order);
    for (const auto &photo : slideshow->mtAryPhotoItems()) {
        const int index = photoOf(*photo);
        SCOPED_TRACE(index);
        EXPECT_EQ(photo->oCropItem()->isCropped(), isCropped(index));
    }
    ASSERT_EQ(slideshow->audioItems().size(), 1u);
    const double first = slideshow->slideshowFirstRatio();
    const double last = slideshow->slideshowLastRatio();
    const double length = (first + last + kCount - 2) * kPerPhoto;
    EXPECT_NEAR(slideshow->slideshowDuration(), length, 1e-9);

    // What the content list does after the editor: the clip takes the slideshow's length.
    media->setImageDataDuration(slideshow->slideshowDuration());
    section->setEndTimeInMedia(int64_t(slideshow->slideshowDuration() * 1000000.0));

    using namespace ProductionFixtures;
    auto disc = std::make_shared<DVDLibrary>();
    disc->setFormat(DVDVideoFormatNTSC);
    disc->setAspectType(DVDAspectType4x3);
    disc->setNoMenu(true);
    disc->setTitles({ titleOf({ chapterOf(media->segmentMovies()) }) });
    const QString destination = BurnDVDOutputName::outputPathFor(BurnDVDOutputName::OutputFolder,
        TestSupport::freshFolder(QStringLiteral("slideshow-disc")), QStringLiteral("SLIDESHOW"));
    const QStringList alerts = BurnDVDFixtures::burnToFolder(disc, destination);
    ASSERT_TRUE(alerts.isEmpty()) << alerts.join('\n').toStdString();

    const double seconds = lsdvdLength(destination);
    EXPECT_NEAR(seconds, length, 0.1);
    const QString vob = destination + QStringLiteral("/VIDEO_TS/VTS_01_1.VOB");
    ASSERT_TRUE(QFileInfo::exists(vob));

    // The music runs to the end and fades over its last second: loud from the start until a
    // second before the end, at most a fifth of that near the end.
    const double start = TestSupport::maxVolume(vob, 0.2, 0.5);
    const double beforeFade = TestSupport::maxVolume(vob, length - 1.6, 0.5);
    const double end = TestSupport::maxVolume(vob, length - 0.2, 0.2);
    EXPECT_GT(start, -30);
    EXPECT_GT(beforeFade, -30);
    EXPECT_NEAR(beforeFade, start, 3);
    EXPECT_LT(end, beforeFade - 12) << "start " << start << " end " << end;

    // Each photo's span (the first lasts first ratio times the photo time, the last last
    // ratio times it) ends in the cross fade into the next photo. Just after each boundary
    // the frame shows only the photo of that place, in the new order; in the middle of the
    // span too; just before the next boundary it is a blend of the two. A cropped photo
    // fills the frame with its kept quadrant.
    constexpr double rate = 30000.0 / 1001.0;
    const std::vector<QImage> frames = smallFrames(vob, QSize(72, 48));
    ASSERT_NEAR(frames.size() / rate, length, 0.2);
    const auto frameAt = [&](double t) {
        return frames[std::min(size_t(std::lround(t * rate)), frames.size() - 1)];
    };
    const auto centreOf = [](const QImage &frame) { return frame.pixelColor(36, 24); };
    double spanStart = 0;
    for (int k = 0; k < kCount; ++k) {
        const int photo = order[size_t(k)];
        SCOPED_TRACE(QStringLiteral("place %1, photo %2").arg(k).arg(photo).toStdString());
        const double span = kPerPhoto * (k == 0 ? first : k == kCount - 1 ? last : 1);
        for (const double at : { spanStart + 0.1, spanStart + span / 2 }) {
            SCOPED_TRACE(at);
            const QImage frame = frameAt(at);
            const QColor centre = centreOf(frame);
            EXPECT_TRUE(near(centre, colourOf(photo))) << describe(centre).toStdString() << " for "
                                                       << describe(colourOf(photo)).toStdString();
            if (isCropped(photo))
                for (const double fx : { 0.3, 0.7 })
                    for (const double fy : { 0.3, 0.7 }) {
                        const QColor c = frame.pixelColor(int(72 * fx), int(48 * fy));
                        EXPECT_TRUE(near(c, colourOf(photo)))
                            << fx << ", " << fy << ": " << describe(c).toStdString();
                    }
        }
        if (k + 1 < kCount) {
            // Between the two colours, near neither.
            const QColor a = colourOf(photo), b = colourOf(order[size_t(k) + 1]);
            const QColor mixed = centreOf(frameAt(spanStart + span - 0.2));
            EXPECT_FALSE(near(mixed, a, 20) || near(mixed, b, 20)) << describe(mixed).toStdString();
            for (const auto &[x, low, high] : { std::tuple { mixed.red(), a.red(), b.red() },
                     std::tuple { mixed.green(), a.green(), b.green() },
                     std::tuple { mixed.blue(), a.blue(), b.blue() } }) {
                EXPECT_GE(x, std::min(low, high) - 25) << describe(mixed).toStdString();
                EXPECT_LE(x, std::max(low, high) + 25) << describe(mixed).toStdString();
            }
        }
        spanStart += span;
    }
}

} // namespace
