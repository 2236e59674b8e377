/*
 * Lets the user pick a slideshow theme and the time per photo, writing each change straight into
 * the item being edited. startEditting loads the item into the controls and blocks until the sheet
 * ends, and done commits a pending field edit before letting the item go. Slider, text field and
 * item are kept equal, with slider signals blocked wherever code moves the slider. Tiles are
 * matched to library entries by title, and their hover callbacks share one renderer, so one theme
 * is previewed at a time. Without an item, the duration and theme handlers do nothing.
 */
#include "View/SlideshowView/SlideshowWndCtrl.h"

#include "AppTheme/AccessiblePurpose.h"
#include "AppTheme/TileKeys.h"
#include "View/SlideshowView/QuartzBackView.h"
#include "View/SlideshowView/QuartzPreviewView.h"
#include "View/SlideshowView/SlideshowSheetLoop.h"
#include "View/SlideshowView/ViewControllerCommon.h"
#include "slideshow/RenderController.h"
#include "slideshow/SlideshowItem.h"
#include "slideshow/TolvaneRenderer.h"

#include <files/BundleResources.h>
#include <graphics/CIImage.h>

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {
// Used both for writing the field and for reading it back, so the two must keep the same suffix.
const QString kSuffix = QStringLiteral("S");
constexpr double kDocumentWidth = 760;
constexpr double kTileWidth = 160;
constexpr double kTileHeight = 150;
constexpr double kRowGap = 20;
constexpr int kSliderScale = 10; // slider steps of 0.1 s
} // namespace

SlideshowWndCtrl::GridLayout SlideshowWndCtrl::gridLayout(double documentWidth, size_t count)
{
    GridLayout grid;
    // The space left by the tiles is split among the gaps, including one at each side. Four
    // columns, for example, would leave (760 - 640) / 5 = 24.
    grid.gap = (documentWidth - kColumns * kTileWidth) / (kColumns + 1);
    // Rounds up, so a partly filled row counts: 9 tiles in 4 columns give (9 + 3) / 4 = 3 rows and
    // a height of 3 * 150 + 4 * 20 = 530. No tiles give 0 rows and height 20.
    grid.rows = int((count + kColumns - 1) / kColumns);
    grid.height = kTileHeight * grid.rows + kRowGap * (grid.rows + 1);
    return grid;
}

QPointF SlideshowWndCtrl::tileOrigin(size_t index, double documentWidth, size_t count)
{
    const GridLayout grid = gridLayout(documentWidth, count);
    const double x = grid.gap + (kTileWidth + grid.gap) * double(index % kColumns);
    // Rows count from 1 at the top, and the result is the tile's lower edge, y up. In a grid 530
    // high, the first row lies at 530 - 170 = 360 and the second at 190.
    const double row = std::ceil(double(index + 1) / kColumns);
    return QPointF(x, grid.height - (kRowGap + kTileHeight) * row);
}

