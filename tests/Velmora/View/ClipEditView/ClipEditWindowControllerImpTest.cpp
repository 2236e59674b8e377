#include <AppExtention/Convert/Clip/ClipMarker.h>
#include <AppExtention/Convert/Clip/MovieTrimItem.h>
#include <AppExtention/Convert/Clip/VCMovie.h>
#include <AppExtention/Convert/DVDMenuStructure.h>
#include <AppExtention/Convert/DVDPageData.h>
#include <AppExtention/Convert/DVDPageItemSlots.h>
#include <AppExtention/Convert/DVDResource.h>
#include <AppExtention/Convert/DVDTitleData.h>
#include <AppExtention/Convert/DataResource.h>
#include <AppExtention/Convert/MediaData.h>
#include <AppExtention/Convert/MediaSectionItem.h>
#include <AppExtention/Convert/MoviePlayer.h>
#include <AppExtention/Convert/ProjectPackage.h>
#include <AppExtention/Convert/SectionDataResource.h>
#include <AppExtention/Function/ControllerFunction.h>
#include <AppExtention/Function/ProjectRoots.h>
#include <View/ClipEditView/ClipDownControlView.h>
#include <View/ClipEditView/ClipEditPlayerProgressView.h>
#include <View/ClipEditView/ClipEditWindowControllerImp.h>
#include <View/ListEditView/ListStructure.h>
#include <View/VideoEditView/VEMoviePlayerDisplayView.h>
#include <disc/DVDLibrary.h>
#include <production/BurnDVD/BurnDVDOutputName.h>
#include <production/DVDDiscDescription.h>

#include "TestSupport.h"
#include "support/BurnDVDFixtures.h"
#include "support/ContentFixtures.h"
#include "support/KeyWitness.h"
#include "support/ProjectFixtures.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <optional>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int64_t s = 1000000; // microseconds in a second

using TestSupport::Between;
using TestSupport::eventually;

using Ranges = std::vector<std::pair<double, double>>;

Ranges rangesOf(const SectionDataResource &source)
{
    Ranges out;
    for (const auto &section : source.mediaSectionArray())
        out.emplace_back(
            double(section->startTimeInMedia()) / s, double(section->endTimeInMedia()) / s);
    std::sort(out.begin(), out.end());
    return out;
}

Ranges rangesOf(const std::vector<std::shared_ptr<MediaData>> &media)
{
    Ranges out;
    for (const auto &m : media)
        out.emplace_back(double(m->sectionItem()->startTimeInMedia()) / s,
            double(m->sectionItem()->endTimeInMedia()) / s);
    return out;
}

