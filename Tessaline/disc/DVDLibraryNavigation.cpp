// What plays next on the disc, and the DVD navigation commands that say it. The preview's
// player and the authoring description both ask these, so the two behave alike.
#include "disc/DVDLibrary.h"

#include "disc/DVDChapterVideoSource.h"
#include "disc/DVDMenuElement.h"
#include "disc/DVDMenuPage.h"
#include "disc/DVDTitleResource.h"
#include "disc/DVDTitleVideoSource.h"
#include "disc/DVDVideoVariant.h"

#include <algorithm>

namespace {

// Overwriting g3 does no harm because each menu page reloads it from the button register before
// use. A real statement is needed, not empty text, since callers may put a condition in front of
// it.
const QString kNoOp = QStringLiteral("g3=0;");

// Compares addresses, so two objects with equal content stay distinct. Null gives -1 even if the
// list holds a null entry; callers rely on this when a lookup found no title.
qsizetype indexOfIdentity(const QList<Platform::ObjectPtr> &list, const Platform::Object *object)
{
    if (!object)
        return -1;
    for (qsizetype i = 0; i < list.size(); ++i)
        if (list[i].get() == object)
            return i;
    return -1;
}

// A title as a jump target is its first chapter; a title resource (or nothing) stays itself.
Platform::ObjectPtr firstChapterOrSelf(const Platform::ObjectPtr &title)
{
    if (auto *video = DVDLibrary::asTitleVideo(title)) {
        const auto chapters = video->chapters();
        // A title video without chapters gives null, which callers treat as having nothing to play
        // next.
        return chapters.isEmpty() ? Platform::ObjectPtr() : chapters.first();
    }
    return title;
}

} // namespace

// The order of the tests decides for an object that implements several interfaces: one that is
// both chapter and title counts as a chapter, and a menu page wins over everything else.
DVDNavigationKind DVDLibrary::kindOf(const Platform::ObjectPtr &object)
{
    if (!object)
        return DVDNavigationKind::Nothing;
    if (asMenuPage(object))
        return DVDNavigationKind::MenuPage;
    if (asMenuElement(object))
        return DVDNavigationKind::MenuElement;
    if (asChapterVideo(object))
        return DVDNavigationKind::Chapter;
    if (asTitleResource(object) || asTitleVideo(object))
        return DVDNavigationKind::Title;
    return DVDNavigationKind::Other;
}

// Only decides the object that follows; actionForDVDElement turns it into a command. A null result
// means nothing follows, which after a title leads back to the menus through
// actionForTitlePostJump and elsewhere becomes "g3=0;".
Platform::ObjectPtr DVDLibrary::jumpForActionItem(const Platform::ObjectPtr &x) const
{
    switch (kindOf(x)) {
    case DVDNavigationKind::Nothing: {
        // Start of the disc: the result is the title object itself, not its first chapter as in
        // the title case below.
        if (m_noMenu || m_playFirstTitle) {
            const auto normal = getAllNormalTitles();
            return normal.isEmpty() ? Platform::ObjectPtr() : normal.first();
        }
        return getFirstMenu();
    }
    case DVDNavigationKind::MenuPage: {
        auto *page = asMenuPage(x);
        // Jumping on its own comes before looping: with both flags set, the page follows its first
        // element. Only that element is tried, so if it has no target the result is null, even
        // when later ones have targets.
        if (m_menuAutoJumpVideo) {
            const auto items = page->items();
            return items.isEmpty() ? Platform::ObjectPtr()
                                   : getJumpObjForMenuElement(items.first());
        }
        if (m_menuLoop)
            return x;
        // Without either flag, pages with the same parent element play in a ring. Of three such
        // pages, 1 leads to 2, 2 to 3 and 3 back to 1; a page alone under its parent follows
        // itself.
        const auto siblings = submenusForMenuItem(page->parent());
        const qsizetype i = indexOfIdentity(siblings, x.get());
        if (i >= 0 && i + 1 < siblings.size())
            return siblings[i + 1];
        return siblings.isEmpty() ? Platform::ObjectPtr() : siblings.first();
    }
    case DVDNavigationKind::MenuElement:
        return getJumpObjForMenuElement(x);
    case DVDNavigationKind::Chapter:
        return {};
    case DVDNavigationKind::Title: {
        const auto normal = getAllNormalTitles();
        const qsizetype i = indexOfIdentity(normal, x.get());
        Platform::ObjectPtr y;
        // Repeating the single title overrides the sequence settings, also on a disc without
        // menus.
        if (m_loopSingleVideo)
            y = x;
        else if (i >= 0 && i + 1 < normal.size())
            y = (m_playTitleSequence || m_noMenu) ? normal[i + 1] : Platform::ObjectPtr();
        else if ((m_playTitleSequence && m_loopVideo) || m_noMenu)
            y = normal.isEmpty() ? Platform::ObjectPtr() : normal.first();
        return firstChapterOrSelf(y);
    }
    case DVDNavigationKind::Other:
        break;
    }
    return {};
}