SlideshowWndCtrl::SlideshowWndCtrl(RenderController &library, QWidget *parent)
    : QDialog(parent)
    , m_library(library)
    , m_bestDuration(new QLabel)
    , m_slider(new QSlider(Qt::Horizontal))
    , m_field(new QLineEdit)
    , m_templates(new QScrollArea)
    , m_backView(new QuartzBackView)
    , m_done(new QPushButton(QStringLiteral("Done")))
{
    setObjectName(QStringLiteral("SlideshowWndCtrl"));
    setWindowTitle(QStringLiteral("Themes"));
    setAccessibleName(QStringLiteral("Themes"));
    for (int i = 0; i < 8; ++i)
        m_previewThumbnails.push_back(QImage(BundleResources::pathForResource(
            QString::asprintf("Preview%d", i), QStringLiteral("png"))));

    AccessiblePurpose::nameValueLabel(m_bestDuration, QStringLiteral("Best Duration"));
    m_slider->setAccessibleName(QStringLiteral("Duration"));
    // The slider holds whole tenths of a second, so its limits are scaled like its values.
    m_slider->setRange(int(kMinDuration * kSliderScale), int(kMaxDuration * kSliderScale));
    m_field->setAccessibleName(QStringLiteral("Duration per photo"));
    m_field->setFixedWidth(70);
    // The filter sees the field gain focus, which is when the text before an edit is remembered.
    m_field->installEventFilter(this);
    m_templates->setAccessibleName(QStringLiteral("Templates"));
    m_templates->setFocusPolicy(Qt::StrongFocus);
    m_templates->installEventFilter(this);
    m_templates->setWidget(m_backView);
    // The back view keeps the size that setupTemplates gives it, so a tall grid scrolls instead of
    // being squeezed to the viewport.
    m_templates->setWidgetResizable(false);
    m_templates->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_templates->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The scroll bar's width is added so that it does not cover the last part of the document's
    // width.
    m_templates->setFixedSize(
        int(kDocumentWidth) + m_templates->verticalScrollBar()->sizeHint().width() + 2, 530);
    // Return commits the field and stays in the sheet: Done is not a default button.
    m_done->setAutoDefault(false);

    auto *controls = new QHBoxLayout;
    controls->addWidget(m_bestDuration);
    controls->addStretch();
    auto *perPhoto = new QLabel(QStringLiteral("Time per photo:"));
    controls->addWidget(perPhoto);
    controls->addWidget(m_slider, 1);
    controls->addWidget(m_field);
    controls->addWidget(m_done);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_templates);
    layout->addLayout(controls);

    connect(m_slider, &QSlider::valueChanged, this, &SlideshowWndCtrl::changeDuration);
    // Only an edit the user made counts: focus leaving an untouched field changes nothing.
    connect(m_field, &QLineEdit::editingFinished, this, [this] {
        if (m_field->isModified())
            controlTextDidEndEditing();
    });
    connect(m_done, &QPushButton::clicked, this, &QDialog::accept);
    setupTemplates();
}

SlideshowWndCtrl::~SlideshowWndCtrl()
{
    // Runs while the tiles still exist; Qt deletes child widgets later, in the base destructor.
    stopAllPreviewings();
}

void SlideshowWndCtrl::setupTemplates()
{
    QuartzPreviewView::updatePreviewSpeed(1.5);
    const size_t count = m_library.quartzsCount();
    const GridLayout grid = gridLayout(kDocumentWidth, count);
    m_backView->resize(int(kDocumentWidth), int(grid.height));
    for (size_t i = 0; i < count; ++i) {
        const Platform::ValueMap information = m_library.informationAtIndex(i);
        auto *tile = new QuartzPreviewView(m_backView);
        tile->setODelegate(this);
        tile->setImgThumbnailImage(m_library.thumbnailWithInformation(information));
        // A theme without a best duration gets 0, and one without a name gets an empty title.
        const auto best = information.find(QStringLiteral("BestDuration"));
        tile->setDBestDuration(best == information.end() ? 0 : best->second.toDouble());
        const auto name = information.find(QStringLiteral("QuartzName"));
        tile->initInterfaceWithTitle(
            name == information.end() ? QString() : name->second.toString());
        // y up in the layout rule; Qt's y runs down from the top.
        const QPointF origin = tileOrigin(i, kDocumentWidth, count);
        // Turns the lower edge into Qt's upper edge: 530 - 360 - 150 puts the first row 20 below
        // the top.
        tile->move(int(origin.x()), int(grid.height - origin.y() - kTileHeight));
        // The order of m_tiles is the grid order, which key steps and m_currentTile rely on.
        m_tiles.push_back(tile);
    }
}

void SlideshowWndCtrl::setWndSheetedWindow(QWidget *window)
{
    // Passing the flags keeps the dialog a window; setParent with the parent alone would clear
    // them and embed it. Reparenting hides a widget, so this belongs before startEditting.
    setParent(window, windowFlags());
}

QRectF SlideshowWndCtrl::tileFrame(const QuartzPreviewView *view) const
{
    return view ? QRectF(view->geometry()) : QRectF();
}

