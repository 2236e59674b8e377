/*
 * Turns each jump into clips on a timeline and, when that timeline ends, picks the jump that
 * follows. Clicks, Enter and the menu and chapter commands end in playDVDItem, which resolves the
 * target, records it in m_current_play, lights a button, then loads, seeks and starts the clips.
 * The playing page, its title and its buttons are all derived from m_current_play, so it must be
 * set before they are asked for. Highlight pictures are painted aside and matched on arrival by a
 * generation number. A disc must be set first, as playDVDItem does nothing without one.
 */
#include "production/DVDPlayer.h"

#include "AppExtention/Convert/Clip/VCMovie.h"
#include "AppExtention/Convert/DVDPage.h"
#include "production/DVDChapterVideo.h"
#include "production/DVDMenuVideo.h"
#include "production/DVDPagePlayerPrivate.h"
#include "production/DVDPreviewMenuVideo.h"
#include "production/DVDTitleVideo.h"

#include <authoring/DVDMenuImageGenerator.h>
#include <base/ViewExtention.h>
#include <core/LMFFTypes.h>
#include <disc/DVDLibrary.h>
#include <disc/DVDMenuElement.h>
#include <disc/DVDMenuPage.h>
#include <disc/DVDTitleVideoSource.h>
#include <threads/MainThread.h>
#include <timeline/LMFFMovie.h>

#include <algorithm>
#include <type_traits>

namespace {

// Runs fn on the main thread, inline when already there, and returns its result.
template <class Fn> auto onMainThread(Fn fn) -> decltype(fn())
{
    using Result = decltype(fn());
    // Running inline lets members carried to the main thread call one another, as clickPoint calls
    // playDVDItem, without handing over again.
    if (Platform::MainThread::isMainThread())
        return fn();
    if constexpr (std::is_void_v<Result>) {
        Platform::MainThread::perform(fn, true);
    } else {
        // Result has to be default constructible and assignable. The lambda may write to this
        // local by reference only because the call waits for it to finish.
        Result result {};
        Platform::MainThread::perform([&result, &fn] { result = fn(); }, true);
        return result;
    }
}

int64_t chapterLength(const Platform::ObjectPtr &chapter)
{
    const auto *source = DVDLibrary::asChapterVideo(chapter);
    // Each chapter is truncated on its own, so a sum of chapters can differ slightly from the
    // truncated sum. Seeking and chapter lookup both use this function and so agree; anything that
    // is not a chapter counts as 0.
    return source ? int64_t(source->duration() * lm_default_time_base()) : 0;
}

} // namespace

// m_self holds the player's address, and queued paintings keep only weak pointers to it. They can
// therefore tell that the player has gone without keeping it alive.
DVDPlayer::DVDPlayer()
    : m_highlightPainter(std::make_unique<Platform::SerialQueue>(QStringLiteral("highlight")))
    , m_self(std::make_shared<DVDPlayer *>(this))
{
    // The frame shown keeps pixels of its own, so the decoder may reuse its buffer.
    setCopy_movie_image_data(true);
    // The tick asks for the frame and goes on; the frame arrives when it is ready.
    setDecodeWithoutWaiting(true);
}

// The reset waits for the main thread, so a painting's delivery has either finished before it or
// finds its weak pointer expired.
DVDPlayer::~DVDPlayer()
{
    // Paintings still to arrive are dropped, on the main thread where they arrive.
    Platform::MainThread::perform([this] { m_self.reset(); }, true);
}

void DVDPlayer::clickPoint(const QPointF &fraction)
{
    onMainThread([this, fraction] {
        if (const auto item = findItemAtPoint(fraction))
            playDVDItem(item);
    });
}

Platform::ObjectPtr DVDPlayer::findItemAtPoint(const QPointF &fraction) const
{
    const auto *page = DVDLibrary::asMenuPage(currentPlayMenu());
    if (!page)
        return {};
    const QSizeF size = page->menuSize();
    // On a 720 by 480 menu the fraction (0.5, 0.25) becomes the point (360, 120), in the same
    // coordinates as the element frames.
    const QPointF point(fraction.x() * size.width(), fraction.y() * size.height());
    for (const auto &item : menuButtons())
        if (DVDLibrary::asMenuElement(item)->frame().contains(point))
            return item;
    return {};
}

