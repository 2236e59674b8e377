/*
 * Drives a list editor and its project through imports, selections, drops and page changes, then
 * checks the pages, titles, clips and chapters that result. Small media files are generated from
 * ffmpeg argument lists, copied under telling names into one folder per fixture set-up, and handed
 * to the controller. Imports run asynchronously, so the tests process events until isImporting()
 * turns false before they read the project. The project hangs on the application delegate and so
 * is shared state: a fixture set-up installs a new one, and tests that loop over cases call
 * SetUp() again to start each case with an empty page.
 */
#include <AppExtention/Convert/DVDPageData.h>
#include <AppExtention/Convert/DVDTitleData.h>
#include <AppExtention/Convert/DataResource.h>
#include <AppExtention/Convert/MediaData.h>
#include <AppExtention/Convert/MediaSectionItem.h>
#include <AppExtention/Convert/ProjectPackage.h>
#include <AppExtention/Convert/SectionDataResource.h>
#include <AppExtention/Convert/TitleDataView.h>
#include <AppExtention/Function/ControllerFunction.h>
#include <View/ListEditView/ListEditViewControllerImp.h>
#include <View/ListEditView/ListTableView.h>
#include <View/ListEditView/MediaRowView.h>
#include <View/ListEditView/TitleRowView.h>
#include <View/VideoEditView/VideoEditWindowController.h>
#include <production/DVDDiscDescription.h>
#include <slideshow/PhotoItem.h>
#include <slideshow/PhotoReader.h>
#include <slideshow/RenderItem.h>
#include <slideshow/SlideshowItem.h>
#include <timeline/LMFFMovie.h>

#include "TestSupport.h"
#include "support/ImportInputs.h"
#include "support/ProjectFixtures.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>
#include <QUrl>

#include <cstdio>

namespace {

using TestSupport::Between;

// A testsrc video of that many frames at that rate, without audio.
QString framesVideo(const QString &name, int rate, int frames)
{
    // The testsrc source has no end of its own here, so -frames:v is what stops it. The length
    // follows from both numbers: 1 frame at 20 a second lasts 0.05 s, 5 frames at 10 a second last
    // 0.5 s.
    return TestSupport::mediaFixture(name,
        { QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("testsrc=size=160x120:rate=%1").arg(rate), QStringLiteral("-frames:v"),
            QString::number(frames), QStringLiteral("-c:v"), QStringLiteral("mpeg4"),
            QStringLiteral("-q:v"), QStringLiteral("5") });
}

// A 3 s video with its index before its data, then damaged: kept to its header and the
// first tenth of its data, or with every byte after the header replaced by random bytes. Its
// header still gives 3 s.
QString damagedVideo(const QString &name, bool cutShort)
{
    // The +faststart flag moves the index in front of the media data. Without it the index would
    // sit at the end of the file, and cutting or overwriting the tail would destroy the stated
    // length of 3 s together with the pictures.
    const QString whole
        = TestSupport::mediaFixture(QStringLiteral("velmora-video-3s-index-first.mp4"),
            { QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                QStringLiteral("testsrc=size=160x120:rate=25:duration=3"), QStringLiteral("-c:v"),
                QStringLiteral("mpeg4"), QStringLiteral("-q:v"), QStringLiteral("5"),
                QStringLiteral("-movflags"), QStringLiteral("+faststart") });
    QFile in(whole);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = in.readAll();
    // Points at the first byte after the "mdat" tag. The tag follows a four-byte box size, so a
    // real match gives at least 8, while a missing tag makes indexOf return -1 and the sum 3. The
    // test below therefore turns a file without media data into an empty path.
    const qsizetype header = bytes.indexOf("mdat") + 4;
    if (header < 8)
        return {};
    if (cutShort) {
        // Keeps the header and a tenth of what follows: with a header of 1,000 bytes in a file of
        // 51,000, the result is 1,000 + 50,000 / 10 = 6,000 bytes.
        bytes.truncate(header + (bytes.size() - header) / 10);
    } else {
        // The fixed seed produces the same noise on each run, so the decoder meets the same damage
        // every time. The size of the file stays as it was and the bytes before the media data are
        // not touched.
        QRandomGenerator random(39);
        for (qsizetype i = header; i < bytes.size(); ++i)
            bytes[i] = char(random.bounded(256));
    }
    // The damaged bytes go to a file of their own, so the whole video stays intact for the next
    // call with the other kind of damage. A failed open or a short write returns an empty path, as
    // the failures above do.
    const QString path = TestSupport::freshFolder(QStringLiteral("damaged-") + name) + u'/' + name;
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
        return {};
    return path;
}

// A fresh project and a list editor over it, not in a window.
class ListEditController : public ::testing::Test
{
protected:
    // Runs before each test through gtest, and again by hand in tests that loop over cases. A
    // second call replaces the project, the controller and the folder, so shared pointers a test
    // took earlier still refer to the former project.
    void SetUp() override
    {
        ControllerFunction::appDelegate().setRoots(ProjectPackage::newProject());
        controller = ListEditViewControllerImp::create();
        folder = TestSupport::freshFolder(QStringLiteral("list-edit-import"));
    }
    void TearDown() override
    {
        // An import that refuses files leaves a modal message box open. It has to be closed here,
        // since a modal window still up would make the list of the next test refuse dropped files.
        // Calling this twice does no harm: with no boxes left, resetting an empty pointer does
        // nothing.
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (auto *box = qobject_cast<QMessageBox *>(window))
                box->done(0);
        }
        controller.reset();
    }
    std::shared_ptr<DataResource> content() const
    {
        // Asks the delegate anew on each call instead of keeping a pointer, so the helpers follow
        // the project that the latest SetUp() installed.
        return ControllerFunction::appDelegate().dateResource();
    }
    std::shared_ptr<DVDPageData> page(size_t index = 0) const
    {
        // The bounds check of at() turns a missing page into an exception that gtest reports as a
        // failure, rather than a read past the end.
        return content()->dvdPageArray().at(index);
    }
    // Imports the videos and waits until the batch has ended.
    bool importVideos(const QStringList &paths)
    {
        // The call returns before the files are in, and the batch advances while events are
        // processed. The result is false only when 60 s pass without the batch ending; true says
        // nothing about whether a file was accepted, so callers check the titles or the refusal
        // message themselves.
        controller->addDVDTitleDataToCurrentPageWithPath(paths);
        return TestSupport::eventually([this] { return !controller->isImporting(); },
            Between::ProcessEvents, std::chrono::seconds(60));
    }
    QString copy(const QString &file, const QString &name)
    {
        // The name given here is what the tests later look for in clip names and refusal messages.
        // It also lets one generated video stand in for several different files of a batch.
        return ProjectFixtures::copyInto(file, folder, name);
    }

    std::shared_ptr<ListEditViewControllerImp> controller;
    // Receives the copies of the current set-up. A test may also write its own files here, or
    // point the photo work path below it.
    QString folder;
};

TEST_F(ListEditController, StartsWithOnePageThatIsCurrent)
{
    ASSERT_EQ(content()->dvdPageArray().size(), 1u);
    EXPECT_EQ(controller->structure().currentDVDPage(), page());
    EXPECT_EQ(page()->name(), QStringLiteral("Menu Page_1"));
    // Type 0 is the state with nothing selected, the same value the table of move-button cases
    // uses for it.
    EXPECT_EQ(controller->selectedType(), 0);
}