Platform::ObjectPtr DVDLibrary::getJumpObjForMenuElement(const Platform::ObjectPtr &element) const
{
    auto *e = asMenuElement(element);
    if (!e)
        return {};
    // The element's target is consulted first, so an element without one leads nowhere even if a
    // chapter names it.
    const Platform::ObjectPtr j = e->jump();
    if (!j)
        return {};
    if (asTitleResource(j) || asMenuPage(j))
        return j;
    // A title, chapter or anything else: the first chapter that names this element, so two
    // elements of one title can lead to different chapters.
    const auto chapters = getChaptersForItem(element);
    return chapters.isEmpty() ? Platform::ObjectPtr() : chapters.first();
}

Platform::ObjectPtr DVDLibrary::jumpForAutoPlayVideoPostItem(const Platform::ObjectPtr &title) const
{
    const auto normal = getAllNormalTitles();
    const qsizetype i = indexOfIdentity(normal, title.get());
    Platform::ObjectPtr y;
    // Both limits must hold. With 5 normal titles and m_autoPlayVideos at 3, index 1 goes on to
    // index 2, but index 2 stops because 3 < 3 is false; then the chain restarts at the first
    // title or, without looping, gives null.
    if (i >= 0 && i + 1 < normal.size() && i + 1 < m_autoPlayVideos)
        y = normal[i + 1];
    else if (m_loopAutoPlayVideos)
        y = normal.isEmpty() ? Platform::ObjectPtr() : normal.first();
    return firstChapterOrSelf(y);
}

QString DVDLibrary::actionForDVDElement(const Platform::ObjectPtr &target) const
{
    switch (kindOf(target)) {
    case DVDNavigationKind::MenuPage: {
        // Lookups count from 0 and disc commands from 1, hence the + 1 in each command of this
        // method. A target no longer in its list gives the command that does nothing instead of a
        // jump to a wrong number.
        const qsizetype i = indexOfMenu(target);
        return i < 0 ? kNoOp : QStringLiteral("jump menu %1;").arg(i + 1);
    }
    case DVDNavigationKind::Chapter: {
        const Platform::ObjectPtr title = getTitleForChapter(target);
        const qsizetype t = indexOfIdentity(titles(), title.get());
        // The number among the authored chapters is used, not the position in chapters(), so a
        // chapter merged into its predecessor leads to that one.
        const qsizetype c = authoredChapterNumber(title, target);
        if (t < 0 || c <= 0)
            return kNoOp;
        return QStringLiteral("jump title %1 chapter %2;").arg(t + 1).arg(c);
    }
    case DVDNavigationKind::Title: {
        const qsizetype t = indexOfIdentity(titles(), target.get());
        return t < 0 ? kNoOp : QStringLiteral("jump title %1;").arg(t + 1);
    }
    case DVDNavigationKind::Nothing:
    case DVDNavigationKind::MenuElement:
    case DVDNavigationKind::Other:
        break;
    }
    return kNoOp;
}

