/*
 * Implements the test versions of menu elements, pages, chapters and titles, and wires them into a
 * small disc of three pages and three titles. Elements point at pages or titles with owning
 * pointers, while chapters list their elements through weak ones, so a chapter can be asked which
 * elements lead to it without keeping them alive. makeTestDisc builds titles first, then pages,
 * then the links between them, and hands both lists to the library. The pages own each other in
 * circles, which TestDiscCycles opens when the last copy of the disc goes.
 */
#include "support/TestDisc.h"

#include <graphics/CIColor.h>

namespace {

Platform::CIColor ciColor(const QColor &c)
{
    return Platform::CIColor { c.redF(), c.greenF(), c.blueF(), c.alphaF() };
}

} // namespace

Platform::CIImage TestMenuElement::imageAtTime(DVDTime) const
{
    // The crop bounds the colour to the frame's size with its corner at the origin, so the frame's
    // position and the rotation are not in the picture; whoever composes the page has to apply
    // them.
    return Platform::CIImage::constantColor(ciColor(m_color))
        .cropped(QRectF(QPointF(0, 0), m_frame.size()));
}

Platform::CIImage TestMenuPage::imageAtTime(DVDTime) const
{
    return Platform::CIImage::constantColor(ciColor(m_background))
        .cropped(QRectF(QPointF(0, 0), menuSize()));
}

QList<Platform::ObjectPtr> TestMenuPage::items() const
{
    QList<Platform::ObjectPtr> out;
    for (const auto &item : m_items)
        out.append(item);
    return out;
}

Platform::ObjectPtr TestMenuPage::buttonForButtonType(const QString &type) const
{
    // The kind is tested as well as the type, and the first match in the order of adding wins; a
    // page without such a button gives null.
    for (const auto &item : m_items)
        if (item->m_kind == TestMenuElement::Button && item->m_buttonType == type)
            return item;
    return {};
}

Platform::ObjectPtr TestMenuPage::copyMenuPage() const
{
    // A test clears m_copyable to see how its caller copes with a page that gives no copy.
    if (!m_copyable)
        return {};
    auto page = std::make_shared<TestMenuPage>();
    page->m_name = m_name + QStringLiteral(" copy");
    page->m_duration = m_duration;
    page->m_aspectType = m_aspectType;
    page->m_background = m_background;
    // The empty jump leaves the copies without targets. Colour, rotation, level and the other
    // flags are not passed on, so a copied element has the defaults for them; the page's parent
    // and play jump stay empty too.
    for (const auto &item : m_items)
        page->addElement(item->m_name, item->m_kind, item->m_frame, {}, item->m_buttonType);
    return page;
}

std::shared_ptr<TestMenuElement> TestMenuPage::addElement(const QString &name,
    TestMenuElement::Kind kind, const QRectF &frame, const Platform::ObjectPtr &jump,
    const QString &buttonType)
{
    auto element = std::make_shared<TestMenuElement>();
    element->m_name = name;
    element->m_kind = kind;
    element->m_frame = frame;
    element->m_jump = jump;
    element->m_buttonType = buttonType;
    m_items.push_back(element);
    return element;
}

QList<Platform::ObjectPtr> TestChapter::titles() const
{
    QList<Platform::ObjectPtr> out;
    // Elements that no longer exist are skipped, so the list can be shorter than m_elements.
    for (const auto &weak : m_elements)
        if (auto strong = weak.lock())
            out.append(strong);
    return out;
}

QList<Platform::ObjectPtr> TestTitle::chapters() const
{
    QList<Platform::ObjectPtr> out;
    for (const auto &chapter : m_chapters)
        out.append(chapter);
    return out;
}

double TestTitle::duration() const
{
    double sum = 0;
    for (const auto &chapter : m_chapters)
        sum += chapter->m_duration;
    return sum;
}

std::shared_ptr<TestChapter> TestTitle::addChapter(double seconds)
{
    auto chapter = std::make_shared<TestChapter>();
    chapter->m_duration = seconds;
    m_chapters.push_back(chapter);
    return chapter;
}

void linkElementToChapter(const std::shared_ptr<TestMenuElement> &element,
    const std::shared_ptr<TestTitle> &title, const std::shared_ptr<TestChapter> &chapter)
{
    // The jump is written directly, so m_takesJump is not consulted here. The element is appended
    // without a search for duplicates, so linking the same pair twice would list it twice.
    element->m_jump = title;
    chapter->m_elements.push_back(element);
}

std::shared_ptr<TestMenuElement> TestDisc::element(
    const std::shared_ptr<TestMenuPage> &page, const QString &name) const
{
    for (const auto &item : page->m_items)
        if (item->m_name == name)
            return item;
    return {};
}

