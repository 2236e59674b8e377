#pragma once

// Media, pictures and a whole sample project shared by the application-model tests. Media
// files are made once with the ffmpeg program into <build>/fixtures and reused; a test
// imports copies of them from a folder of its own, so that it may delete or replace them.

#include <AppExtention/Function/ProjectRoots.h>

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class BackgroundRenderData;
class CustomButtonImageResource;
class DVDPage;
class DVDPageData;
class DVDPageItem;
class DVDTitleData;
class MediaData;
class MusicData;
class PlayableMovie;
class SectionDataResource;

namespace ProjectFixtures {

// MPEG-4 video 320x240 25 fps with AAC audio, 2 s.
QString video();
// Videos of a tenth of a second (one frame at 10 fps) and of 0.3 s, without audio.
QString tenthSecondVideo();
QString shortVideo();
// WAV, 16-bit 48 kHz stereo, 2 s: audio only.
QString audio();
// 30 s, 160x120 at 10 fps, Matroska, with a chapter mark at each of those times (seconds).
QString chapteredVideo(const std::vector<double> &marks);
// A concatenation script over chapteredVideo({}) beside it, whose chapter marks start at
// those times (seconds; a concatenation script may hold negative ones, no file can).
QString concatScriptWithChapters(const std::vector<double> &marks);
// Pictures that show their frame number (NumberedFrames), 320x240 at 10 fps, with a tone;
// 6 s or 60 s long.
QString numberedVideo(int seconds);
// 1920x1080, 1 s.
QString hdVideo();
// 3 s of a still checkerboard of 8-pixel black and white squares, 320x240 at 25 fps: a
// picture whose every part shows whether it was blurred.
QString checkerVideo();
// 2 s, 320x240, with two audio tracks.
QString twoTrackVideo();
// A SubRip file of two cues (0.5 to 1.5 s "Café crème", 1.5 to 3 s "Noël") in ISO Latin 1.
QString latin1Subtitle();
// A PNG pattern picture of that size in the fixtures folder.
QString picture(const QString &name, int width, int height);

// The frame of the movie at that time as the frame pipeline edits it; null without one.
QImage editedFrameAt(const std::shared_ptr<PlayableMovie> &movie, int64_t time);
// The number a picture of numberedVideo shows (NumberedFrames::numberOf); -1 when unclear.
int numberShownBy(const QImage &picture);

// A copy of the file in folder (made when missing); its path.
QString copyInto(const QString &file, const QString &folder, const QString &name = QString());

// The sample project: two list pages; the first holds a title of two clips (a merged clip
// split into two chapters of one video, and a clip of a second video with two kept ranges),
// the second a title holding a slideshow of three photos with music. Both top menu pages
// play the same background music, and their play buttons use one custom button picture.
// The first title opens a sub page with an item per clip. The second top page shows a
// background slideshow of two pictures; the other pages have the default drawer.
struct Sample
{
    ProjectRoots::Snapshot roots;
    QString mediaFolder; // the imported files
    QString videoA, videoB, pageMusic, slideshowMusic, button;
    QStringList photos;
    std::shared_ptr<SectionDataResource> sourceA, sourceB, slideshowSource;
    std::shared_ptr<DVDPageData> listPage1, listPage2;
    std::shared_ptr<DVDTitleData> title1, title2;
    std::shared_ptr<MediaData> merged, chapter1, chapter2, clipB, slideshowClip;
    std::shared_ptr<DVDPage> top1, sub1, top2;
    std::shared_ptr<DVDPageItem> titleItem1, titleItem2, mergedItem, clipBItem;
    std::shared_ptr<MusicData> music;
    std::shared_ptr<BackgroundRenderData> pageSlideshow;
    std::shared_ptr<CustomButtonImageResource> customButton;
};
// Builds it from copies of the fixtures in a fresh scratch folder of that name; the photo
// working copies go to a folder of their own there.
Sample buildSample(const QString &name);

// The inode of the file at path (links followed); 0 when there is none.
uint64_t inodeOf(const QString &path);
// Every file under a folder (its package-relative path) with its bytes, to tell whether
// anything changed.
std::map<QString, QByteArray> snapshotOf(const QString &folder);

// A fresh folder of that name under <build>/test-output, kept after the run for review.
QString testOutputFolder(const QString &name);

// Runs support/craft_archive.py: a crafted copy of an archive; false when it failed.
bool craftArchive(const QString &from, const QString &to, const QStringList &operation);

} // namespace ProjectFixtures