// A 6 s source cut in two sections, [0, 3) and [3, 6), whose clips A and B lie in two
// titles of one page; the editor on a main window, with a list structure of its own.
struct ChapterEditor : ::testing::Test
{
    void SetUp() override
    {
        ControllerFunction::appDelegate().setRoots(ProjectPackage::newProject());
        content = ControllerFunction::appDelegate().dateResource();
        file = ProjectFixtures::copyInto(
            ProjectFixtures::numberedVideo(6), TestSupport::scratchDir(), "chapters-source.mp4");
        source = SectionDataResource::resourceWithPath(file);
        ASSERT_TRUE(source);
        content->addSectionDataResourceToArray(source);
        page = std::make_shared<DVDPageData>();
        content->addDvdPageToArray(page);
        a = piece(0, 3);
        b = piece(3, 6);
        ASSERT_TRUE(a && b);
        auto trim = std::make_shared<MovieTrimItem>();
        trim->setStart(0.5);
        trim->setDuration(1);
        a->vcmovie()->setTrimArray({ trim });
        main.show();
        editor = ClipEditWindowControllerImp::create(&main,
            { [this] { return &list; }, [this] { ++reloads; },
                [this](bool edited) { editedMarks.push_back(edited); } });
        editor->setQuestion(
            [this](QWidget *, const QString &message, const QString &informative, auto answer) {
                questions.push_back(message + " / " + informative);
                answer(answerApply);
            });
        editor->setMessage(
            [this](QWidget *, const QString &message) { messages.push_back(message); });
    }
    void TearDown() override
    {
        if (editor && editor->isOpen())
            editor->cancelButtonAction();
        editor.reset();
    }
    std::shared_ptr<MediaData> piece(double start, double end)
    {
        auto section = std::make_shared<MediaSectionItem>();
        section->setSuperResource(source);
        section->setStartTimeInMedia(int64_t(start * s));
        section->setEndTimeInMedia(int64_t(end * s));
        source->addMediaSectionItem(section);
        return section->createMediaData();
    }
    std::shared_ptr<DVDTitleData> addTitle(const std::vector<std::shared_ptr<MediaData>> &clips)
    {
        auto title = std::make_shared<DVDTitleData>();
        title->setSuperPage(page);
        for (const auto &clip : clips) {
            title->addMediaData(clip);
            clip->flushSuperTitleData(title);
        }
        page->addTitleData(title);
        return title;
    }
    std::shared_ptr<MediaData> mergedOf(const std::vector<std::shared_ptr<MediaData>> &chapters)
    {
        return ContentFixtures::mergedOf(chapters);
    }
    // Opens the editor on clip and waits until its worker has opened the source.
    void openOn(const std::shared_ptr<MediaData> &clip)
    {
        ASSERT_TRUE(editor->showWindowWithMediaData(clip));
        ASSERT_TRUE(eventually([&] { return !editor->isLoading(); }, Between::ProcessEvents,
            std::chrono::seconds(30)));
        ASSERT_TRUE(editor->isOpen());
    }
    // Waits until an apply's pieces, made on a worker, have been put in (or refused).
    void applied()
    {
        EXPECT_TRUE(eventually([&] { return !editor->isApplying(); }, Between::ProcessEvents,
            std::chrono::seconds(60)));
    }
    // Pauses at time and waits until the timeline shows it.
    void playheadAt(int64_t time)
    {
        editor->pause();
        editor->seek(time);
        EXPECT_TRUE(eventually(
            [&] {
                editor->flushPlayerProgress();
                return std::llabs(editor->playerProgressView()->currentTime() - time) < 1000;
            },
            Between::ProcessEvents));
    }

    std::shared_ptr<DataResource> content;
    QString file;
    std::shared_ptr<SectionDataResource> source;
    std::shared_ptr<DVDPageData> page;
    std::shared_ptr<MediaData> a, b;
    ListStructure list;
    QMainWindow main;
    std::shared_ptr<ClipEditWindowControllerImp> editor;
    bool answerApply = true;
    int reloads = 0;
    std::vector<bool> editedMarks;
    QStringList questions, messages;
};

TEST_F(ChapterEditor, OpensOnTheWholeSourceWithAMarkerAtEverySectionBoundary)
{
    addTitle({ a });
    addTitle({ b });
    EXPECT_EQ(ControllerFunction::clipEditController(), editor);
    openOn(a);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->windowModality(), Qt::WindowModal);
    std::vector<int64_t> times;
    for (const auto &m : editor->markerArray())
        times.push_back(m->markTime());
    EXPECT_EQ(times, (std::vector<int64_t> { 0, 3 * s, 6 * s }));
    EXPECT_EQ(editor->oldMediaArray(), (std::vector<std::shared_ptr<MediaData>> { a, b }));
    EXPECT_TRUE(editor->player()->isPlay());
    EXPECT_EQ(editor->player()->duration(), 6 * s);
    EXPECT_TRUE(eventually(
        [&] { return !editor->movieDisplayView()->picture().isNull(); }, Between::ProcessEvents));
    EXPECT_TRUE(editor->playTimeString().endsWith("/00:00:06"));
}

