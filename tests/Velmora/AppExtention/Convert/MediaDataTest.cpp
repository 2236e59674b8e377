/*
 * Follows a clip through a project: import from a file, division into pieces, copying, and a save
 * and reopen of the package. Edits live on the movie objects while a clip is open and in a
 * dictionary of attributes when it is saved; loading applies that dictionary to a fresh movie, so
 * an absent key leaves the fresh value. Clips, ranges, titles and pages refer to each other in
 * both directions, and the tests check several of these links beside the values. Clip times are in
 * microseconds, those of trim items in seconds.
 */
#include <AppExtention/Convert/Clip/MosaicItem.h>
#include <AppExtention/Convert/Clip/MovieTrimItem.h>
#include <AppExtention/Convert/Clip/SubtitleTextEncoding.h>
#include <AppExtention/Convert/Clip/VCMovie.h>
#include <AppExtention/Convert/DVDFileSource.h>
#include <AppExtention/Convert/DVDPageData.h>
#include <AppExtention/Convert/DVDPageItem.h>
#include <AppExtention/Convert/DVDResource.h>
#include <AppExtention/Convert/DVDTitleData.h>
#include <AppExtention/Convert/DataResource.h>
#include <AppExtention/Convert/MediaData.h>
#include <AppExtention/Convert/MediaSectionItem.h>
#include <AppExtention/Convert/MovieAttributes.h>
#include <AppExtention/Convert/MusicData.h>
#include <AppExtention/Convert/ProjectPackage.h>
#include <AppExtention/Convert/SectionDataResource.h>

#include "TestSupport.h"
#include "support/ClockMovie.h"
#include "support/ProjectFixtures.h"

#include <archive/KeyValueTable.h>
#include <source/LMFFMedia.h>
#include <timeline/LMFFMovie.h>

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QPainter>

#include <set>

namespace {

// Builds a trim from seconds on the edit axis; segmentMovies() turns these into microseconds in
// the source. Without a third argument there is no fade.
std::shared_ptr<MovieTrimItem> range(double start, double duration, double fadeIn = 0)
{
    auto item = std::make_shared<MovieTrimItem>();
    item->setStart(start);
    item->setDuration(duration);
    item->setFadeIn(fadeIn);
    return item;
}

// A new project holding one list page with one title, empty.
struct Project
{
    Project()
    {
        snapshot = ProjectPackage::newProject();
        // The roots are set before the page exists. They share the snapshot's data resource, so
        // the page added below is also what a save through roots writes.
        roots.setRoots(snapshot);
        page = std::make_shared<DVDPageData>();
        title = std::make_shared<DVDTitleData>();
        page->addTitleData(title);
        // The link is needed both ways: the page lists the title, and the title knows its page.
        title->setSuperPage(page);
        snapshot.dateResource->addDvdPageToArray(page);
    }
    // Imports the file and puts its clip into the title.
    std::shared_ptr<MediaData> import(const QString &path)
    {
        auto clip = SectionDataResource::createMediaDataWithResource(
            SectionDataResource::resourceWithPath(path), snapshot);
        // A file that yields no clip leaves the title untouched, and the caller gets the null
        // pointer to check.
        if (clip) {
            title->addMediaData(clip);
            clip->flushSuperTitleData(title);
        }
        return clip;
    }

