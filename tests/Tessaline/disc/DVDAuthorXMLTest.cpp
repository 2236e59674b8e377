/*
 * Checks the dvdauthor XML that DVDLibrary writes and the limits it enforces before authoring. The
 * XML tests set up a library, pass it to author(), which parses authorContent() into a Node tree,
 * and compare attributes and the exact text of the pre, post and button commands. Those commands
 * share the registers g1 to g5, so one element's expected text often makes sense only beside
 * another's: pages store their number in g1, titles set g2 before returning, and the root menu
 * entry reads both. The limit tests leave the XML aside and look at the result and message of
 * validateForAuthoring().
 */
#include "support/TestDisc.h"

#include <disc/DVDLibrary.h>

#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <functional>

namespace {

using Platform::ObjectPtr;

// The document read back into a small tree.
struct Node
{
    QString name;
    QMap<QString, QString> attributes;
    QString text;
    std::vector<Node> children;

    // The pointers lead into children, so they hold only while the tree they came from is alive
    // and unchanged. Tests keep the Disc in a local variable for as long as they use them.
    std::vector<const Node *> all(const QString &childName) const
    {
        std::vector<const Node *> out;
        for (const Node &c : children)
            if (c.name == childName)
                out.push_back(&c);
        return out;
    }
    // Gives the first match, or a shared empty node if there is none. A chain such as
    // child("titleset").child("menus") can therefore run through a missing element and end in
    // empty text, which the comparison then reports.
    const Node &child(const QString &childName) const
    {
        static const Node none;
        for (const Node &c : children)
            if (c.name == childName)
                return c;
        return none;
    }
    bool has(const QString &childName) const { return !all(childName).empty(); }
};

// Keeps a stack of open elements: a start tag adds a child to the innermost one, an end tag closes
// it, and text goes to the one on top. The nameless root only holds the document element, which is
// what the caller gets.
Node parse(const QString &xml)
{
    QXmlStreamReader reader(xml);
    Node root;
    std::vector<Node *> stack { &root };
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            Node n;
            n.name = reader.name().toString();
            for (const auto &a : reader.attributes())
                n.attributes.insert(a.name().toString(), a.value().toString());
            // The stack points into the children vectors. A node gets its next child only after
            // the previous one has been popped, so a push that reallocates the vector moves no
            // node that is still on the stack.
            stack.back()->children.push_back(std::move(n));
            stack.push_back(&stack.back()->children.back());
        } else if (reader.isEndElement()) {
            stack.pop_back();
        } else if (reader.isCharacters() && !reader.isWhitespace()) {
            // Text may arrive in several pieces, hence the append. Runs of pure whitespace are
            // skipped, but spaces at the ends of a command stay, and the expected strings below
            // include them.
            stack.back()->text += reader.text();
        }
    }
    // A parse error fails the test without stopping it, so the return below must also cope with a
    // tree that has no document element.
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    EXPECT_EQ(root.children.size(), 1u);
    return root.children.empty() ? Node() : root.children.front();
}

struct Disc
{
    Node doc;
    const Node &vmgm() const { return doc.child("vmgm"); }
    const Node &menus() const { return doc.child("titleset").child("menus"); }
    const Node &titles() const { return doc.child("titleset").child("titles"); }
};

Disc author(const DVDLibrary &lib)
{
    return Disc { parse(lib.authorContent()) };
}

// The guard expected where a disc has no warning title. The first-play commands set g5 to 0 and
// only a warning title's end sets it to 93, so the condition holds and g3 is cleared.
QString noWarning()
{
    return QStringLiteral("if (g5 != 93) g3=0;");
}