QList<Platform::ObjectPtr> DVDPlayer::menuButtons() const
{
    const auto *page = DVDLibrary::asMenuPage(currentPlayMenu());
    if (!page)
        return {};
    QList<Platform::ObjectPtr> buttons;
    for (const auto &item : page->items()) {
        const auto *element = DVDLibrary::asMenuElement(item);
        // Callers use asMenuElement on these items without a null check, so this test must go on
        // letting only menu elements through.
        if (element && element->isValid() && !element->isStaticItem())
            buttons << item;
    }
    return buttons;
}

Platform::ObjectPtr DVDPlayer::highlightedItem() const
{
    return onMainThread([this] {
        if (m_dvd_highlight_rect.isEmpty())
            return Platform::ObjectPtr();
        // The lit button is stored as a rectangle, not as an item, so it is found again by
        // comparing frames. Of two buttons with equal frames the first is returned, and a frame
        // changed since it was lit matches nothing.
        for (const auto &item : menuButtons())
            if (DVDLibrary::asMenuElement(item)->frame() == m_dvd_highlight_rect)
                return item;
        return Platform::ObjectPtr();
    });
}

QList<Platform::ObjectPtr> DVDPlayer::discButtons() const
{
    const auto *page = DVDLibrary::asMenuPage(currentPlayMenu());
    if (!page)
        return {};
    const QList<Platform::ObjectPtr> items = page->items();
    QList<Platform::ObjectPtr> buttons;
    // buttonItems gives indexes into the page's items, so the list here keeps the order of the
    // disc's button numbers: entry 0 is button 1.
    for (const qsizetype j : DVDButtonLinks::buttonItems(*page))
        buttons << items[j];
    return buttons;
}

void DVDPlayer::lightDiscButton(qsizetype position)
{
    const QList<Platform::ObjectPtr> buttons = discButtons();
    // A position outside the list leaves both the number and the rectangle as they were.
    if (position < 0 || position >= buttons.size())
        return;
    m_discButton = position + 1;
    m_dvd_highlight_rect = DVDLibrary::asMenuElement(buttons[position])->frame();
}

void DVDPlayer::moveHighlight(DVDButtonLinks::Direction direction)
{
    onMainThread([this, direction] {
        const auto *page = DVDLibrary::asMenuPage(currentPlayMenu());
        const QList<Platform::ObjectPtr> buttons = discButtons();
        if (!page || buttons.isEmpty())
            return;
        qsizetype lit = buttons.indexOf(highlightedItem());
        // The lit item may be null or missing from the disc's buttons. The kept number then
        // decides: with m_discButton 3, five buttons give position 2, while two buttons give
        // position 0.
        if (lit < 0)
            lit = m_discButton <= buttons.size() ? m_discButton - 1 : 0;
        // The links are indexed by position in discButtons, so lit must be a position in that list
        // and not in menuButtons.
        lightDiscButton(DVDButtonLinks::linksOf(*page)[size_t(lit)].toward(direction));
    });
}

void DVDPlayer::playHighlightedItem()
{
    onMainThread([this] {
        if (const auto item = highlightedItem())
            playDVDItem(item);
    });
}

void DVDPlayer::moveAtPoint(const QPointF &fraction)
{
    onMainThread([this, fraction] {
        const Platform::ObjectPtr item = findItemAtPoint(fraction);
        if (const auto *element = DVDLibrary::asMenuElement(item)) {
            m_dvd_highlight_rect = element->frame();
            // A button that the disc does not number still lights under the mouse, but the kept
            // number stays at the last one that has a number.
            if (const qsizetype position = discButtons().indexOf(item); position >= 0)
                m_discButton = position + 1;
        }
    });
}

Platform::CIImage DVDPlayer::getDVDHighlightImage() const
{
    return onMainThread([this] {
        if (m_dvd_highlight_rect.isEmpty() || m_dvd_highlight_image.isNull())
            return Platform::CIImage();
        // The cut is half a unit wider on each side, so a frame from 10 to 50 is cut from 9.5 to
        // 50.5 and its edge pixels are not lost.
        const Platform::CIImage lit
            = m_dvd_highlight_image.cropped(m_dvd_highlight_rect.adjusted(-0.5, -0.5, 0.5, 0.5));
        if (lit.isNull() || lit.extent().isEmpty())
            return Platform::CIImage();
        const Platform::CIImage background
            = Platform::CIImage::emptyImage().cropped(m_dvd_highlight_image.extent());
        return lit.composited(background);
    });
}

