/*
 * Checks where playback goes next on a disc and which command takes it there. A case sets the
 * library's switches, hands jumpForActionItem the item that ended or was chosen, and passes the
 * object it returns to actionForDVDElement for the command text. Targets are compared by identity,
 * so the input, the expected object and the library must come from the same TestDisc. The last
 * test turns chapter lengths into kept chapters, start frames and GOP numbers.
 */
#include "support/TestDisc.h"

#include <disc/DVDLibrary.h>
#include <disc/DVDTitleResource.h>

#include <gtest/gtest.h>

#include <functional>

namespace {

using Platform::ObjectPtr;

// A title without a chapter list, so a jump to it has to name the title as a whole. It derives
// from Platform::Object as well because the library passes its items around as ObjectPtr.
// Everything but setVideoSize does nothing.
class TestTitleResource : public Platform::Object, public DVDTitleResource
{
public:
    ObjectPtr vcmovies() const override { return {}; }
    bool useVideoFrame() const override { return false; }
    void fillImageAtTime(const ObjectPtr &, DVDTime, Platform::GraphicsContext &) override { }
    void setExportMovie(bool) override { }
    void setCurrentTime(DVDTime) override { }
    void flushOperation() override { }
    void setVideoSize(const QSizeF &size) override { m_size = size; }
    // A default QSizeF is invalid (-1 by -1), so a size that never arrived can't pass for the
    // expected one.
    QSizeF m_size;
};

// One bit for each switch, so that a table row can combine them: MenuLoop | MenuAutoJumpVideo is 8
// | 32 = 40. The values are the test's own; applyFlags turns them into setter calls.
enum Flag {
    None = 0,
    NoMenu = 1 << 0,
    PlayFirstTitle = 1 << 1,
    PlayTitleSequence = 1 << 2,
    MenuLoop = 1 << 3,
    LoopVideo = 1 << 4,
    MenuAutoJumpVideo = 1 << 5,
    LoopSingleVideo = 1 << 6,
};

// Sets all seven switches, the absent ones to false, so a row doesn't depend on the library's
// defaults.
void applyFlags(DVDLibrary &lib, int flags)
{
    lib.setNoMenu(flags & NoMenu);
    lib.setPlayFirstTitle(flags & PlayFirstTitle);
    lib.setPlayTitleSequence(flags & PlayTitleSequence);
    lib.setMenuLoop(flags & MenuLoop);
    lib.setLoopVideo(flags & LoopVideo);
    lib.setMenuAutoJumpVideo(flags & MenuAutoJumpVideo);
    lib.setLoopSingleVideo(flags & LoopSingleVideo);
}

using Pick = std::function<ObjectPtr(const TestDisc &)>;

// The table is built before any disc exists, so a Pick is a recipe that is run later on the row's
// own disc. This one gives the null object, which as an input means the start of the disc and as a
// target means no jump.
Pick nothing()
{
    return [](const TestDisc &) { return ObjectPtr(); };
}
// Holds a pointer to the member instead of the page itself, so it works on whichever disc it is
// given.
Pick page(std::shared_ptr<TestMenuPage> TestDisc::*member)
{
    return [member](const TestDisc &d) { return ObjectPtr(d.*member); };
}
Pick title(std::shared_ptr<TestTitle> TestDisc::*member)
{
    return [member](const TestDisc &d) { return ObjectPtr(d.*member); };
}
// The index counts from 0 while commands count from 1, so chapter(&D::title0, 1) goes with "jump
// title 1 chapter 2;". m_chapters is indexed without a check, so the title must have that chapter.
Pick chapter(std::shared_ptr<TestTitle> TestDisc::*member, int index)
{
    return [member, index](const TestDisc &d) { return ObjectPtr((d.*member)->m_chapters[index]); };
}
// Captures the bare pointer, so name has to outlive the Pick; the string literals in the table do.
Pick element(std::shared_ptr<TestMenuPage> TestDisc::*member, const char *name)
{
    return [member, name](const TestDisc &d) {
        return ObjectPtr(d.element(d.*member, QString::fromLatin1(name)));
    };
}

// One row: with these flags the input must lead to the target, and the target to the command.
struct NavCase
{
    const char *what;
    int flags;
    Pick input;
    Pick target;
    const char *command; // actionForDVDElement of the target
};

// The test disc: menus main, second (top level), sub (below main's "chapters"); titles 1..3.
// Title 2's second chapter starts 0.1 s in and is not on the disc, so its jumps use chapter 1.
TEST(DVDNavigation, JumpTableGivesTargetAndCommandForEachKindAndFlag)
{
    using D = TestDisc;
    // Menus are numbered main 1, second 2 and sub 3, although sub is no sibling of the other two.
    // In the dropped chapter row the jump still returns the chapter that was asked for, title 2's
    // second; only the command falls back to chapter 1. "g3=0;" is the command for a null target.
    const NavCase cases[] = {
        // The disc starts.
        { "start", None, nothing(), page(&D::main), "jump menu 1;" },
        { "start without menus", NoMenu, nothing(), title(&D::title0), "jump title 1;" },
        { "start with first title", PlayFirstTitle, nothing(), title(&D::title0), "jump title 1;" },
        // A menu's loop ends.
        { "main ends: next sibling", None, page(&D::main), page(&D::second), "jump menu 2;" },
        { "last sibling wraps", None, page(&D::second), page(&D::main), "jump menu 1;" },
        { "only child is its own sibling", None, page(&D::sub), page(&D::sub), "jump menu 3;" },
        { "menu loop", MenuLoop, page(&D::second), page(&D::second), "jump menu 2;" },
        { "auto jump beats loop", MenuLoop | MenuAutoJumpVideo, page(&D::main),
            chapter(&D::title0, 0), "jump title 1 chapter 1;" },
        { "auto jump on sub page", MenuAutoJumpVideo, page(&D::sub), chapter(&D::title0, 1),
            "jump title 1 chapter 2;" },
        // An element is chosen.
        { "slot to title", None, element(&D::main, "t1"), chapter(&D::title1, 0),
            "jump title 2 chapter 1;" },
        { "play button", MenuLoop, element(&D::main, "play"), chapter(&D::title0, 0),
            "jump title 1 chapter 1;" },
        { "text to sub page", None, element(&D::main, "chapters"), page(&D::sub), "jump menu 3;" },
        { "decoration", None, element(&D::main, "deco"), nothing(), "g3=0;" },
        { "next button", None, element(&D::main, "next"), page(&D::second), "jump menu 2;" },
        { "pre button", NoMenu, element(&D::sub, "pre"), page(&D::main), "jump menu 1;" },
        { "chapter 2 of title 1", None, element(&D::sub, "c1"), chapter(&D::title0, 1),
            "jump title 1 chapter 2;" },
        { "dropped chapter uses the kept one before it", None, element(&D::sub, "c2"),
            chapter(&D::title1, 1), "jump title 2 chapter 1;" },
        // A chapter: nothing follows.
        { "chapter", PlayTitleSequence, chapter(&D::title0, 1), nothing(), "g3=0;" },
        // A title ends.
        { "title end returns to menus", None, title(&D::title0), nothing(), "g3=0;" },
        { "sequence", PlayTitleSequence, title(&D::title0), chapter(&D::title1, 0),
            "jump title 2 chapter 1;" },
        { "sequence ends at the last", PlayTitleSequence, title(&D::title2), nothing(), "g3=0;" },
        { "loop without sequence", LoopVideo, title(&D::title2), nothing(), "g3=0;" },
        { "sequence loops", PlayTitleSequence | LoopVideo, title(&D::title2),
            chapter(&D::title0, 0), "jump title 1 chapter 1;" },
        { "no menu continues", NoMenu, title(&D::title0), chapter(&D::title1, 0),
            "jump title 2 chapter 1;" },
        { "no menu wraps", NoMenu, title(&D::title2), chapter(&D::title0, 0),
            "jump title 1 chapter 1;" },
        { "single loop beats sequence", LoopSingleVideo | PlayTitleSequence, title(&D::title1),
            chapter(&D::title1, 0), "jump title 2 chapter 1;" },
        { "first title ignores menu flags", MenuLoop | MenuAutoJumpVideo, title(&D::title1),
            nothing(), "g3=0;" },
    };
    for (const NavCase &c : cases) {
        SCOPED_TRACE(c.what);
        // A new disc for each row keeps one row's switches out of the next.
        TestDisc disc = makeTestDisc();
        applyFlags(*disc.library, c.flags);
        // The switches have to be in place by now, since the answer is computed from them.
        const ObjectPtr answer = disc.library->jumpForActionItem(c.input(disc));
        EXPECT_EQ(answer, c.target(disc));
        // Built from the answer and not from the expected target, so the two calls are tested as a
        // chain. A null answer is valid input here.
        EXPECT_EQ(disc.library->actionForDVDElement(answer), QString::fromLatin1(c.command));
    }
}

// Gives kindOf one object of each kind, from null to a plain Object that fits none of them and
// comes out as Other.
TEST(DVDNavigation, KindsAreTestedInOrder)
{
    TestDisc disc = makeTestDisc();
    EXPECT_EQ(DVDLibrary::kindOf({}), DVDNavigationKind::Nothing);
    EXPECT_EQ(DVDLibrary::kindOf(disc.main), DVDNavigationKind::MenuPage);
    EXPECT_EQ(DVDLibrary::kindOf(disc.element(disc.main, "t0")), DVDNavigationKind::MenuElement);
    EXPECT_EQ(DVDLibrary::kindOf(disc.title0->m_chapters[0]), DVDNavigationKind::Chapter);
    EXPECT_EQ(DVDLibrary::kindOf(disc.title0), DVDNavigationKind::Title);
    // Being a title resource is enough to count as a Title; chapters are not needed.
    EXPECT_EQ(DVDLibrary::kindOf(std::make_shared<TestTitleResource>()), DVDNavigationKind::Title);
    EXPECT_EQ(DVDLibrary::kindOf(std::make_shared<Platform::Object>()), DVDNavigationKind::Other);
    // An object of kind Other leads nowhere instead of failing.
    EXPECT_EQ(disc.library->jumpForActionItem(std::make_shared<Platform::Object>()), nullptr);
}

// Points elements at different kinds of target by changing m_jump. The elements are shared with
// the disc, so a change stays in force for the checks after it, and their order matters.
TEST(DVDNavigation, ElementTargetsResolveByKind)
{
    TestDisc disc = makeTestDisc();
    DVDLibrary &lib = *disc.library;
    auto resource = std::make_shared<TestTitleResource>();
    // The resource goes last, which makes it title 4 and the one that follows title2 in the
    // sequence.
    lib.setTitles({ disc.title0, disc.title1, disc.title2, resource });

    auto t0 = disc.element(disc.main, "t0");
    // Any object that is not a page or title resource: the first chapter naming the element.
    t0->m_jump = std::make_shared<Platform::Object>();
    EXPECT_EQ(lib.getJumpObjForMenuElement(t0), ObjectPtr(disc.title0->m_chapters[0]));
    // A chapter as target still goes through the chapters naming the element.
    t0->m_jump = disc.title2->m_chapters[0];
    EXPECT_EQ(lib.getJumpObjForMenuElement(t0), ObjectPtr(disc.title0->m_chapters[0]));
    // A title target that names no chapter leads nowhere.
    auto deco = disc.element(disc.main, "deco");
    deco->m_jump = disc.title2;
    EXPECT_EQ(lib.getJumpObjForMenuElement(deco), nullptr);
    // A title resource is its own target and plays as a whole title.
    deco->m_jump = resource;
    EXPECT_EQ(lib.getJumpObjForMenuElement(deco), ObjectPtr(resource));
    EXPECT_EQ(lib.actionForJumpButton(deco), QStringLiteral("jump title 4;"));
    EXPECT_EQ(lib.getJumpObjForMenuElement({}), nullptr);

    // A resource in the sequence is reached as itself, not as a chapter.
    lib.setPlayTitleSequence(true);
    // title2 is the third of the four titles, so with the sequence on its end leads to the fourth.
    EXPECT_EQ(lib.jumpForActionItem(disc.title2), ObjectPtr(resource));
    // Targets outside the disc give the no-op command.
    EXPECT_EQ(lib.actionForDVDElement(std::make_shared<TestTitle>()), QStringLiteral("g3=0;"));
    EXPECT_EQ(lib.actionForDVDElement(std::make_shared<TestMenuPage>()), QStringLiteral("g3=0;"));
    EXPECT_EQ(lib.actionForDVDElement(std::make_shared<TestChapter>()), QStringLiteral("g3=0;"));
    // An element can't be played itself, even one on this disc: it has to be resolved to its
    // target first, as actionForJumpButton does.
    EXPECT_EQ(lib.actionForDVDElement(t0), QStringLiteral("g3=0;"));
}

TEST(DVDNavigation, WarningTitlesCountInNumbersButNotInTheSequence)
{
    TestDisc disc = makeTestDisc();
    DVDLibrary &lib = *disc.library;
    auto warning = std::make_shared<TestTitle>();
    warning->m_warning = true;
    warning->addChapter(1);
    // The warning title comes first and shifts the numbers by one: title0 becomes title 2 and
    // title1 title 3, while the sequence still begins at title0.
    lib.setTitles({ warning, disc.title0, disc.title1, disc.title2 });
    // Without menus the disc starts with a title, which shows which one counts as the first.
    lib.setNoMenu(true);
    EXPECT_EQ(lib.jumpForActionItem({}), ObjectPtr(disc.title0));
    EXPECT_EQ(lib.actionForDVDElement(disc.title0), QStringLiteral("jump title 2;"));
    // The warning title is not among the normal ones: its end goes to the first of them.
    EXPECT_EQ(lib.jumpForActionItem(warning), ObjectPtr(disc.title0->m_chapters[0]));
    // Both rules at once: the end of title0 leads to title1, which is the third title on the disc.
    EXPECT_EQ(lib.actionForDVDElement(lib.jumpForActionItem(disc.title0)),
        QStringLiteral("jump title 3 chapter 1;"));
}

// The chain covers the first autoPlay titles. With 2, title0 leads to title1, and title1 ends the
// chain or, with loop, goes back to title0.
TEST(DVDNavigation, AutoPlayChainTable)
{
    struct Case
    {
        // May exceed the number of titles: 9 on a disc of three still wraps after the third.
        int autoPlay;
        bool loop;
        // The title that has just ended.
        std::shared_ptr<TestTitle> TestDisc::*from;
        int expectedTitle; // -1: nothing
    };
    const Case cases[] = {
        { 0, false, &TestDisc::title0, -1 },
        { 0, true, &TestDisc::title1, 0 },
        { 2, false, &TestDisc::title0, 1 },
        { 2, false, &TestDisc::title1, -1 },
        { 2, true, &TestDisc::title1, 0 },
        { 3, false, &TestDisc::title1, 2 },
        { 3, false, &TestDisc::title2, -1 },
        { 9, true, &TestDisc::title2, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.autoPlay << " " << c.loop << " " << c.expectedTitle);
        TestDisc disc = makeTestDisc();
        disc.library->setAutoPlayVideos(c.autoPlay);
        disc.library->setLoopAutoPlayVideos(c.loop);
        // In the order that expectedTitle indexes: 0 is title0.
        const std::shared_ptr<TestTitle> titles[] = { disc.title0, disc.title1, disc.title2 };
        // The chain jumps to a title's first chapter and not to the title object.
        const ObjectPtr expected
            = c.expectedTitle < 0 ? ObjectPtr() : ObjectPtr(titles[c.expectedTitle]->m_chapters[0]);
        EXPECT_EQ(disc.library->jumpForAutoPlayVideoPostItem(disc.*c.from), expected);
    }
}

TEST(DVDNavigation, CompanionCommands)
{
    TestDisc disc = makeTestDisc();
    DVDLibrary &lib = *disc.library;
    // With no target after a title, the command calls the root menu. Once noMenu is set, at the
    // end of this test, there is none to call and just the assignments are left.
    EXPECT_EQ(lib.actionForTitlePostJump({}), QStringLiteral("g2=1;call menu entry root;"));
    EXPECT_EQ(lib.actionForTitlePostJump(disc.second), QStringLiteral("jump menu 2;"));
    // Takes both steps in one call: main is followed by second, whose command is menu 2.
    EXPECT_EQ(lib.actionForMenuPostItem(disc.main), QStringLiteral("jump menu 2;"));
    EXPECT_EQ(lib.actionForJumpButton(disc.element(disc.sub, "c1")),
        QStringLiteral("jump title 1 chapter 2;"));
    for (const ObjectPtr &x : { ObjectPtr(), ObjectPtr(disc.title0), ObjectPtr(disc.main) })
        EXPECT_EQ(lib.actionForChapterVideo(x), QStringLiteral("g3=0;"));
    // Set this late because the first check above needs a disc with menus.
    lib.setNoMenu(true);
    EXPECT_EQ(lib.actionForTitlePostJump({}), QStringLiteral("g1=1;g2=1;"));
}

TEST(DVDNavigation, TitleSizesGoToTitleResources)
{
    TestDisc disc = makeTestDisc(DVDVideoFormatPAL, DVDAspectType16x9);
    auto resource = std::make_shared<TestTitleResource>();
    // An ordinary title in the same list, so the update has to cope with both sorts.
    disc.library->setTitles({ disc.title0, resource });
    disc.library->updateDVDMenuTitleSize();
    // 480 lines at 16:9 are 853.3 wide, taken as 854, and the same size holds for PAL.
    EXPECT_EQ(resource->m_size, QSizeF(854, 480));
}

// The lists kept, frames and gops run in parallel: entry n of each describes the same kept
// chapter.
struct ChapterCase
{
    const char *what;
    DVDVideoFormat format;
    // Lengths in seconds; a chapter starts at the sum of those before it.
    std::vector<double> chapters;
    double titleDuration; // 0: the sum of the chapters
    std::vector<qsizetype> kept;
    std::vector<int64_t> frames; // where the kept chapters start
    std::vector<int64_t> gops; // the GOPs they open
};

// Each chapter starts on the frame nearest to its start (ties to the later), where the
// encoder opens a closed GOP and a VOBU; a chapter less than the shortest VOBU (NTSC 12
// frames of 1001/30000 s, PAL 10 of 1/25 s) after the kept one before, on the same frame or
// at the title's last whole frame's end or later is one with the chapter before. GOPs of 18
// (NTSC) or 15 (PAL) frames count from each chapter's frame.
TEST(DVDNavigation, ChaptersStartOnTheirNearestFrameAndMergeWhenTooClose)
{
    // Distances count from the last kept chapter: in "merged with the last kept start" the starts
    // fall on frames 0, 10, 15 and 20. 15 is 5 after 10 and merges; 20 is 10 after 10 and stays. A
    // chapter's last GOP may be short, so GOP numbers round up: 136 NTSC frames are 7.6 GOPs of
    // 18, and the next chapter opens GOP 8.
    const ChapterCase cases[] = {
        { "all far apart", DVDVideoFormatNTSC, { 2, 2, 2 }, 0, { 0, 1, 2 }, { 0, 60, 120 },
            { 0, 4, 8 } },
        // 0.38 s is 11 frames, 0.40 s 12.
        { "under a shortest NTSC VOBU apart merge", DVDVideoFormatNTSC, { 0.38, 0.02, 2 }, 0,
            { 0, 2 }, { 0, 12 }, { 0, 1 } },
        { "a shortest PAL VOBU apart is kept", DVDVideoFormatPAL, { 0.4, 1 }, 0, { 0, 1 },
            { 0, 10 }, { 0, 1 } },
        { "just under a shortest PAL VOBU merges", DVDVideoFormatPAL, { 0.37, 1 }, 0, { 0 }, { 0 },
            { 0 } },
        // 0.98 s is 24.5 frames.
        { "PAL: halfway goes to the later frame", DVDVideoFormatPAL, { 0.98, 1 }, 0, { 0, 1 },
            { 0, 25 }, { 0, 2 } },
        { "merged with the last kept start", DVDVideoFormatPAL, { 0.4, 0.2, 0.2, 1 }, 0,
            { 0, 1, 3 }, { 0, 10, 20 }, { 0, 1, 2 } },
        { "zero-length chapters", DVDVideoFormatPAL, { 0, 0, 3 }, 0, { 0 }, { 0 }, { 0 } },
        { "start at the title's end", DVDVideoFormatPAL, { 2, 1 }, 2, { 0 }, { 0 }, { 0 } },
        { "start past the title's end", DVDVideoFormatPAL, { 1, 1, 1 }, 1.5, { 0, 1 }, { 0, 25 },
            { 0, 2 } },
        { "empty last chapter", DVDVideoFormatPAL, { 2, 0 }, 0, { 0 }, { 0 }, { 0 } },
        // 5.2 s has 155 whole frames; 5.17 s is nearest to frame 155, past them.
        { "NTSC: start in the last frame", DVDVideoFormatNTSC, { 4.55, 0.62, 0.03 }, 0, { 0, 1 },
            { 0, 136 }, { 0, 8 } },
        { "NTSC: 600 ms apart are both kept", DVDVideoFormatNTSC, { 9.91, 0.60, 1.49 }, 0,
            { 0, 1, 2 }, { 0, 297, 315 }, { 0, 17, 18 } },
        { "NTSC: marks off the GOP grid", DVDVideoFormatNTSC, { 5.0, 4.156, 3.189, 1 }, 0,
            { 0, 1, 2, 3 }, { 0, 150, 274, 370 }, { 0, 9, 16, 22 } },
        { "PAL: marks off the GOP grid", DVDVideoFormatPAL, { 5.0, 4.156, 3.189, 1 }, 0,
            { 0, 1, 2, 3 }, { 0, 125, 229, 309 }, { 0, 9, 16, 22 } },
        { "PAL: a start in the last whole frames", DVDVideoFormatPAL, { 4.6, 0.2 }, 0, { 0, 1 },
            { 0, 115 }, { 0, 8 } },
    };
    for (const ChapterCase &c : cases) {
        SCOPED_TRACE(c.what);
        DVDLibrary lib;
        // Has to come before the chapters are asked for, as frame length and GOP size depend on
        // the format.
        lib.setFormat(c.format);
        auto title = std::make_shared<TestTitle>();
        for (double d : c.chapters)
            title->addChapter(d);
        // A title whose length can differ from the sum of its chapters, for starts at or past its
        // end. With m_total 0 it falls back to the sum.
        struct Sized : TestTitle
        {
            double m_total = 0;
            double duration() const override { return m_total ? m_total : TestTitle::duration(); }
        };
        auto sized = std::make_shared<Sized>();
        sized->m_chapters = title->m_chapters;
        sized->m_total = c.titleDuration;
        lib.setTitles({ sized });
        const auto kept = lib.authoredChapterIndexes(sized);
        EXPECT_EQ(std::vector<qsizetype>(kept.begin(), kept.end()), c.kept);
        std::vector<int64_t> frames, gops;
        for (const auto &chapter : lib.authoredChapters(sized)) {
            frames.push_back(chapter.frame);
            gops.push_back(chapter.gop);
        }
        EXPECT_EQ(frames, c.frames);
        EXPECT_EQ(gops, c.gops);
        // Every chapter maps to the kept chapter at or before it.
        qsizetype k = 0;
        // k is the number of kept chapters up to i, which is also the chapter number counted from
        // 1. With kept { 0, 2 }, chapters 0, 1 and 2 give 1, 1 and 2.
        for (qsizetype i = 0; i < qsizetype(c.chapters.size()); ++i) {
            // The bound is tested first, since k reaches kept.size() after the last kept chapter.
            if (k < qsizetype(c.kept.size()) && c.kept[k] == i)
                ++k;
            EXPECT_EQ(lib.authoredChapterNumber(sized, sized->m_chapters[i]), k) << i;
        }
    }
}

} // namespace