TEST_F(ChapterEditor, MarkersKeepASecondFromEachOther)
{
    addTitle({ a, b });
    openOn(a);
    const struct
    {
        double at;
        bool allowed;
    } adds[] = { { 0.5, false }, { 1.0, true }, { 2.5, false }, { 4.0, true }, { 5.5, false } };
    for (const auto &c : adds) {
        playheadAt(int64_t(c.at * s));
        EXPECT_EQ(editor->addMarkButtonEnable(), c.allowed) << c.at;
        editor->addMarkButtonAction();
    }
    // 0, 1, 3, 4, 6: the last added (4) is selected.
    ASSERT_EQ(editor->markerArray().size(), 5u);
    EXPECT_EQ(editor->selectedMarkerTime(), 4 * s);
    EXPECT_TRUE(editor->preMarkerEnable());
    EXPECT_FALSE(editor->nextMarkerEnable());
    editor->preMarkerAction();
    EXPECT_EQ(editor->selectedMarkerTime(), 3 * s);
    editor->preMarkerAction();
    EXPECT_EQ(editor->selectedMarkerTime(), 1 * s);
    EXPECT_FALSE(editor->preMarkerEnable());
    EXPECT_TRUE(editor->nextMarkerEnable());

    // Typed times stay a second from the neighbours (0 and 3 around the marker at 1).
    const struct
    {
        const char *typed;
        int64_t after;
    } typed[] = { { "0:0.2", 1 * s }, { "1:30.5", 2 * s }, { "1.5", int64_t(1.5 * s) },
        { "1:2:3:4", 1 * s } };
    for (const auto &c : typed) {
        editor->markTimeField()->setText(c.typed);
        emit editor->markTimeField()->editingFinished();
        EXPECT_EQ(editor->selectedMarkerTime(), c.after) << c.typed;
    }
    editor->deleteMarker();
    EXPECT_EQ(editor->markerArray().size(), 4u);
    EXPECT_FALSE(editor->selectedMarkTimeLabelEnable());
    // The arrow keys stop at the ends.
    playheadAt(0);
    editor->moveLeft();
    EXPECT_TRUE(
        eventually([&] { return editor->player()->currentTime() == 0; }, Between::ProcessEvents));
}

TEST_F(ChapterEditor, AClickOnTheGroundEndsTheMarkerFieldsEditing)
{
    addTitle({ a, b });
    openOn(a);
    editor->activateWindow();
    ASSERT_TRUE(eventually([&] { return editor->isActiveWindow(); }, Between::ProcessEvents));
    editor->setSelectedMarker(editor->markerArray()[1]);
    QLineEdit *field = editor->markTimeField();
    ASSERT_TRUE(field->isEnabled());
    field->setFocus();
    ASSERT_TRUE(field->hasFocus());
    field->selectAll();
    QTest::keyClicks(field, "4.5");
    EXPECT_EQ(editor->selectedMarkerTime(), 3 * s); // typed, not yet taken
    QTest::mouseClick(editor.get(), Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_FALSE(field->hasFocus());
    EXPECT_EQ(editor->selectedMarkerTime(), int64_t(4.5 * s));
    // No control has the focus: the arrow keys move the playhead again.
    playheadAt(2 * s);
    QTest::keyClick(editor.get(), Qt::Key_Right);
    EXPECT_TRUE(eventually(
        [&] { return editor->player()->currentTime() == 2 * s + 50000; }, Between::ProcessEvents));
}

// Times typed into the marker field as a person does: Return commits the field alone (the
// editor stays open, playing or paused as it was, the focus in the field), a time keeps its
// milliseconds through the field's text, and no other window sees the keys.
TEST_F(ChapterEditor, ReturnInTheMarkerFieldCommitsItAndPressesNoButton)
{
    addTitle({ a, b });
    openOn(a);
    editor->activateWindow();
    ASSERT_TRUE(eventually([&] { return editor->isActiveWindow(); }, Between::ProcessEvents));
    const KeyWitness witness;
    editor->setSelectedMarker(editor->markerArray()[1]); // the marker at 3 s, between 0 and 6
    QLineEdit *field = editor->markTimeField();
    field->setFocus();
    ASSERT_TRUE(field->hasFocus());
    const bool playing = editor->player()->isPlay();
    const struct
    {
        std::optional<QString> typed; // none: Return alone
        int64_t after;
        const char *shown;
    } cases[] = {
        { "4.494", 4494000, "00:00:04.494" }, { {}, 4494000, "00:00:04.494" },
        { {}, 4494000, "00:00:04.494" },
        { "1:30.5", 5 * s, "00:00:05.000" }, // 1 s before the end marker
        { "0:2.25", 2250000, "00:00:02.250" }, { "0:0:1.125", 1125000, "00:00:01.125" },
        { "1:2:3:4", 1 * s, "00:00:01.000" }, // 0, then 1 s after the start marker
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed.value_or("Return alone").toStdString());
        if (c.typed) {
            field->selectAll();
            QTest::keyClicks(field, *c.typed);
        }
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_TRUE(editor->isVisible());
        EXPECT_EQ(editor->player()->isPlay(), playing);
        EXPECT_EQ(QApplication::focusWidget(), field);
        EXPECT_EQ(editor->selectedMarkerTime(), c.after);
        EXPECT_EQ(field->text(), c.shown);
        if (!editor->isVisible())
            break;
    }
    EXPECT_EQ(witness.windows, std::set<QWidget *> { editor.get() });
    EXPECT_EQ(QApplication::activeWindow(), editor.get());
}

