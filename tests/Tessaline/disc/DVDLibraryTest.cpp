/*
 * Tests DVDLibrary as the model of a disc: sizes and time strings, the graph of menu pages, title
 * and chapter lookups, keyed storage, archiving and the automatic layout of menus. A page is tied
 * to the one above it in two directions, by its own m_parent, which names an element, and by that
 * element's m_jump, which names the page. The menu tests build such links by hand or take them
 * from makeTestDisc(), call the library and check both the page list and the targets left on the
 * elements. Titles and pages are shared objects, so a test sees the library's changes through its
 * own pointers.
 */
#include "support/TestDisc.h"

#include <disc/DVDLibrary.h>
#include <disc/DVDVideoVariant.h>

#include <archive/KeyedArchiver.h>
#include <archive/KeyedUnarchiver.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace {

using Platform::ObjectPtr;

TEST(DVDLibrarySizes, CanvasFrameAndTimebaseFollowTheTables)
{
    struct Case
    {
        int64_t value;
        QSizeF canvas, frame, timebase;
        int64_t gopFrames;
    };
    // 2 is no defined value: a 16:9 canvas (compared with 0) but an NTSC frame (compared with 1).
    const Case cases[] = {
        { 0, { 640, 480 }, { 720, 480 }, { 1001, 30000 }, 18 },
        { 1, { 854, 480 }, { 720, 576 }, { 1, 25 }, 15 },
        { 2, { 854, 480 }, { 720, 480 }, { 1001, 30000 }, 18 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        auto library = std::make_shared<DVDLibrary>();
        library->setFormat(DVDVideoFormat(c.value));
        library->setAspectType(DVDAspectType(c.value));
        // The canvas is asked for by aspect type and through an object that has one. It differs
        // from the video frame: a 4:3 disc is laid out on 640x480 but encoded at 720x480 or
        // 720x576.
        EXPECT_EQ(DVDLibrary::menuSizeForAspectType(DVDAspectType(c.value)), c.canvas);
        EXPECT_EQ(DVDLibrary::menuSizeForMenu(library), c.canvas);
        EXPECT_EQ(library->dvdVideoSize(), c.frame);
        EXPECT_EQ(library->dvdVideoTimebase(), c.timebase);
        EXPECT_EQ(library->videoVariant().gopFrames, c.gopFrames);
    }
    // A page answers with its own aspect type, without belonging to a library.
    auto page = std::make_shared<TestMenuPage>();
    page->m_aspectType = DVDAspectType16x9;
    EXPECT_EQ(DVDLibrary::menuSizeForMenu(page), QSizeF(854, 480));
}

TEST(DVDLibrarySizes, CellTimeStringsTruncateToHundredths)
{
    // Digits past the hundredths are cut, so 59.999 stays below the full minute. Negative and NaN
    // input gives zero. 1e9 s is capped at 2147483647 ms, the largest 32-bit int, which is 596 h
    // 31 min 23.64 s after the cut. Hours may need more than two digits.
    const std::pair<double, const char *> cases[] = {
        { 0, "00:00:00.00" },
        { 59.999, "00:00:59.99" },
        { 3725.5, "01:02:05.50" },
        { 36000, "10:00:00.00" },
        { 62.5, "00:01:02.50" },
        { 180.0, "00:03:00.00" },
        { 0.6006, "00:00:00.60" },
        { 1e9, "596:31:23.64" },
        { -3, "00:00:00.00" },
        { std::nan(""), "00:00:00.00" },
    };
    for (const auto &[seconds, expected] : cases)
        EXPECT_EQ(DVDLibrary::dvdCellTimeString(seconds), QString::fromLatin1(expected)) << seconds;
}

TEST(DVDLibraryMenus, GraphLookupsFollowParentsAndItems)
{
    TestDisc disc = makeTestDisc();
    DVDLibrary &lib = *disc.library;
    EXPECT_EQ(lib.getFirstMenu(), ObjectPtr(disc.main));
    EXPECT_EQ(lib.indexOfMenu(disc.sub), 2);
    // A page that is not in the list gives -1.
    EXPECT_EQ(lib.indexOfMenu(std::make_shared<TestMenuPage>()), -1);

    // A null item asks for the pages without a parent element, which are the top pages; the sub
    // page is not among them.
    const auto top = lib.submenusForMenuItem({});
    ASSERT_EQ(top.size(), 2);
    EXPECT_EQ(top[0], ObjectPtr(disc.main));
    EXPECT_EQ(top[1], ObjectPtr(disc.second));

    const auto chapters = disc.element(disc.main, QStringLiteral("chapters"));
    // The link is followed from the element to the page that names it as parent; asking for the
    // whole page gives the same result through its elements.
    EXPECT_EQ(lib.submenusForMenuItem(chapters), QList<ObjectPtr>({ disc.sub }));
    EXPECT_EQ(lib.submenusForMenu(disc.main), QList<ObjectPtr>({ disc.sub }));
    EXPECT_TRUE(lib.submenusForMenu(disc.second).isEmpty());

    EXPECT_EQ(lib.menuForItem(chapters), ObjectPtr(disc.main));
    EXPECT_EQ(lib.menuForItem(disc.element(disc.sub, QStringLiteral("c1"))), ObjectPtr(disc.sub));
    EXPECT_EQ(lib.menuForItem({}), nullptr);
}

TEST(DVDLibraryMenus, DescendantsListDirectSubPagesFirst)
{
    // main > a, b; a > a1; b > b1
    auto lib = std::make_shared<DVDLibrary>();
    auto main = std::make_shared<TestMenuPage>();
    auto toA = main->addElement("toA", TestMenuElement::Slot, {});
    auto toB = main->addElement("toB", TestMenuElement::Slot, {});
    auto a = std::make_shared<TestMenuPage>();
    a->m_parent = toA;
    auto toA1 = a->addElement("toA1", TestMenuElement::Slot, {});
    auto b = std::make_shared<TestMenuPage>();
    b->m_parent = toB;
    auto toB1 = b->addElement("toB1", TestMenuElement::Slot, {});
    auto a1 = std::make_shared<TestMenuPage>();
    a1->m_parent = toA1;
    auto b1 = std::make_shared<TestMenuPage>();
    b1->m_parent = toB1;
    toA->m_jump = a;
    toB->m_jump = b;
    toA1->m_jump = a1;
    toB1->m_jump = b1;
    auto other = std::make_shared<TestMenuPage>();
    auto keep = other->addElement("keep", TestMenuElement::Slot, {}, main);
    // The list order differs from the tree on purpose. b1 stands before a1 here, yet the result
    // below has a1 first, because deeper pages follow the order of their parents and not that of
    // the list.
    lib->setMenus({ main, b1, a, other, b, a1 });

    EXPECT_EQ(lib->submenusForMenu(main), QList<ObjectPtr>({ a, b, a1, b1 }));

    // Deleting a takes its sub page a1 along. Two targets are cleared: toA, the parent element
    // that led to a, and toA1, which sat on the deleted page.
    lib->deleteDVDMenu(a);
    EXPECT_EQ(lib->menus(), QList<ObjectPtr>({ main, b1, other, b }));
    EXPECT_EQ(toA->m_jump, nullptr);
    EXPECT_EQ(toA1->m_jump, nullptr);

    // Removes the rest of the tree, b and b1, although b1 stood apart from them in the list. The
    // element pointers held by the test keep the elements alive for the checks.
    lib->deleteDVDMenu(main);
    EXPECT_EQ(lib->menus(), QList<ObjectPtr>({ other }));
    for (const auto &e : { toA, toB, toA1, toB1 })
        EXPECT_EQ(e->m_jump, nullptr) << e->m_name.toStdString();
    // Elements of other pages pointing at a deleted page keep their target: only the parent
    // and the victims' own elements are cleared.
    EXPECT_EQ(keep->m_jump, ObjectPtr(main));
}

TEST(DVDLibraryMenus, PagesThatAreEachOthersSubPagesAreWalkedOnce)
{
    // A damaged description: a's parent element is on b, and b's is on a.
    auto lib = std::make_shared<DVDLibrary>();
    auto a = std::make_shared<TestMenuPage>();
    auto b = std::make_shared<TestMenuPage>();
    auto toB = a->addElement("toB", TestMenuElement::Slot, {}, b);
    auto pre = b->addElement("pre", TestMenuElement::Button, {}, {}, "pre");
    auto toA = b->addElement("toA", TestMenuElement::Slot, {}, a);
    a->m_parent = toA;
    b->m_parent = toB;
    auto top = std::make_shared<TestMenuPage>();
    lib->setMenus({ top, a, b });

    // The walk stops at a page it has already seen and leaves out the page it started from, so
    // each of the two lists only the other.
    EXPECT_EQ(lib->submenusForMenu(a), QList<ObjectPtr>({ b }));
    EXPECT_EQ(lib->submenusForMenu(b), QList<ObjectPtr>({ a }));
    // Starts at one element and goes on into the page below it. toB gets b, the page that names it
    // as parent; on b, the "pre" button gets a, which holds b's parent element, and toA gets a as
    // its sub page.
    lib->updateDVDMenuJump(toB);
    EXPECT_EQ(toB->m_jump, ObjectPtr(b));
    EXPECT_EQ(pre->m_jump, ObjectPtr(a));
    EXPECT_EQ(toA->m_jump, ObjectPtr(a));

    // Each page lies below the other, so deleting a removes b too, and only the unrelated top page
    // is left.
    lib->deleteDVDMenu(a);
    EXPECT_EQ(lib->menus(), QList<ObjectPtr>({ top }));
    for (const auto &e : { toA, toB, pre })
        EXPECT_EQ(e->m_jump, nullptr) << e->m_name.toStdString();
}

TEST(DVDLibraryMenus, UpdateMenuElementOnlyTouchesElementsThatTakeTargets)
{
    auto lib = std::make_shared<DVDLibrary>();
    auto page = std::make_shared<TestMenuPage>();
    auto fixed = page->addElement("fixed", TestMenuElement::Slot, {}, page);
    fixed->m_takesJump = false;
    auto free = page->addElement("free", TestMenuElement::Slot, {});
    // A null target would clear the jump, so the unchanged value below shows that the element was
    // skipped.
    lib->updateMenuElement(fixed, {});
    lib->updateMenuElement(free, page);
    lib->updateMenuElement(page, {}); // not an element: nothing
    lib->updateMenuElement({}, page);
    EXPECT_EQ(fixed->m_jump, ObjectPtr(page));
    EXPECT_EQ(free->m_jump, ObjectPtr(page));
    fixed->m_jump.reset(); // the page holds its elements: break the cycle
    free->m_jump.reset();
}

TEST(DVDLibraryTitles, WarningTitlesAndChapterLookups)
{
    TestDisc disc = makeTestDisc();
    DVDLibrary &lib = *disc.library;
    auto warnA = std::make_shared<TestTitle>();
    warnA->m_warning = true;
    warnA->addChapter(1);
    auto warnB = std::make_shared<TestTitle>();
    warnB->m_warning = true;
    auto notATitle = std::make_shared<TestMenuPage>();
    // The list mixes two warning titles, normal titles and an object that is no title at all. The
    // last warning title wins, and only warning titles are filtered out, so the foreign object
    // stays among the normal ones.
    lib.setTitles({ warnA, disc.title0, notATitle, warnB, disc.title1, disc.title2 });

    EXPECT_EQ(lib.getWarningTitle(), ObjectPtr(warnB));
    EXPECT_EQ(lib.getAllNormalTitles(),
        QList<ObjectPtr>({ disc.title0, notATitle, disc.title1, disc.title2 }));

    const auto t0 = disc.element(disc.main, QStringLiteral("t0"));
    const auto play = disc.element(disc.main, QStringLiteral("play"));
    EXPECT_EQ(lib.getChaptersForItem(t0), QList<ObjectPtr>({ disc.title0->m_chapters[0] }));
    // An element named by chapters of two titles: title order, then chapter order.
    disc.title1->m_chapters[2]->m_elements.push_back(play);
    // Linked after the chapter of title1, yet expected before it: the order comes from the titles
    // and chapters, not from the order of linking.
    disc.title0->m_chapters[1]->m_elements.push_back(play);
    EXPECT_EQ(lib.getChaptersForItem(play),
        QList<ObjectPtr>({ disc.title0->m_chapters[0], disc.title0->m_chapters[1],
            disc.title1->m_chapters[2] }));
    EXPECT_TRUE(lib.getChaptersForItem({}).isEmpty());

    EXPECT_EQ(lib.getTitleForChapter(disc.title1->m_chapters[1]), ObjectPtr(disc.title1));
    // Warning titles are searched as well; a chapter that belongs to no title gives null.
    EXPECT_EQ(lib.getTitleForChapter(warnA->m_chapters[0]), ObjectPtr(warnA));
    EXPECT_EQ(lib.getTitleForChapter(std::make_shared<TestChapter>()), nullptr);
}

TEST(DVDLibraryTitles, TitlesAreAddedOneAtATimeAsTheDiscPlanBuildsThem)
{
    // The disc plan sets an empty list and adds a title per menu item.
    TestDisc disc = makeTestDisc();
    DVDLibrary &lib = *disc.library;
    const QList<ObjectPtr> empty;
    lib.setTitles(empty);
    lib.addTitle(disc.title0);
    lib.addTitle(disc.title1);
    // Adding titles must not reach back into the list the caller passed to setTitles().
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_EQ(lib.titles(), QList<ObjectPtr>({ disc.title0, disc.title1 }));
    // The title number is the position in the list counted from 1, so the second title added is
    // title 2.
    EXPECT_EQ(lib.actionForJumpButton(disc.element(disc.main, QStringLiteral("t1"))),
        QStringLiteral("jump title 2 chapter 1;"));

    // Without menus it adds its one title first and gives it every chapter of the disc after.
    DVDLibrary single;
    single.setNoMenu(true);
    single.setTitles({});
    auto all = std::make_shared<TestTitle>();
    single.addTitle(all);
    // These chapters are added after the title was handed over. The library holds the same title
    // object and looks the chapter up when asked, so the second one is found as chapter 2.
    all->addChapter(2);
    auto second = all->addChapter(2);
    EXPECT_EQ(single.titles(), QList<ObjectPtr>({ all }));
    EXPECT_EQ(single.actionForDVDElement(second), QStringLiteral("jump title 1 chapter 2;"));
}

TEST(DVDLibraryStorage, SetObjectCopiesAndNullRemoves)
{
    DVDLibrary lib;
    lib.setObject(QStringLiteral("one"), QStringLiteral("a"));
    lib.setObject(2, QStringLiteral("b"));
    // A copy taken before the removal below, to show that it keeps both entries afterwards.
    const Platform::ValueMap before = lib.customDataStorage();
    lib.setObject({}, QStringLiteral("a"));
    EXPECT_TRUE(lib.objectForKey(QStringLiteral("a")).isNull());
    EXPECT_EQ(lib.objectForKey(QStringLiteral("b")).toInt64(), 2);
    EXPECT_EQ(before.size(), 2u); // the earlier dictionary is not changed in place
    EXPECT_TRUE(lib.objectForKey(QStringLiteral("missing")).isNull());
}

// The object properties may be read on one thread while another replaces them: a reader
// sees each stored value whole, and no change is lost.
TEST(DVDLibraryStorage, ObjectPropertiesMayChangeWhileAnotherThreadReadsThem)
{
    DVDLibrary lib;
    // Two fixed lists of different lengths, so a reader can check that what it gets is one of them
    // and not a mixture.
    const QList<ObjectPtr> one { std::make_shared<TestMenuPage>() };
    const QList<ObjectPtr> two { std::make_shared<TestMenuPage>(),
        std::make_shared<TestMenuPage>() };
    constexpr int64_t writes = 5000;
    std::atomic<bool> done = false;
    std::thread writer([&] {
        for (int64_t i = 1; i <= writes; ++i) {
            lib.setObject(i, QStringLiteral("count"));
            lib.setMenus(i % 2 ? one : two);
        }
        // Set after the last write, which ends the reading loop. The final check comes after
        // join(), so it sees all writes even if the loop hardly ran.
        done = true;
    });
    int64_t last = 0;
    int strange = 0;
    while (!done) {
        const int64_t seen = lib.objectForKey(QStringLiteral("count")).toInt64();
        const QList<ObjectPtr> menus = lib.menus();
        // The counter only grows, so a smaller value than the last one seen would be stale or
        // torn. An empty list is allowed because the reader may come before the first setMenus().
        strange += seen < last || (!menus.isEmpty() && menus != one && menus != two);
        last = seen;
    }
    writer.join();
    EXPECT_EQ(strange, 0);
    EXPECT_EQ(lib.objectForKey(QStringLiteral("count")).toInt64(), writes);
}

TEST(DVDLibraryArchive, KeysRoundTripThroughTheKeyedArchiver)
{
    auto lib = std::make_shared<DVDLibrary>();
    const QStringList keys = lib->allCoderKeys();
    // A property added to or taken from the archive changes this count, and the test must change
    // with it.
    ASSERT_EQ(keys.size(), 17);
    EXPECT_EQ(keys.first(), QStringLiteral("currentMenu"));
    EXPECT_EQ(keys.last(), QStringLiteral("use_more_titles"));
    EXPECT_FALSE(keys.contains(QStringLiteral("autoMenus")));

    lib->setFormat(DVDVideoFormatPAL);
    lib->setAspectType(DVDAspectType16x9);
    lib->setDvdBitrate(6000);
    lib->setPlayFirstTitle(true);
    lib->setAutoPlayVideos(3);
    lib->setUse_more_titles(true);
    // Set to true although its key is not archived, so the false read back below shows that the
    // value was really left out.
    lib->setAutoMenus(true);
    lib->setObject(QStringLiteral("v"), QStringLiteral("k"));

    QString error;
    const QByteArray data = Platform::KeyedArchiver::archivedData(Platform::Value(lib), &error);
    ASSERT_FALSE(data.isEmpty()) << error.toStdString();
    auto back
        = Platform::KeyedUnarchiver::unarchiveTopLevelObject(data, &error).toObject<DVDLibrary>();
    // Stops here if decoding failed or gave another type, since the checks below dereference the
    // result.
    ASSERT_TRUE(back) << error.toStdString();
    EXPECT_EQ(back->format(), DVDVideoFormatPAL);
    EXPECT_EQ(back->aspectType(), DVDAspectType16x9);
    EXPECT_EQ(back->dvdBitrate(), 6000);
    EXPECT_TRUE(back->playFirstTitle());
    EXPECT_EQ(back->autoPlayVideos(), 3);
    EXPECT_TRUE(back->use_more_titles());
    EXPECT_FALSE(back->autoMenus());
    EXPECT_EQ(back->objectForKey(QStringLiteral("k")).toString(), QStringLiteral("v"));
}

// Pages of two title slots plus a "next" button, all copies of one template.
std::shared_ptr<TestMenuPage> slotPage()
{
    // Two elements take a title, s0 and the text element s1. The static one and the button must be
    // passed over.
    auto page = std::make_shared<TestMenuPage>();
    page->addElement("s0", TestMenuElement::Slot, {});
    page->addElement("deco", TestMenuElement::Static, {});
    page->addElement("s1", TestMenuElement::Text, {});
    page->addElement("next", TestMenuElement::Button, {}, {}, "next");
    return page;
}

QList<ObjectPtr> titlesOf(int n)
{
    QList<ObjectPtr> out;
    for (int i = 0; i < n; ++i)
        out.append(std::make_shared<TestTitle>());
    return out;
}

TEST(DVDLibraryAutoMenus, TitlesSpreadOverSlotsAndSurplusPagesGo)
{
    struct Case
    {
        int pages, titles;
        bool withTemplate;
        int keptPages;
    };
    // With two title places a page, 3 titles need 2 pages. In the first row the places hold titles
    // 0, 1 and 2, and the fourth stays empty. In the last row nothing can be copied, so one page
    // shows titles 0 and 1 and the other three have no place.
    const Case cases[] = {
        { 1, 3, true, 2 }, // one page copied in
        { 3, 3, true, 2 }, // the third page is dropped
        { 2, 0, true, 1 }, // at least one page stays
        { 1, 5, false, 1 }, // no template: keep what there is
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.pages << " pages " << c.titles << " titles");
        auto lib = std::make_shared<DVDLibrary>();
        QList<ObjectPtr> pages;
        for (int i = 0; i < c.pages; ++i)
            pages.append(slotPage());
        lib->setMenus(pages);
        // The current menu serves as the template from which further pages are copied.
        if (c.withTemplate)
            lib->setCurrentMenu(slotPage());
        const auto titles = titlesOf(c.titles);
        lib->setTitles(titles);
        lib->updateDVDMenus();
        const auto kept = lib->menus();
        ASSERT_EQ(kept.size(), c.keptPages);
        // Counts title places across all kept pages, so it is not reset for each page: place t
        // must lead to title t, or nowhere once the titles run out.
        int t = 0;
        for (const auto &pageObj : kept) {
            auto page = std::dynamic_pointer_cast<TestMenuPage>(pageObj);
            for (const auto &item : page->m_items) {
                if (item->isStaticItem() || item->isButtonItem()) {
                    EXPECT_EQ(item->m_jump, nullptr);
                    continue;
                }
                EXPECT_EQ(item->m_jump, t < titles.size() ? titles[t] : ObjectPtr()) << t;
                ++t;
            }
        }
    }
}

