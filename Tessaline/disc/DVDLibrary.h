#pragma once

#include "disc/DVDTypes.h"

#include <archive/KeyListCoding.h>
#include <archive/Value.h>
#include <threads/Guarded.h>

#include <QList>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <memory>

class DVDMenuPage;
class DVDMenuElement;
class DVDTitleVideoSource;
class DVDChapterVideoSource;
class DVDTitleResource;
struct DVDVideoVariant;

// The disc description handed to the authoring library for one preview or production run:
// the menu pages, the titles with their chapters, format, aspect and the play-mode flags.
// Pages, elements, titles and chapters are Platform::ObjectPtr values implementing the interfaces
// (DVDMenuPage, DVDMenuElement, DVDTitleVideoSource or DVDTitleResource,
// DVDChapterVideoSource); lookups skip entries that do not implement theirs. Objects are compared
// by identity.
//
// Threads: a description is used by one thread at a time (built on the main thread, then
// read by its run's worker thread), so the scalars are plain; the object properties are each
// a Platform::Guarded value and may be read while another thread replaces them.
class DVDLibrary : public Platform::KeyListCoding
{
public:
    DVDLibrary();
    ~DVDLibrary() override;

    // --- properties ---
    Platform::ValueMap customDataStorage() const;
    void setCustomDataStorage(const Platform::ValueMap &storage);
    // Template page the automatic menu builder copies when it needs more pages.
    Platform::ObjectPtr currentMenu() const;
    void setCurrentMenu(const Platform::ObjectPtr &page);
    // All pages; menu n of the disc is menus()[n-1], the first is the disc's first menu.
    QList<Platform::ObjectPtr> menus() const;
    void setMenus(const QList<Platform::ObjectPtr> &menus);
    // All titles; title n of the disc is titles()[n-1].
    QList<Platform::ObjectPtr> titles() const;
    void setTitles(const QList<Platform::ObjectPtr> &titles);
    // Appends a title; for callers that fill the list one title at a time.
    void addTitle(const Platform::ObjectPtr &title);

    bool noMenu() const { return m_noMenu; }
    void setNoMenu(bool v) { m_noMenu = v; }
    bool autoMenus() const { return m_autoMenus; }
    void setAutoMenus(bool v) { m_autoMenus = v; }
    DVDAspectType aspectType() const { return m_aspectType; }
    void setAspectType(DVDAspectType v) { m_aspectType = v; }
    DVDVideoFormat format() const { return m_format; }
    void setFormat(DVDVideoFormat v) { m_format = v; }
    int64_t dvdBitrate() const { return m_dvdBitrate; } // kbit/s
    void setDvdBitrate(int64_t v) { m_dvdBitrate = v; }
    bool playFirstTitle() const { return m_playFirstTitle; }
    void setPlayFirstTitle(bool v) { m_playFirstTitle = v; }
    bool playTitleSequence() const { return m_playTitleSequence; }
    void setPlayTitleSequence(bool v) { m_playTitleSequence = v; }
    bool menuLoop() const { return m_menuLoop; }
    void setMenuLoop(bool v) { m_menuLoop = v; }
    bool loopVideo() const { return m_loopVideo; }
    void setLoopVideo(bool v) { m_loopVideo = v; }
    int autoPlayVideos() const { return m_autoPlayVideos; }
    void setAutoPlayVideos(int v) { m_autoPlayVideos = v; }
    bool loopAutoPlayVideos() const { return m_loopAutoPlayVideos; }
    void setLoopAutoPlayVideos(bool v) { m_loopAutoPlayVideos = v; }
    bool menuAutoJumpVideo() const { return m_menuAutoJumpVideo; }
    void setMenuAutoJumpVideo(bool v) { m_menuAutoJumpVideo = v; }
    bool loopSingleVideo() const { return m_loopSingleVideo; }
    void setLoopSingleVideo(bool v) { m_loopSingleVideo = v; }
    bool use_more_titles() const { return m_use_more_titles; }
    void setUse_more_titles(bool v) { m_use_more_titles = v; }

    // --- archiving (by key list, as the model classes do; no copy, no files) ---
    const Platform::KeyValueTable &keyValueTable() const override;
    // The 17 archived keys in order; autoMenus is not archived.
    QStringList allCoderKeys() const override;