    // The tests reach the project's parts through the snapshot, while saving and loading take the
    // roots.
    ProjectRoots::Snapshot snapshot;
    ProjectRoots roots;
    std::shared_ptr<DVDPageData> page;
    std::shared_ptr<DVDTitleData> title;
};

// Gives null when the clip's movie is of another class, so it suits clips made from files. The
// clip itself must not be null.
std::shared_ptr<LMFFMovie> decoded(const std::shared_ptr<MediaData> &clip)
{
    return std::dynamic_pointer_cast<LMFFMovie>(clip->ffmovie());
}

TEST(MediaData, AnImportMakesTheClipAndRegistersOnlyWhatItUses)
{
    Project project;
    const QString folder = TestSupport::freshFolder(QStringLiteral("media-import"));
    const QString video = ProjectFixtures::copyInto(
        ProjectFixtures::video(), folder, QStringLiteral("beach.walk.mp4"));
    const auto clip = project.import(video);
    ASSERT_TRUE(clip);
    // Only the last suffix is dropped from the name: the first dot of "beach.walk.mp4" stays.
    EXPECT_EQ(clip->name(), QStringLiteral("beach.walk"));
    EXPECT_EQ(clip->path(), video);
    EXPECT_FALSE(clip->isImageData());
    ASSERT_TRUE(clip->vcmovie());
    EXPECT_FALSE(clip->previewImage().isNull());
    EXPECT_EQ(clip->vcmovie()->thumbnail(), clip->previewImage());
    const auto sources = project.snapshot.dateResource->sectionDataResourceArray();
    ASSERT_EQ(sources.size(), 1u);
    ASSERT_EQ(sources[0]->mediaSectionArray().size(), 1u);
    // The range and the clip must point at each other: the source lists the range the clip holds,
    // and the range names the clip.
    EXPECT_EQ(sources[0]->mediaSectionArray()[0], clip->sectionItem());
    EXPECT_EQ(clip->sectionItem()->associatedMedia(), clip);
    // The clip takes the project's menu size.
    EXPECT_EQ(clip->vcmovie()->videoOutputSize(), project.snapshot.dvd->dvdVideoSize());

    // A video of 0.3 s gives a range but no clip: neither the range nor the source stays,
    // and no save copies the file.
    const QString shortVideo = ProjectFixtures::copyInto(ProjectFixtures::shortVideo(), folder);
    const auto source = SectionDataResource::resourceWithPath(shortVideo);
    // Making a range by hand first shows that the source can give one, so the failure on the next
    // line is the clip's. That failure must also remove the range made here.
    ASSERT_TRUE(source->createMediaSectionItem());
    EXPECT_FALSE(SectionDataResource::createMediaDataWithResource(source, project.snapshot));
    EXPECT_TRUE(source->mediaSectionArray().empty());
    // The one source and the one package entry left are those of the first video.
    EXPECT_EQ(project.snapshot.dateResource->sectionDataResourceArray().size(), 1u);
    EXPECT_EQ(ProjectPackage::packageEntries(project.snapshot).size(), 1u);
    // An audio file gives not even a range.
    EXPECT_FALSE(project.import(ProjectFixtures::audio()));
}

TEST(MediaData, PiecesArePlacedInTheSourceByTheRange)
{
    auto movie = std::make_shared<ClockMovie>();
    auto clip = std::make_shared<VCMovie>();
    clip->setMovie(movie);
    clip->setTrimStart(10000000);
    // The clip's own stop lies 2 s past the range's end at 18 s, so a piece ending at 18 s proves
    // that the range decides.
    clip->setTrimStop(20000000);
    auto media = std::make_shared<MediaData>();
    media->setVcmovie(clip);
    auto section = std::make_shared<MediaSectionItem>();
    section->setStartTimeInMedia(10000000);
    section->setEndTimeInMedia(18000000);
    media->setSectionItem(section);

    // Without trims: the range itself.
    auto pieces = media->segmentMovies();
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0]->trimStart(), 10000000);
    EXPECT_EQ(pieces[0]->trimStop(), 18000000);

    // Trims on the edit axis, which starts at the range's start.
    clip->setTrimArray({ range(2, 1, 0.5), range(5, 1) });
    // With the range starting at 10 s, the trim at 2 s for 1 s becomes 12 s to 13 s and the one at
    // 5 s becomes 15 s to 16 s. The fade of 0.5 s becomes 500000.
    pieces = media->segmentMovies();
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0]->trimStart(), 12000000);
    EXPECT_EQ(pieces[0]->trimStop(), 13000000);
    EXPECT_EQ(pieces[0]->fadeIn(), 500000);
    EXPECT_EQ(pieces[1]->trimStart(), 15000000);
    EXPECT_EQ(pieces[1]->trimStop(), 16000000);
    // A piece points to the clip's movie object instead of having one of its own, so a change to
    // that movie reaches the pieces too.
    EXPECT_EQ(pieces[1]->movie(), clip->movie());

    // A clip without a movie gives an empty list, so a caller that takes front() has to know there
    // is a movie.
    EXPECT_TRUE(std::make_shared<MediaData>()->segmentMovies().empty());
}

