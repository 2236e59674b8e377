// The slideshow editor's figures: the frames a second its preview shows while playing a
// slideshow with a transition template ("Cross Fade") at 960 x 540, with the GUI thread only
// taking the finished pictures; and the milliseconds the photo sort sheet takes to build its
// grid of 200 photos behind the busy sheet. Runs offscreen with the shipped sets.
//
//     slideshow-editor-bench [--seconds N]

#include "View/SlideshowView/RenderEditWndCtrl.h"
#include "View/SlideshowView/SortWndCtrl.h"
#include "slideshow/PhotoItem.h"
#include "slideshow/RenderController.h"
#include "slideshow/RenderItem.h"
#include "slideshow/SlideshowItem.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

// Writes count JPEGs into the folder and returns their paths in index order. Even indexes are
// landscape 1600x1200, odd ones portrait 1200x1600, so a slideshow of them has to fit both shapes.
// The hue steps by 37 degrees: photo 0 is at 0, photo 5 at 185.
QStringList photoFiles(const QString &folder, int count)
{
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        QImage image(i % 2 ? QSize(1200, 1600) : QSize(1600, 1200), QImage::Format_RGB32);
        image.fill(QColor::fromHsv((i * 37) % 360, 180, 220));
        QPainter painter(&image);
        painter.setPen(QPen(Qt::black, 20));
        painter.drawLine(0, 0, image.width(), image.height());
        painter.end();
        const QString path = QDir(folder).filePath(QString("bench%1.jpg").arg(i));
        image.save(path, "JPEG", 85);
        paths << path;
    }
    return paths;
}

} // namespace

int main(int argc, char **argv)
{
    // The platform plugin is chosen while QApplication is constructed, so this has to be set
    // before it.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("SDL_AUDIODRIVER", "dummy");
    if (!qEnvironmentVariableIsSet("VELMORA_RESOURCES"))
        qputenv("VELMORA_RESOURCES", VELMORA_SOURCE_DIR "/Velmora/Resources");
    QApplication app(argc, argv);
    double seconds = 5;
    for (int i = 1; i + 1 < argc; ++i)
        if (QString(argv[i]) == "--seconds")
            seconds = QString(argv[i + 1]).toDouble();
    // Declared ahead of the item and the editor, so it is destroyed after them and the photo files
    // exist for as long as either does.
    QTemporaryDir folder;
    PhotoItem::updateAppTempPath(folder.filePath("temp-photo"));
    QDir().mkpath(folder.filePath("temp-photo"));

    const auto item = RenderItem::renderItemWithPhotoPaths(photoFiles(folder.path(), 6));
    if (const auto fade
        = RenderController::sharedRenderController().informationOfName("Cross Fade.qtz")) {
        // The duration is set after the merge, so 2 stands whatever the template's dictionary
        // brought.
        item->oSlideshowItem()->mergeFromDic(*fade);
        item->oSlideshowItem()->setDDuration(2);
    }
    RenderEditWndCtrl editor;
    editor.setEnumDisplayRatio(RenderEditWndCtrl::Ratio16_9);
    QElapsedTimer clock;
    int64_t start = 0;
    // Queued before startEditting because main never calls exec(): these timers fire only in an
    // event loop that runs inside that call.
    QTimer::singleShot(200, &editor, [&] {
        // Frames counted before play() are subtracted later, so only those shown during playback
        // enter the rate.
        start = editor.displayedFrames();
        clock.start();
        editor.play();
        auto *poll = new QTimer(&editor);
        // poll is captured by value since the outer lambda's local is gone when this runs; the
        // references are to main's own variables.
        QObject::connect(poll, &QTimer::timeout, &editor, [&, poll] {
            // Ends at the time limit or when playback stops by itself, whichever is first; the
            // rate divides by the time really elapsed, not by the requested seconds.
            if (editor.bIsPlaying() && clock.elapsed() < seconds * 1000)
                return;
            const double elapsed = double(clock.elapsed()) / 1000;
            poll->stop();
            editor.setBIsPlaying(false);
            std::printf(
                "editor preview 960x540 (Cross Fade, 6 photos): %.1f frames/s over %.1f s\n",
                double(editor.displayedFrames() - start) / elapsed, elapsed);
            editor.doneButton()->click();
        });
        poll->start(10);
    });
    editor.startEditting(item);

    SortWndCtrl::Items photos;
    const QImage thumbnail
        = PhotoItem::thumbnailOfImage(QImage(QSize(800, 600), QImage::Format_RGB32));
    for (int i = 0; i < 200; ++i) {
        auto photo = std::make_shared<PhotoItem>();
        QImage picture(80, 60, QImage::Format_RGB32);
        picture.fill(QColor::fromHsv((i * 7) % 360, 200, 200));
        photo->setImgThumbnail(picture);
        photos.push_back(photo);
    }
    SortWndCtrl sort;
    QElapsedTimer built;
    QTimer::singleShot(0, &sort, [&] {
        auto *poll = new QTimer(&sort);
        QObject::connect(poll, &QTimer::timeout, &sort, [&, poll] {
            // The count is checked as well as the flag, since isBuilding() alone could not tell a
            // finished grid from one not yet begun.
            if (sort.isBuilding() || sort.thumbnailViews().size() != photos.size())
                return;
            poll->stop();
            std::printf("sort grid of 200 photos ready: %lld ms\n", built.elapsed());
            sort.doneButton()->click();
        });
        poll->start(1);
    });
    // Started right before the call, so the figure covers opening the sheet as well as filling the
    // grid, to within the 1 ms poll.
    built.start();
    sort.startResortingItems(photos);
    return 0;
}
