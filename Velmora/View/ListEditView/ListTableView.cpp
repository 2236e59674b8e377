/*
 * Lays the tree of pages, titles, clips and chapters out as one column of rows and turns drags,
 * keys and dropped files into changes of that tree. Model objects hold their rows; reloadView()
 * matches rows, names and positions to the tree and has to follow a change of it. A drag runs in
 * three steps, each reading the one before: the hit type under the pointer, the placement it
 * means, the marker that shows it. The hit tests read row geometry, so they hold only for a list
 * already laid out. The placement lives in ListStructure, which carries it out on release, while
 * this widget decides between placing, keeping and deleting.
 */
#include "View/ListEditView/ListTableView.h"

#include "AppExtention/Convert/DVDFileSource.h"
#include "AppExtention/Convert/DVDPageData.h"
#include "AppExtention/Convert/DVDTitleData.h"
#include "AppExtention/Convert/MediaData.h"
#include "AppExtention/Convert/MediaSectionItem.h"
#include "AppExtention/Convert/SectionDataResource.h"
#include "AppTheme/DisappearingItem.h"
#include "View/ListEditView/InsertLineView.h"
#include "View/ListEditView/ListEditViewControllerImp.h"
#include "View/ListEditView/ListStructure.h"
#include "View/ListEditView/MediaRowView.h"
#include "View/ListEditView/PageRowView.h"
#include "View/ListEditView/TitleRowView.h"
#include "View/ListEditView/VideoEditBtnView.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBoundaryFinder>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>

namespace {

// The empty band below each row. The 7.5 in the marker code is half of it and puts a marker in the
// middle of the band, so the two change together.
constexpr double kGap = 15;
// The y of the first row. A point above it counts as above the whole list.
constexpr double kTop = 10;
constexpr int kPageHeight = 40;
constexpr int kTitleHeight = 35;
constexpr int kMediaHeight = 60;
// How near the scroll area's top or bottom edge a dragged row scrolls the list, and how
// often it scrolls there: the nearer the edge, the farther each step.
constexpr int kAutoScrollMargin = 24;
constexpr int kAutoScrollInterval = 25;

// Rows belong to their model objects, which may outlive the list or end on another thread:
// a row is deleted through the GUI thread's event loop.
template <class Row> std::shared_ptr<Row> makeRow(ListTableView *list)
{
    // The list is also the row's Qt parent and would delete it as a child. Rows are therefore
    // unparented before the list is destroyed, which leaves the shared pointer as the one owner.
    return std::shared_ptr<Row>(new Row(list), [](Row *row) { row->deleteLater(); });
}

// The row of an object, made when it has none, in the list and showing.
template <class Row, class Object, class Base>
Row *rowOf(ListTableView *list, const std::shared_ptr<Object> &object,
    std::shared_ptr<Base> (Object::*get)() const, void (Object::*set)(std::shared_ptr<Base>),
    int height, std::set<QWidget *> &visited)
{
    // A stored view that is not a Row counts as no row and is replaced by a new one.
    auto row = std::dynamic_pointer_cast<Row>((object.get()->*get)());
    if (!row) {
        row = makeRow<Row>(list);
        // A new row waits just above the list's top edge until flushAllItemView() stacks it.
        row->setGeometry(0, -height, list->width(), height);
        (object.get()->*set)(row);
    }
    // A row whose object left the tree earlier has no parent and comes back here. setParent()
    // hides a widget, so the show() below is needed even for a row that was showing before.
    if (row->parentWidget() != list)
        row->setParent(list);
    row->resize(list->width(), height);
    row->show();
    // Rows not recorded here are taken out of the list at the end of flushAllItemView().
    visited.insert(row.get());
    return row.get();
}

// The source file's original name, reached through section and source. When a link of that chain
// is missing, the clip's own name stands in.
QString originName(const MediaData &media)
{
    const auto section = media.sectionItem();
    const auto source = section ? section->superResource() : nullptr;
    const auto file = source ? source->fileSource() : nullptr;
    return file ? file->originName() : media.name();
}

// A clip's or chapter's row name: "PhotoSlideshow" or its source's name, alone as it is,
// otherwise shortened and numbered after the suffix (index counts from 0).
QString numberedRowName(const MediaData &media, bool alone, const QString &suffix, size_t index)
{
    const QString base = media.isImageData() ? QStringLiteral("PhotoSlideshow") : originName(media);
    if (alone)
        return base;
    // Only file names are shortened; "PhotoSlideshow" has 14 characters and fits as it is.
    const QString shown
        = media.isImageData() ? base : ListTableView::p_nameStringWithIn23Length(base);
    return shown + suffix + QString::number(index + 1);
}

// The offsets at which the visible characters of a text start, followed by its end. A text of n
// characters gives n + 1 offsets, and an empty one gives just 0, so the count is the size less
// one.
QList<qsizetype> graphemeBoundaries(const QString &text)
{
    QList<qsizetype> bounds { 0 };
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    // toNextBoundary() returns -1 past the last boundary, which ends the loop.
    while (finder.toNextBoundary() > 0)
        bounds.append(finder.position());
    if (bounds.back() != text.size())
        bounds.append(text.size());
    return bounds;
}

template <class T> QRectF rowFrame(const T &object);

// The model stores the row under a view type, so the cast goes from there to QWidget. A page
// without a row gives null, and so do the two overloads below for titles and clips.
QWidget *rowWidget(const DVDPageData &page)
{
    return dynamic_cast<QWidget *>(page.dvdPageView().get());
}

QWidget *rowWidget(const DVDTitleData &title)
{
    return dynamic_cast<QWidget *>(title.titleDataView().get());
}

QWidget *rowWidget(const MediaData &media)
{
    return dynamic_cast<QWidget *>(media.mediaDataView().get());
}

// The row's frame in the list; empty without a row.
template <class T> QRectF rowFrame(const T &object)
{
    const QWidget *row = rowWidget(object);
    return row ? QRectF(row->geometry()) : QRectF();
}

// The frame of the row's visible content, which is compared with points in list coordinates. It is
// empty without a row.
QRectF contentFrameOf(const MediaData &media)
{
    const auto *row = dynamic_cast<const ListRowView *>(media.mediaDataView().get());
    return row ? row->contentFrame() : QRectF();
}

// A title's or page's row frame stretched over its whole subtree.
QRectF blockFrame(const DVDTitleData &title)
{
    // The height comes from the model, so the block takes in the clips, the chapters and the gap
    // below the last row. Without a row the width stays 0 and inside() finds no point in it.
    QRectF block = rowFrame(title);
    block.setHeight(ListTableView::heightOfTitleData(title));
    return block;
}

QRectF blockFrame(const DVDPageData &page)
{
    QRectF block = rowFrame(page);
    block.setHeight(ListTableView::heightOfPage(page));
    return block;
}

// The row with the gap below it.
QRectF rowArea(const QRectF &frame)
{
    return frame.isNull() ? frame : frame.adjusted(0, 0, 0, kGap);
}

// Left and top edges inside, right and bottom edges outside.
bool inside(const QRectF &rect, const QPointF &point)
{
    // Half-open edges let stacked areas share a border without both claiming it. A first page row
    // at y 10 has the area 10 to 65 and the title below it starts at 65, so y 65 belongs to the
    // title alone.
    return point.x() >= rect.left() && point.x() < rect.right() && point.y() >= rect.top()
        && point.y() < rect.bottom();
}

// The row of a page, title or clip; null for anything else or without a row.
QWidget *objectRow(const std::shared_ptr<CodingBase> &object)
{
    if (const auto page = std::dynamic_pointer_cast<DVDPageData>(object))
        return rowWidget(*page);
    if (const auto title = std::dynamic_pointer_cast<DVDTitleData>(object))
        return rowWidget(*title);
    if (const auto media = std::dynamic_pointer_cast<MediaData>(object))
        return rowWidget(*media);
    return nullptr;
}

QRectF objectRowFrame(const std::shared_ptr<CodingBase> &object)
{
    const QWidget *row = objectRow(object);
    return row ? QRectF(row->geometry()) : QRectF();
}

// The clips of a title: a merged clip counts its chapters.
size_t clipCount(const DVDTitleData &title)
{
    // This is the number the delete question shows, so a clip merged from three chapters counts as
    // 3, not 1 or 4.
    size_t count = 0;
    for (const auto &media : title.mediaDataArray())
        count += media->hasSubMedia() ? media->subMediaArray().size() : 1;
    return count;
}

QString counted(size_t count, const QString &one, const QString &many)
{
    return QStringLiteral("%1 %2").arg(count).arg(count == 1 ? one : many);
}

// The dashes come from the pen the caller has set on the painter.
void drawDashLine(QPainter &painter, const QPointF &from, const QPointF &to)
{
    painter.drawLine(from, to);
}

} // namespace