void SlideshowWndCtrl::startEditting(const std::shared_ptr<SlideshowItem> &item)
{
    if (!item)
        return;
    m_didChange = false;
    m_item = item;
    m_bestDuration->setText(QString::asprintf("Best Duration: %3.1f s", item->dBestDuration()));
    // Does not reach changeDuration, so opening the sheet neither marks a change nor writes to the
    // item.
    showDuration(item->dDuration());
    QuartzPreviewView *tile = previewViewOfName(item->strSlideshowName());
    if (tile)
        m_templates->ensureWidgetVisible(tile, 0, 20);
    markChosen(tile);
    const auto found = std::find(m_tiles.begin(), m_tiles.end(), tile);
    // An item whose theme has no tile leaves no tile current, marked by -1.
    setCurrentTile(found == m_tiles.end() ? -1 : int(found - m_tiles.begin()));
    SlideshowSheetLoop::run(*this);
}

void SlideshowWndCtrl::done(int result)
{
    // Ends an edit of the field first, so that what was typed applies.
    if (m_field->isModified() && m_item)
        controlTextDidEndEditing();
    // Accepting and rejecting both pass through here. The field must be committed before m_item is
    // reset, as the commit needs the item, and QDialog::done comes last because its finished
    // signal ends the loop in startEditting. Rejecting restores no earlier values.
    stopAllPreviewings();
    m_item.reset();
    QDialog::done(result);
}

void SlideshowWndCtrl::showDuration(double seconds)
{
    // Without the block, a duration of 2.26 s would move the slider to 23, and changeDuration
    // would write 2.3 back into the item.
    const QSignalBlocker block(m_slider);
    m_slider->setValue(int(std::lround(seconds * kSliderScale)));
    ViewControllerCommon::textFieldSetValue(*m_field, seconds, 1, kSuffix);
}

void SlideshowWndCtrl::setItemDuration(double seconds)
{
    // An unchanged duration is not set again.
    if (m_item && m_item->dDuration() != seconds)
        m_item->setDDuration(seconds);
}

void SlideshowWndCtrl::changeDuration(int tenths)
{
    if (!m_item)
        return;
    m_didChange = true;
    const double seconds = double(tenths) / kSliderScale;
    // The slider already holds the value, so just the field and the item follow: 35 steps become
    // 3.5 s.
    ViewControllerCommon::textFieldSetValue(*m_field, seconds, 1, kSuffix);
    setItemDuration(seconds);
}

void SlideshowWndCtrl::controlTextDidBeginEditing()
{
    m_tempStringValue = m_field->text();
}

void SlideshowWndCtrl::controlTextDidEndEditing()
{
    if (!m_item)
        return;
    m_didChange = true;
    const ViewControllerCommon::Range range { true, double(m_slider->minimum()) / kSliderScale,
        double(m_slider->maximum()) / kSliderScale };
    // The field is settled first and its value read back afterwards, so slider and item follow
    // what the field finally shows, not the raw typed text.
    ViewControllerCommon::endInTextField(*m_field, 1, range, m_tempStringValue, kSuffix);
    const double seconds = ViewControllerCommon::valueOfTextField(*m_field, kSuffix);
    {
        const QSignalBlocker block(m_slider);
        m_slider->setValue(int(std::lround(seconds * kSliderScale)));
    }
    setItemDuration(seconds);
    // Return leaves the focus in the field and brings no new focus event, so the committed text
    // becomes the starting text for the next edit here.
    m_tempStringValue = m_field->text();
    // Keeps a later loss of focus, or done, from committing the same edit again.
    m_field->setModified(false);
}

