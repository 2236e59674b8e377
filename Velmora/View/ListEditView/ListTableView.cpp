#include "View/ListEditView/ListTableView.h"

#include "AppExtention/Convert/DVDFileSource.h"
#include "AppExtention/Convert/DVDPageData.h"
#include "AppExtention/Convert/DVDTitleData.h"
#include "AppExtention/Convert/MediaData.h"
#include "AppExtention/Convert/MediaSectionItem.h"
#include "AppExtention/Convert/SectionDataResource.h"
#include "View/ListEditView/ListEditViewControllerImp.h"
#include "View/ListEditView/ListStructure.h"
#include "View/ListEditView/MediaRowView.h"
#include "View/ListEditView/PageRowView.h"
#include "View/ListEditView/TitleRowView.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollArea>
#include <QTextBoundaryFinder>

#include <set>

namespace {

constexpr double kGap = 15;
constexpr double kTop = 10;
constexpr int kPageHeight = 40;
constexpr int kTitleHeight = 35;
constexpr int kMediaHeight = 60;

// Rows belong to their model objects, which may outlive the list or end on another thread:
// a row is deleted through the GUI thread's event loop.
template <class Row> std::shared_ptr<Row> makeRow(ListTableView *list)
{
    return std::shared_ptr<Row>(new Row(list), [](Row *row) { row->deleteLater(); });
}

// The row of an object, made when it has none, in the list and showing.
template <class Row, class Object, class Base>
Row *rowOf(ListTableView *list, const std::shared_ptr<Object> &object,
    std::shared_ptr<Base> (Object::*get)() const, void (Object::*set)(std::shared_ptr<Base>),
    int height, std::set<QWidget *> &visited)
{
    auto row = std::dynamic_pointer_cast<Row>((object.get()->*get)());
    if (!row) {
        row = makeRow<Row>(list);
        row->setGeometry(0, -height, list->width(), height);
        (object.get()->*set)(row);
    }
    if (row->parentWidget() != list)
        row->setParent(list);
    row->resize(list->width(), height);
    row->show();
    visited.insert(row.get());
    return row.get();
}

QString originName(const MediaData &media)
{
    const auto section = media.sectionItem();
    const auto source = section ? section->superResource() : nullptr;
    const auto file = source ? source->fileSource() : nullptr;
    return file ? file->originName() : media.name();
}

QList<qsizetype> graphemeBoundaries(const QString &text)
{
    QList<qsizetype> bounds { 0 };
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    while (finder.toNextBoundary() > 0)
        bounds.append(finder.position());
    if (bounds.back() != text.size())
        bounds.append(text.size());
    return bounds;
}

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
{
    setAccessibleName(QStringLiteral("Content list tree"));
    setAcceptDrops(true);
    setFocusPolicy(Qt::ClickFocus);
}

ListTableView::~ListTableView()
{
    // The model objects own the rows: take them out before the base class would delete them.
    for (QObject *child : children()) {
        if (auto *row = qobject_cast<ListRowView *>(child)) {
            row->hide();
            row->setParent(nullptr);
        }
    }
}

double ListTableView::heightOfMediaData(const MediaData &media)
{
    const double own = kMediaHeight + kGap;
    return media.hasSubMedia() ? own + own * double(media.subMediaArray().size()) : own;
}

double ListTableView::heightOfTitleData(const DVDTitleData &title)
{
    double height = kTitleHeight + kGap;
    for (const auto &media : title.mediaDataArray())
        height += heightOfMediaData(*media);
    return height;
}

double ListTableView::heightOfPage(const DVDPageData &page)
{
    double height = kPageHeight + kGap;
    for (const auto &title : page.titleDataArray())
        height += heightOfTitleData(*title);
    return height;
}

QString ListTableView::p_nameStringWithIn23Length(const QString &text)
{
    const QList<qsizetype> bounds = graphemeBoundaries(text);
    const qsizetype count = bounds.size() - 1;
    if (count <= 23)
        return text;
    const QString head = text.left(bounds[9]);
    const QString tail = text.mid(bounds[count - 10]);
    return QStringLiteral("%1...%2").arg(head, tail);
}

void ListTableView::updateTableFrame()
{
    float total = float(kTop);
    for (const auto &page : m_structure->pageArray())
        total += float(heightOfPage(*page));
    m_maxHeightOfFrame = total;
    int visible = 0;
    for (QWidget *up = parentWidget(); up; up = up->parentWidget()) {
        if (auto *scroll = qobject_cast<QScrollArea *>(up)) {
            visible = scroll->viewport()->height();
            break;
        }
    }
    resize(width(), std::max(int(std::ceil(total)), visible));
    setMinimumHeight(int(std::ceil(total)));
}

void ListTableView::flushAllItemView()
{
    std::set<QWidget *> visited;
    double y = kTop;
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
        page->setName(QStringLiteral("Menu Page_%1").arg(p + 1));
        pageRow->initAllPageControls();
        stack(pageRow);
        const auto titles = page->titleDataArray();
        for (size_t t = 0; t < titles.size(); ++t) {
            const auto &title = titles[t];
            auto *titleRow = rowOf<TitleRowView>(this, title, &DVDTitleData::titleDataView,
                &DVDTitleData::setTitleDataView, kTitleHeight, visited);
            titleRow->setTitle(title);
            title->setName(QStringLiteral("Title_%1").arg(t + 1));
            titleRow->initAllTitleControls();
            stack(titleRow);
            const auto clips = title->mediaDataArray();
            for (size_t m = 0; m < clips.size(); ++m) {
                const auto &media = clips[m];
                auto *mediaRow = rowOf<MediaRowView>(this, media, &MediaData::mediaDataView,
                    &MediaData::setMediaDataView, kMediaHeight, visited);
                mediaRow->setMedia(media);
                const bool alone = clips.size() == 1;
                const QString number = QString::number(m + 1);
                const QString origin = originName(*media);
                if (media->hasSubMedia()) {
                    media->setName(alone ? QStringLiteral("Merge_Videos")
                                         : QStringLiteral("Merge_Videos_Submenu_Title_") + number);
                } else if (media->isImageData()) {
                    media->setName(alone
                            ? QStringLiteral("PhotoSlideshow")
                            : QStringLiteral("PhotoSlideshow_Submenu_Title_") + number);
                } else {
                    media->setName(alone ? origin
                                         : p_nameStringWithIn23Length(origin)
                                + QStringLiteral("_Submenu_Title_") + number);
                }
                mediaRow->initAllMediaControls();
                stack(mediaRow);
                if (!media->hasSubMedia())
                    continue;
                const auto chapters = media->subMediaArray();
                for (size_t c = 0; c < chapters.size(); ++c) {
                    const auto &chapter = chapters[c];
                    chapter->setSuperMediaData(media);
                    auto *chapterRow = rowOf<MediaRowView>(this, chapter, &MediaData::mediaDataView,
                        &MediaData::setMediaDataView, kMediaHeight, visited);
                    chapterRow->setMedia(chapter);
                    const bool only = chapters.size() == 1;
                    const QString index = QString::number(c + 1);
                    if (chapter->isImageData()) {
                        chapter->setName(only ? QStringLiteral("PhotoSlideshow")
                                              : QStringLiteral("PhotoSlideshow_chapter_") + index);
                    } else {
                        const QString own = originName(*chapter);
                        chapter->setName(only ? own
                                              : p_nameStringWithIn23Length(own)
                                    + QStringLiteral("_chapter_") + index);
                    }
                    chapterRow->initAllMediaControls();
                    stack(chapterRow);
                }
            }
        }
    }
    // Rows of objects that left the tree leave the list; their objects still own them.
    for (QObject *child : children()) {
        auto *row = qobject_cast<ListRowView *>(child);
        if (row && !visited.contains(row)) {
            row->hide();
            row->setParent(nullptr);
        }
    }
}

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