TEST(MediaData, ACopyKeepsTheEditsAndTakesTheRangeOver)
{
    auto original = std::make_shared<MediaData>();
    auto section = std::make_shared<MediaSectionItem>();
    original->setSectionItem(section);
    section->setAssociatedMedia(original);
    original->setName(QStringLiteral("clip"));
    original->setAudioTreamTag(1);
    // The title mark and the menu item are set here so that their absence from the copy shows they
    // are left behind on purpose, not merely unset.
    original->setIsTitle(true);
    original->setMenuItem(std::make_shared<DVDPageItem>());
    Platform::ValueMap edits;
    edits[QStringLiteral("trimStart")] = int64_t(500000);
    edits[QStringLiteral("hflip")] = true;
    original->setMovieAttributes(edits);

    auto copy = MediaData::copyMediaFromMedia(original);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->name(), QStringLiteral("clip"));
    // A clip whose source is missing has nothing but these to save again.
    ASSERT_TRUE(copy->movieAttributes());
    EXPECT_EQ(*copy->movieAttributes(), edits);
    EXPECT_EQ(copy->audioTreamTag(), 1);
    EXPECT_FALSE(copy->isTitle());
    EXPECT_FALSE(copy->menuItem());
    // Both clips now hold the same range object, but its link back names the copy.
    EXPECT_EQ(copy->sectionItem(), section);
    EXPECT_EQ(section->associatedMedia(), copy);

    // The clip moved away from goes; the range stays with its copy.
    original.reset();
    // Destroying the original must not clear a link that has passed to the copy.
    EXPECT_EQ(section->associatedMedia(), copy);
    copy.reset();
    // The range does not keep its clip alive: once the last owner lets go, the link reads as null.
    EXPECT_FALSE(section->associatedMedia());

    // A merged clip: no range, a new list of the same chapters.
    auto merged = std::make_shared<MediaData>();
    auto chapter = std::make_shared<MediaData>();
    merged->setHasSubMedia(true);
    merged->setSubMediaArray({ chapter });
    chapter->setSectionItem(section);
    const auto mergedCopy = MediaData::copyMediaFromMedia(merged);
    EXPECT_FALSE(mergedCopy->sectionItem());
    EXPECT_EQ(mergedCopy->subMediaArray(), merged->subMediaArray());
    // This second call completes the copy of a merged clip: after it, the chapters name the copy
    // as their parent and are marked as sub media.
    MediaData::copyMediaEditEndWithMedia(mergedCopy);
    EXPECT_EQ(chapter->superMediaData(), mergedCopy);
    EXPECT_TRUE(chapter->isSubMedia());
}