ListTableView::ListTableView(
    ListEditViewControllerImp *controller, ListStructure *structure, QWidget *parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_structure(structure)
    , m_lineView(new InsertLineView(this))
    , m_autoScroll(new QTimer(this))
{
    // The timer stays idle until updateAutoScroll() finds a dragged row near an edge.
    m_autoScroll->setInterval(kAutoScrollInterval);
    connect(m_autoScroll, &QTimer::timeout, this, &ListTableView::autoScrollStep);
    setAccessibleName(QStringLiteral("Content list tree"));
    setAcceptDrops(true);
    // Takes focus by Tab as well as by click, which keyPressEvent() needs to receive the arrow and
    // Enter keys.
    setFocusPolicy(Qt::StrongFocus);
}

ListTableView::~ListTableView()
{
    // The floating label is made without a parent, so no other object deletes it.
    delete m_floating;
    if (m_cursorOverridden)
        QApplication::restoreOverrideCursor();
    // The model objects own the rows: take them out before the base class would delete them.
    const QObjectList kids = children();
    // Runs over a copy of the child list, because setParent(nullptr) changes children() during the
    // loop. The marker view and the timer are not rows and stay for the base class to delete.
    for (QObject *child : kids) {
        if (auto *row = qobject_cast<ListRowView *>(child)) {
            row->hide();
            row->setParent(nullptr);
        }
    }
}

// The height of a clip with its gaps: 60 + 15 = 75 for a plain clip, and 75 + 3 * 75 = 300 for one
// merged from three chapters. These three height functions must add up the same rows and gaps that
// flushAllItemView() stacks, or hit tests and markers drift away from the rows.
double ListTableView::heightOfMediaData(const MediaData &media)
{
    const double own = kMediaHeight + kGap;
    return media.hasSubMedia() ? own + own * double(media.subMediaArray().size()) : own;
}

// The title's own 35 + 15 = 50 plus its clips. With two plain clips that is 50 + 150 = 200, the
// gap below the last clip included.
double ListTableView::heightOfTitleData(const DVDTitleData &title)
{
    double height = kTitleHeight + kGap;
    for (const auto &media : title.mediaDataArray())
        height += heightOfMediaData(*media);
    return height;
}

// The page's own 40 + 15 = 55 plus its titles. With the one title of 200 it is 255.
double ListTableView::heightOfPage(const DVDPageData &page)
{
    double height = kPageHeight + kGap;
    for (const auto &title : page.titleDataArray())
        height += heightOfTitleData(*title);
    return height;
}

// Shortens a text of more than 23 visible characters to its first 9, three dots and its last 10,
// 22 in all. With 30 characters the tail starts at bounds[20]. Cutting at grapheme bounds keeps
// combined characters and surrogate pairs whole.
QString ListTableView::p_nameStringWithIn23Length(const QString &text)
{
    const QList<qsizetype> bounds = graphemeBoundaries(text);
    const qsizetype count = bounds.size() - 1;
    if (count <= 23)
        return text;
    const QString head = text.left(bounds[9]);
    const QString tail = text.mid(bounds[count - 10]);
    // One arg() call fills both places at once, so a "%1" or "%2" inside the file name is kept as
    // text.
    return QStringLiteral("%1...%2").arg(head, tail);
}

// Sets the list's height from the model alone, so it can run before the rows are made or moved. It
// also sets the limit below which a drag counts as below all rows.
void ListTableView::updateTableFrame()
{
    float total = float(kTop);
    for (const auto &page : m_structure->pageArray())
        total += float(heightOfPage(*page));
    m_maxHeightOfFrame = total;
    int visible = 0;
    // The nearest enclosing scroll area tells how much height can be seen; without one, visible
    // stays 0 and the rows alone decide.
    for (QWidget *up = parentWidget(); up; up = up->parentWidget()) {
        if (auto *scroll = qobject_cast<QScrollArea *>(up)) {
            visible = scroll->viewport()->height();
            break;
        }
    }
    // The list fills the viewport even when its rows are few, so the empty space below them still
    // takes drops. Rows of 265 in a viewport of 600 give a height of 600 but a minimum of 265,
    // which lets the list shrink again with the viewport.
    resize(width(), std::max(int(std::ceil(total)), visible));
    setMinimumHeight(int(std::ceil(total)));
}

// Walks the tree depth first, gives each object its row and name and stacks the rows from kTop
// down. Existing rows are reused, so the pass can run after a change of any size. The walk order
// is the order on screen.
void ListTableView::flushAllItemView()
{
    std::set<QWidget *> visited;
    double y = kTop;
    // Puts a row at the running y and moves y past the row and its gap, so the calls have to come
    // in display order.
    const auto stack = [&y](QWidget *row) {
        row->move(0, int(y));
        y += row->height() + kGap;
    };
    const auto pages = m_structure->pageArray();
    for (size_t p = 0; p < pages.size(); ++p) {
        const auto &page = pages[p];
        auto *pageRow = rowOf<PageRowView>(this, page, &DVDPageData::dvdPageView,
            &DVDPageData::setDvdPageView, kPageHeight, visited);
        pageRow->setPage(page);
        // Names follow the present place, so a move or a removal renumbers what comes after it.
        // They are set before the controls are filled, so a control that shows the name gets the
        // new one.
        page->setName(QStringLiteral("Menu Page_%1").arg(p + 1));
        pageRow->initAllPageControls();
        stack(pageRow);
        const auto titles = page->titleDataArray();
        for (size_t t = 0; t < titles.size(); ++t) {
            const auto &title = titles[t];
            auto *titleRow = rowOf<TitleRowView>(this, title, &DVDTitleData::titleDataView,
                &DVDTitleData::setTitleDataView, kTitleHeight, visited);
            titleRow->setTitle(title);
            // The count starts again at 1 in each page.
            title->setName(QStringLiteral("Title_%1").arg(t + 1));
            titleRow->initAllTitleControls();
            stack(titleRow);
            const auto clips = title->mediaDataArray();
            for (size_t m = 0; m < clips.size(); ++m) {
                const auto &media = clips[m];
                auto *mediaRow = rowOf<MediaRowView>(this, media, &MediaData::mediaDataView,
                    &MediaData::setMediaDataView, kMediaHeight, visited);
                mediaRow->setMedia(media);
                // A clip that is the only one in its title gets no number.
                const bool alone = clips.size() == 1;
                const QString submenuTitle = QStringLiteral("_Submenu_Title_");
                if (media->hasSubMedia()) {
                    // The second of several clips, when merged, becomes
                    // "Merge_Videos_Submenu_Title_2".
                    media->setName(alone ? QStringLiteral("Merge_Videos")
                                         : QStringLiteral("Merge_Videos") + submenuTitle
                                + QString::number(m + 1));
                } else {
                    media->setName(numberedRowName(*media, alone, submenuTitle, m));
                }
                mediaRow->initAllMediaControls();
                stack(mediaRow);
                if (!media->hasSubMedia())
                    continue;
                const auto chapters = media->subMediaArray();
                for (size_t c = 0; c < chapters.size(); ++c) {
                    const auto &chapter = chapters[c];
                    // Renews the link from the chapter to its merged clip. A drag over a chapter
                    // reads it to find the list the chapter stands in and places nothing when it
                    // is missing.
                    chapter->setSuperMediaData(media);
                    auto *chapterRow = rowOf<MediaRowView>(this, chapter, &MediaData::mediaDataView,
                        &MediaData::setMediaDataView, kMediaHeight, visited);
                    chapterRow->setMedia(chapter);
                    chapter->setName(numberedRowName(
                        *chapter, chapters.size() == 1, QStringLiteral("_chapter_"), c));
                    chapterRow->initAllMediaControls();
                    stack(chapterRow);
                }
            }
        }
    }
    // Rows of objects that left the tree leave the list; their objects still own them.
    const QObjectList kids = children();
    // Works on a copy of the child list again, as rows are unparented on the way. An object that
    // returns to the tree gets its row put back by rowOf().
    for (QObject *child : kids) {
        auto *row = qobject_cast<ListRowView *>(child);
        if (row && !visited.contains(row)) {
            row->hide();
            row->setParent(nullptr);
        }
    }
}

// Brings the view in line with the tree after a change. It ends by dropping the current placement,
// so a placement has to be carried out before this call. The controller is told only when the rows
// are in place, and the focus returns to the list so that the keys go on working.
void ListTableView::reloadView()
{
    updateTableFrame();
    flushAllItemView();
    resetStatus();
    if (m_controller)
        m_controller->listSourceHasChanged();
    update();
    setFocus();
}

// Whether a point in list coordinates lies on the content of a shown row. The gaps and the part of
// a row outside its content do not count, so a press there starts no drag.
bool ListTableView::isMouseClickHittedSubView(const QPointF &point) const
{
    for (QObject *child : children()) {
        auto *row = qobject_cast<ListRowView *>(child);
        if (!row || row->isHidden())
            continue;
        if (inside(row->contentFrame(), point))
            return true;
    }
    return false;
}

// Runs the three steps of a drag for the kind of object selected. The reset comes first because a
// clip or title over a spot without a place writes nothing, and the placement of the previous move
// would otherwise stay in force.
void ListTableView::updatePlacementForRowDragAt(const QPointF &point)
{
    resetStatus();
    switch (m_structure->selectedType()) {
    case ListStructure::SelectedMedia:
        updatePlacementForFileDragAt(point);
        break;
    case ListStructure::SelectedTitle:
        flushDragToTypeForTitleWithPoint(point);
        updateDragTitleInformationWithPoint(point);
        flushInsertLineViewForDragTitle();
        break;
    case ListStructure::SelectedPage:
        flushDragToTypeForPageWithPoint(point);
        updateDragPageInformationWithPoint(point);
        flushInsertLineViewForDragPage();
        break;
    default:
        break;
    }
}

// Dropped files become clips, so they share the steps of a dragged clip. Nothing is reset here: a
// row drag has done so already, and a file drag starts clean in dragEnterEvent().
void ListTableView::updatePlacementForFileDragAt(const QPointF &point)
{
    flushDragToTypeForMediaWithPoint(point);
    updateDragMediaInformationWithPoint(point);
    flushInsertLineViewForDragMedia();
}

// Settles the points above and below all rows and returns whether it did, so that the callers skip
// the search through the tree. Both limits themselves still belong to the rows.
bool ListTableView::flushDragToTypeAboveOrBelow(const QPointF &point)
{
    if (point.y() < kTop)
        m_dragToType = DragToAboveAll;
    else if (point.y() > m_maxHeightOfFrame)
        m_dragToType = DragToBelowAll;
    else
        return false;
    return true;
}

// Finds the single row under the pointer, each row counted with the gap below it. These areas do
// not overlap, so at most one matches and the loops need no early exit.
void ListTableView::flushDragToTypeForMediaWithPoint(const QPointF &point)
{
    if (flushDragToTypeAboveOrBelow(point))
        return;
    for (const auto &page : m_structure->pageArray()) {
        if (inside(rowArea(rowFrame(*page)), point)) {
            m_dragToType = DragToPage;
            m_dragToPage = page;
        }
        for (const auto &title : page->titleDataArray()) {
            if (inside(rowArea(rowFrame(*title)), point)) {
                m_dragToType = DragToTitle;
                m_dragToTitle = title;
            }
            for (const auto &media : title->mediaDataArray()) {
                if (inside(rowArea(rowFrame(*media)), point)) {
                    m_dragToType = DragToMedia;
                    m_dragToMedia = media;
                }
                if (!media->hasSubMedia())
                    continue;
                for (const auto &chapter : media->subMediaArray()) {
                    if (inside(rowArea(rowFrame(*chapter)), point)) {
                        m_dragToType = DragToChapter;
                        m_dragToSubMedia = chapter;
                    }
                }
            }
        }
    }
}

// Turns the hit into a placement for a clip. A placement names what the clip goes under, and the
// pointer's x chooses the level where several are possible, at the same 120 and 170 where the
// marker lines start.
void ListTableView::updateDragMediaInformationWithPoint(const QPointF &point)
{
    ListStructure::Placement &where = m_structure->placement();
    const auto insert = [&where](int kind, const std::shared_ptr<CodingBase> &target) {
        where.insertOrMerge = ListStructure::Insert;
        where.insertedType = kind;
        where.insertUnderData = target;
        where.firstPage = false;
    };
    switch (m_dragToType) {
    case DragToPage:
        if (const auto page = m_dragToPage.lock())
            insert(ListStructure::AsTitles, page);
        break;
    case DragToTitle:
        if (const auto title = m_dragToTitle.lock())
            insert(ListStructure::AsMedia, title);
        break;
    case DragToMedia: {
        const auto media = m_dragToMedia.lock();
        if (!media)
            break;
        const QRectF content = contentFrameOf(*media);
        // Down to the bottom of its content the row means a merge, whatever the x. Only the strip
        // below it, as far as the next row, means an insertion.
        if (point.y() <= content.bottom()) {
            where.insertOrMerge = ListStructure::Merge;
            where.mergeMedia = media;
            break;
        }
        const auto title = media->superTitleData();
        const auto clips = title ? title->mediaDataArray() : DVDTitleData::MediaList();
        // Under a merged clip come its chapters, so the dragged clip becomes the first of them.
        // Under a plain clip it becomes the next clip, or a new title when the pointer is at x 120
        // or less and the clip is the last of its title. Between two clips a new title would have
        // no place.
        if (media->hasSubMedia())
            insert(ListStructure::AsChapters, media);
        else if (point.x() <= 120 && !clips.empty() && clips.back() == media)
            insert(ListStructure::AsTitles, media);
        else
            insert(ListStructure::AsMedia, media);
        break;
    }
    case DragToChapter: {
        const auto chapter = m_dragToSubMedia.lock();
        const auto merged = chapter ? chapter->superMediaData() : nullptr;
        if (!merged)
            break;
        const QRectF content = contentFrameOf(*chapter);
        const auto chapters = merged->subMediaArray();
        // The upper half of a chapter means before it, the lower half after it. With content from
        // y 200 to 260, y 230 is still before.
        if (point.y() <= content.top() + 0.5 * content.height()) {
            // Before the chapter: after the one before it, or first in its merged clip.
            const auto at = std::find(chapters.begin(), chapters.end(), chapter);
            // The chapter is no longer in the merged clip's list, so there is no neighbour to
            // name.
            if (at == chapters.end())
                break;
            insert(ListStructure::AsChapters,
                at == chapters.begin() ? std::shared_ptr<CodingBase>(merged) : *(at - 1));
            break;
        }
        insert(ListStructure::AsChapters, chapter);
        // Only below the last chapter can the clip leave the merged clip. There x 90 makes it a
        // title, x 150 a clip and x 200 another chapter; the target stays the chapter in each case
        // and just the kind changes.
        if (!chapters.empty() && chapters.back() == chapter) {
            if (point.x() < 120)
                where.insertedType = ListStructure::AsTitles;
            else if (point.x() > 120 && point.x() < 170)
                where.insertedType = ListStructure::AsMedia;
        }
        break;
    }
    // Below all rows the clip becomes a new title at the end of the last page. The target is the
    // last row of that page: its last chapter, else its last clip, else the page itself. A last
    // title without clips gives no target.
    case DragToBelowAll: {
        const auto pages = m_structure->pageArray();
        if (pages.empty())
            break;
        const auto titles = pages.back()->titleDataArray();
        if (titles.empty()) {
            insert(ListStructure::AsTitles, pages.back());
            break;
        }
        const auto clips = titles.back()->mediaDataArray();
        if (clips.empty())
            break;
        const auto last = clips.back();
        const auto chapters
            = last->hasSubMedia() ? last->subMediaArray() : DVDTitleData::MediaList();
        insert(ListStructure::AsTitles, chapters.empty() ? last : chapters.back());
        break;
    }
    // A point above all rows also ends here, since a clip has no page to go under there.
    default:
        break;
    }
}

void ListTableView::flushInsertLineViewForDragMedia()
{
    const ListStructure::Placement &where = m_structure->placement();
    QRectF marker;
    if (where.insertOrMerge == ListStructure::Insert) {
        double x = 0;
        // The line starts where rows of that level stand, so its left end shows whether a title, a
        // clip or a chapter results.
        switch (where.insertedType) {
        case ListStructure::AsTitles:
            x = 70;
            break;
        case ListStructure::AsMedia:
            x = 120;
            break;
        case ListStructure::AsChapters:
            x = 170;
            break;
        default:
            break;
        }
        // The line runs in the middle of the gap below the target: a row ending at y 175 gets it
        // at 182.5. A target without a row puts it at the top.
        const QRectF row = objectRowFrame(where.insertUnderData.lock());
        marker = QRectF(x, row.isNull() ? 0 : row.bottom() + 7.5, width() - x, 1);
    } else if (where.insertOrMerge == ListStructure::Merge) {
        // A merge is shown as a frame around the target's content. The dragged clip itself gets
        // none, as it cannot merge into itself.
        const auto merged = where.mergeMedia.lock();
        if (merged && merged != m_structure->selectedData())
            marker = contentFrameOf(*merged);
    }
    m_lineView->setMarkerRect(marker);
}

// A title is placed between whole titles, so the hit test takes each title's full block, clips and
// chapters included. Page rows count on their own, for a drop as the page's first title.
void ListTableView::flushDragToTypeForTitleWithPoint(const QPointF &point)
{
    if (flushDragToTypeAboveOrBelow(point))
        return;
    for (const auto &page : m_structure->pageArray()) {
        if (inside(rowArea(rowFrame(*page)), point)) {
            m_dragToType = DragToPage;
            m_dragToPage = page;
        }
        for (const auto &title : page->titleDataArray()) {
            const QRectF block = blockFrame(*title);
            if (inside(block, point)) {
                m_dragToType = DragToTitleBlock;
                m_dragToTitle = title;
            }
        }
    }
}

void ListTableView::updateDragTitleInformationWithPoint(const QPointF &point)
{
    ListStructure::Placement &where = m_structure->placement();
    const auto insert = [&where](const std::shared_ptr<CodingBase> &target) {
        where.insertOrMerge = ListStructure::Insert;
        where.insertedType = ListStructure::AsTitles;
        where.insertUnderData = target;
        where.firstPage = false;
    };
    switch (m_dragToType) {
    case DragToPage:
        if (const auto page = m_dragToPage.lock())
            insert(page);
        break;
    case DragToTitleBlock: {
        const auto title = m_dragToTitle.lock();
        const auto page = title ? title->superPage() : nullptr;
        if (!page)
            break;
        const auto titles = page->titleDataArray();
        const auto at = std::find(titles.begin(), titles.end(), title);
        if (at == titles.end())
            break;
        const QRectF block = blockFrame(*title);
        // A placement can only say "under", so before a title means under the one before it, or
        // under the page for the first. For a block of 200 starting at y 65 the middle is 165, and
        // from there down the place is after the title.
        if (point.y() >= block.top() + 0.5 * block.height())
            insert(title);
        else if (at == titles.begin())
            insert(page);
        else
            insert(*(at - 1));
        break;
    }
    // The title goes to the end of the last page: under its last title, or under the page itself
    // when it has none.
    case DragToBelowAll: {
        const auto pages = m_structure->pageArray();
        if (pages.empty())
            break;
        const auto titles = pages.back()->titleDataArray();
        if (titles.empty())
            insert(pages.back());
        else
            insert(titles.back());
        break;
    }
    default:
        break;
    }
}

void ListTableView::flushInsertLineViewForDragTitle()
{
    const ListStructure::Placement &where = m_structure->placement();
    QRectF marker;
    if (where.insertOrMerge == ListStructure::Insert) {
        const auto target = where.insertUnderData.lock();
        double y = 0;
        if (const auto page = std::dynamic_pointer_cast<DVDPageData>(target)) {
            y = rowFrame(*page).bottom() + 7.5;
        } else if (const auto title = std::dynamic_pointer_cast<DVDTitleData>(target)) {
            const QRectF frame = rowFrame(*title);
            // The block's height includes its last gap, so 7.5 back from its end is the middle of
            // that gap. A title at y 65 with two plain clips gets the line at 65 + 200 - 7.5 =
            // 257.5.
            y = frame.top() + heightOfTitleData(*title) - 7.5;
        }
        marker = QRectF(70, y, width() - 70, 1);
    }
    m_lineView->setMarkerRect(marker);
}

// Pages move only among pages, so each page's block with all its titles is one target.
void ListTableView::flushDragToTypeForPageWithPoint(const QPointF &point)
{
    if (flushDragToTypeAboveOrBelow(point))
        return;
    for (const auto &page : m_structure->pageArray()) {
        const QRectF block = blockFrame(*page);
        if (inside(block, point)) {
            m_dragToType = DragToPageBlock;
            m_dragToPage = page;
        }
    }
}

void ListTableView::updateDragPageInformationWithPoint(const QPointF &point)
{
    // A page drag asks for an insertion at every point over the list; the hit only decides after
    // which page.
    ListStructure::Placement &where = m_structure->placement();
    where.insertOrMerge = ListStructure::Insert;
    where.insertedType = ListStructure::AsPage;
    // No target means before the first page, so firstPage always agrees with the target set here.
    const auto target = [&where](const std::shared_ptr<CodingBase> &page) {
        where.insertUnderData = page;
        where.firstPage = !page;
    };
    const auto pages = m_structure->pageArray();
    switch (m_dragToType) {
    case DragToAboveAll:
        target(nullptr);
        break;
    case DragToPageBlock: {
        const auto page = m_dragToPage.lock();
        const auto at = std::find(pages.begin(), pages.end(), page);
        if (at == pages.end())
            break;
        const QRectF block = blockFrame(*page);
        // The gap below the block is left out, so the middle is that of the rows. A block of 255
        // counts as 240 and turns from before to after at 120.
        const double height = block.height() - kGap;
        if (point.y() >= block.top() + 0.5 * height)
            target(page);
        else
            target(at == pages.begin() ? nullptr : *(at - 1));
        break;
    }
    case DragToBelowAll:
        if (!pages.empty())
            target(pages.back());
        break;
    default:
        // Beside the rows: the target of the last move stays.
        break;
    }
}

void ListTableView::flushInsertLineViewForDragPage()
{
    const ListStructure::Placement &where = m_structure->placement();
    QRectF marker;
    if (where.insertOrMerge == ListStructure::Insert) {
        double y = 0;
        if (where.firstPage) {
            // Halfway into the 10 above the first page row.
            y = m_dragToType == DragToAboveAll || m_dragToType == DragToPageBlock ? 5 : 0;
        } else if (const auto page
            = std::dynamic_pointer_cast<DVDPageData>(where.insertUnderData.lock())) {
            y = rowFrame(*page).top() + heightOfPage(*page) - 7.5;
        }
        marker = QRectF(0, y, width(), 1);
    }
    m_lineView->setMarkerRect(marker);
}

// Forgets the hit, the mode and the marker but leaves the targets alone. With NoPlacement set, a
// release changes nothing.
void ListTableView::resetStatus()
{
    m_dragToType = DragToNone;
    m_structure->clearInsertOrMerge();
    m_lineView->setMarkerRect(QRectF());
}

// Remembers where a press landed, for a drag that may follow. The flag is cleared first, so a
// press outside the row's content makes later moves do nothing.
void ListTableView::rowPressed(ListRowView *row, const QPointF &local, const QPointF &global)
{
    m_pressed = false;
    if (!row || !isMouseClickHittedSubView(QPointF(row->mapTo(this, local.toPoint()))))
        return;
    m_pressed = true;
    m_pressGlobal = global;
    // The pointer's place inside the row. Taking it off the global position keeps the floating
    // picture under the pointer at the point where it was grabbed.
    m_grabOffset = local;
    // Rows made after the marker view lie above it and would cover the marker.
    m_lineView->raise();
}

void ListTableView::rowMoved(const QPointF &global)
{
    if (!m_pressed)
        return;
    if (!m_dragging) {
        // Small shakes of the hand during a click stay a click until the platform's drag distance
        // is reached.
        if ((global - m_pressGlobal).manhattanLength() < QApplication::startDragDistance())
            return;
        startDrag();
    }
    if (m_floating)
        m_floating->move((global - m_grabOffset).toPoint());
    // Kept for autoScrollStep(), which has to find the target again without a new mouse event.
    m_lastDragGlobal = global;
    trackDragAt(global);
    updateAutoScroll(global);
}

void ListTableView::trackDragAt(const QPointF &global)
{
    // Only a release on the rows places anything: elsewhere the marker shows no place.
    if (dropAreaAt(global) == DropOnList)
        updatePlacementForRowDragAt(mapFromGlobal(global));
    else
        resetStatus();
    // Comes last because the cursor depends on the placement just set.
    updateDragCursor(global);
}

// Sets the scroll step from the pointer's distance to the viewport's edge. At y 4 it is -(24 - 4)
// = -20, and at y 390 of 400 it is 390 - 376 = 14. Outside the viewport, away from the edges or
// without a drag it is 0 and the timer stops.
void ListTableView::updateAutoScroll(const QPointF &global)
{
    m_autoScrollStep = 0;
    if (QScrollArea *area = m_dragging ? scrollArea() : nullptr) {
        const QWidget *viewport = area->viewport();
        const QPointF at = viewport->mapFromGlobal(global);
        const double bottom = viewport->height();
        if (at.x() >= 0 && at.x() < viewport->width()) {
            if (at.y() >= 0 && at.y() < kAutoScrollMargin)
                m_autoScrollStep = -int(std::ceil(kAutoScrollMargin - at.y()));
            else if (at.y() < bottom && at.y() > bottom - kAutoScrollMargin)
                m_autoScrollStep = int(std::ceil(at.y() - (bottom - kAutoScrollMargin)));
        }
    }
    // A running timer is left alone: start() would begin its interval anew, and steady mouse moves
    // could keep it from ever firing.
    if (m_autoScrollStep == 0)
        m_autoScroll->stop();
    else if (!m_autoScroll->isActive())
        m_autoScroll->start();
}

void ListTableView::autoScrollStep()
{
    QScrollArea *area = scrollArea();
    if (!m_dragging || !area) {
        m_autoScroll->stop();
        return;
    }
    QScrollBar *bar = area->verticalScrollBar();
    const int before = bar->value();
    // The scroll bar limits the value to its range, so at either end it does not change and the
    // target stays as it is.
    bar->setValue(before + m_autoScrollStep);
    // The rows moved under a pointer that stood still.
    if (bar->value() != before)
        trackDragAt(m_lastDragGlobal);
}

// Ends the press in either case; a release without a drag was only a click and places nothing.
void ListTableView::rowReleased(const QPointF &global)
{
    const bool dragging = m_dragging;
    m_pressed = false;
    if (dragging)
        dragEndedAt(global);
}

void ListTableView::startDrag()
{
    m_dragging = true;
    // Every drag starts from no target at all.
    m_structure->resetPlacement();
    m_dragToPage.reset();
    m_dragToTitle.reset();
    m_dragToMedia.reset();
    m_dragToSubMedia.reset();
    // The label is made at the first drag and reused. It lets pointer input through and takes no
    // activation, so the list goes on receiving the drag.
    if (!m_floating) {
        m_floating = new QLabel(
            nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput);
        m_floating->setAttribute(Qt::WA_TranslucentBackground);
        m_floating->setAttribute(Qt::WA_ShowWithoutActivating);
        m_floating->setAccessibleName(QStringLiteral("Dragged row"));
    }
    m_floating->setPixmap(m_mouseDraggedImage);
    m_floating->adjustSize();
    m_floating->move((m_pressGlobal - m_grabOffset).toPoint());
    m_floating->show();
    // Pushed once per drag on the application's cursor stack. The flag makes sure it is popped
    // exactly once, by the end of the drag or by the destructor.
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    m_cursorOverridden = true;
}

QScrollArea *ListTableView::scrollArea() const
{
    for (QWidget *up = parentWidget(); up; up = up->parentWidget()) {
        if (auto *scroll = qobject_cast<QScrollArea *>(up))
            return scroll;
    }
    return nullptr;
}

// Says what a release at this point would do: place, change nothing, or delete. A hidden widget
// never counts as being under the pointer.
ListTableView::DropArea ListTableView::dropAreaAt(const QPointF &global) const
{
    const auto under = [&global](const QWidget *widget) {
        return widget && widget->isVisible()
            && widget->rect().contains(widget->mapFromGlobal(global).toPoint());
    };
    // Without a scroll area the list's own rectangle decides, and everything else is outside.
    const QScrollArea *area = scrollArea();
    if (!area)
        return under(this) ? DropOnList : DropOutside;
    // Tested before the scroll area itself, which contains the viewport and would turn each place
    // on the list into one that changes nothing.
    if (under(area->viewport()))
        return DropOnList;
    // The list's frame and scroll bar, and the tab's buttons, are no place to delete by
    // accident on the way to a button.
    if (under(area) || (m_controller && under(m_controller->buttonBar())))
        return DropKept;
    return DropOutside;
}

void ListTableView::updateDragCursor(const QPointF &global)
{
    if (!m_cursorOverridden)
        return;
    switch (dropAreaAt(global)) {
    case DropOnList: {
        const ListStructure::Placement &where = m_structure->placement();
        // A clip held over itself has a merge placement but would change nothing, so it shows the
        // same forbidden cursor as no placement.
        const bool nothing = where.insertOrMerge == ListStructure::NoPlacement
            || (where.insertOrMerge == ListStructure::Merge
                && where.mergeMedia.lock() == m_structure->selectedData());
        QApplication::changeOverrideCursor(nothing ? Qt::ForbiddenCursor : Qt::ArrowCursor);
        break;
    }
    case DropKept:
        QApplication::changeOverrideCursor(Qt::ForbiddenCursor);
        break;
    case DropOutside:
        QApplication::changeOverrideCursor(DisappearingItem::cursor());
        break;
    }
}

// Carries out the drag. The move comes before reloadView(), which drops the placement, and
// scrolling comes after it, when the placed rows exist at their new positions. A release on the
// frame, the scroll bar or the buttons only cleans up.
void ListTableView::dragEndedAt(const QPointF &global)
{
    m_dragging = false;
    m_pressed = false;
    m_autoScroll->stop();
    if (m_floating)
        m_floating->hide();
    if (m_cursorOverridden) {
        QApplication::restoreOverrideCursor();
        m_cursorOverridden = false;
    }
    const DropArea area = dropAreaAt(global);
    bool ask = false;
    if (area == DropOnList) {
        m_structure->moveSelectionToPlacement();
    } else if (area == DropOutside) {
        // A title or page that still holds something is deleted only after a question. A clip, or
        // an empty title or page, goes at once.
        ask = selectionHoldsClips();
        if (!ask) {
            DisappearingItem::showPoof(global.toPoint(), QStringLiteral("Removed from the list"));
            m_structure->deleteSelectedData();
        }
    }
    // Left on, it would make later removals keep their source sections too.
    m_structure->setIsOnlyMove(false);
    reloadView();
    if (area == DropOnList) {
        const ListStructure::Placed &placed = m_structure->placed();
        scrollToRows(placed.first.lock(), placed.last.lock());
    }
    // The question opens over a list already at rest, and until it is answered the selection stays
    // where it was.
    if (ask) {
        const QPoint at = global.toPoint();
        deleteSelectionAfterQuestion(&at);
    }
}

void ListTableView::scrollToRows(
    const std::shared_ptr<CodingBase> &first, const std::shared_ptr<CodingBase> &last)
{
    const auto ensure
        = [this](const std::shared_ptr<CodingBase> &from, const std::shared_ptr<CodingBase> &to) {
              QScrollArea *area = scrollArea();
              if (!area)
                  return;
              // The last row first, then the first: where both do not fit, the first one wins.
              for (QWidget *row : { objectRow(to), objectRow(from) }) {
                  // Objects that left the tree may still have a row, but one without this list as
                  // its parent.
                  if (row && row->parentWidget() == this)
                      area->ensureWidgetVisible(row, 0, int(kGap));
              }
          };
    ensure(first, last);
    // Once more when the scroll area has taken the list's new height, which it learns
    // through a posted layout request.
    const std::weak_ptr<CodingBase> from = first;
    const std::weak_ptr<CodingBase> to = last;
    // The weak pointers keep a removed object from living on until the timer fires, and with the
    // list as context the call is dropped if the list is gone by then.
    QTimer::singleShot(0, this, [ensure, from, to] { ensure(from.lock(), to.lock()); });
}

// Whether the selected row is scrolled fully out of view. A row that shows even in part counts as
// in sight, and a missing row gives false.
bool ListTableView::isSelectionOutOfSight() const
{
    if (!isVisible() || m_structure->selectedType() == ListStructure::SelectedNothing)
        return false;
    const QWidget *row = objectRow(m_structure->selectedData());
    return row && row->parentWidget() == this && row->visibleRegion().isEmpty();
}

// Whether deleting the selection by a drag needs a question. A page counts as soon as it has a
// title, even one without clips, while a selected clip gives false.
bool ListTableView::selectionHoldsClips() const
{
    const auto selected = m_structure->selectedData();
    switch (m_structure->selectedType()) {
    case ListStructure::SelectedTitle:
        if (const auto title = std::dynamic_pointer_cast<DVDTitleData>(selected))
            return !title->mediaDataArray().empty();
        return false;
    case ListStructure::SelectedPage:
        if (const auto page = std::dynamic_pointer_cast<DVDPageData>(selected))
            return !page->titleDataArray().empty();
        return false;
    default:
        return false;
    }
}

QString ListTableView::deletionQuestion() const
{
    const auto selected = m_structure->selectedData();
    if (const auto title = std::dynamic_pointer_cast<DVDTitleData>(selected)) {
        // Reads, for example, Delete “Title_2” and its 3 clips? Both texts go in with one arg()
        // call, so a percent sign in a name is not taken for a place to fill.
        return QStringLiteral("Delete “%1” and its %2?")
            .arg(title->name(),
                counted(clipCount(*title), QStringLiteral("clip"), QStringLiteral("clips")));
    }
    if (const auto page = std::dynamic_pointer_cast<DVDPageData>(selected)) {
        const auto titles = page->titleDataArray();
        if (titles.empty())
            return QStringLiteral("Delete “%1”?").arg(page->name());
        // Sums over all titles, so the question names everything that goes with the page.
        size_t clips = 0;
        for (const auto &title : titles)
            clips += clipCount(*title);
        return QStringLiteral("Delete “%1” and its %2 with %3?")
            .arg(page->name(),
                counted(titles.size(), QStringLiteral("title"), QStringLiteral("titles")),
                counted(clips, QStringLiteral("clip"), QStringLiteral("clips")));
    }
    if (const auto media = std::dynamic_pointer_cast<MediaData>(selected))
        return QStringLiteral("Delete “%1”?").arg(media->name());
    return {};
}

// Asks, and deletes only on Yes. The box does not block: the function returns while it is open, so
// the answer handler uses only what it captured. With poofAt given, the vanishing effect plays
// there.
void ListTableView::deleteSelectionAfterQuestion(const QPoint *poofAt)
{
    const int64_t type = m_structure->selectedType();
    const auto selected = m_structure->selectedData();
    if (type == ListStructure::SelectedNothing || !selected)
        return;
    auto *box = new QMessageBox(QMessageBox::Question, QStringLiteral("Delete"), deletionQuestion(),
        QMessageBox::Yes | QMessageBox::No, window());
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setAccessibleName(QStringLiteral("Delete question"));
    // Enter pressed without thought answers No and deletes nothing.
    box->setDefaultButton(QMessageBox::No);
    box->button(QMessageBox::Yes)->setAccessibleName(QStringLiteral("Yes"));
    box->button(QMessageBox::No)->setAccessibleName(QStringLiteral("No"));
    box->setWindowModality(Qt::WindowModal);
    // The point is copied because the caller's is a local variable, gone by the time the answer
    // comes.
    const std::optional<QPoint> at = poofAt ? std::optional<QPoint>(*poofAt) : std::nullopt;
    const QPointer<ListTableView> self(this);
    // Held weakly: if the object ends while the box is open, the answer does nothing.
    const std::weak_ptr<CodingBase> asked = selected;
    connect(box, &QMessageBox::finished, this, [self, box, type, asked, at](int) {
        const auto object = asked.lock();
        // Closing the box or pressing Escape is not a click on Yes and leaves the list unchanged.
        if (!self || !object || box->clickedButton() != box->button(QMessageBox::Yes))
            return;
        // What was asked about goes, whatever was selected meanwhile.
        self->m_structure->setSelectedType(type);
        self->m_structure->setSelectedData(object);
        if (at)
            DisappearingItem::showPoof(*at, QStringLiteral("Removed from the list"));
        self->m_structure->deleteSelectedData();
        self->reloadView();
    });
    box->open();
}

void ListTableView::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    // The keypad modifier is let through because keypad Enter carries it, as do the arrow keys on
    // some platforms.
    if (event->modifiers() != Qt::NoModifier && event->modifiers() != Qt::KeypadModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
    // The rows top to bottom, as they are shown.
    std::vector<ListRowView *> rows;
    for (QObject *child : children())
        if (auto *row = qobject_cast<ListRowView *>(child); row && row->isVisible())
            rows.push_back(row);
    // children() gives the rows in the order they were added, which moves in the tree do not
    // follow, so their y decides.
    std::sort(rows.begin(), rows.end(),
        [](const ListRowView *a, const ListRowView *b) { return a->y() < b->y(); });
    const auto selected = m_structure->selectedData();
    const auto current = std::find_if(rows.begin(), rows.end(),
        [&](const ListRowView *row) { return selected && row->object() == selected; });
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down: {
        if (rows.empty())
            break;
        ListRowView *next = nullptr;
        // With nothing selected, Down starts at the first row and Up at the last.
        if (current == rows.end())
            next = key == Qt::Key_Down ? rows.front() : rows.back();
        else if (key == Qt::Key_Down && current + 1 != rows.end())
            next = *(current + 1);
        else if (key == Qt::Key_Up && current != rows.begin())
            next = *(current - 1);
        if (next) {
            next->select();
            scrollToRows(next->object());
        }
        // Accepted at either end too, so that the key does not go on to the scroll area and move
        // the list.
        event->accept();
        return;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter works the edit button of a selected clip or chapter; on a page or title row it
        // does nothing.
        if (current != rows.end())
            if (auto *media = qobject_cast<MediaRowView *>(*current))
                if (VideoEditBtnView *edit = media->videoEditBtnView())
                    edit->act();
        event->accept();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void ListTableView::selectedTypeDataChanged()
{
    if (m_controller)
        m_controller->selectedTypeDataChanged();
}

// Fills the page rows' controls again without laying the list out anew, for changes that leave the
// tree as it is.
void ListTableView::refreshPageRows()
{
    for (QObject *child : children()) {
        if (auto *row = qobject_cast<PageRowView *>(child))
            row->initAllPageControls();
    }
}

// No files are taken while a modal dialog is open or an import is running.
bool ListTableView::acceptsFileDrops() const
{
    return !QApplication::activeModalWidget() && !(m_controller && m_controller->isImporting());
}

// Draws the dashed lines that join page to titles and title to clips. They follow the rows'
// present geometry, and an object without a row is passed over. Chapters get no line here.
void ListTableView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QPen pen(QColor::fromRgbF(0.2, 1.0, 0.2));
    pen.setWidthF(1.0);
    // The lengths count in pen widths: with a pen of 1, two pixels drawn and two left out.
    pen.setDashPattern({ 2.0, 2.0 });
    painter.setPen(pen);
    const auto mid = [](const QWidget *row) { return row->y() + row->height() / 2.0; };
    const auto bottom = [](const QWidget *row) { return double(row->y() + row->height()); };
    for (const auto &page : m_structure->pageArray()) {
        const auto pageRow = std::dynamic_pointer_cast<PageRowView>(page->dvdPageView());
        if (!pageRow)
            continue;
        // The vertical line starts at the page row's bottom and ends at the middle of its last
        // title row, so it is drawn after the loop has found that end. For a first page it runs
        // from y 50 to 65 + 17.5 = 82.5 with one title. A page without titles keeps start and end
        // equal.
        QPointF pageEnd(30, bottom(pageRow.get()));
        const QPointF pageStart = pageEnd;
        for (const auto &title : page->titleDataArray()) {
            const auto titleRow = std::dynamic_pointer_cast<TitleRowView>(title->titleDataView());
            if (!titleRow)
                continue;
            const double titleMid = mid(titleRow.get());
            pageEnd = QPointF(30, titleMid);
            drawDashLine(painter, QPointF(30, titleMid), QPointF(70, titleMid));
            const QPointF mediaStart(90, bottom(titleRow.get()));
            QPointF mediaEnd = mediaStart;
            for (const auto &media : title->mediaDataArray()) {
                const auto mediaRow
                    = std::dynamic_pointer_cast<MediaRowView>(media->mediaDataView());
                if (!mediaRow)
                    continue;
                const double mediaMid = mid(mediaRow.get());
                mediaEnd = QPointF(90, mediaMid);
                drawDashLine(painter, QPointF(90, mediaMid), QPointF(120, mediaMid));
            }
            drawDashLine(painter, mediaStart, mediaEnd);
        }
        drawDashLine(painter, pageStart, pageEnd);
    }
}

void ListTableView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The rows are in no layout, so their width is carried along by hand; their heights are fixed.
    for (QObject *child : children()) {
        if (auto *row = qobject_cast<ListRowView *>(child))
            row->resize(width(), row->height());
    }
}

void ListTableView::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
    // A click beside the rows also readies the list for the keys.
    setFocus();
}