void DVDPlayer::clearPlayer()
{
    onMainThread([this] {
        // With the flag down, the next disc shows its own warning title. Raising the generation
        // further down makes a painting still under way for the old disc be dropped when it
        // arrives.
        m_play_warn_video = false;
        resetDVDPlayer();
        m_dvd.reset();
        ++m_highlightGeneration;
        m_dvd_highlight_image = {};
        m_dvd_highlight_rect = {};
        m_discButton = 1;
        MultiMoviePlayer::clearPlayer();
    });
}

void DVDPlayer::resetDVDPlayer()
{
    m_current_play.reset();
    m_lastMenu.reset();
}

Platform::ObjectPtr DVDPlayer::getWarnDVDTitle() const
{
    if (!m_dvd)
        return {};
    for (const auto &title : m_dvd->titles()) {
        const auto *source = DVDLibrary::asTitleVideo(title);
        if (source && source->isWarningVideo())
            return title;
    }
    return {};
}

void DVDPlayer::playDVDItem(const Platform::ObjectPtr &item)
{
    onMainThread([this, item] {
        if (!m_dvd)
            return;
        const DVDNavigationKind kind = DVDLibrary::kindOf(item);
        Platform::ObjectPtr target;
        if (kind == DVDNavigationKind::Chapter || kind == DVDNavigationKind::MenuPage
            || kind == DVDNavigationKind::Title) {
            // A place to play, which the graph has already given: asking it again what
            // follows would step past the place (a page's sibling or automatic jump, the
            // title after a title).
            target = item;
        } else {
            // A null answer is accepted only for a null item, the start of the disc. For any other
            // item the return comes before pause(), so what plays goes on undisturbed.
            target = m_dvd->jumpForActionItem(item);
            // An item leading nowhere: the authored disc has no button there.
            if (item && !target)
                return;
        }
        // A button played stays the one the disc keeps lit.
        if (const qsizetype position = discButtons().indexOf(item); position >= 0)
            m_discButton = position + 1;
        pause();
        if (!item) {
            m_discButton = 1;
            // A disc without a warning title counts as having shown it. Otherwise the flag stays
            // down until timeIsAfterAllMovieTime raises it.
            if (!m_play_warn_video)
                m_play_warn_video = getWarnDVDTitle() == nullptr;
            m_lastMenu.reset();
        }
        // While the flag is down the warning title replaces whatever target was found, so a click
        // or a jump does not skip it.
        if (!m_play_warn_video)
            target = getWarnDVDTitle();
        // A title is replaced by its first chapter. One without chapters gives a null target, for
        // which clipsForTarget supplies its placeholder.
        if (DVDLibrary::asTitleVideo(target)) {
            const auto chapters = DVDLibrary::asTitleVideo(target)->chapters();
            target = chapters.isEmpty() ? Platform::ObjectPtr() : chapters.first();
        }

        // The page has to be read before resetDVDPlayer clears m_current_play and m_lastMenu.
        // Going from page A to a chapter and on to another chapter keeps A as the page to return
        // to.
        Platform::ObjectPtr remembered = currentPlayMenu();
        if (!remembered)
            remembered = m_lastMenu;
        resetDVDPlayer();
        m_lastMenu = remembered;
        m_current_play = target;
        m_dvd_highlight_image = {};
        m_dvd_highlight_rect = {};
        ++m_highlightGeneration; // a painting for the item before is of no use now
        if (DVDLibrary::asMenuPage(target)) {
            // This and the lighting below need m_current_play already set: the delivery compares
            // its page with it, and discButtons reads the page from it.
            paintHighlightImage(target);
            // The disc's menus light the kept button, or the first when the page has fewer.
            if (const qsizetype count = discButtons().size(); count > 0)
                lightDiscButton(m_discButton <= count ? m_discButton - 1 : 0);
        }

        int64_t start = 0;
        // clipsForTarget runs before playMovies replaces the clips, since it reads the ones still
        // playing. It also sets start, which the seek below needs.
        playMovies(clipsForTarget(target, start));
        seek(start);
        play();
        // The first frame is asked for now rather than at the next tick; it arrives later.
        updateCurrentImage();
    });
}