TEST(MediaData, AbsentEditsKeepTheFreshClipsValues)
{
    const auto clip = VCMovie::movieWithPath(ProjectFixtures::video());
    ASSERT_TRUE(clip);
    const int64_t end = clip->trimStop();
    // The clip must be longer than the times set below, 250000 and 700000, so that they fall
    // inside it.
    ASSERT_GT(end, 1000000);
    const auto movie = std::dynamic_pointer_cast<LMFFMovie>(clip->movie());
    const double volume = movie->volume();

    // An older project: a dictionary without "trimStop", "watermarkOpacity", "volume" or
    // the watermark's font and colour.
    Platform::ValueMap older;
    older[QStringLiteral("trimStart")] = int64_t(250000);
    older[QStringLiteral("enableWatermark")] = true;
    older[QStringLiteral("hflip")] = true;
    // Only the keys present are written to the clip; the expectations below split into the three
    // given values and the ones that must stay as they were.
    MovieAttributes::applyToMovie(older, clip);
    EXPECT_EQ(clip->trimStart(), 250000);
    EXPECT_EQ(clip->trimStop(), end); // not 0, which would empty the clip
    EXPECT_FLOAT_EQ(clip->watermarkOpacity(), 1.0f); // not 0, which would hide it
    EXPECT_DOUBLE_EQ(clip->watermarkTextFont().pointSizeF(), 80);
    EXPECT_EQ(clip->watermarkTextColor(), QColor(Qt::white));
    EXPECT_TRUE(clip->enableWatermark());
    EXPECT_TRUE(movie->hflip());
    EXPECT_DOUBLE_EQ(movie->volume(), volume);
    EXPECT_TRUE(clip->mosaicArray().empty());
    EXPECT_EQ(clip->subtitleEncoding(), 0u);
    // ... nor the subtitle's look: the engine's default look.
    EXPECT_FALSE(movie->subtitleColor().isValid());
    EXPECT_FALSE(movie->subtitleFont());
    EXPECT_FLOAT_EQ(movie->subtitlePosition(), 0);

    // Without "trimStart" the clip starts at 0, where a fresh clip starts.
    const auto fromStart = VCMovie::movieWithPath(ProjectFixtures::video());
    ASSERT_TRUE(fromStart);
    ASSERT_EQ(fromStart->trimStart(), 0);
    Platform::ValueMap withoutStart;
    withoutStart[QStringLiteral("trimStop")] = int64_t(700000);
    MovieAttributes::applyToMovie(withoutStart, fromStart);
    EXPECT_EQ(fromStart->trimStart(), 0);
    EXPECT_EQ(fromStart->trimStop(), 700000);

    // A value of the wrong kind in a project file is refused before anything is applied.
    Platform::ValueMap wrong;
    wrong[QStringLiteral("mosaicArray")] = QStringLiteral("regions");
    // An empty reason means the dictionary is acceptable, so each wrong one has to give some text.
    EXPECT_FALSE(MovieAttributes::invalidReason(wrong).isEmpty());
    // Cleared between cases, so that each refusal is due to the one key under test.
    wrong.clear();
    wrong[QStringLiteral("subtitleFileSource")] = int64_t(3);
    EXPECT_FALSE(MovieAttributes::invalidReason(wrong).isEmpty());
    wrong.clear();
    // The second field of a font string is its point size; 100000 is refused although the string
    // is otherwise well formed.
    wrong[QStringLiteral("watermarkTextFont")] = QStringLiteral("Sans,100000,-1,5,400,0,0,0,0,0");
    EXPECT_FALSE(MovieAttributes::invalidReason(wrong).isEmpty());
    // The first three have the wrong kind of value; the last two are numbers, but outside the 0 to
    // 1 a subtitle position may have.
    const std::pair<const char *, Platform::Value> wrongLooks[] = {
        { "subtitleColor", QStringLiteral("yellow") },
        { "subtitleFont", int64_t(40) },
        { "subtitlePosition", QStringLiteral("low") },
        { "subtitlePosition", 1.5 },
        { "subtitlePosition", -0.25 },
    };
    for (const auto &[key, value] : wrongLooks) {
        wrong.clear();
        wrong[QString::fromLatin1(key)] = value;
        EXPECT_FALSE(MovieAttributes::invalidReason(wrong).isEmpty()) << key;
    }
}

TEST(MediaData, TheChosenAudioTrackIsAppliedAgain)
{
    const QString video = ProjectFixtures::twoTrackVideo();
    ASSERT_FALSE(video.isEmpty());
    struct Case
    {
        int64_t tag;
        // No value stands for every track, which differs from a set naming them.
        LMFFMovie::IndexSet selected;
    };
    // 99 (all tracks) and a track the file lacks keep the fresh movie's choice: all.
    const Case cases[] = { { 1, std::set<int> { 1 } }, { 0, std::set<int> { 0 } },
        { 99, std::nullopt }, { 7, std::nullopt } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tag);
        // A project of its own for each case keeps one choice of track from carrying over to the
        // next.
        Project project;
        const auto clip = project.import(video);
        ASSERT_TRUE(clip);
        ASSERT_EQ(decoded(clip)->audioStreams().size(), 2);
        clip->setAudioTreamTag(c.tag);
        // The edits have to be written to the dictionary before the reload, which builds the movie
        // again and then applies the tag. That is why decoded() is asked afresh afterwards.
        clip->newMediaEditDic();
        clip->loadVCMovieFromProject(project.snapshot.dvd);
        EXPECT_EQ(decoded(clip)->selectAudioStreams(), c.selected);
    }
}

TEST(MediaData, ThumbnailsOfMoviesAndTheDefault)
{
    const auto clip = VCMovie::movieWithPath(ProjectFixtures::video());
    ASSERT_TRUE(clip);
    EXPECT_EQ(MediaData::thumbnailForMovie(clip->movie()).size(), QSize(320, 240));
    EXPECT_EQ(MediaData::thumbnailForVcMovie(clip).size(), QSize(320, 240));
    // A null clip is accepted and gives a null picture, not the default one.
    EXPECT_TRUE(MediaData::thumbnailForVcMovie(nullptr).isNull());
    EXPECT_EQ(MediaData::defaultImage().size(), QSize(160, 90));
}