bool ListTableView::isMouseClickHittedSubView(const QPointF &point) const
{
    for (QObject *child : children()) {
        auto *row = qobject_cast<ListRowView *>(child);
        if (!row || row->isHidden())
            continue;
        const QRectF frame = row->contentFrame();
        // Left and top edges inside, right and bottom edges outside.
        if (point.x() >= frame.left() && point.x() < frame.right() && point.y() >= frame.top()
            && point.y() < frame.bottom())
            return true;
    }
    return false;
}

void ListTableView::updatePlacementForDropAt(const QPointF &point)
{
    ListStructure::Placement placement;
    placement.insertOrMerge = ListStructure::Insert;
    ListRowView *hit = nullptr;
    for (QObject *child : children()) {
        auto *row = qobject_cast<ListRowView *>(child);
        if (row && !row->isHidden() && row->contentFrame().contains(point)) {
            hit = row;
            break;
        }
    }
    if (auto *mediaRow = qobject_cast<MediaRowView *>(hit)) {
        const auto media = mediaRow->media();
        placement.insertedType
            = media && media->isSubMedia() ? ListStructure::AsChapters : ListStructure::AsMedia;
        placement.insertUnderData = media;
    } else if (auto *titleRow = qobject_cast<TitleRowView *>(hit)) {
        placement.insertedType = ListStructure::AsMedia;
        placement.insertUnderData = titleRow->title();
    } else if (auto *pageRow = qobject_cast<PageRowView *>(hit)) {
        placement.insertedType = ListStructure::AsTitles;
        placement.insertUnderData = pageRow->page();
    } else if (const auto page = m_structure->currentDVDPage()) {
        // Elsewhere: new titles at the end of the current page.
        placement.insertedType = ListStructure::AsTitles;
        const auto titles = page->titleDataArray();
        const auto clips
            = titles.empty() ? DVDTitleData::MediaList() : titles.back()->mediaDataArray();
        if (clips.empty())
            placement.insertUnderData = page;
        else
            placement.insertUnderData = clips.front();
    }
    m_structure->placement() = placement;
}