TEST(DVDAuthorXML, TestDiscHasMenusButtonsTitlesAndChapters)
{
    TestDisc disc = makeTestDisc();
    const Disc d = author(*disc.library);
    ASSERT_EQ(d.doc.name, QStringLiteral("dvdauthor"));
    // All five registers are zeroed before the first jump, so the root entry finds g2 == 0 on a
    // fresh start and does not return to some earlier page.
    EXPECT_EQ(d.vmgm().child("fpc").text,
        QStringLiteral("g1=0;g2=0;g3=0;g4=0;g5=0; jump titleset 1 menu entry root;"));

    const Node &menus = d.menus();
    EXPECT_EQ(menus.child("video").attributes,
        (QMap<QString, QString> { { "aspect", "4:3" }, { "resolution", "720x480" } }));
    EXPECT_EQ(menus.child("audio").attributes.value("lang"), QStringLiteral("en"));

    // One pgc for each of the three pages, in page order, and the root entry last.
    const auto pgcs = menus.all("pgc");
    ASSERT_EQ(pgcs.size(), 4u);
    struct Expected
    {
        // How many elements of the page have a target, which is the upper bound for g3 in the
        // page's pre commands.
        int targeted;
        QList<std::pair<QString, QString>> buttons;
        QString post;
    };
    // A button name is "b", the page index and the element's index on the page, both from 0. The
    // first page has no b03: an element without a target gets no button, but the ones after it
    // keep their numbers. Jump targets count from 1.
    const Expected expected[] = {
        { 5,
            { { "b00", " g4=0;jump title 1 chapter 1; " },
                { "b01", " g4=0;jump title 2 chapter 1; " }, { "b02", " g4=0;jump menu 3; " },
                { "b04", " g4=0;jump menu 2; " }, { "b05", " g4=0;jump title 1 chapter 1; " } },
            "jump menu 2;" },
        { 3,
            { { "b10", " g4=0;jump title 3 chapter 1; " }, { "b11", " g4=0;jump menu 1; " },
                { "b12", " g4=0;jump title 3 chapter 1; " } },
            "jump menu 1;" },
        { 3,
            { { "b20", " g4=0;jump title 1 chapter 2; " },
                // Its chapter starts 0.1 s in and is not on the disc: the kept chapter before it.
                { "b21", " g4=0;jump title 2 chapter 1; " }, { "b22", " g4=0;jump menu 1; " } },
            "jump menu 3;" },
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const Node &pgc = *pgcs[i];
        EXPECT_TRUE(pgc.attributes.isEmpty());
        // The button register holds the button number times 1024. On the first page, with 5
        // buttons, 3072 becomes 3, passes the range test and is written back as 3072; a 6 left
        // over from another page is out of range and becomes button 1, or 1024.
        EXPECT_EQ(pgc.child("pre").text,
            QStringLiteral("g1=%1;g3=0;g4=0;g3=button;g3=g3/1024; if ( g3 lt 1 || g3 gt %2 ) "
                           "g3=1;g3=g3*1024;button=g3; ")
                .arg(i + 1)
                .arg(expected[i].targeted));
        EXPECT_EQ(pgc.child("vob").attributes.value("file"), QStringLiteral("menu%1.dvd").arg(i));
        QList<std::pair<QString, QString>> buttons;
        for (const Node *b : pgc.all("button"))
            buttons.append({ b->attributes.value("name"), b->text });
        EXPECT_EQ(buttons, expected[i].buttons);
        EXPECT_EQ(pgc.child("post").text, expected[i].post);
    }
    const Node &root = *pgcs[3];
    EXPECT_EQ(root.attributes.value("entry"), QStringLiteral("root"));
    EXPECT_FALSE(root.has("vob"));
    // This brings the viewer back to the page they left. Page 2 sets g1=2, a title's post sets
    // g2=1 and calls the root entry, g1 survives the first test, and "jump menu 2" runs. Without
    // g2=1, g1 is cleared and the last condition leads to page 1. That condition also catches
    // numbers above the page count.
    EXPECT_EQ(root.child("pre").text,
        QStringLiteral(" if (g2 == 0) g1=0; g2=0; ") + noWarning()
            + QStringLiteral("if (g1 == 1) jump menu 1;if (g1 == 2) jump menu 2;"
                             "if (g1 == 3) jump menu 3;if (g1 == 0 || g1 > 3) jump menu 1;"));

    const Node &titles = d.titles();
    EXPECT_EQ(titles.child("video").attributes,
        (QMap<QString, QString> { { "aspect", "4:3" }, { "resolution", "720x480" } }));
    EXPECT_EQ(titles.child("audio").attributes.value("lang"), QStringLiteral("en"));
    const auto tpgcs = titles.all("pgc");
    ASSERT_EQ(tpgcs.size(), 3u);
    // A null entry means that the chapters attribute must be absent, not just empty.
    const char *chapterLists[] = { "00:00:00.70", "00:00:00.70", nullptr };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const Node &pgc = *tpgcs[i];
        EXPECT_EQ(pgc.child("pre").text, QStringLiteral(" ") + noWarning() + QStringLiteral(" "));
        const Node &vob = pgc.child("vob");
        EXPECT_EQ(vob.attributes.value("file"), QStringLiteral("title%1.dvd").arg(i));
        if (chapterLists[i])
            EXPECT_EQ(vob.attributes.value("chapters"), QString::fromLatin1(chapterLists[i]));
        else
            EXPECT_FALSE(vob.attributes.contains("chapters"));
        EXPECT_EQ(pgc.child("post").text, QStringLiteral("g4=0;g2=1;call menu entry root;"));
    }
}