QString DVDLibrary::actionForJumpButton(const Platform::ObjectPtr &element) const
{
    return actionForDVDElement(jumpForActionItem(element));
}

QString DVDLibrary::actionForMenuPostItem(const Platform::ObjectPtr &page) const
{
    return actionForDVDElement(jumpForActionItem(page));
}

QString DVDLibrary::actionForTitlePostJump(const Platform::ObjectPtr &target) const
{
    // g2=1 tells the root chain to keep g1, so the viewer comes back to the page shown last.
    // Without menus only the registers are set and no jump is made.
    if (!target)
        return m_noMenu ? QStringLiteral("g1=1;g2=1;")
                        : QStringLiteral("g2=1;call menu entry root;");
    return actionForDVDElement(target);
}

QString DVDLibrary::actionForChapterVideo(const Platform::ObjectPtr &) const
{
    // The null target always yields "g3=0;", so a chapter's end issues no jump and the title plays
    // on.
    return actionForDVDElement(Platform::ObjectPtr());
}

// --- chapters as authored ---

QList<DVDLibrary::AuthoredChapter> DVDLibrary::authoredChapters(
    const Platform::ObjectPtr &title) const
{
    QList<AuthoredChapter> kept;
    auto *video = asTitleVideo(title);
    if (!video)
        return kept;
    const auto chapters = video->chapters();
    double total = 0;
    for (const auto &chapter : chapters)
        if (auto *c = asChapterVideo(chapter))
            total += c->duration();
    // A positive title duration shorter than its chapters cuts the list, and chapters starting
    // past it are dropped below. With a duration of 0 the sum of the chapters counts.
    const double end = video->duration() > 0 ? std::min(video->duration(), total) : total;
    const DVDVideoVariant &variant = videoVariant();
    const int64_t frames = variant.framesIn(end);
    double start = 0;
    for (qsizetype i = 0; i < chapters.size(); ++i) {
        auto *c = asChapterVideo(chapters[i]);
        if (!c)
            continue;
        if (kept.isEmpty()) {
            // Kept without any test, even if its duration is 0, so a title video with at least one
            // chapter has one on the disc. Its index is not 0 when entries that are not chapters
            // come before it.
            kept.append({ i, 0.0, 0, 0 }); // the first chapter starts the title
        } else {
            const int64_t frame = variant.frameAt(start);
            const AuthoredChapter &last = kept.last();
            // The distance is measured from the last kept chapter, not from the one just before,
            // so a run of very short chapters gains a mark again once enough frames have built up.
            if (frame < frames && frame - last.frame >= variant.vobuFrames) {
                // The GOPs from the last chapter's frame: whole ones, and the short one.
                const int64_t gop
                    = last.gop + (frame - last.frame + variant.gopFrames - 1) / variant.gopFrames;
                kept.append({ i, start, gop, frame });
            }
        }
        // Dropped chapters advance the start as well, because their video stays in the title;
        // skipping this would place every later mark too early.
        start += c->duration();
    }
    return kept;
}

QList<qsizetype> DVDLibrary::authoredChapterIndexes(const Platform::ObjectPtr &title) const
{
    QList<qsizetype> indexes;
    for (const AuthoredChapter &chapter : authoredChapters(title))
        indexes.append(chapter.index);
    return indexes;
}

qsizetype DVDLibrary::authoredChapterNumber(
    const Platform::ObjectPtr &title, const Platform::ObjectPtr &chapter) const
{
    auto *video = asTitleVideo(title);
    if (!video || !chapter)
        return 0;
    const qsizetype index = indexOfIdentity(video->chapters(), chapter.get());
    if (index < 0)
        return 0;
    const auto kept = authoredChapterIndexes(title);
    qsizetype number = 0;
    // The indexes rise, so the loop can stop at the first one past the chapter. With kept indexes
    // 0, 2 and 5, index 3 gives number 2 and index 5 gives number 3.
    for (qsizetype k = 0; k < kept.size() && kept[k] <= index; ++k)
        number = k + 1;
    return number;
}