void ListTableView::dragEnterEvent(QDragEnterEvent *event)
{
    if (!event->mimeData()->hasUrls() || !acceptsFileDrops()) {
        event->ignore();
        return;
    }
    // A file drag, like a row drag, starts from no target at all.
    m_structure->resetPlacement();
    m_dragToType = DragToNone;
    event->acceptProposedAction();
}

void ListTableView::dragMoveEvent(QDragMoveEvent *event)
{
    // Tested again at each move, because a dialog or an import may have started since the drag
    // came in.
    if (!event->mimeData()->hasUrls() || !acceptsFileDrops()) {
        event->ignore();
        return;
    }
    updatePlacementForFileDragAt(event->position());
    event->acceptProposedAction();
}

void ListTableView::dragLeaveEvent(QDragLeaveEvent *)
{
    // The drag may have left for good, so neither its marker nor its placement may stay behind.
    resetStatus();
    update();
}

void ListTableView::dropEvent(QDropEvent *event)
{
    if (!acceptsFileDrops() || !m_controller) {
        event->ignore();
        return;
    }
    QStringList paths;
    // Web addresses also arrive as URLs and pass the earlier checks; only local files are kept
    // here, and a drop without one is refused.
    for (const QUrl &url : event->mimeData()->urls()) {
        if (url.isLocalFile())
            paths << url.toLocalFile();
    }
    if (paths.isEmpty()) {
        event->ignore();
        return;
    }
    // Worked out once more for the exact drop point, and before the controller gets the paths, so
    // that placement() already says where they belong.
    updatePlacementForFileDragAt(event->position());
    event->acceptProposedAction();
    m_controller->addFilesToSource(paths);
}