// Draws a mark with an opaque yellow left half and a half transparent blue right half, so that a
// save losing either colour or alpha would show.
QImage markPicture()
{
    QImage picture(64, 32, QImage::Format_ARGB32);
    // A new QImage has undefined pixels, and the translucent blue is blended over what is there,
    // so the ground must be cleared first.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.fillRect(0, 0, 32, 32, Qt::yellow);
    painter.fillRect(32, 0, 32, 32, QColor(0, 0, 255, 128));
    return picture;
}

// Sets every edit a user can make on the clip.
void editEverything(const std::shared_ptr<MediaData> &media)
{
    const auto clip = media->vcmovie();
    const auto movie = decoded(media);
    movie->setHflip(true);
    movie->setRotate(180);
    movie->setSaturation(0.7f);
    movie->setBrightness(0.55f);
    movie->setContrast(0.3f);
    movie->setHue(0.45f);
    movie->setEffectName(QStringLiteral("Color Invert"));
    movie->setZoomType(1);
    movie->setCropRect(QRectF(16, 8, 288, 216));
    movie->setOutputVideoSize(QSizeF(720, 480));
    movie->setVolume(1.5);
    clip->setTrimStart(600000);
    clip->setTrimStop(1900000);
    clip->setFadeIn(200000);
    clip->setFadeOut(300000);
    // The trims run from 0.6 s to 1.1 s and from 1.3 s to 1.7 s, leaving a gap between them. The
    // first one's start decides the time of the frame compared after reopening.
    clip->setTrimArray({ range(0.6, 0.5, 0.1), range(1.3, 0.4) });
    clip->setEnableWatermark(true);
    clip->setWatermarkType(VCMovie::PictureWatermark);
    clip->setWatermarkText(QStringLiteral("Velmora"));
    QFont font;
    font.setPointSizeF(36);
    font.setBold(true);
    clip->setWatermarkTextFont(font);
    // These fractions do not fall on whole bytes (0.25 of 255 is 63.75), so a colour saved with
    // eight bits a channel would not come back equal.
    clip->setWatermarkTextColor(QColor::fromRgbF(0.25, 0.5, 0.75, 1));
    clip->setWatermarkImage(markPicture());
    clip->setWatermarkRect(QRectF(0.125, 0.25, 0.25, 0.125));
    clip->setWatermarkTextSize(QSizeF(0.5, 0.2));
    clip->setWatermarkOpacity(0.75f);
    auto blur = MosaicItem::initNewMosaic();
    blur->setMosaicMode(1);
    blur->setMosaicRect(QRectF(400, 200, 200, 150));
    blur->setStartTime(0);
    blur->setEndTime(1500000);
    // This region keeps the mode a new one starts with, while the first has a mode set, so both
    // cases are saved. It begins where the first ends, at 1.5 s.
    auto sharp = MosaicItem::initNewMosaic();
    sharp->setMosaicRect(QRectF(10, 10, 100, 100));
    sharp->setStartTime(1500000);
    sharp->setEndTime(2000000);
    clip->setMosaicArray({ blur, sharp });
    clip->setSubtitleEncoding(SubtitleTextEncoding::ISOLatin1);
    media->setAudioTreamTag(1);
    // Choosing a track takes two steps: the tag is stored first and then applied.
    media->applyAudioTreamTag();
    // Done after the watermark's picture, place, opacity and the output size are set, so the
    // helper image is made from the final values.
    clip->updateMovieWatermarkImageHelper();
}