TEST(DVDAuthorXML, FormatAndAspectAttributes)
{
    struct Case
    {
        DVDVideoFormat format;
        DVDAspectType aspect;
        bool moreTitles;
        const char *aspectText, *resolution;
        bool noPanScan;
    };
    // The nopanscan row is the one that joins 16:9 with moreTitles; 16:9 without it and 4:3 with
    // it both expect no widescreen attribute. The last row uses undefined enum values, which must
    // come out as 4:3 and NTSC size.
    const Case cases[] = {
        { DVDVideoFormatNTSC, DVDAspectType4x3, false, "4:3", "720x480", false },
        { DVDVideoFormatPAL, DVDAspectType4x3, true, "4:3", "720x576", false },
        { DVDVideoFormatNTSC, DVDAspectType16x9, false, "16:9", "720x480", false },
        { DVDVideoFormatPAL, DVDAspectType16x9, true, "16:9", "720x576", true },
        { DVDVideoFormat(2), DVDAspectType(2), true, "4:3", "720x480", false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(
            testing::Message() << c.aspectText << " " << c.resolution << " " << c.moreTitles);
        TestDisc disc = makeTestDisc(c.format, c.aspect);
        disc.library->setUse_more_titles(c.moreTitles);
        const Disc d = author(*disc.library);
        const Node &menuVideo = d.menus().child("video");
        const Node &titleVideo = d.titles().child("video");
        for (const Node *video : { &menuVideo, &titleVideo }) {
            EXPECT_EQ(video->attributes.value("aspect"), QString::fromLatin1(c.aspectText));
            EXPECT_EQ(video->attributes.value("resolution"), QString::fromLatin1(c.resolution));
        }
        // value() gives a null string for a missing attribute, so the rows without nopanscan
        // compare equal when nothing was written.
        EXPECT_EQ(menuVideo.attributes.value("widescreen"),
            c.noPanScan ? QStringLiteral("nopanscan") : QString());
        EXPECT_FALSE(titleVideo.attributes.contains("widescreen"));
        EXPECT_EQ(disc.library->customDVDMenuVideoOptions(),
            c.noPanScan ? QStringLiteral(" widescreen=\"nopanscan\" ") : QStringLiteral(" "));
    }
}

TEST(DVDAuthorXML, DiscWithoutMenusPlaysTitlesInTurn)
{
    TestDisc disc = makeTestDisc();
    disc.library->setNoMenu(true);
    const Disc d = author(*disc.library);
    const Node &menus = d.menus();
    // Video, audio and a single root pgc: the pages of the library are still there but are not
    // authored.
    ASSERT_EQ(menus.children.size(), 3u);
    EXPECT_TRUE(menus.has("video"));
    EXPECT_TRUE(menus.has("audio"));
    const auto pgcs = menus.all("pgc");
    ASSERT_EQ(pgcs.size(), 1u);
    EXPECT_EQ(pgcs[0]->attributes.value("entry"), QStringLiteral("root"));
    EXPECT_EQ(pgcs[0]->child("pre").text,
        QStringLiteral(" if (g2 == 0) g1=0; g2=0; ") + noWarning()
            + QStringLiteral("jump title 1;"));
    // Each title's end names the next title, and the last wraps round to title 1. There is no
    // return to a menu, so g2 is not set here.
    const auto t = d.titles().all("pgc");
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0]->child("post").text, QStringLiteral("g4=0;jump title 2 chapter 1;"));
    EXPECT_EQ(t[1]->child("post").text, QStringLiteral("g4=0;jump title 3 chapter 1;"));
    EXPECT_EQ(t[2]->child("post").text, QStringLiteral("g4=0;jump title 1 chapter 1;"));
    // A single title follows itself.
    disc.library->setTitles({ disc.title0 });
    disc.library->setNoMenu(true);
    EXPECT_EQ(author(*disc.library).titles().child("pgc").child("post").text,
        QStringLiteral("g4=0;jump title 1 chapter 1;"));
}