// The controls under the timeline lie on their bar: a gradient from grey 0.16 at the top to
// 0.14 at the bottom under a dark line (0.03) and a lighter one (0.18) along its top.
TEST_F(ChapterEditor, TheControlsLieOnTheBarUnderTheTimeline)
{
    addTitle({ a, b });
    openOn(a);
    auto *bar = editor->findChild<ClipDownControlView *>();
    ASSERT_TRUE(bar);
    EXPECT_EQ(editor->markTimeField()->parentWidget(), bar);
    const QImage picture = bar->grab().toImage();
    ASSERT_GT(picture.height(), 20);
    const auto grey = [&](int y) { return qRed(picture.pixel(1, y)) / 255.0; };
    EXPECT_NEAR(grey(0), 0.03, 0.01);
    EXPECT_NEAR(grey(1), 0.18, 0.01);
    EXPECT_NEAR(grey(3), 0.16, 0.01);
    EXPECT_NEAR(grey(picture.height() - 1), 0.14, 0.01);
}

TEST_F(ChapterEditor, FastArrowKeysStepFromEachOther)
{
    addTitle({ a, b });
    openOn(a);
    // Played a little, the sound output holds samples when it is paused; right after a seek
    // the movie's clock reads the seek's time less those until its queue runs the seek. Keys
    // that come meanwhile still step from the last seek.
    ASSERT_TRUE(eventually(
        [&] { return editor->player()->currentTime() > 300000; }, Between::ProcessEvents));
    editor->pause();
    editor->seek(2 * s);
    for (int i = 0; i < 4; ++i)
        editor->moveRight();
    EXPECT_TRUE(eventually(
        [&] { return editor->player()->currentTime() == 2 * s + 200000; }, Between::ProcessEvents))
        << editor->player()->currentTime();
    for (int i = 0; i < 2; ++i)
        editor->moveLeft();
    EXPECT_TRUE(eventually(
        [&] { return editor->player()->currentTime() == 2 * s + 100000; }, Between::ProcessEvents))
        << editor->player()->currentTime();
}