TEST_F(ListEditController, ThreeVideosBecomeThreeTitlesInOrder)
{
    const QStringList paths { copy(ProjectFixtures::video(), QStringLiteral("first.mp4")),
        copy(ProjectFixtures::video(), QStringLiteral("second.mp4")),
        copy(ProjectFixtures::video(), QStringLiteral("third.mp4")) };
    // The flag is cleared after the set-up and just before the import, so finding it set
    // afterwards can be put down to the import alone.
    ControllerFunction::appDelegate().setDocumentEdited(false);
    ASSERT_TRUE(importVideos(paths));
    const auto titles = page()->titleDataArray();
    ASSERT_EQ(titles.size(), 3u);
    const QStringList names { QStringLiteral("first"), QStringLiteral("second"),
        QStringLiteral("third") };
    // Titles are named by their position counted from 1, while their clips take the file name
    // without its suffix: index 0 must be "Title_1" holding the clip "first". The size checks use
    // ASSERT because the indexing that follows depends on them.
    for (size_t i = 0; i < titles.size(); ++i) {
        EXPECT_EQ(titles[i]->name(), QStringLiteral("Title_%1").arg(i + 1));
        EXPECT_EQ(titles[i]->superPage(), page());
        ASSERT_EQ(titles[i]->mediaDataArray().size(), 1u);
        EXPECT_EQ(titles[i]->mediaDataArray()[0]->name(), names[qsizetype(i)]);
    }
    EXPECT_EQ(content()->sectionDataResourceArray().size(), 3u);
    EXPECT_TRUE(controller->lastRefusalMessage().isEmpty());
    EXPECT_TRUE(ControllerFunction::appDelegate().isDocumentEdited());
    EXPECT_FALSE(controller->importWindow()->isVisible());
}

// One file the import must turn away. The function pointer takes both the address of a fixture
// function and a lambda without captures, so the media is made only when the loop calls it. The
// name is used twice, for the copy on disk and for the expected message.
struct Refused
{
    const char *name;
    QString (*make)();
    const char *reason;
};

TEST_F(ListEditController, RefusedFilesAreNamedInOneMessage)
{
    // The files cover separate grounds for refusal. The .VOB entry is an ordinary video under
    // another name, so its suffix alone must decide, whatever the case of its letters. The two
    // damaged files differ in what still decodes: the cut one keeps its first pictures, the random
    // one has none.
    const std::vector<Refused> cases {
        { "tiny.mp4", [] { return framesVideo(QStringLiteral("velmora-video-0.05s.mp4"), 20, 1); },
            "lasts 0.1 s or less" },
        { "half.mp4", [] { return framesVideo(QStringLiteral("velmora-video-0.5s.mp4"), 10, 5); },
            "shorter than 1 s" },
        { "disc.VOB", &ProjectFixtures::video, "a DVD video file (.vob)" },
        { "sound.wav", &ProjectFixtures::audio, "has no video" },
        { "cut-short.mp4", [] { return damagedVideo(QStringLiteral("cut.mp4"), true); },
            "damaged: its pictures stop before the end of its 3.0 s" },
        { "random-frames.mp4", [] { return damagedVideo(QStringLiteral("random.mp4"), false); },
            "damaged: none of its pictures can be decoded" },
    };
    // The good file goes first and six bad ones follow, so the batch has to get through all seven
    // and still add exactly one title.
    QStringList paths { copy(ProjectFixtures::video(), QStringLiteral("kept.mp4")) };
    for (const Refused &c : cases)
        paths << copy(c.make(), QString::fromLatin1(c.name));
    ASSERT_TRUE(importVideos(paths));
    ASSERT_EQ(page()->titleDataArray().size(), 1u);
    EXPECT_EQ(page()->titleDataArray()[0]->mediaDataArray()[0]->name(), QStringLiteral("kept"));
    const QString message = controller->lastRefusalMessage();
    const QStringList lines = message.split(QLatin1Char('\n'));
    // The message has one line per refused file and no heading, so six files give six lines, in
    // the order they were passed. The count is asserted first because the loop indexes the lines
    // by case.
    ASSERT_EQ(lines.size(), qsizetype(cases.size())) << message.toStdString();
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        // The file named once, by its own name, then why.
        EXPECT_EQ(lines[qsizetype(i)],
            QStringLiteral("“%1”: %2")
                .arg(QString::fromLatin1(cases[i].name), QString::fromLatin1(cases[i].reason)));
    }
    // Only the accepted file's source joins the project.
    EXPECT_EQ(content()->sectionDataResourceArray().size(), 1u);
}

TEST_F(ListEditController, TheChapterQuestionIsAskedOncePerBatch)
{
    for (const bool answer : { true, false }) {
        SCOPED_TRACE(answer ? "YES" : "NO");
        // The fixture has already been set up once by gtest. Setting it up again gives each answer
        // an empty page, without which the second round would find the three titles of the first
        // as well.
        SetUp();
        int asked = 0;
        // The lambda holds a reference to the counter of this round. TearDown() at the end of the
        // round drops the controller while the counter still exists.
        controller->setChapterQuestion([&asked, answer] {
            ++asked;
            return answer;
        });
        const QStringList paths {
            copy(ProjectFixtures::chapteredVideo({ 0, 10, 20 }), QStringLiteral("one.mkv")),
            copy(ProjectFixtures::video(), QStringLiteral("plain.mp4")),
            copy(ProjectFixtures::chapteredVideo({ 0, 15 }), QStringLiteral("two.mkv")),
        };
        ASSERT_TRUE(importVideos(paths));
        // Two files of the batch have chapters, yet the question may come once, and its answer
        // must then apply to both.
        EXPECT_EQ(asked, 1);
        const auto titles = page()->titleDataArray();
        ASSERT_EQ(titles.size(), 3u);
        // Chapters expected for each file, in import order: marks at 0, 10 and 20 give 3, the
        // plain video gives 0, marks at 0 and 15 give 2. After the answer NO each file must stay
        // one undivided clip.
        const std::vector<size_t> chapters { 3, 0, 2 };
        for (size_t i = 0; i < titles.size(); ++i) {
            const auto media = titles[i]->mediaDataArray().at(0);
            const bool split = answer && chapters[i] > 0;
            EXPECT_EQ(media->hasSubMedia(), split);
            EXPECT_EQ(media->subMediaArray().size(), split ? chapters[i] : 0u);
            if (split) {
                // A split clip is a container: it has no section of its own and takes a fixed name
                // instead of the file's. The sections sit on its chapters, so code that needs a
                // time range must go down to them.
                EXPECT_FALSE(media->sectionItem());
                EXPECT_EQ(media->name(), QStringLiteral("Merge_Videos"));
                for (const auto &chapter : media->subMediaArray()) {
                    EXPECT_TRUE(chapter->isSubMedia());
                    EXPECT_EQ(chapter->superMediaData(), media);
                    EXPECT_TRUE(chapter->sectionItem());
                }
            }
        }
        TearDown();
    }
}