TEST(DVDAuthorXML, PlayFirstTitleAndTheAutomaticPlayChain)
{
    TestDisc disc = makeTestDisc();
    disc.library->setPlayFirstTitle(true);
    disc.library->setAutoPlayVideos(2);
    const Disc d = author(*disc.library);
    // g4=1 marks playback that started by itself. Button commands set g4=0 before they jump, so
    // the titles' post commands can tell the two cases apart.
    EXPECT_EQ(
        d.vmgm().child("fpc").text, QStringLiteral("g1=0;g2=0;g3=0;g4=0;g5=0; g4=1;jump title 1;"));
    const auto t = d.titles().all("pgc");
    ASSERT_EQ(t.size(), 3u);
    // With autoPlayVideos at 2 the chain covers titles 1 and 2. Title 1 goes on to title 2 if g4
    // is still set, and to the menu if a button started it.
    EXPECT_EQ(t[0]->child("post").text,
        QStringLiteral("if ( g4 gt 0 ){jump title 2 chapter 1;}else{g2=1;call menu entry root;}"));
    // Title 2 ends the chain, so both branches return to the menu.
    EXPECT_EQ(t[1]->child("post").text,
        QStringLiteral(
            "if ( g4 gt 0 ){g2=1;call menu entry root;}else{g2=1;call menu entry root;}"));
    // Title 3 is outside the chain and has the plain ending, which also clears g4.
    EXPECT_EQ(t[2]->child("post").text, QStringLiteral("g4=0;g2=1;call menu entry root;"));
}

TEST(DVDAuthorXML, WarningTitlePlaysFirstOnce)
{
    for (bool playFirst : { false, true }) {
        SCOPED_TRACE(playFirst);
        TestDisc disc = makeTestDisc();
        auto warning = std::make_shared<TestTitle>();
        warning->m_warning = true;
        warning->addChapter(1);
        disc.library->setTitles({ disc.title0, warning });
        disc.library->setPlayFirstTitle(playFirst);
        const Disc d = author(*disc.library);
        const auto t = d.titles().all("pgc");
        ASSERT_EQ(t.size(), 2u);
        // Any normal title first sends the viewer to the warning, title 2 here, until g5 is 93.
        // The warning's post sets that value, so it plays once after each start of the disc.
        EXPECT_EQ(t[0]->child("pre").text, QStringLiteral(" if (g5 != 93) jump title 2; "));
        // The same guard on the warning title would jump to the warning itself before g5 could
        // ever be set.
        EXPECT_FALSE(t[1]->has("pre"));
        EXPECT_EQ(t[1]->child("post").text,
            playFirst ? QStringLiteral("g5=93; jump title 1;")
                      : QStringLiteral("g5=93; call menu entry root;"));
        // The root entry is the last pgc of the menus and carries the same guard, so a start
        // through the menu also passes the warning.
        EXPECT_TRUE(d.menus().all("pgc").back()->child("pre").text.contains(
            QStringLiteral("if (g5 != 93) jump title 2;")));
    }
}

TEST(DVDAuthorXML, WarningTitlePlacedFirstLeadsToTheFirstNormalTitle)
{
    // Both the start and the warning's end would otherwise say "jump title 1": the warning
    // title itself, for ever.
    TestDisc disc = makeTestDisc();
    auto warning = std::make_shared<TestTitle>();
    warning->m_warning = true;
    warning->addChapter(1);
    disc.library->setTitles({ warning, disc.title0, disc.title1 });
    disc.library->setPlayFirstTitle(true);
    Disc d = author(*disc.library);
    EXPECT_EQ(
        d.vmgm().child("fpc").text, QStringLiteral("g1=0;g2=0;g3=0;g4=0;g5=0; g4=1;jump title 2;"));
    auto t = d.titles().all("pgc");
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0]->child("post").text, QStringLiteral("g5=93; jump title 2;"));
    EXPECT_EQ(t[1]->child("pre").text, QStringLiteral(" if (g5 != 93) jump title 1; "));

    // Without menus the root chain starts the titles: at the first normal one as well.
    disc.library->setPlayFirstTitle(false);
    disc.library->setNoMenu(true);
    // Assigning d destroys the nodes that t points at, so t is fetched again before its next use.
    d = author(*disc.library);
    EXPECT_EQ(d.menus().child("pgc").child("pre").text,
        QStringLiteral(" if (g2 == 0) g1=0; g2=0; if (g5 != 93) jump title 1;jump title 2;"));
    t = d.titles().all("pgc");
    ASSERT_EQ(t.size(), 3u);
    // From a fresh start, g5 is 0 and the root entry jumps to title 1, the warning. Its end sets
    // g5=93 and calls the root entry again, where the guard now fails and "jump title 2" starts
    // the first normal title.
    EXPECT_EQ(t[0]->child("post").text, QStringLiteral("g5=93; call menu entry root;"));
}