TEST(MediaData, EveryEditSurvivesASaveAndReopen)
{
    Project project;
    const QString folder = TestSupport::freshFolder(QStringLiteral("media-every-edit"));
    // The files are copied because the test deletes the subtitle later, which must not touch the
    // shared fixture.
    const QString video = ProjectFixtures::copyInto(
        ProjectFixtures::twoTrackVideo(), folder, QStringLiteral("a.mkv"));
    const QString subtitle = ProjectFixtures::copyInto(
        ProjectFixtures::latin1Subtitle(), folder, QStringLiteral("a.srt"));
    const auto before = project.import(video);
    ASSERT_TRUE(before);
    editEverything(before);
    // Opened after editEverything(), so the Latin-1 encoding is already set when the subtitle file
    // is given to the clip.
    ASSERT_TRUE(before->vcmovie()->openSubtitlePath(subtitle));
    const int64_t firstTime = before->segmentMovies().front()->trimStart();
    // The picture is taken before the save, as the reference for the one drawn from the reopened
    // project.
    const QImage firstFrame = ProjectFixtures::editedFrameAt(before->ffmovie(), firstTime);
    ASSERT_FALSE(firstFrame.isNull());

    const QString package = folder + QStringLiteral("/out/clip.project");
    ASSERT_TRUE(ProjectPackage::saveAndLoadDocumentAtPath(package, project.roots).ok);
    // The subtitle file is copied into the package like any source.
    const auto subtitleSource = before->subtitleFileSource();
    ASSERT_TRUE(subtitleSource);
    EXPECT_TRUE(QFileInfo(package + QLatin1Char('/') + subtitleSource->packageEntry()).isFile());
    EXPECT_TRUE(
        ProjectPackage::packageEntries(project.snapshot).contains(subtitleSource->packageEntry()));
    // ... also once the file the user chose is gone.
    QFile::remove(subtitle);

    ProjectRoots reopened;
    const auto loaded = ProjectPackage::loadDocumentAtPath(package, reopened);
    ASSERT_TRUE(loaded.ok) << loaded.message.toStdString();
    // With the chosen subtitle file deleted, nothing can be missing only if the package's copy is
    // the one looked up.
    EXPECT_TRUE(loaded.missingFiles.empty());
    const auto clips = reopened.dateResource()->allMediaData();
    ASSERT_EQ(clips.size(), 1u);
    const auto after = clips[0];
    ASSERT_TRUE(after->vcmovie());

    // Attribute by attribute.
    const auto movieBefore = decoded(before);
    const auto movieAfter = decoded(after);
    // Going through the key list itself means that a key added to it later is compared here
    // without a change to the test.
    for (const QString &key : MovieAttributes::movieAttributesKeys())
        EXPECT_EQ(movieAfter->valueForKey(key), movieBefore->valueForKey(key)) << key.toStdString();
    const auto clipBefore = before->vcmovie();
    const auto clipAfter = after->vcmovie();
    for (const QString &key : MovieAttributes::vcmovieAttributesKeys()) {
        // The trims are compared one by one below, by description and fade.
        if (key == QLatin1String("trimArray"))
            continue;
        EXPECT_EQ(clipAfter->valueForKey(key), clipBefore->valueForKey(key)) << key.toStdString();
    }
    ASSERT_EQ(clipAfter->trimArray().size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(
            clipAfter->trimArray()[i]->description(), clipBefore->trimArray()[i]->description());
        // The fade is checked separately from the description, so its survival does not depend on
        // what that text contains.
        EXPECT_EQ(clipAfter->trimArray()[i]->fadeIn(), clipBefore->trimArray()[i]->fadeIn());
    }
    const VCMovie::MosaicList regionsAfter = clipAfter->mosaicArray();
    const VCMovie::MosaicList regionsBefore = clipBefore->mosaicArray();
    ASSERT_EQ(regionsAfter.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const auto &a = regionsAfter[i];
        const auto &b = regionsBefore[i];
        EXPECT_EQ(a->mosaicMode(), b->mosaicMode());
        EXPECT_EQ(a->mosaicRect(), b->mosaicRect());
        EXPECT_EQ(a->startTime(), b->startTime());
        EXPECT_EQ(a->endTime(), b->endTime());
    }
    EXPECT_EQ(clipAfter->subtitleEncoding(), SubtitleTextEncoding::ISOLatin1);
    // The path must lead into the package, not to the file the user first chose.
    EXPECT_EQ(
        clipAfter->subtitlePath(), package + QLatin1Char('/') + subtitleSource->packageEntry());
    ASSERT_TRUE(movieAfter->subtitle());
    // The accented letters are single bytes in Latin-1 and not valid UTF-8 in this text, so a
    // wrong encoding would show in them.
    EXPECT_EQ(movieAfter->subtitle()->subtitleStringAtTime(1000000), QStringLiteral("Café crème"));
    EXPECT_EQ(after->audioTreamTag(), 1);
    // The stored tag alone is not enough: the reopened movie must have the track selected as well.
    EXPECT_EQ(movieAfter->selectAudioStreams(), LMFFMovie::IndexSet(std::set<int> { 1 }));

    // The first frame is the same picture.
    ASSERT_EQ(after->segmentMovies().front()->trimStart(), firstTime);
    const QImage reopenedFrame = ProjectFixtures::editedFrameAt(after->ffmovie(), firstTime);
    // Comparing the whole picture also checks that the edits take effect together, beyond being
    // stored with equal values.
    EXPECT_EQ(reopenedFrame, firstFrame);

    // A second save keeps the one copy of the subtitle file under the same name.
    ASSERT_TRUE(ProjectPackage::saveAndLoadDocumentAtPath(package, reopened).ok);
    EXPECT_EQ(after->subtitleFileSource()->savedFileName(), subtitleSource->savedFileName());
    EXPECT_TRUE(QFileInfo(package + QLatin1Char('/') + subtitleSource->packageEntry()).isFile());
}