// A testsrc video of that size and length whose chapters start at the marks given (each
// lasting a second, as a mark list written by hand may: out of order, doubled, past the end).
QString markedVideo(const QString &size, int seconds, const std::vector<double> &marks)
{
    // Builds the chapter list in ffmpeg's metadata format. Times are whole milliseconds, as the
    // time base of 1/1000 says: a mark at 10 s becomes START=10000 and END=11000. The marks are
    // written in the order given, without sorting or removing doubles.
    QByteArray metadata = ";FFMETADATA1\n";
    for (const double mark : marks)
        metadata += QStringLiteral("[CHAPTER]\nTIMEBASE=1/1000\nSTART=%1\nEND=%2\n")
                        .arg(qRound64(mark * 1000))
                        .arg(qRound64(mark * 1000) + 1000)
                        .toUtf8();
    // Size, length and number of marks do not tell two lists apart when only the times differ, so
    // a hash of the whole list joins the name. Without it such videos would share one fixture
    // name.
    const QString name = QStringLiteral("velmora-marks-%1-%2s-%3-%4")
                             .arg(size)
                             .arg(seconds)
                             .arg(marks.size())
                             .arg(qHash(metadata), 0, 16);
    const QString list = TestSupport::inputFixture(name + QStringLiteral(".txt"), metadata);
    // The pictures come from input 0 and the chapters from input 1, the list just written;
    // -map_chapters is what joins them. At 5 pictures a second, -g 50 allows up to 10 s between
    // key frames, so a chapter may well start away from one.
    return TestSupport::mediaFixture(name + QStringLiteral(".mkv"),
        { QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("testsrc=size=%1:rate=5:duration=%2").arg(size).arg(seconds),
            QStringLiteral("-i"), list, QStringLiteral("-map"), QStringLiteral("0:v"),
            QStringLiteral("-map_chapters"), QStringLiteral("1"), QStringLiteral("-c:v"),
            QStringLiteral("mpeg4"), QStringLiteral("-q:v"), QStringLiteral("10"),
            QStringLiteral("-g"), QStringLiteral("50") });
}

std::vector<double> evenMarks(int count, double seconds)
{
    // The first mark is 0 and the end of the film is not a mark: 30 marks over 60 s give 0, 2, 4
    // up to 58, and the last chapter runs from 58 to 60. A count of 0 gives an empty list.
    std::vector<double> marks;
    for (int i = 0; i < count; ++i)
        marks.push_back(seconds * i / count);
    return marks;
}

// Chapters share their file's one opened movie: a title's 99 chapters cost about what the
// file alone does, and a file claiming more is cut to 99 with a message before more opens.
// Chapters imported from one file play from its one opened movie, but a picture setting is
// the edited chapter's alone: the video edit sheet gives the chapter a movie of its own first.
TEST_F(ListEditController, APictureSettingOfOneImportedChapterLeavesItsSiblingsAlone)
{
    // Marks at 0, 2 and 4 in a film of 6 s make three chapters of 2 s each. The middle one is
    // edited below, so that a sibling on either side can show whether the change leaked.
    const QString video = markedVideo(QStringLiteral("320x240"), 6, { 0, 2, 4 });
    ASSERT_FALSE(video.isEmpty());
    controller->setChapterQuestion([] { return true; });
    ASSERT_TRUE(importVideos({ copy(video, QStringLiteral("marked.mkv")) }));
    const auto titles = page()->titleDataArray();
    ASSERT_FALSE(titles.empty());
    ASSERT_FALSE(titles.back()->mediaDataArray().empty());
    const auto chapters = titles.back()->mediaDataArray().at(0)->subMediaArray();
    ASSERT_EQ(chapters.size(), 3u);

    QMainWindow window;
    window.resize(1000, 800);
    window.show();
    const auto sheet = VideoEditWindowController::create(&window, {});
    ASSERT_TRUE(sheet->updateWindowWithMedia(chapters[1]));
    QPushButton *left = nullptr;
    // The button is found by its caption, so a changed caption leaves the pointer null and the
    // assertion below ends the test before the click.
    for (QPushButton *button : sheet->findChildren<QPushButton *>())
        if (button->text() == QStringLiteral("Rotate Left"))
            left = button;
    ASSERT_TRUE(left);
    sheet->editSegment()->setCurrentIndex(1);
    QTest::mouseClick(left, Qt::LeftButton);
    sheet->doneVideoEdit();

    // Returns -1 when the chapter has no movie of the expected type. That value matches neither
    // expected rotation, so a failed cast cannot pass for an unrotated sibling.
    const auto rotation = [](const std::shared_ptr<MediaData> &chapter) {
        const auto movie = std::dynamic_pointer_cast<LMFFMovie>(chapter->ffmovie());
        return movie ? movie->rotate() : -1.0f;
    };
    EXPECT_FLOAT_EQ(rotation(chapters[1]), 90);
    EXPECT_FLOAT_EQ(rotation(chapters[0]), 0);
    EXPECT_FLOAT_EQ(rotation(chapters[2]), 0);
}