    // --- sizes and times ---
    // Menu canvas of an object answering aspectType (a DVDMenuPage, a DVDLibrary or any
    // object with an "aspectType" key): 640 x 480 for 0, 854 x 480 for anything else.
    static QSizeF menuSizeForMenu(const Platform::ObjectPtr &menu);
    static QSizeF menuSizeForAspectType(DVDAspectType aspect);
    // The row of the format's table: frame size, frame duration, GOP length.
    const DVDVideoVariant &videoVariant() const;
    // 720 x 480, or 720 x 576 for PAL.
    QSizeF dvdVideoSize() const;
    // Frame duration as a fraction: width numerator, height denominator (1001/30000 or 1/25).
    QSizeF dvdVideoTimebase() const;
    // "%02d:%02d:%02d.%02d" from truncated milliseconds; 3725.5 s gives "01:02:05.50".
    static QString dvdCellTimeString(double seconds);

    // --- menu graph ---
    Platform::ObjectPtr getFirstMenu() const;
    // Position in menus(), or -1.
    qsizetype indexOfMenu(const Platform::ObjectPtr &page) const;
    // Pages whose parent is that very element; with null, the top-level pages.
    QList<Platform::ObjectPtr> submenusForMenuItem(const Platform::ObjectPtr &element) const;
    // Every page below the page: direct sub pages first, then each one's descendants.
    QList<Platform::ObjectPtr> submenusForMenu(const Platform::ObjectPtr &page) const;
    // The first page holding the element; null for null.
    Platform::ObjectPtr menuForItem(const Platform::ObjectPtr &element) const;
    // Sets the element's target when it takes targets.
    void updateMenuElement(const Platform::ObjectPtr &element, const Platform::ObjectPtr &jump);
    // Clears the targets into the page and its descendants and removes them from menus().
    void deleteDVDMenu(const Platform::ObjectPtr &page);

    // --- titles and chapters ---
    QList<Platform::ObjectPtr> getAllNormalTitles() const;
    // The last warning title, or null.
    Platform::ObjectPtr getWarningTitle() const;
    // Every chapter naming the element, titles in order and chapters in order.
    QList<Platform::ObjectPtr> getChaptersForItem(const Platform::ObjectPtr &element) const;
    Platform::ObjectPtr getTitleForChapter(const Platform::ObjectPtr &chapter) const;

    // --- caller storage ---
    // A null value removes the key.
    void setObject(const Platform::Value &value, const QString &key);
    Platform::Value objectForKey(const QString &key) const;

    // --- automatic menus (template menus) ---
    void updateDVDMenu();
    // Spreads the titles over the title slots of the pages, copying currentMenu for more
    // pages. Stops with the pages made so far when a further page cannot be made or would
    // hold no title slot.
    void updateDVDMenus();
    void updateDVDMenuTitleSize();
    void updateDVDMenuJump(const Platform::ObjectPtr &element);

    // --- navigation graph (DVDLibraryNavigation.cpp) ---
    static DVDNavigationKind kindOf(const Platform::ObjectPtr &object);
    // What follows x: null = the disc starts, a page = its loop ended, an element = chosen,
    // a title = it ended.
    Platform::ObjectPtr jumpForActionItem(const Platform::ObjectPtr &x) const;
    Platform::ObjectPtr getJumpObjForMenuElement(const Platform::ObjectPtr &element) const;
    Platform::ObjectPtr jumpForAutoPlayVideoPostItem(const Platform::ObjectPtr &title) const;
    // Navigation command for going to the target; "g3=0;" when there is nothing to do.
    QString actionForDVDElement(const Platform::ObjectPtr &target) const;
    QString actionForJumpButton(const Platform::ObjectPtr &element) const;
    QString actionForMenuPostItem(const Platform::ObjectPtr &page) const;
    QString actionForTitlePostJump(const Platform::ObjectPtr &target) const;
    QString actionForChapterVideo(const Platform::ObjectPtr &ignored) const;