// The subtitle's look is kept beside its file: after a save and a reopen the clip draws its
// subtitle as before, not as a clip without a look of its own draws it.
TEST(MediaData, TheSubtitleLookSurvivesASaveAndReopen)
{
    Project project;
    const QString folder = TestSupport::freshFolder(QStringLiteral("media-subtitle-look"));
    const QString video
        = ProjectFixtures::copyInto(ProjectFixtures::video(), folder, QStringLiteral("a.mp4"));
    const QString subtitle = ProjectFixtures::copyInto(
        ProjectFixtures::latin1Subtitle(), folder, QStringLiteral("a.srt"));
    const auto before = project.import(video);
    ASSERT_TRUE(before);
    ASSERT_TRUE(before->vcmovie()->openSubtitlePath(subtitle));
    // The same clip with the default look: every other edit of it, the subtitle file too.
    const auto plain = VCMovie::movieWithPath(video);
    ASSERT_TRUE(plain);
    // The attributes are read before the look is set below. Taken afterwards, they would carry the
    // look along, and the plain clip would no longer serve as the contrast.
    MovieAttributes::applyToMovie(MovieAttributes::attributesOfMovie(before->vcmovie()), plain);
    // Without a subtitle of its own the plain clip would differ for the wrong reason in the
    // comparison below.
    ASSERT_TRUE(std::dynamic_pointer_cast<LMFFMovie>(plain->movie())->subtitle());

    const auto movie = decoded(before);
    movie->setSubtitleColor(QColor(255, 255, 0));
    QFont font;
    font.setPointSize(40);
    font.setBold(true);
    movie->setSubtitleFont(font);
    movie->setSubtitlePosition(0.3f);
    // Each picture is the first its movie decodes, at a time within the first cue.
    const int64_t cue = 1000000;
    const QImage styled = ProjectFixtures::editedFrameAt(before->ffmovie(), cue);
    ASSERT_FALSE(styled.isNull());
    // Shows that the look changes the picture at this time; otherwise the equality after reopening
    // would prove nothing about it.
    EXPECT_NE(ProjectFixtures::editedFrameAt(plain->movie(), cue), styled);

    const QString package = folder + QStringLiteral("/out/look.project");
    ASSERT_TRUE(ProjectPackage::saveAndLoadDocumentAtPath(package, project.roots).ok);
    ProjectRoots reopened;
    const auto loaded = ProjectPackage::loadDocumentAtPath(package, reopened);
    ASSERT_TRUE(loaded.ok) << loaded.message.toStdString();
    const auto clips = reopened.dateResource()->allMediaData();
    ASSERT_EQ(clips.size(), 1u);
    const auto after = decoded(clips[0]);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->subtitleColor(), QColor(255, 255, 0));
    ASSERT_TRUE(after->subtitleFont());
    EXPECT_EQ(after->subtitleFont()->pointSize(), 40);
    EXPECT_TRUE(after->subtitleFont()->bold());
    EXPECT_FLOAT_EQ(after->subtitlePosition(), 0.3f);
    EXPECT_EQ(ProjectFixtures::editedFrameAt(after, cue), styled);

    // A look beyond what a project may hold is saved as the nearest it may: it opens again.
    after->setSubtitlePosition(2.5f);
    font.setPointSize(5000);
    after->setSubtitleFont(font);
    ASSERT_TRUE(ProjectPackage::saveAndLoadDocumentAtPath(package, reopened).ok);
    ProjectRoots again;
    const auto loadedAgain = ProjectPackage::loadDocumentAtPath(package, again);
    ASSERT_TRUE(loadedAgain.ok) << loadedAgain.message.toStdString();
    // at() throws if the list is empty, which fails the test instead of reading past the end.
    const auto last = decoded(again.dateResource()->allMediaData().at(0));
    EXPECT_FLOAT_EQ(last->subtitlePosition(), 1.0f);
    ASSERT_TRUE(last->subtitleFont());
    EXPECT_EQ(last->subtitleFont()->pointSize(), 1000);
}