bool SlideshowWndCtrl::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field && event->type() == QEvent::FocusIn)
        controlTextDidBeginEditing();
    if (watched == m_templates) {
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
            setCurrentTile(m_currentTile);
        if (event->type() == QEvent::KeyPress) {
            const TileKeys::Step step = TileKeys::step(
                *static_cast<QKeyEvent *>(event), m_currentTile, int(m_tiles.size()), kColumns);
            if (step.action == TileKeys::Action::Move) {
                setCurrentTile(step.target);
                // A handled key stops here; otherwise the scroll area would also scroll on it.
                return true;
            }
            if (step.action == TileKeys::Action::Choose) {
                didChooseQuartzPreview(m_tiles[size_t(step.target)]);
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

QuartzPreviewView *SlideshowWndCtrl::previewViewOfName(const QString &name) const
{
    // If titles repeat, the first tile in grid order is returned.
    for (QuartzPreviewView *tile : m_tiles)
        if (tile->strTitle() == name)
            return tile;
    return nullptr;
}

void SlideshowWndCtrl::stopAllPreviewings()
{
    for (QuartzPreviewView *tile : m_tiles)
        tile->stopPreviewing();
}

void SlideshowWndCtrl::didEnterQuartzPreview(QuartzPreviewView *view)
{
    stopAllPreviewings();
    // Dropped before the lookups, so an early return leaves no renderer of the previous tile
    // behind.
    m_currentRender.reset();
    const auto information = m_library.informationOfName(view->strTitle());
    if (!information)
        return;
    // The size goes into a copy, and the best count is still read from the library's own entry.
    Platform::ValueMap sized = *information;
    sized[QStringLiteral("RenderingWidth")] = 160.0;
    sized[QStringLiteral("RenderingHeight")] = 120.0;
    m_currentRender = m_library.renderWithInformation(sized);
    if (!m_currentRender)
        return;
    const auto best = information->find(QStringLiteral("BestCount"));
    // Without a best count, the image list stays empty. A count of 10 uses samples 0 to 7 and then
    // 0 and 1.
    const int count = best == information->end() ? 0 : int(best->second.toDouble());
    QVariantList images;
    // More photos than the eight samples: the samples repeat.
    for (int k = 0; k < count; ++k)
        images << QVariantMap { { QStringLiteral("Image"),
            QVariant::fromValue(Platform::CIImage::fromQImage(
                m_previewThumbnails[size_t(k) % m_previewThumbnails.size()])) } };
    m_currentRender->setValueForInputKey(images, QStringLiteral("Images"));
    m_currentRender->setValueForInputKey(0.0, QStringLiteral("Time"));
    // Started last, once the renderer has its images and start time.
    view->startPreviewing();
}

void SlideshowWndCtrl::didExitQuartzPreview(QuartzPreviewView *view)
{
    view->stopPreviewing();
    m_currentRender.reset();
}

void SlideshowWndCtrl::didChooseQuartzPreview(QuartzPreviewView *view)
{
    if (!m_item)
        return;
    const auto information = m_library.informationOfName(view->strTitle());
    if (!information)
        return;
    m_didChange = true;
    m_item->mergeFromDic(*information);
    // Comes after the merge, so the best duration is read from the updated item. It replaces a
    // duration the user set earlier.
    m_item->setDDuration(m_item->dBestDuration());
    m_bestDuration->setText(QString::asprintf("Best Duration: %3.1f s", m_item->dBestDuration()));
    showDuration(m_item->dDuration());
    markChosen(view);
}

void SlideshowWndCtrl::markChosen(QuartzPreviewView *view)
{
    // A null view gives an empty frame and leaves every tile unchosen.
    m_backView->setRctChoosenFrame(tileFrame(view));
    for (QuartzPreviewView *tile : m_tiles)
        tile->setTileChosen(tile == view);
}

void SlideshowWndCtrl::setCurrentTile(int index)
{
    m_currentTile = index;
    for (size_t i = 0; i < m_tiles.size(); ++i)
        m_tiles[i]->setFocusMarked(m_templates->hasFocus() && int(i) == m_currentTile);
    // The range check covers both -1 and a grid without tiles.
    if (m_currentTile >= 0 && size_t(m_currentTile) < m_tiles.size())
        m_templates->ensureWidgetVisible(m_tiles[size_t(m_currentTile)], 0, 20);
}

void SlideshowWndCtrl::makeQuartzRendererImageOf(QuartzPreviewView *view, double time)
{
    // With no renderer, the tile keeps the image it has.
    if (!m_currentRender)
        return;
    m_currentRender->setValueForInputKey(time, QStringLiteral("Time"));
    // The moment to show is passed through the Time input, while the render call itself gets a
    // constant 0.
    m_currentRender->renderAtTime(0);
    view->setImgRenderingImage(m_currentRender->snapshotImage());
}