TEST(DVDAuthorXML, ChapterListsAndButtonNumbering)
{
    DVDLibrary lib;
    auto title = std::make_shared<TestTitle>();
    // These are lengths, so the chapters start at 0, 62.5 and 180 s. The start at 0 is left out of
    // the chapters attribute, which lists two times for three chapters.
    for (double d : { 62.5, 117.5, 30.0 })
        title->addChapter(d);
    auto single = std::make_shared<TestTitle>();
    single->addChapter(5);
    auto page = std::make_shared<TestMenuPage>();
    auto a = page->addElement("a", TestMenuElement::Slot, {});
    // Has no target, so it takes up index 1 without becoming a button: the names go from b00 to
    // b02, while the range test in pre counts 2.
    page->addElement("gap", TestMenuElement::Slot, {});
    auto c = page->addElement("c", TestMenuElement::Slot, {});
    linkElementToChapter(a, title, title->m_chapters[0]);
    linkElementToChapter(c, title, title->m_chapters[2]);
    lib.setTitles({ title, single });
    lib.setMenus({ page });
    const Disc d = author(lib);
    const auto t = d.titles().all("pgc");
    ASSERT_EQ(t.size(), 2u);
    // Written at the frames nearest to 62.5 s and 180 s: 1873 (62.4958 s) and 5395 (180.0148 s).
    EXPECT_EQ(
        t[0]->child("vob").attributes.value("chapters"), QStringLiteral("00:01:02.49,00:03:00.01"));
    // With one chapter there is no start after 0 to list, so the attribute is dropped.
    EXPECT_FALSE(t[1]->child("vob").attributes.contains("chapters"));
    const auto buttons = d.menus().child("pgc").all("button");
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[0]->attributes.value("name"), QStringLiteral("b00"));
    EXPECT_EQ(buttons[1]->attributes.value("name"), QStringLiteral("b02"));
    EXPECT_EQ(buttons[1]->text, QStringLiteral(" g4=0;jump title 1 chapter 3; "));
    EXPECT_TRUE(d.menus().child("pgc").child("pre").text.contains(QStringLiteral("gt 2 )")));
    // Page and element index are simply joined, without padding: 1 and 12 give "b112".
    EXPECT_EQ(DVDLibrary::buttonName(1, 12), QStringLiteral("b112"));
}

TEST(DVDAuthorXML, MoreThan36ButtonsOnAPageAreRefusedBeforeAuthoring)
{
    for (int count : { 36, 37 }) {
        SCOPED_TRACE(count);
        TestDisc disc = makeTestDisc();
        // Starts at the number of elements already on the page, all of which have targets, so the
        // page ends up with exactly count buttons: 36 is the last accepted number and 37 the first
        // refused.
        for (int i = disc.second->m_items.size(); i < count; ++i)
            disc.second->addElement(
                QStringLiteral("x%1").arg(i), TestMenuElement::Slot, {}, disc.main);
        // Elements without a target do not count.
        disc.second->addElement("free", TestMenuElement::Slot, {});
        QString message;
        const bool ok = disc.library->validateForAuthoring(&message);
        EXPECT_EQ(ok, count <= 36);
        if (!ok) {
            EXPECT_TRUE(message.contains(QStringLiteral("Menu page 2")));
            EXPECT_TRUE(message.contains(QStringLiteral("36")));
        }
        // A disc without menus authors no buttons.
        disc.library->setNoMenu(true);
        // The message pointer is optional.
        EXPECT_TRUE(disc.library->validateForAuthoring());
    }
}