void DVDPlayer::paintHighlightImage(const Platform::ObjectPtr &page)
{
    const uint64_t generation = ++m_highlightGeneration;
    // The disc and the page are captured as shared pointers, so the painting thread keeps them
    // alive and touches no member of the player.
    m_highlightPainter->async(
        [dvd = m_dvd, page, generation, self = std::weak_ptr<DVDPlayer *>(m_self)] {
            const Platform::CIImage image = highlightImageForPage(dvd, page);
            Platform::MainThread::perform(
                [self, page, generation, image] {
                    // The lock keeps only the stored address alive, not the player. Using the
                    // player here is sound because m_self is reset on this same main thread.
                    const auto alive = self.lock();
                    if (!alive)
                        return;
                    DVDPlayer &player = **alive;
                    // The generation rejects an older painting even when the same page has been
                    // started again; the page comparison also catches a current item changed
                    // through its setter.
                    if (generation != player.m_highlightGeneration || player.m_current_play != page)
                        return;
                    player.m_dvd_highlight_image = image;
                    player.imageDidFlushInPlayer(&player);
                },
                false);
        });
}

Platform::CIImage DVDPlayer::highlightImageForPage(
    const std::shared_ptr<DVDLibrary> &dvd, const Platform::ObjectPtr &page)
{
    const auto *menu = DVDLibrary::asMenuPage(page);
    if (!menu)
        return {};
    // Each call has its own generator, so paintings share no generator state with other threads.
    DVDMenuImageGenerator generator;
    generator.setDvd(dvd);
    generator.setMenu(page);
    const QImage painted = generator.generatorImageForName(QStringLiteral("menu_highlight"));
    if (painted.isNull())
        return {};
    Platform::CIImage image = Platform::CIImage::fromQImage(painted);
    const QSizeF size = menu->menuSize();
    // A picture painted at 1440 by 960 for a 720 by 480 menu is scaled by 0.5 both ways, so that
    // button frames can cut it directly. One that is a single pixel wide or high is left unscaled.
    if (painted.width() > 1 && painted.height() > 1)
        image = image.scaled(size.width() / painted.width(), size.height() / painted.height());
    return image;
}

PlayableClip::ClipList DVDPlayer::clipsForTarget(
    const Platform::ObjectPtr &target, int64_t &start) const
{
    start = 0;
    PlayableClip::ClipList clips;
    if (DVDLibrary::asChapterVideo(target)) {
        const auto title = std::dynamic_pointer_cast<DVDTitleVideo>(
            m_dvd ? m_dvd->getTitleForChapter(target) : Platform::ObjectPtr());
        if (title) {
            // The whole title is loaded and start marks the chapter within it, so play runs on
            // into later chapters. With chapters of 10, 20 and 30 seconds, the third starts at
            // 30000000.
            const auto chapters = title->chapterList();
            for (const auto &chapter : chapters) {
                if (chapter == target)
                    break;
                start += chapterLength(chapter);
            }
            for (auto &clip : DVDTitleVideo::vcmoviesForChapters(chapters))
                clips.push_back(std::move(clip));
        }
    } else if (const auto page = std::dynamic_pointer_cast<DVDPage>(target)) {
        for (auto &menuVideo : DVDPagePlayerPrivate::previewMovies(page)) {
            // The page starting again goes on from the moving buttons it showed.
            if (const auto preview = std::dynamic_pointer_cast<DVDPreviewMenuVideo>(menuVideo))
                for (const auto &playing : movies())
                    if (const auto before = std::dynamic_pointer_cast<DVDPreviewMenuVideo>(playing))
                        preview->continueFrom(*before);
            clips.push_back(std::move(menuVideo));
        }
    }
    if (clips.empty()) {
        // Nothing to play: one second of an empty movie, then the end-of-timeline rule.
        start = 0;
        auto empty = LMFFMovie::create();
        empty->openMedias({});
        auto placeholder = VCMovie::movieWithFFmovie<VCMovie>(empty);
        placeholder->setTrimStart(0);
        placeholder->setTrimStop(lm_default_time_base());
        clips.push_back(std::move(placeholder));
    }
    return clips;
}