TEST_F(ListEditController, ChapterMarksImportWithinTheBoundOfOneSource)
{
    struct Case
    {
        const char *name;
        QString size;
        int seconds;
        std::vector<double> marks;
        // Needed where the chapters made do not match the marks one to one. Otherwise the chapter
        // at index i is compared with the mark at index i, which also holds for a cut list, since
        // the first 99 marks are the ones kept.
        std::vector<int64_t> starts; // of the chapters made, seconds; empty: one a mark
        size_t chapters;
        bool cut;
    };
    // The limit lies between the second and third case: 99 marks all become chapters, 100 lose
    // one. With 10,000 marks over 200 s the marks are 0.02 s apart, so the 99th starts at 1.96 s
    // and has to stretch to the end. In the damaged list the chapters run 0 to 30, 30 to 45 and 45
    // to 60.
    const std::vector<Case> cases {
        { "30 marks", QStringLiteral("1920x1080"), 60, evenMarks(30, 60), {}, 30, false },
        { "99 marks", QStringLiteral("1920x1080"), 60, evenMarks(99, 60), {}, 99, false },
        { "100 marks", QStringLiteral("1920x1080"), 60, evenMarks(100, 60), {}, 99, true },
        { "10,000 marks", QStringLiteral("160x120"), 200, evenMarks(10000, 200), {}, 99, true },
        // The muxer keeps 30, 45, 90 and 120 of these: the marks past the end make nothing.
        { "a damaged mark list", QStringLiteral("1920x1080"), 60,
            { 30, 10, 10, 0, 45, 90, 120, 30 }, { 0, 30, 45 }, 3, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        const QString video = markedVideo(c.size, c.seconds, c.marks);
        ASSERT_FALSE(video.isEmpty());
        // The question reads this variable by reference, so changing it between the two imports
        // changes the reply without installing a new question.
        bool answer = false;
        controller->setChapterQuestion([&answer] { return answer; });
        // Importing the same video unsplit sets the measure for the split import that follows. An
        // ASSERT inside these lambdas leaves only the lambda, so the check for two titles further
        // down is what stops the test when an import brought nothing.
        const TestSupport::Cost alone = TestSupport::costOf(
            [&] { ASSERT_TRUE(importVideos({ copy(video, QStringLiteral("alone.mkv")) })); });
        answer = true;
        const TestSupport::Cost split = TestSupport::costOf(
            [&] { ASSERT_TRUE(importVideos({ copy(video, QStringLiteral("split.mkv")) })); });
        std::printf("[ chapters ] %s: alone %.2f s %.0f MiB, split %.2f s %.0f MiB\n", c.name,
            alone.seconds, alone.peakBytes / 1048576.0, split.seconds, split.peakBytes / 1048576.0);
        // The limits are relative to the unsplit import, which keeps them independent of how fast
        // the machine decodes: if the file alone took 1.5 s, the split may take 3.5 s. The memory
        // allowance is 300 MiB in total, not for each chapter.
        EXPECT_LE(split.seconds, alone.seconds + 2);
        EXPECT_LE(split.peakBytes, alone.peakBytes + int64_t(300) * 1024 * 1024);

        const auto titles = page()->titleDataArray();
        ASSERT_EQ(titles.size(), 2u);
        // The title at index 0 is the unsplit import and the one at index 1 the split import,
        // because titles are appended in import order.
        const auto merged = titles[1]->mediaDataArray().at(0);
        const auto chapters = merged->subMediaArray();
        EXPECT_EQ(chapters.size(), c.chapters);
        for (size_t i = 0; i < chapters.size(); ++i) {
            const auto range = chapters[i]->sectionItem();
            ASSERT_TRUE(range);
            const double start = c.starts.empty() ? c.marks[i] : double(c.starts[i]);
            // Section times are in microseconds, hence the division. The tolerance of 0.01 s
            // covers marks rounded to milliseconds, such as 60 / 99 = 0.60606 s written as 606.
            EXPECT_NEAR(range->startTimeInMedia() / 1e6, start, 0.01) << i;
            EXPECT_FALSE(chapters[i]->previewImage().isNull());
            // The list shows every chapter as a row of its own.
            EXPECT_TRUE(std::dynamic_pointer_cast<MediaRowView>(chapters[i]->mediaDataView()));
        }
        // The chapters cover the whole film, cut or not.
        ASSERT_FALSE(chapters.empty());
        // When the list was cut, the last chapter kept has to take over the time of the dropped
        // ones: with 100 marks over 60 s it starts at 58.8 s and must still end at 60 s.
        EXPECT_NEAR(chapters.back()->sectionItem()->endTimeInMedia() / 1e6, c.seconds, 0.5);
        // A chapter decodes its own picture once its row shows, off the GUI thread.
        ASSERT_GE(chapters.size(), 2u);
        // Before the list is shown, a chapter borrows the picture of its merged clip; equal cache
        // keys mean the two share the same image data. Both checks have to come before show(),
        // since showing the row is what starts the decoding.
        EXPECT_TRUE(chapters[1]->previewPending());
        EXPECT_EQ(chapters[1]->previewImage().cacheKey(), merged->previewImage().cacheKey());
        controller->view()->resize(1000, 700);
        controller->view()->show();
        EXPECT_TRUE(TestSupport::eventually(
            [&] {
                return !chapters[1]->previewPending()
                    && chapters[1]->previewImage().cacheKey() != merged->previewImage().cacheKey();
            },
            Between::ProcessEvents, std::chrono::seconds(20)));
        EXPECT_FALSE(chapters[1]->previewImage().isNull());
        // The wait above ends as soon as the cache key differs, which a mere copy with the same
        // content could also bring about. Comparing the images themselves proves that the chapter
        // shows another picture.
        EXPECT_NE(chapters[1]->previewImage(), merged->previewImage());
        // A cut is reported apart from refusals, because the file was still imported. The message
        // must name the file and the number of chapters kept, and must stay empty when nothing was
        // dropped.
        const QString message = controller->lastChapterCutMessage();
        if (c.cut) {
            EXPECT_TRUE(message.contains(QStringLiteral("“split.mkv”"))) << message.toStdString();
            EXPECT_TRUE(message.contains(QStringLiteral("first 99"))) << message.toStdString();
        } else {
            EXPECT_TRUE(message.isEmpty()) << message.toStdString();
        }
        TearDown();
    }
}

TEST_F(ListEditController, TenPicturesMakeOneSlideshowTitle)
{
    QStringList pictures;
    // One picture is copied under ten names, so the batch holds ten distinct paths. Unlike a batch
    // of videos, which makes a title for each file, it must end as one title with one clip.
    for (int i = 0; i < 10; ++i) {
        pictures << copy(ProjectFixtures::picture(QStringLiteral("list-photo.png"), 320, 240),
            QStringLiteral("photo%1.png").arg(i));
    }
    controller->addDVDTitleDataToCurrentPageWithImagePaths(pictures);
    ASSERT_TRUE(TestSupport::eventually(
        [this] { return !controller->isImporting(); }, Between::ProcessEvents));
    const auto titles = page()->titleDataArray();
    ASSERT_EQ(titles.size(), 1u);
    ASSERT_EQ(titles[0]->mediaDataArray().size(), 1u);
    const auto media = titles[0]->mediaDataArray()[0];
    EXPECT_TRUE(media->isImageData());
    EXPECT_EQ(media->name(), QStringLiteral("PhotoSlideshow"));
}

TEST_F(ListEditController, AnAddedPageIsCurrentAndTakesTheNextImport)
{
    controller->addPageButton()->click();
    ASSERT_EQ(content()->dvdPageArray().size(), 2u);
    EXPECT_EQ(controller->structure().currentDVDPage(), page(1));
    EXPECT_EQ(page(1)->name(), QStringLiteral("Menu Page_2"));
    // An import goes to the current page, which the click has just moved to the new one. The first
    // page must therefore stay empty.
    ASSERT_TRUE(importVideos({ copy(ProjectFixtures::video(), QStringLiteral("next.mp4")) }));
    EXPECT_TRUE(page(0)->titleDataArray().empty());
    EXPECT_EQ(page(1)->titleDataArray().size(), 1u);
}

// Selection → whether Move Up and Move Down are enabled.
TEST_F(ListEditController, MoveButtonsFollowTheSelection)
{
    ASSERT_TRUE(importVideos({ copy(ProjectFixtures::video(), QStringLiteral("a.mp4")),
        copy(ProjectFixtures::video(), QStringLiteral("b.mp4")) }));
    // Adds a second page, so that titles and pages both have a first and a last entry to test. The
    // titles stay on page 0, which is why the page is named explicitly from here on.
    controller->addMenuPageAction();
    const auto titles = page(0)->titleDataArray();
    ASSERT_EQ(titles.size(), 2u);
    struct Case
    {
        const char *what;
        // Tells what kind of object the data is: 0 nothing, 1 a clip, 2 a title, 3 a page. It must
        // agree with the object stored beside it, as the two are set separately.
        int64_t type;
        std::shared_ptr<CodingBase> data;
        bool up, down;
    };
    const std::vector<Case> cases {
        { "nothing", 0, nullptr, false, false },
        { "first title", 2, titles[0], false, true },
        { "second title", 2, titles[1], true, false },
        { "first page", 3, page(0), false, true },
        { "last page", 3, page(1), true, false },
        { "lone clip", 1, titles[0]->mediaDataArray()[0], false, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Type and data are both set before the controller is told of the change, so the buttons
        // are worked out from a matching pair and not from the new type with the old object.
        controller->structure().setSelectedType(c.type);
        controller->structure().setSelectedData(c.data);
        controller->selectedTypeDataChanged();
        EXPECT_EQ(controller->moveUpButton()->isEnabled(), c.up);
        EXPECT_EQ(controller->moveDownButton()->isEnabled(), c.down);
    }
    // Moving the first title down swaps the two; the selection follows it.
    controller->structure().setSelectedType(2);
    controller->structure().setSelectedData(titles[0]);
    // The last case of the table left both buttons disabled, and this selection is made without
    // telling the controller. The button is therefore enabled by hand before its action runs.
    controller->moveDownButton()->setEnabled(true);
    controller->moveDownButtonAction();
    // The array is read again because the earlier one is a copy that still holds the old order,
    // which makes it the reference for the swap. Names follow position: the title that was
    // "Title_1" is now second and must be called "Title_2".
    const auto moved = page(0)->titleDataArray();
    EXPECT_EQ(moved[0], titles[1]);
    EXPECT_EQ(moved[1], titles[0]);
    EXPECT_EQ(moved[1]->name(), QStringLiteral("Title_2"));
    EXPECT_TRUE(controller->moveUpButton()->isEnabled());
    EXPECT_FALSE(controller->moveDownButton()->isEnabled());
}

TEST_F(ListEditController, DeletingTheLastPageLeavesANewEmptyCurrentPage)
{
    // Holding the old page keeps it alive through the deletion. A new page therefore cannot turn
    // up at the same address, and the comparison of the two pointers below is reliable.
    const auto first = page();
    controller->structure().setSelectedType(3);
    controller->structure().setSelectedData(first);
    controller->deleteSelectedData();
    ASSERT_EQ(content()->dvdPageArray().size(), 1u);
    EXPECT_NE(page(), first);
    EXPECT_EQ(controller->structure().currentDVDPage(), page());
    EXPECT_EQ(controller->selectedType(), 0);
}

TEST_F(ListEditController, DroppedFilesAreRefusedWhileAModalWindowIsUp)
{
    EXPECT_TRUE(controller->listTableView()->acceptsFileDrops());
    QMessageBox box;
    box.setWindowModality(Qt::ApplicationModal);
    // Unlike exec(), open() returns at once, so the test can go on while the box is up. The waits
    // before and after let Qt register the box as the active modal widget and take it off again.
    box.open();
    ASSERT_TRUE(TestSupport::eventually(
        [] { return QApplication::activeModalWidget() != nullptr; }, Between::ProcessEvents));
    EXPECT_FALSE(controller->listTableView()->acceptsFileDrops());
    box.done(0);
    ASSERT_TRUE(TestSupport::eventually(
        [] { return QApplication::activeModalWidget() == nullptr; }, Between::ProcessEvents));
    EXPECT_TRUE(controller->listTableView()->acceptsFileDrops());
}

TEST_F(ListEditController, DroppedVideosLandAfterTheClipUnderTheDrop)
{
    ASSERT_TRUE(importVideos({ copy(ProjectFixtures::video(), QStringLiteral("host.mp4")) }));
    const auto title = page()->titleDataArray().at(0);
    const auto host = title->mediaDataArray().at(0);
    // This is a reference into the controller's structure, so the assignments change the very
    // placement that addFilesToSource() goes by. Nothing is dragged here; the test fills in the
    // target itself.
    ListStructure::Placement &placement = controller->structure().placement();
    placement.insertOrMerge = ListStructure::Insert;
    placement.insertedType = ListStructure::AsMedia;
    placement.insertUnderData = host;
    controller->addFilesToSource({ copy(ProjectFixtures::video(), QStringLiteral("x.mp4")),
        copy(ProjectFixtures::video(), QStringLiteral("y.mp4")) });
    ASSERT_TRUE(TestSupport::eventually(
        [this] { return !controller->isImporting(); }, Between::ProcessEvents));
    const auto clips = title->mediaDataArray();
    // The files keep their order behind the host, and the number in each name is the clip's place
    // in the title: the host is 1, so x gets 2 and y gets 3.
    ASSERT_EQ(clips.size(), 3u);
    EXPECT_EQ(clips[0], host);
    EXPECT_EQ(clips[1]->name(), QStringLiteral("x_Submenu_Title_2"));
    EXPECT_EQ(clips[2]->name(), QStringLiteral("y_Submenu_Title_3"));
    EXPECT_EQ(clips[1]->superTitleData(), title);
}

TEST_F(ListEditController, ClosingTheProjectEmptiesTheListAndItsSources)
{
    ASSERT_TRUE(importVideos({ copy(ProjectFixtures::video(), QStringLiteral("gone.mp4")) }));
    ASSERT_EQ(content()->sectionDataResourceArray().size(), 1u);
    // The row is fetched while its title can still be reached through the page. The shared pointer
    // keeps it alive after the project is emptied, so its parent can still be examined.
    const auto row = page()->titleDataArray().at(0)->titleDataView();
    controller->removeAllWhenCloseProject();
    EXPECT_TRUE(content()->dvdPageArray().empty());
    EXPECT_TRUE(content()->sectionDataResourceArray().empty());
    EXPECT_NE(dynamic_cast<QWidget *>(row.get())->parentWidget(), controller->listTableView());
    // A new project's first page comes through the same controller.
    controller->addMenuPageToArray();
    // Closing leaves no page at all, so the first page is added explicitly before the view is
    // reloaded. The controller must make that page current without being created anew.
    controller->reloadView();
    ASSERT_EQ(content()->dvdPageArray().size(), 1u);
    EXPECT_EQ(controller->structure().currentDVDPage(), page());
}

TEST_F(ListEditController, TheOpenMediaPanelAddsEveryFileTypedIntoIt)
{
    QStringList paths;
    for (const char *name : { "first.mp4", "second.mp4", "third.mp4" })
        paths << copy(ProjectFixtures::video(), QString::fromLatin1(name));
    // The view becomes a child of this window, and a QWidget deletes its children when it is
    // destroyed. That is why the test takes the view out again at the end, before the window
    // leaves scope.
    QWidget window;
    controller->view()->setParent(&window);
    window.show();
    controller->addVideoToListAction();
    QFileDialog *panel = nullptr;
    ASSERT_TRUE(TestSupport::eventually(
        [&panel] {
            for (QWidget *top : QApplication::topLevelWidgets()) {
                if (auto *dialog = qobject_cast<QFileDialog *>(top); dialog && dialog->isVisible())
                    panel = dialog;
            }
            return panel != nullptr;
        },
        Between::ProcessEvents));
    EXPECT_EQ(panel->windowTitle(), QStringLiteral("Open Media"));
    // The test types into the panel and presses its button through child widgets, which exist only
    // in Qt's own dialog. A native one would have no QLineEdit or QPushButton to find.
    EXPECT_TRUE(panel->testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_EQ(panel->fileMode(), QFileDialog::ExistingFiles);
    auto *field = panel->findChild<QLineEdit *>();
    ASSERT_TRUE(field);
    // Qt's dialog reads several names from one field when each is in double quotes and spaces
    // stand between them, as in "a.mp4" "b.mp4". The quotes also keep a path that contains spaces
    // in one piece.
    QStringList quoted;
    for (const QString &path : paths)
        quoted << QLatin1Char('"') + path + QLatin1Char('"');
    field->setText(quoted.join(QLatin1Char(' ')));
    QPushButton *add = nullptr;
    for (auto *button : panel->findChildren<QPushButton *>()) {
        if (button->text() == QStringLiteral("Add"))
            add = button;
    }
    ASSERT_TRUE(add);
    add->click();
    // Waiting on isImporting() alone could end at once, as it is false before a batch begins too.
    // Asking for three titles as well ties the wait to the import the button started.
    ASSERT_TRUE(TestSupport::eventually(
        [this] { return page()->titleDataArray().size() == 3 && !controller->isImporting(); },
        Between::ProcessEvents, std::chrono::seconds(60)));
    const auto titles = page()->titleDataArray();
    EXPECT_EQ(titles[0]->mediaDataArray()[0]->name(), QStringLiteral("first"));
    EXPECT_EQ(titles[2]->mediaDataArray()[0]->name(), QStringLiteral("third"));
    controller->view()->setParent(nullptr);
}

TEST_F(ListEditController, AfterTheSlideshowEditorTheClipTakesTheNewLengthTruncated)
{
    QStringList pictures;
    for (int i = 0; i < 3; ++i) {
        pictures << copy(ProjectFixtures::picture(QStringLiteral("list-photo.png"), 320, 240),
            QStringLiteral("shown%1.png").arg(i));
    }
    controller->addDVDTitleDataToCurrentPageWithImagePaths(pictures);
    ASSERT_TRUE(TestSupport::eventually(
        [this] { return !controller->isImporting(); }, Between::ProcessEvents));
    const auto media = page()->titleDataArray().at(0)->mediaDataArray().at(0);
    const auto slideshow = media->sectionItem()->superResource()->imageSource();
    // The editor's change: a per-photo time that makes the slideshow 12.3456789 s long.
    const double photos = slideshow->slideshowFirstRatio() + slideshow->slideshowLastRatio()
        + double(slideshow->slideshowPhotoItems().size()) - 2;
    slideshow->oSlideshowItem()->setDDuration(12.3456789 / photos);
    ASSERT_NEAR(slideshow->slideshowDuration(), 12.3456789, 1e-9);
    // The flush takes no argument and works on the selected clip, so the selection has to be in
    // place before the call.
    controller->structure().setSelectedType(1);
    controller->structure().setSelectedData(media);
    controller->flushImageMediaDataWhenImageEditFinished();
    // 12.3456789 s is 12345678.9 microseconds. Cutting off the fraction gives 12345678, where
    // rounding would give 12345679. The length kept as a double, checked next, must not lose the
    // fraction.
    EXPECT_EQ(media->sectionItem()->endTimeInMedia(), 12345678);
    EXPECT_DOUBLE_EQ(media->imageDataDuration(), slideshow->slideshowDuration());
    const auto row = std::dynamic_pointer_cast<MediaRowView>(media->mediaDataView());
    ASSERT_TRUE(row);
    EXPECT_EQ(row->mediaTime()->text(), QStringLiteral("00:00:12"));
}

// A slideshow made longer in the editor: its row and its title's row both show the new
// length, and one left without photos is named before any disc is made of it.
TEST_F(ListEditController, AfterTheSlideshowEditorTheRowsShowTheNewLengthAndAnEmptyOneIsNamed)
{
    QStringList pictures;
    for (int i = 0; i < 2; ++i) {
        pictures << copy(ProjectFixtures::picture(QStringLiteral("list-photo.png"), 320, 240),
            QStringLiteral("long%1.png").arg(i));
    }
    controller->addDVDTitleDataToCurrentPageWithImagePaths(pictures);
    ASSERT_TRUE(TestSupport::eventually(
        [this] { return !controller->isImporting(); }, Between::ProcessEvents));
    const auto title = page()->titleDataArray().at(0);
    const auto media = title->mediaDataArray().at(0);
    const auto slideshow = media->sectionItem()->superResource()->imageSource();
    const double photos = slideshow->slideshowFirstRatio() + slideshow->slideshowLastRatio()
        + double(slideshow->slideshowPhotoItems().size()) - 2;
    // 136 s is 2 min 16 s, which takes the time texts past one minute, so the carry into minutes
    // is tested too. The title holds this one clip, so both rows must show the same time.
    slideshow->oSlideshowItem()->setDDuration(136 / photos);
    controller->structure().setSelectedType(1);
    controller->structure().setSelectedData(media);
    controller->flushImageMediaDataWhenImageEditFinished();
    const auto row = std::dynamic_pointer_cast<MediaRowView>(media->mediaDataView());
    const auto titleRow = std::dynamic_pointer_cast<TitleRowView>(title->titleDataView());
    ASSERT_TRUE(row && titleRow);
    EXPECT_EQ(row->mediaTime()->text(), QStringLiteral("00:02:16"));
    EXPECT_EQ(titleRow->titleTime()->text(), QStringLiteral("00:02:16"));
    EXPECT_TRUE(DVDDiscDescription::clipsWithNothingToPlay(*content()).isEmpty());

    // The photos are removed without another flush, so the check has to look at the slideshow
    // itself and not at the length stored on the clip, which still says 136 s.
    slideshow->setMtAryPhotoItems({});
    EXPECT_EQ(DVDDiscDescription::clipsWithNothingToPlay(*content()),
        QStringList { QStringLiteral("“PhotoSlideshow” of %1, a slideshow without photos")
                          .arg(title->name()) });
}

// Files dropped on the list: what each drop adds where the placement says.
TEST_F(ListEditController, DroppedFilesFollowThePlacementAndTakePicturesOnlyAlone)
{
    struct Case
    {
        const char *what;
        QStringList files; // "video", "chapters", "picture"
        // The kind of object the files are to become: 2 titles, 3 clips, 4 chapters. It also picks
        // the target below, which has to be of the same kind.
        int insertedType;
        bool onChapter; // the target is a chapter of a merged clip, else the host clip
        int insertOrMerge;
        size_t titleClips; // clips in the host's title afterwards
        size_t hostChapters; // chapters of the merged clip afterwards
        bool slideshowAdded;
    };
    // The host's title starts with one clip of two chapters. Two pictures add one clip, giving 2
    // clips; the chaptered file dropped on a chapter adds its three, giving 2 + 3 = 5 chapters and
    // still 1 clip. Titles dropped under a title change neither number.
    const std::vector<Case> cases {
        { "two pictures alone: one slideshow after the clip", { "picture", "picture" }, 3, false, 1,
            2, 2, true },
        { "a video and a picture: only the video", { "video", "picture" }, 3, false, 1, 2, 2,
            false },
        { "a chaptered file as chapters: its chapters", { "chapters" }, 4, true, 1, 1, 5, false },
        { "as titles under a title: nothing", { "video" }, 2, false, 1, 1, 2, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        controller->setChapterQuestion([] { return true; });
        ASSERT_TRUE(importVideos(
            { copy(ProjectFixtures::chapteredVideo({ 0, 15 }), QStringLiteral("host.mkv")),
                copy(ProjectFixtures::video(), QStringLiteral("plain.mp4")) }));
        // The merged host (two chapters) alone in the first title, the plain clip in the second.
        const auto titles = page()->titleDataArray();
        ASSERT_EQ(titles.size(), 2u);
        const auto title = titles[0];
        const auto merged = title->mediaDataArray().at(0);
        ASSERT_EQ(merged->subMediaArray().size(), 2u);
        const auto plain = titles[1]->mediaDataArray().at(0);
        // An import may leave a selection behind. It is cleared, and the placement emptied, so
        // that the target comes from the values set here and not from what the import or an
        // earlier step left.
        controller->structure().setSelectedData(nullptr);
        ListStructure::Placement &placement = controller->structure().placement();
        placement = {};
        placement.insertOrMerge = c.insertOrMerge;
        placement.insertedType = c.insertedType;
        if (c.insertedType == 2)
            placement.insertUnderData = title;
        else if (c.onChapter)
            placement.insertUnderData = merged->subMediaArray().at(0);
        else
            placement.insertUnderData = merged;
        // Taken before the drop, so that the check at the end counts only what the drop
        // registered. It has to grow even in the case where no clip is added.
        const size_t sources = content()->sectionDataResourceArray().size();
        QStringList paths;
        int n = 0;
        for (const QString &kind : c.files) {
            const QString name = QStringLiteral("drop%1").arg(n++);
            if (kind == QLatin1String("video"))
                paths << copy(ProjectFixtures::video(), name + QStringLiteral(".mp4"));
            else if (kind == QLatin1String("chapters"))
                paths << copy(
                    ProjectFixtures::chapteredVideo({ 0, 10, 20 }), name + QStringLiteral(".mkv"));
            else
                paths << copy(ProjectFixtures::picture(QStringLiteral("list-photo.png"), 320, 240),
                    name + QStringLiteral(".png"));
        }
        controller->addFilesToSource(paths);
        ASSERT_TRUE(TestSupport::eventually([this] { return !controller->isImporting(); },
            Between::ProcessEvents, std::chrono::seconds(60)));
        EXPECT_EQ(title->mediaDataArray().size(), c.titleClips);
        EXPECT_EQ(merged->subMediaArray().size(), c.hostChapters);
        bool slideshow = false;
        for (const auto &media : title->mediaDataArray())
            slideshow = slideshow || media->isImageData();
        EXPECT_EQ(slideshow, c.slideshowAdded);
        // The sources of the drop stay registered, placed or not.
        EXPECT_GT(content()->sectionDataResourceArray().size(), sources);
        // The second title is the control: whatever the placement says about the first, its clip
        // must still be the same object.
        EXPECT_EQ(titles[1]->mediaDataArray().at(0), plain);
        TearDown();
    }
}

TEST_F(ListEditController, FilesDraggedOntoTheListArriveThroughTheirUrls)
{
    ASSERT_TRUE(importVideos({ copy(ProjectFixtures::video(), QStringLiteral("host.mp4")) }));
    const auto title = page()->titleDataArray().at(0);
    ListTableView *list = controller->listTableView();
    list->resize(1000, 400);
    // The events keep a pointer to this object and do not copy it, so it has to outlive each
    // send() below.
    QMimeData files;
    files.setUrls(
        { QUrl::fromLocalFile(copy(ProjectFixtures::video(), QStringLiteral("dropped.mp4"))) });
    // Rows: page 10..50, title 65..100, clip 115..175; the gap under the clip at x 300 is
    // "after the clip".
    const QPointF gap(300, 180);
    // Delivers the event straight to the list and waits for its handler, so the answer can be read
    // at once. Qt creates these events as ignored, which means that true can only come from a
    // handler that accepted.
    const auto send = [&](QEvent::Type type) {
        if (type == QEvent::DragEnter) {
            QDragEnterEvent event(
                gap.toPoint(), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(list, &event);
            return event.isAccepted();
        }
        if (type == QEvent::DragMove) {
            QDragMoveEvent event(
                gap.toPoint(), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(list, &event);
            return event.isAccepted();
        }
        QDropEvent event(gap, Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list, &event);
        return event.isAccepted();
    };
    {
        // Under a modal window the list takes no files.
        QMessageBox box;
        box.setWindowModality(Qt::ApplicationModal);
        box.open();
        ASSERT_TRUE(TestSupport::eventually(
            [] { return QApplication::activeModalWidget() != nullptr; }, Between::ProcessEvents));
        EXPECT_FALSE(send(QEvent::DragEnter));
        box.done(0);
        ASSERT_TRUE(TestSupport::eventually(
            [] { return QApplication::activeModalWidget() == nullptr; }, Between::ProcessEvents));
    }
    EXPECT_TRUE(send(QEvent::DragEnter));
    EXPECT_TRUE(send(QEvent::DragMove));
    // The position under the pointer has to be turned into a placement before the drop, since that
    // is where the dropped file will go. Here it must be "as a clip", which leads to the second
    // clip checked at the end.
    EXPECT_EQ(controller->structure().placement().insertedType, ListStructure::AsMedia);
    EXPECT_TRUE(send(QEvent::Drop));
    ASSERT_TRUE(TestSupport::eventually(
        [this] { return !controller->isImporting(); }, Between::ProcessEvents));
    const auto clips = title->mediaDataArray();
    ASSERT_EQ(clips.size(), 2u);
    EXPECT_EQ(clips[1]->name(), QStringLiteral("dropped_Submenu_Title_2"));
}

// The files a person chooses in the "Open Media" panel of either button: what is added, the
// one message naming each file left out by its own name and why, and what the import cost.
TEST_F(ListEditController, EveryImportInputIsAddedOrNamedOnceWithWhy)
{
    const struct
    {
        const char *what;
        bool pictures;
        // Also chooses the checks: any number but 0 makes the test open the slideshow and compare
        // the number and sizes of its photos.
        size_t photos; // of the one slideshow; 0: the titles are videos
        QStringList titles; // the clips' names
        QString message;
    } cases[] = {
        { "Add Picture", true, 3, { QStringLiteral("PhotoSlideshow") },
            ImportInputs::picturesLeftOut(false) },
        { "Add Video", false, 0,
            { QStringLiteral("holiday"), QStringLiteral("keys-every-10s"),
                QStringLiteral("slow-1fps"), QStringLiteral("slow-5fps") },
            QStringLiteral("“camera-6000x4000-orientation6.jpg”: a picture, not a video\n"
                           "“F13-png-5800x5600-124MiB.png”: a picture, not a video\n"
                           "“camera-8000x6000-orientation6.jpg”: a picture, not a video\n"
                           "“notes-not-a-picture.png”: not a picture\n"
                           "“velmora-16bit.png”: a picture, not a video\n"
                           "“velmora-sine-0.3s.wav”: has no video") },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        // Puts the photo work files below this round's folder, so they do not mix with those of
        // another round.
        PhotoItem::updateAppTempPath(folder + QStringLiteral("/work"));
        // In one folder, as a person picks them in one panel.
        QStringList chosen;
        for (const QString &file : ImportInputs::mixed(!c.pictures))
            chosen << copy(file, QFileInfo(file).fileName());
        if (!c.pictures) {
            chosen << copy(ProjectFixtures::video(), QStringLiteral("holiday.mp4"));
            // H.264 at a few pictures a second, and with a key frame every 10 s: ffmpeg
            // decodes them, so they are taken.
            const auto h264 = [](const QString &name, const QString &source, int keyEvery) {
                // The key frame distance is a maximum counted in frames, so its length depends on
                // the rate. At 25 a second, 250 frames are 10 s, and the 12 s clip needs a second
                // key frame. The 20 frames of the 1 fps clip and the 40 of the 5 fps clip never
                // reach that distance.
                return TestSupport::mediaFixture(name,
                    { QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), source,
                        QStringLiteral("-c:v"), QStringLiteral("libx264"),
                        QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-g"),
                        QString::number(keyEvery) });
            };
            chosen << copy(h264(QStringLiteral("velmora-slow-1fps.mp4"),
                               QStringLiteral("testsrc=size=640x360:rate=1:duration=20"), 250),
                QStringLiteral("slow-1fps.mp4"));
            chosen << copy(h264(QStringLiteral("velmora-slow-5fps.mp4"),
                               QStringLiteral("testsrc=size=640x360:rate=5:duration=8"), 250),
                QStringLiteral("slow-5fps.mp4"));
            chosen << copy(h264(QStringLiteral("velmora-keys-10s.mp4"),
                               QStringLiteral("testsrc=size=640x360:rate=25:duration=12"), 250),
                QStringLiteral("keys-every-10s.mp4"));
        }
        QWidget window;
        window.resize(900, 600);
        controller->view()->setParent(&window);
        window.show();
        c.pictures ? controller->addPictureToListAction() : controller->addVideoToListAction();
        QFileDialog *panel = ImportInputs::shownPanel();
        ASSERT_TRUE(panel);
        // The picture panel offers only what the slideshow reads.
        EXPECT_EQ(panel->nameFilters(),
            QStringList {
                c.pictures ? PhotoReader::nameFilter() : QStringLiteral("All Files (*)") });
        // Measures from the choice of files to the end of the batch; opening the panel is left
        // out. The wait asks for a title as well, because isImporting() is also false before the
        // batch starts.
        const TestSupport::Cost cost = TestSupport::costOf([&] {
            ImportInputs::chooseInPanel(panel, chosen);
            ASSERT_TRUE(TestSupport::eventually(
                [this] { return !page()->titleDataArray().empty() && !controller->isImporting(); },
                Between::ProcessEvents, std::chrono::seconds(60)));
        });
        const auto titles = page()->titleDataArray();
        QStringList names;
        for (const auto &title : titles)
            names << title->mediaDataArray().at(0)->name();
        // Sorted to match the expected lists, which are in alphabetical order, so this test does
        // not check the order of the titles.
        names.sort();
        EXPECT_EQ(names, c.titles);
        if (c.photos) {
            const auto slideshow
                = titles[0]->mediaDataArray()[0]->sectionItem()->superResource()->imageSource();
            const auto photos = slideshow->mtAryPhotoItems();
            ASSERT_EQ(photos.size(), c.photos);
            // Upright: the camera's EXIF turn applied.
            EXPECT_EQ(photos[0]->szOriginalSize(), QSizeF(4000, 6000));
            // Orientation 6 asks for a quarter turn, which swaps the sides: 8000 wide by 6000 high
            // as stored becomes 6000 by 8000.
            EXPECT_EQ(photos[1]->szOriginalSize(), QSizeF(6000, 8000));
            EXPECT_EQ(photos[2]->szOriginalSize(), QSizeF(640, 480));
        }
        EXPECT_EQ(controller->lastRefusalMessage(), c.message);
        // One message, window-modal on the window that imported.
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->window()->parentWidget(), &window);
        EXPECT_EQ(box->windowModality(), Qt::WindowModal);
        EXPECT_EQ(box->text(), QStringLiteral("Some files were not added:"));
        EXPECT_EQ(box->informativeText(), c.message);
        // Closed before the next round, which looks for the active modal widget and would
        // otherwise find this box.
        box->done(0);
        std::printf("[ cost ] %s: %.2f s, %lld MiB\n", c.what, cost.seconds,
            static_cast<long long>(cost.peakBytes >> 20));
        EXPECT_LT(cost.seconds, 30.0);
        EXPECT_LT(cost.peakBytes, TestSupport::kHostileInputBytes);
        controller->view()->setParent(nullptr);
    }
}

// A batch that adds nothing changes nothing: the project is not marked edited. One that adds
// a title is.
TEST_F(ListEditController, OnlyAnImportThatAddsMarksTheProjectEdited)
{
    // The name ends like a video but the content is one line of text, so the file gets as far as
    // the import and has to be refused by what it holds.
    const QString text = folder + QStringLiteral("/notes.mp4");
    {
        // The inner block closes the file before the import opens it, so the text has reached the
        // disk by then.
        QFile file(text);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a video at all\n");
    }
    ControllerFunction::appDelegate().setDocumentEdited(false);
    ASSERT_TRUE(importVideos({ text }));
    EXPECT_TRUE(controller->lastRefusalMessage().contains(QStringLiteral("notes.mp4")));
    EXPECT_TRUE(page()->titleDataArray().empty());
    EXPECT_FALSE(ControllerFunction::appDelegate().isDocumentEdited());
    // The bad file is in this batch again. One refusal must not keep the project from being marked
    // as edited when another file of the same batch adds a title.
    ASSERT_TRUE(importVideos({ text, copy(ProjectFixtures::video(), QStringLiteral("real.mp4")) }));
    EXPECT_EQ(page()->titleDataArray().size(), 1u);
    EXPECT_TRUE(ControllerFunction::appDelegate().isDocumentEdited());
}

// The import sheet counts the files of a batch; Cancel stops after the file being imported
// and keeps what came in. The chapter question of the second file is where the user cancels.
TEST_F(ListEditController, TheImportSheetCountsAndCancelKeepsWhatCameIn)
{
    QWidget window;
    window.resize(900, 600);
    controller->view()->setParent(&window);
    window.show();
    const QStringList paths { copy(ProjectFixtures::video(), QStringLiteral("one.mp4")),
        copy(ProjectFixtures::chapteredVideo({ 0, 10, 20 }), QStringLiteral("two.mkv")),
        copy(ProjectFixtures::video(), QStringLiteral("three.mp4")),
        copy(ProjectFixtures::video(), QStringLiteral("four.mp4")) };
    QString shownCount;
    bool cancelled = false;
    // Runs in the middle of the batch, when the second file waits for its answer: one title is in
    // and two files are still to come. That makes it a fixed point at which to read the count and
    // press Cancel, with no need to time the click.
    controller->setChapterQuestion([&] {
        QDialog *sheet = controller->importWindow();
        EXPECT_TRUE(sheet && sheet->isVisible());
        if (!sheet)
            return false;
        for (auto *label : sheet->findChildren<QLabel *>()) {
            if (label->text().contains(QStringLiteral(" of ")))
                shownCount = label->text();
        }
        for (auto *button : sheet->findChildren<QPushButton *>()) {
            if (button->text() == QStringLiteral("Cancel") && button->isVisible()) {
                QTest::mouseClick(button, Qt::LeftButton);
                cancelled = true;
            }
        }
        // Answers YES although Cancel has just been pressed. The file in progress must still be
        // finished with this answer, which is why the second title is expected to have three
        // chapters.
        return true;
    });
    ASSERT_TRUE(importVideos(paths));
    EXPECT_EQ(shownCount, QStringLiteral("2 of 4"));
    EXPECT_TRUE(cancelled) << "the sheet has no Cancel";
    const auto titles = page()->titleDataArray();
    ASSERT_EQ(titles.size(), 2u) << "the batch goes on past the file being imported";
    EXPECT_EQ(titles[0]->mediaDataArray().at(0)->name(), QStringLiteral("one"));
    EXPECT_EQ(titles[1]->mediaDataArray().at(0)->subMediaArray().size(), 3u);
    // The two files after the cancel must leave no trace, neither as titles nor as sources.
    EXPECT_EQ(content()->sectionDataResourceArray().size(), 2u);
    EXPECT_FALSE(controller->importWindow()->isVisible());
    // The next batch counts afresh and runs to its end.
    controller->setChapterQuestion([] { return false; });
    // The cancel must not carry over: with two titles kept, one more file has to bring the number
    // to three.
    ASSERT_TRUE(importVideos({ copy(ProjectFixtures::video(), QStringLiteral("five.mp4")) }));
    EXPECT_EQ(page()->titleDataArray().size(), 3u);
    controller->view()->setParent(nullptr);
}

// An imported title at the end of a long list is scrolled into sight.
TEST_F(ListEditController, AnImportedTitleIsScrolledIntoSight)
{
    QWidget window;
    window.resize(900, 500);
    controller->view()->setParent(&window);
    controller->view()->resize(900, 500);
    window.show();
    // Sixteen pages in all, with the newest one current and at the end. The import below therefore
    // lands at the bottom of a list that is longer than the window.
    for (int i = 0; i < 15; ++i)
        QTest::mouseClick(controller->addPageButton(), Qt::LeftButton);
    QScrollBar *bar = controller->listScrollView()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    // Scrolls back to the top, so that the new row starts out of sight. Without this the list
    // might already stand at its end, and the test would pass without any scrolling.
    QTest::keyClick(bar, Qt::Key_Home);
    ASSERT_EQ(bar->value(), 0);
    ASSERT_TRUE(importVideos({ copy(ProjectFixtures::video(), QStringLiteral("late.mp4")) }));
    // Lets layout and scrolling still waiting in the event queue take effect before positions are
    // read.
    QApplication::processEvents();
    const auto title = content()->dvdPageArray().back()->titleDataArray().at(0);
    auto *row = dynamic_cast<QWidget *>(title->titleDataView().get());
    ASSERT_TRUE(row);
    QWidget *viewport = controller->listScrollView()->viewport();
    // Brings the row into the coordinates of the visible area, where 0 is its upper edge.
    // QRect::bottom() is the last line inside the rectangle, so a row that ends exactly at the
    // lower edge has a bottom of height - 1 and still counts as visible.
    const QRect shown(row->mapTo(viewport, QPoint()), row->size());
    EXPECT_TRUE(shown.top() >= 0 && shown.bottom() < viewport->height())
        << "row at " << row->y() << ", list scrolled to " << bar->value() << " of "
        << bar->maximum() << ", in sight " << viewport->height();
    controller->view()->setParent(nullptr);
}

} // namespace