void ListTableView::resetStatus()
{
    m_structure->resetPlacement();
}

void ListTableView::selectedTypeDataChanged()
{
    if (m_controller)
        m_controller->selectedTypeDataChanged();
}

void ListTableView::refreshPageRows()
{
    for (QObject *child : children()) {
        if (auto *row = qobject_cast<PageRowView *>(child))
            row->initAllPageControls();
    }
}

bool ListTableView::acceptsFileDrops() const
{
    return !QApplication::activeModalWidget() && !(m_controller && m_controller->isImporting());
}

void ListTableView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QPen pen(QColor::fromRgbF(0.2, 1.0, 0.2));
    pen.setWidthF(1.0);
    pen.setDashPattern({ 2.0, 2.0 });
    painter.setPen(pen);
    const auto mid = [](const QWidget *row) { return row->y() + row->height() / 2.0; };
    const auto bottom = [](const QWidget *row) { return double(row->y() + row->height()); };
    for (const auto &page : m_structure->pageArray()) {
        const auto pageRow = std::dynamic_pointer_cast<PageRowView>(page->dvdPageView());
        if (!pageRow)
            continue;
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
    for (QObject *child : children()) {
        if (auto *row = qobject_cast<ListRowView *>(child))
            row->resize(width(), row->height());
    }
}

void ListTableView::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
    setFocus();
}

void ListTableView::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasUrls() && acceptsFileDrops())
        event->acceptProposedAction();
    else
        event->ignore();
}

void ListTableView::dragMoveEvent(QDragMoveEvent *event)
{
    if (!event->mimeData()->hasUrls() || !acceptsFileDrops()) {
        event->ignore();
        return;
    }
    updatePlacementForDropAt(event->position());
    event->acceptProposedAction();
}

void ListTableView::dragLeaveEvent(QDragLeaveEvent *)
{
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
    for (const QUrl &url : event->mimeData()->urls()) {
        if (url.isLocalFile())
            paths << url.toLocalFile();
    }
    if (paths.isEmpty()) {
        event->ignore();
        return;
    }
    updatePlacementForDropAt(event->position());
    event->acceptProposedAction();
    m_controller->addFilesToSource(paths);
}