TEST(DVDAuthorXML, DvdLimitsOnTitlesMenusAndChaptersAreCheckedBeforeAuthoring)
{
    const auto addTitles = [](DVDLibrary &lib, int count) {
        for (int i = 0; i < count; ++i) {
            auto title = std::make_shared<TestTitle>();
            title->addChapter(1);
            lib.addTitle(title);
        }
    };
    // setMenus() replaces the list, so the pages are collected first and set in one call.
    const auto addPages = [](DVDLibrary &lib, int count) {
        QList<ObjectPtr> pages;
        for (int i = 0; i < count; ++i)
            pages.append(std::make_shared<TestMenuPage>());
        lib.setMenus(pages);
    };
    // Adds one title whose chapters all have the same length, so chapter i starts at i times
    // seconds.
    const auto addChapters = [](DVDLibrary &lib, int count, double seconds) {
        auto title = std::make_shared<TestTitle>();
        for (int i = 0; i < count; ++i)
            title->addChapter(seconds);
        lib.addTitle(title);
    };
    struct Case
    {
        const char *what;
        std::function<void(DVDLibrary &)> fill;
        bool noMenu;
        QStringList mentions; // empty: accepted
    };
    // Each limit is tried at 99 and just above it. The noMenu rows show which limits still count
    // without menus: titles and chapters do, pages do not. The chapter limit applies to the
    // chapters left after merging, which is why 150 short ones pass.
    const Case cases[] = {
        { "99 titles", [&](DVDLibrary &l) { addTitles(l, 99); }, false, {} },
        { "100 titles", [&](DVDLibrary &l) { addTitles(l, 100); }, false, { "100 titles", "99" } },
        { "100 titles without menus", [&](DVDLibrary &l) { addTitles(l, 100); }, true,
            { "100 titles", "99" } },
        { "99 menu pages", [&](DVDLibrary &l) { addPages(l, 99); }, false, {} },
        { "100 menu pages", [&](DVDLibrary &l) { addPages(l, 100); }, false,
            { "100 menu pages", "99" } },
        { "100 menu pages not authored", [&](DVDLibrary &l) { addPages(l, 100); }, true, {} },
        { "99 chapters", [&](DVDLibrary &l) { addChapters(l, 99, 1); }, false, {} },
        { "100 chapters", [&](DVDLibrary &l) { addChapters(l, 100, 1); }, false,
            { "Title 1 has 100 chapters", "99" } },
        // A disc without menus holds every chapter of the disc in its one title.
        { "120 chapters without menus", [&](DVDLibrary &l) { addChapters(l, 120, 1); }, true,
            { "Title 1 has 120 chapters", "99", "without menus" } },
        // 0.3 s apart, under a shortest VOBU (0.4 s): every other one is authored, 75.
        { "150 chapters that merge to 75", [&](DVDLibrary &l) { addChapters(l, 150, 0.3); }, false,
            {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        DVDLibrary lib;
        lib.setFormat(DVDVideoFormatPAL);
        lib.setNoMenu(c.noMenu);
        c.fill(lib);
        QString message;
        // A row without mentions must be accepted; any other must be refused with a message that
        // holds every listed text.
        EXPECT_EQ(lib.validateForAuthoring(&message), c.mentions.isEmpty())
            << message.toStdString();
        for (const QString &mention : c.mentions)
            EXPECT_TRUE(message.contains(mention)) << message.toStdString();
    }
    // Counts the kept chapters directly. The start at 0.3 s is under 0.4 s after the one at 0 and
    // is dropped, 0.6 s is kept, 0.9 s is dropped, and so on: 75 of 150.
    DVDLibrary merged;
    merged.setFormat(DVDVideoFormatPAL);
    addChapters(merged, 150, 0.3);
    EXPECT_EQ(merged.authoredChapters(merged.titles().first()).size(), 75);
}

TEST(DVDAuthorXML, DocumentIsWellFormedWithMarkupCharacters)
{
    // The root chain's "g1 > n" must come back as written, so markup is escaped, not cut.
    TestDisc disc = makeTestDisc();
    const QString xml = disc.library->authorContent();
    EXPECT_TRUE(xml.contains(QStringLiteral("g1 &gt; 3")));
    EXPECT_TRUE(author(*disc.library)
                    .menus()
                    .all("pgc")
                    .back()
                    ->child("pre")
                    .text.contains(QStringLiteral("g1 > 3")));
}

} // namespace