TEST(DVDLibraryAutoMenus, UpdateDVDMenuWiresTemplateButtonsThroughTheTree)
{
    TestDisc disc = makeTestDisc();
    DVDLibrary &lib = *disc.library;
    // Clears the buttons' targets first, so that those found below can only come from the update.
    for (const auto &page : { disc.main, disc.second, disc.sub })
        for (const auto &item : page->m_items)
            if (item->isButtonItem())
                item->m_jump = nullptr;
    lib.updateDVDMenu(); // autoMenus is off: only the wiring runs

    // The number of pages is unchanged, since spreading titles over pages belongs to the automatic
    // menus.
    EXPECT_EQ(lib.menus().size(), 3);
    EXPECT_EQ(disc.element(disc.main, "next")->m_jump, ObjectPtr(disc.second));
    EXPECT_EQ(disc.element(disc.main, "play")->m_jump, ObjectPtr(disc.title0));
    EXPECT_EQ(disc.element(disc.second, "pre")->m_jump, ObjectPtr(disc.main));
    // A "play" button depends on its page: on the second page it leads to title2, not to the first
    // title of the disc.
    EXPECT_EQ(disc.element(disc.second, "play")->m_jump, ObjectPtr(disc.title2));
    // The sub page's previous page is the page that holds its parent element.
    EXPECT_EQ(disc.element(disc.sub, "pre")->m_jump, ObjectPtr(disc.main));
    EXPECT_EQ(disc.element(disc.main, "chapters")->m_jump, ObjectPtr(disc.sub));
}

} // namespace