// The six applies: each row of the Part's table, on a clip of a title and on a chapter.
TEST_F(ChapterEditor, AppliesSplitTheSourceAndReplaceItsRows)
{
    const struct
    {
        const char *what;
        bool chapter;
        bool toVideo;
        bool innerMarker; // keep the marker at 3 s
    } cases[] = {
        { "video apply on a video", false, true, true },
        { "sub-menu apply on a video", false, false, true },
        { "video apply on a chapter", true, true, true },
        { "sub-menu apply on a chapter", true, false, true },
        { "video apply without markers", false, true, false },
        { "sub-menu apply without markers on a chapter", true, false, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        std::shared_ptr<DVDTitleData> title, other;
        std::shared_ptr<MediaData> merged;
        if (c.chapter) {
            merged = mergedOf({ a, b });
            title = addTitle({ merged });
        } else {
            title = addTitle({ a });
            other = addTitle({ b });
        }
        openOn(a);
        QImage stale(8, 8, QImage::Format_RGB32);
        stale.fill(Qt::red);
        a->setPreviewImage(stale);
        if (!c.innerMarker) {
            editor->setSelectedMarker(editor->markerArray()[1]);
            editor->deleteMarker();
        }
        if (c.toVideo)
            editor->applyToVideoAction();
        else
            editor->applyToSubmenuAction();
        applied();
        EXPECT_FALSE(editor->isOpen());
        EXPECT_TRUE(messages.isEmpty()) << messages.join("; ").toStdString();
        EXPECT_EQ(editedMarks, std::vector<bool> { true });
        EXPECT_EQ(reloads, 1);
        const Ranges whole { { 0, 6 } }, halves { { 0, 3 }, { 3, 6 } };
        EXPECT_EQ(rangesOf(*source), c.innerMarker ? halves : whole);
        const auto clips = title->mediaDataArray();
        if (!c.innerMarker) {
            // The opening clip spans the whole source; every other row left.
            ASSERT_EQ(clips.size(), 1u);
            const auto kept = clips.front()->hasSubMedia() ? clips.front()->subMediaArray().front()
                                                           : clips.front();
            EXPECT_EQ(kept, a);
            EXPECT_EQ(rangesOf({ a }), whole);
            EXPECT_TRUE(a->vcmovie()->trimArray().empty()); // its edits were reset
        } else if (!c.chapter && c.toVideo) {
            ASSERT_EQ(clips.size(), 1u);
            EXPECT_EQ(clips.front(), a);
            EXPECT_TRUE(a->hasSubMedia());
            EXPECT_EQ(rangesOf(a->subMediaArray()), halves);
        } else if (!c.chapter && !c.toVideo) {
            ASSERT_EQ(clips.size(), 2u);
            EXPECT_EQ(clips.front(), a);
            EXPECT_TRUE(a->vcmovie()->trimArray().empty());
            EXPECT_EQ(rangesOf(clips), halves);
        } else if (c.chapter && c.toVideo) {
            ASSERT_EQ(clips.size(), 1u);
            EXPECT_EQ(clips.front(), merged);
            const auto chapters = merged->subMediaArray();
            ASSERT_EQ(chapters.size(), 2u);
            EXPECT_EQ(chapters.front(), a);
            EXPECT_NE(chapters.back(), b);
            EXPECT_EQ(rangesOf(chapters), halves);
        } else {
            ASSERT_EQ(clips.size(), 2u);
            EXPECT_NE(clips.front(), a);
            EXPECT_FALSE(clips.front()->hasSubMedia());
            EXPECT_EQ(rangesOf(clips), halves);
        }
        // B's row left: its title, which held nothing else, left the page.
        EXPECT_EQ(page->titleDataArray(), std::vector<std::shared_ptr<DVDTitleData>> { title });
        // The question said so when rows of another title were to go.
        ASSERT_EQ(questions.size(), 1);
        EXPECT_TRUE(questions.front().startsWith(c.toVideo
                ? "Do you want to apply the chapter markers to Video ?"
                : "Do you want to apply the chapter markers to Submenu ?"));
        EXPECT_TRUE(questions.front().contains("This will reset the video edit."));
        EXPECT_EQ(questions.front().contains("other titles"), bool(other));
        // Thumbnails (made on the worker): a reused opening clip shows its first piece now;
        // every new clip shows its own.
        const bool reused = !c.innerMarker || c.chapter == c.toVideo;
        if (reused) {
            const auto pieces = a->segmentMovies();
            ASSERT_FALSE(pieces.empty());
            const QImage expected = MediaData::thumbnailForVcMovie(pieces.front());
            ASSERT_FALSE(expected.isNull());
            EXPECT_EQ(a->previewImage(), expected);
        }
        for (const auto &section : source->mediaSectionArray()) {
            const auto made = section->associatedMedia();
            ASSERT_TRUE(made);
            EXPECT_FALSE(made->previewImage().isNull());
            EXPECT_NE(made->previewImage(), stale);
            EXPECT_NE(made->previewImage(), MediaData::defaultImage());
        }
        TearDown();
        list.resetPlacement();
        questions.clear();
        messages.clear();
        editedMarks.clear();
        reloads = 0;
    }
}

// The source's file stands in for one on a path that takes long to read: a FIFO, whose
// opening waits until a writer comes. Nothing of the editor may wait for it on the window's
// thread.
struct SlowSource
{
    explicit SlowSource(const QString &at)
        : path(at)
        , real(at + ".real")
    {
        EXPECT_TRUE(QFile::rename(path, real));
        EXPECT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    }
    ~SlowSource() { restore(); }
    // Lets the reader that waits in its opening go on: it reads an empty file.
    bool release()
    {
        // Succeeds only once a reader waits on the FIFO.
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
        if (fd < 0)
            return false;
        ::close(fd);
        return true;
    }
    void restore()
    {
        if (!QFileInfo::exists(real))
            return;
        QFile::remove(path);
        QFile::rename(real, path);
    }
    QString path, real;
};

// A timer the window's thread runs while the worker waits: the thread keeps taking events.
bool windowThreadRunsEvents()
{
    bool fired = false;
    QTimer::singleShot(0, [&] { fired = true; });
    return eventually([&] { return fired; }, Between::ProcessEvents);
}

TEST_F(ChapterEditor, TheSourceIsOpenedOffTheWindowsThread)
{
    const auto title = addTitle({ a, b });
    {
        SlowSource slow(file);
        // The call returns while the source cannot be read yet; the sheet shows it is busy.
        ASSERT_TRUE(editor->showWindowWithMediaData(a));
        EXPECT_TRUE(editor->isVisible());
        EXPECT_TRUE(editor->isLoading());
        EXPECT_FALSE(editor->busyLabel()->isHidden());
        EXPECT_EQ(editor->busyLabel()->text(), "Opening the video…");
        // No picture yet: the frame view shows its grey 0.12 ground.
        const QImage ground = editor->movieDisplayView()->grab().toImage();
        EXPECT_NEAR(qRed(ground.pixel(1, 1)), 31, 1);
        EXPECT_EQ(qRed(ground.pixel(1, 1)), qBlue(ground.pixel(1, 1)));
        EXPECT_EQ(editor->markerArray().size(), 3u);
        EXPECT_EQ(editor->playerProgressView()->duration(), 6 * s);
        EXPECT_TRUE(windowThreadRunsEvents());
        EXPECT_TRUE(editor->isLoading());
        // The markers can be worked on meanwhile.
        editor->setSelectedMarker(editor->markerArray()[1]);
        EXPECT_FALSE(editor->preMarkerEnable());

        // The file turns out unreadable: a message, the sheet closes, nothing changed.
        ASSERT_TRUE(eventually([&] { return slow.release(); }, Between::ProcessEvents));
        ASSERT_TRUE(eventually([&] { return !editor->isLoading(); }, Between::ProcessEvents,
            std::chrono::seconds(30)));
        EXPECT_FALSE(editor->isOpen());
        EXPECT_FALSE(editor->isVisible());
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages.front().startsWith("The video cannot be opened"));
        EXPECT_EQ(rangesOf(*source), (Ranges { { 0, 3 }, { 3, 6 } }));
        EXPECT_EQ(title->mediaDataArray(), (std::vector<std::shared_ptr<MediaData>> { a, b }));
        EXPECT_TRUE(editedMarks.empty());

        // Cancelled while the source is being opened: the sheet closes at once, and the late
        // result plays nothing.
        ASSERT_TRUE(editor->showWindowWithMediaData(a));
        EXPECT_TRUE(editor->isLoading());
        editor->cancelButtonAction();
        EXPECT_FALSE(editor->isOpen());
        EXPECT_FALSE(editor->isLoading());
        ASSERT_TRUE(eventually([&] { return slow.release(); }, Between::ProcessEvents));
    }
    // Readable again: the next opening plays, busy no more.
    openOn(a);
    EXPECT_TRUE(editor->busyLabel()->isHidden());
    EXPECT_TRUE(editor->player()->isPlay());
    EXPECT_EQ(messages.size(), 1);
    EXPECT_TRUE(eventually(
        [&] { return !editor->movieDisplayView()->picture().isNull(); }, Between::ProcessEvents));
}