Platform::ObjectPtr DVDPlayer::firstMenu() const
{
    if (!m_dvd || m_dvd->noMenu())
        return {};
    for (const auto &menu : m_dvd->menus()) {
        // A page with a parent is passed over, so a sub-page listed first is not taken for the
        // main menu.
        const auto *page = DVDLibrary::asMenuPage(menu);
        if (page && !page->parent())
            return menu;
    }
    return {};
}

qsizetype DVDPlayer::indexOfMenu(const Platform::ObjectPtr &page) const
{
    if (!m_dvd || m_dvd->noMenu())
        return -1;
    return m_dvd->indexOfMenu(page);
}

void DVDPlayer::playMenu()
{
    onMainThread([this] {
        if (const auto menu = firstMenu())
            playDVDItem(menu);
    });
}

void DVDPlayer::playPrevious()
{
    onMainThread([this] {
        if (const auto chapter = currentPlayItemRelative(-1))
            playDVDItem(chapter);
    });
}

void DVDPlayer::playNext()
{
    onMainThread([this] {
        if (const auto chapter = currentPlayItemRelative(1))
            playDVDItem(chapter);
    });
}

Platform::ObjectPtr DVDPlayer::findChapterIn(
    const QList<Platform::ObjectPtr> &chapters, int64_t time)
{
    int64_t end = 0;
    for (const auto &chapter : chapters) {
        end += chapterLength(chapter);
        // With chapters of 10 and 20 seconds, time 10000000 gives the second, because end must be
        // greater than time. From time 0 on, a chapter of zero length is never chosen.
        if (end > time)
            return chapter;
    }
    return {};
}

Platform::ObjectPtr DVDPlayer::currentPlayItemRelative(int offset) const
{
    const auto *title = DVDLibrary::asTitleVideo(currentPlayTitle());
    if (!title)
        return {};
    const auto chapters = title->chapters();
    // The chapter is worked out from the clock, because m_current_play stays at the chapter jumped
    // to while later ones play.
    Platform::ObjectPtr playing = findChapterIn(chapters, currentTime());
    if (!playing)
        playing = ViewExtention::safeObjectAtIndex(chapters, chapters.size() - 1);
    return ViewExtention::object(chapters, playing, offset);
}

Platform::ObjectPtr DVDPlayer::currentPlayMenu() const
{
    return DVDLibrary::asMenuPage(m_current_play) ? m_current_play : Platform::ObjectPtr();
}

Platform::ObjectPtr DVDPlayer::currentPlayTitle() const
{
    if (DVDLibrary::asTitleVideo(m_current_play) || DVDLibrary::asTitleResource(m_current_play))
        return m_current_play;
    if (DVDLibrary::asChapterVideo(m_current_play) && m_dvd)
        return m_dvd->getTitleForChapter(m_current_play);
    return {};
}

void DVDPlayer::updatePlayerPlaySegment()
{
    MultiMoviePlayer::updatePlayerPlaySegment();
    const auto clip = currentMovie();
    // The menu movie can be the current clip itself or the movie inside it, so both are tried. The
    // return keeps it from being stepped twice.
    if (const auto menuVideo = std::dynamic_pointer_cast<DVDMenuVideo>(clip)) {
        menuVideo->updatePlayerPlaySegment();
        return;
    }
    if (const auto menuVideo
        = std::dynamic_pointer_cast<DVDMenuVideo>(clip ? clip->movie() : nullptr))
        menuVideo->updatePlayerPlaySegment();
}

void DVDPlayer::timeIsAfterAllMovieTime()
{
    if (!m_dvd)
        return;
    // A page that ended is itself the item the graph is asked about; for a chapter it is the whole
    // title, since the timeline held all its chapters.
    Platform::ObjectPtr ended = currentPlayMenu();
    if (!ended)
        ended = currentPlayTitle();
    Platform::ObjectPtr target = m_dvd->jumpForActionItem(ended);
    // The graph's answer comes first, then the page that played before, then the first top-level
    // page.
    if (!target)
        target = m_lastMenu;
    if (!target)
        target = firstMenu();
    if (!m_play_warn_video) {
        // The warning title has just ended: the disc starts.
        m_play_warn_video = true;
        target.reset();
    }
    // With no target and no menus, playback pauses here. On a disc with menus a null target goes
    // on to playDVDItem, which takes it as the start of the disc.
    if (!target && m_dvd->noMenu()) {
        pause();
        return;
    }
    playDVDItem(target);
}