TestDisc makeTestDisc(DVDVideoFormat format, DVDAspectType aspect, double titleSeconds)
{
    TestDisc disc;
    disc.library = std::make_shared<DVDLibrary>();
    disc.cycles = std::make_shared<TestDiscCycles>();
    // The guard shares the library and is itself shared by copies of the disc, so its destructor
    // runs when the last copy goes, with the library and its menus still there to walk.
    disc.cycles->library = disc.library;
    disc.library->setFormat(format);
    disc.library->setAspectType(aspect);

    disc.title0 = std::make_shared<TestTitle>();
    disc.title0->addChapter(0.7 * titleSeconds);
    disc.title0->addChapter(0.3 * titleSeconds);
    disc.title1 = std::make_shared<TestTitle>();
    disc.title1->addChapter(0.1 * titleSeconds);
    disc.title1->addChapter(0.6 * titleSeconds);
    disc.title1->addChapter(0.3 * titleSeconds);
    disc.title2 = std::make_shared<TestTitle>();
    disc.title2->addChapter(1.0 * titleSeconds);

    const auto makePage = [&](const QString &name) {
        auto page = std::make_shared<TestMenuPage>();
        page->m_name = name;
        page->m_aspectType = aspect;
        return page;
    };
    disc.main = makePage(QStringLiteral("main"));
    disc.second = makePage(QStringLiteral("second"));
    disc.sub = makePage(QStringLiteral("sub"));

    using K = TestMenuElement;
    auto &m = *disc.main;
    auto t0 = m.addElement(QStringLiteral("t0"), K::Slot, QRectF(100, 300, 200, 60));
    auto t1 = m.addElement(QStringLiteral("t1"), K::Slot, QRectF(340, 300, 200, 60));
    auto chapters = m.addElement(QStringLiteral("chapters"), K::Text, QRectF(100, 200, 200, 50));
    m.addElement(QStringLiteral("deco"), K::Static, QRectF(0, 420, 640, 40));
    m.addElement(QStringLiteral("next"), K::Button, QRectF(520, 40, 60, 40), disc.second,
        QStringLiteral("next"));
    // The play button gets no jump here because linkElementToChapter sets it below. With t0 linked
    // to the same chapter, title0's first chapter lists two elements.
    auto play0 = m.addElement(
        QStringLiteral("play"), K::Button, QRectF(300, 40, 60, 40), {}, QStringLiteral("play"));
    linkElementToChapter(t0, disc.title0, disc.title0->m_chapters[0]);
    linkElementToChapter(t1, disc.title1, disc.title1->m_chapters[0]);
    linkElementToChapter(play0, disc.title0, disc.title0->m_chapters[0]);
    // This element opens a page rather than a title, so no chapter lists it.
    chapters->m_jump = disc.sub;
    m.m_playJump = disc.title0;

    auto &s = *disc.second;
    auto t2 = s.addElement(QStringLiteral("t2"), K::Slot, QRectF(100, 300, 200, 60));
    s.addElement(
        QStringLiteral("pre"), K::Button, QRectF(60, 40, 60, 40), disc.main, QStringLiteral("pre"));
    auto play2 = s.addElement(
        QStringLiteral("play"), K::Button, QRectF(300, 40, 60, 40), {}, QStringLiteral("play"));
    linkElementToChapter(t2, disc.title2, disc.title2->m_chapters[0]);
    linkElementToChapter(play2, disc.title2, disc.title2->m_chapters[0]);
    s.m_playJump = disc.title2;

    auto &u = *disc.sub;
    // The parent is the element that opens the page, not the page holding it. The link is weak, so
    // it adds no circle to the one from "chapters" to the sub page.
    u.m_parent = chapters;
    auto c1 = u.addElement(QStringLiteral("c1"), K::Slot, QRectF(100, 300, 200, 60));
    auto c2 = u.addElement(QStringLiteral("c2"), K::Slot, QRectF(340, 300, 200, 60));
    u.addElement(
        QStringLiteral("pre"), K::Button, QRectF(60, 40, 60, 40), disc.main, QStringLiteral("pre"));
    linkElementToChapter(c1, disc.title0, disc.title0->m_chapters[1]);
    linkElementToChapter(c2, disc.title1, disc.title1->m_chapters[1]);

    disc.library->setMenus({ disc.main, disc.second, disc.sub });
    disc.library->setTitles({ disc.title0, disc.title1, disc.title2 });
    return disc;
}

TestDiscCycles::~TestDiscCycles()
{
    if (!library)
        return;
    for (const Platform::ObjectPtr &menu : library->menus()) {
        auto page = std::dynamic_pointer_cast<TestMenuPage>(menu);
        if (!page)
            continue;
        // Clearing the jumps opens circles such as main's "next" to second and second's "pre" back
        // to main. Pages are found through the library, so one taken out of its menus is not
        // reached.
        for (const auto &item : page->m_items)
            item->m_jump.reset();
        page->m_playJump.reset();
    }
}