TEST(MediaData, EveryClipOfTheListGetsItsMovieWhereverItsRangePoints)
{
    Project project;
    const QString folder = TestSupport::freshFolder(QStringLiteral("media-loader-walk"));
    const auto first = project.import(
        ProjectFixtures::copyInto(ProjectFixtures::video(), folder, QStringLiteral("v.mp4")));
    ASSERT_TRUE(first);
    // A copy in a second title takes the range over; the first clip stays in its title.
    auto second = MediaData::copyMediaFromMedia(first);
    auto title = std::make_shared<DVDTitleData>();
    title->addMediaData(second);
    second->flushSuperTitleData(title);
    project.page->addTitleData(title);
    title->setSuperPage(project.page);
    // Both clips hold one range, and it names the second. A loader going from ranges to clips
    // would therefore miss the first, so the walk has to go over the clips themselves.
    ASSERT_EQ(first->sectionItem()->associatedMedia(), second);

    const QString package = folder + QStringLiteral("/out/p");
    ASSERT_TRUE(ProjectPackage::saveAndLoadDocumentAtPath(package, project.roots).ok);
    ProjectRoots reopened;
    ASSERT_TRUE(ProjectPackage::loadDocumentAtPath(package, reopened).ok);
    const auto clips = reopened.dateResource()->allMediaData();
    ASSERT_EQ(clips.size(), 2u);
    // Each clip must have a movie of some kind after loading, including the one its range does not
    // point back to.
    for (const auto &clip : clips)
        EXPECT_TRUE(clip->vcmovie());
}

TEST(MusicData, PageMusicKeepsItsEditsAcrossAReload)
{
    // Some files give no music item, so a caller has to check for null.
    EXPECT_FALSE(MusicData::musicDataWithPath(ProjectFixtures::tenthSecondVideo()));
    const auto music = MusicData::musicDataWithPath(ProjectFixtures::audio());
    ASSERT_TRUE(music);
    // The length is in seconds, with some tolerance because encoded audio need not end exactly at
    // 2 s.
    EXPECT_NEAR(music->musicDuration(), 2.0, 0.05);
    music->vcmovie()->setTrimStart(500000);
    music->vcmovie()->setFadeOut(250000);
    std::dynamic_pointer_cast<LMFFMovie>(music->ffmovie())->setVolume(0.5);
    // The stop is not edited, so it is noted here to check that the reload does not move it.
    const int64_t end = music->vcmovie()->trimStop();
    // Writes the edits into the dictionary. It must come after the edits and before the reload,
    // which takes its values from there.
    music->newMediaEditDic();

    // Rebuilt from the file: the edits come back, and an older dictionary without "volume"
    // leaves the fresh movie's.
    music->loadVCMovieFromProject();
    EXPECT_EQ(music->vcmovie()->trimStart(), 500000);
    EXPECT_EQ(music->vcmovie()->trimStop(), end);
    EXPECT_EQ(music->vcmovie()->fadeOut(), 250000);
    EXPECT_DOUBLE_EQ(std::dynamic_pointer_cast<LMFFMovie>(music->ffmovie())->volume(), 0.5);
    // This is a copy of the dictionary, so erasing the key has no effect on the music until the
    // copy is set back.
    auto older = *music->movieAttributes();
    older.erase(QStringLiteral("volume"));
    music->setMovieAttributes(older);
    music->loadVCMovieFromProject();
    // A volume of 1.0 where 0.5 was set before shows that the reload starts from a new movie and
    // does not reuse the edited one.
    EXPECT_DOUBLE_EQ(std::dynamic_pointer_cast<LMFFMovie>(music->ffmovie())->volume(), 1.0);
}

} // namespace