    // --- chapters as authored ---
    // Each chapter starts on the frame nearest to its start (DVDVideoVariant::frameAt), where
    // the title's encoder opens a closed GOP (the GOPs before end short, the count of
    // gopFrames starting again there) and a VOBU; dvdauthor puts the mark on the VOBU start
    // nearest to the written time, which is that frame's. A chapter less than a shortest VOBU
    // (DVDVideoVariant::vobuFrames) after the one before opens none, and is one with it on the
    // disc; a jump to a merged chapter would name a chapter the disc does not have.
    struct AuthoredChapter
    {
        qsizetype index; // in the title's chapters()
        double start; // seconds from the title's start: the sum of the chapters before
        int64_t gop; // the title's GOP it opens, counted from 0
        int64_t frame = 0; // the frame it starts on, written as dvdCellTimeString of its time
    };
    // The chapters the authored disc has: the first, then each whose frame lies before the
    // title's last whole frame ends and a shortest VOBU or more after the previous kept one's.
    // Empty for an object that is not a DVDTitleVideoSource.
    QList<AuthoredChapter> authoredChapters(const Platform::ObjectPtr &title) const;
    // The indexes of authoredChapters().
    QList<qsizetype> authoredChapterIndexes(const Platform::ObjectPtr &title) const;
    // 1-based chapter number on the disc: the kept chapter at or before the chapter's
    // start; 0 when the chapter is not in the title.
    qsizetype authoredChapterNumber(
        const Platform::ObjectPtr &title, const Platform::ObjectPtr &chapter) const;

    // --- authoring description (DVDLibraryAuthoring.cpp) ---
    // DVD-Video limits.
    static constexpr int maxButtonsPerMenu = 36;
    static constexpr int maxTitles = 99;
    static constexpr int maxMenus = 99;
    static constexpr int maxChaptersPerTitle = 99; // as authored, after merging
    // Checks what would fail authoring later: more than 99 titles, more than 99 menu pages, a
    // page with more than 36 elements that have a target, a title with more than 99 authored
    // chapters (menus only count on a disc with menus). False with a message naming the limit
    // and the count. Reads the description alone, so it can run before anything is encoded;
    // the disc folder runner calls it again before dvdauthor.
    bool validateForAuthoring(QString *errorMessage = nullptr) const;
    // Name shared by the dvdauthor and spumux descriptions: "b" + page index + element index
    // (both zero-based, element index among all elements of the page).
    static QString buttonName(qsizetype pageIndex, qsizetype elementIndex);
    // The complete dvdauthor XML document; file names are relative to the work folder
    // ("menu<i>.dvd", "title<i>.dvd", zero-based).
    QString authorContent() const;
    // Extra menu video attributes: widescreen="nopanscan" for 16:9 with use_more_titles.
    QString customDVDMenuVideoOptions() const;
    bool menuWidescreenNoPanScan() const;

    // --- interface casts (null when the object does not implement it) ---
    static DVDMenuPage *asMenuPage(const Platform::ObjectPtr &o);
    static DVDMenuElement *asMenuElement(const Platform::ObjectPtr &o);
    static DVDTitleVideoSource *asTitleVideo(const Platform::ObjectPtr &o);
    static DVDChapterVideoSource *asChapterVideo(const Platform::ObjectPtr &o);
    static DVDTitleResource *asTitleResource(const Platform::ObjectPtr &o);

private:
    using Visited = QSet<const Platform::Object *>;
    // The walks below mark the pages they have been through: a damaged description may hold
    // pages that are each other's sub pages.
    void collectSubmenus(
        const Platform::ObjectPtr &page, Visited &visited, QList<Platform::ObjectPtr> &out) const;
    void updateDVDMenuJump(const Platform::ObjectPtr &element, Visited &visited);
    // The truncated milliseconds dvdCellTimeString writes, kept inside 32 bits.
    static int cellTimeMilliseconds(double seconds);

    Platform::Guarded<Platform::ValueMap> m_customDataStorage;
    Platform::Guarded<Platform::ObjectPtr> m_currentMenu;
    Platform::Guarded<QList<Platform::ObjectPtr>> m_menus;
    Platform::Guarded<QList<Platform::ObjectPtr>> m_titles;

    bool m_noMenu = false;
    bool m_autoMenus = false;
    DVDAspectType m_aspectType = DVDAspectType4x3;
    DVDVideoFormat m_format = DVDVideoFormatNTSC;
    int64_t m_dvdBitrate = 0;
    bool m_playFirstTitle = false;
    bool m_playTitleSequence = false;
    bool m_menuLoop = false;
    bool m_loopVideo = false;
    int m_autoPlayVideos = 0;
    bool m_loopAutoPlayVideos = false;
    bool m_menuAutoJumpVideo = false;
    bool m_loopSingleVideo = false;
    bool m_use_more_titles = false;
};