TEST_F(ChapterEditor, AnApplyOnASlowSourceLeavesTheWindowFree)
{
    const auto title = addTitle({ a, b });
    openOn(a);
    playheadAt(int64_t(1.5 * s));
    editor->addMarkButtonAction();
    SlowSource slow(file);
    // The pieces (and the reused clip's thumbnail) wait on the file on the worker; the sheet
    // shows it is busy and the window's thread goes on.
    editor->applyToSubmenuAction();
    ASSERT_TRUE(editor->isApplying());
    EXPECT_FALSE(editor->busyLabel()->isHidden());
    EXPECT_EQ(editor->busyLabel()->text(), "Applying the chapter markers…");
    EXPECT_TRUE(windowThreadRunsEvents());
    EXPECT_TRUE(editor->isApplying());
    EXPECT_EQ(rangesOf(*source), (Ranges { { 0, 3 }, { 3, 6 } }));
    ASSERT_TRUE(eventually([&] { return slow.release(); }, Between::ProcessEvents));
    applied();
    EXPECT_TRUE(editor->isOpen());
    EXPECT_TRUE(editor->busyLabel()->isHidden());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.front().startsWith("The chapter markers cannot be applied"));
    EXPECT_EQ(rangesOf(*source), (Ranges { { 0, 3 }, { 3, 6 } }));
    EXPECT_EQ(title->mediaDataArray(), (std::vector<std::shared_ptr<MediaData>> { a, b }));
    EXPECT_TRUE(editedMarks.empty());
}

TEST_F(ChapterEditor, ThePiecesAreMadeOffTheWindowsThread)
{
    const auto title = addTitle({ a, b });
    openOn(a);
    playheadAt(int64_t(1.5 * s));
    editor->addMarkButtonAction();
    editor->applyToVideoAction();
    // The call returns while the pieces are being made: nothing has changed yet, and the
    // sheet does not close under the apply.
    ASSERT_TRUE(editor->isApplying());
    EXPECT_EQ(rangesOf(*source), (Ranges { { 0, 3 }, { 3, 6 } }));
    EXPECT_EQ(title->mediaDataArray(), (std::vector<std::shared_ptr<MediaData>> { a, b }));
    editor->cancelButtonAction();
    EXPECT_TRUE(editor->isOpen());
    applied();
    EXPECT_FALSE(editor->isOpen());
    EXPECT_EQ(rangesOf(*source), (Ranges { { 0, 1.5 }, { 1.5, 3 }, { 3, 6 } }));
    EXPECT_EQ(editedMarks, std::vector<bool> { true });
}

TEST_F(ChapterEditor, DecliningOrAFailedPieceChangesNothing)
{
    const auto title = addTitle({ a, b });
    openOn(a);
    answerApply = false;
    editor->applyToSubmenuAction();
    applied();
    EXPECT_TRUE(editor->isOpen());
    // The source goes away before the pieces are made: an alert, and nothing changes.
    answerApply = true;
    ASSERT_TRUE(QFile::remove(file));
    editor->applyToVideoAction();
    applied();
    EXPECT_TRUE(editor->isOpen());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.front().startsWith("The chapter markers cannot be applied"));
    EXPECT_EQ(rangesOf(*source), (Ranges { { 0, 3 }, { 3, 6 } }));
    EXPECT_EQ(title->mediaDataArray(), (std::vector<std::shared_ptr<MediaData>> { a, b }));
    EXPECT_FALSE(a->hasSubMedia());
    EXPECT_EQ(a->vcmovie()->trimArray().size(), 1u);
    EXPECT_TRUE(editedMarks.empty());
}

TEST_F(ChapterEditor, AppliedMarkersReachTheDisc)
{
    // One title of A and B; A cut at 1.5 s gives the pieces 0-1.5, 1.5-3 and 3-6 (B's range).
    const struct
    {
        bool toVideo;
        std::vector<int> chaptersPerTitle; // as lsdvd lists them
    } cases[] = { { true, { 3 } }, { false, { 1, 1, 1 } } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.toVideo ? "video" : "sub-menu");
        SetUp();
        addTitle({ a, b });
        openOn(a);
        playheadAt(int64_t(1.5 * s));
        ASSERT_TRUE(editor->addMarkButtonEnable());
        editor->addMarkButtonAction();
        if (c.toVideo)
            editor->applyToVideoAction();
        else
            editor->applyToSubmenuAction();
        applied();
        ASSERT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
        ASSERT_FALSE(editor->isOpen());

        // The main window's rebuild, then a folder run in the private temporary area the
        // launch makes (an earlier test may have made the test home's area with the umask's
        // mode).
        const auto roots = ControllerFunction::appDelegate().snapshot();
        DVDMenuStructure::flushDVDResourceBeforeEdit(*roots.dateResource, *roots.dvd);
        DVDPageItemSlots::flushDVDPageEditWhenOpen(*roots.dvd);
        const auto disc = DVDDiscDescription::getDVDObj(*roots.dvd);
        ASSERT_TRUE(disc);
        const QString destination = BurnDVDOutputName::outputPathFor(
            BurnDVDOutputName::OutputFolder,
            TestSupport::freshFolder(QStringLiteral("chapter-disc")), QStringLiteral("CHAPTERS"));
        const QStringList alerts = BurnDVDFixtures::burnToFolder(disc, destination);
        ASSERT_TRUE(alerts.isEmpty()) << alerts.join('\n').toStdString();

        const auto listing = TestSupport::runProgram(QStringLiteral("lsdvd"), { destination });
        std::vector<int> chapters;
        const QRegularExpression line(
            QStringLiteral("Title: \\d+, Length: [0-9:.]+ Chapters: (\\d+)"));
        for (auto m = line.globalMatch(QString::fromUtf8(listing.output)); m.hasNext();)
            chapters.push_back(m.next().captured(1).toInt());
        EXPECT_EQ(chapters, c.chaptersPerTitle) << listing.output.toStdString();
        TearDown();
    }
}

} // namespace
