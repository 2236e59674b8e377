/*
 * Runs the crop sheet by converting one crop between three forms: the item's ratios, the fields'
 * source pixels and the frame's points on screen. A drag goes from frame to fields to item, a
 * typed size from field to item to frame, and opening or Reset from item to frame to fields and
 * back to the item. The hidden x and y fields carry the offset, so syncCropItem can read the whole
 * crop from the four fields. Closing applies a pending entry, writes the item once more and lets
 * go of it.
 */
#include "View/SlideshowView/CropWndCtrl.h"

#include "View/SlideshowView/CropBackgroundView.h"
#include "View/SlideshowView/CropFrameView.h"
#include "View/SlideshowView/CropTopBackView.h"
#include "View/SlideshowView/SlideshowSheetLoop.h"
#include "View/SlideshowView/ViewControllerCommon.h"
#include "slideshow/CropItem.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {
QLineEdit *field(const QString &name)
{
    auto *result = new QLineEdit;
    result->setAccessibleName(name);
    result->setFixedWidth(70);
    return result;
}
// Whole source pixels, toward zero. A value within a millionth of a whole number is that
// number: the frame's point geometry loses a few units in the last place, and a frame that
// spans the whole photo must read the photo's size, not a pixel less (which the item would
// keep, and lose another pixel at every opening). -0 reads 0.
double wholePixels(double value)
{
    const double nearest = std::round(value);
    // 1919.9999999 reads 1920 and 1919.6 reads 1919; -0.3 truncates to -0, which adding 0.0 turns
    // into 0.
    return (std::abs(value - nearest) < 1e-6 ? nearest : std::trunc(value)) + 0.0;
}

// Text that is not a number reads as 0.
double valueOf(const QLineEdit *field)
{
    return field->text().toDouble();
}
} // namespace

CropWndCtrl::CropWndCtrl(QWidget *parent)
    : QDialog(parent)
    , m_background(new CropBackgroundView)
    , m_frame(new CropFrameView(m_background))
    , m_edtCropW(field(QStringLiteral("Crop width")))
    , m_edtCropH(field(QStringLiteral("Crop height")))
    , m_edtCropX(new QLineEdit(this))
    , m_edtCropY(new QLineEdit(this))
    , m_reset(new QPushButton(QStringLiteral("Reset")))
    , m_done(new QPushButton(QStringLiteral("Done")))
{
    setObjectName(QStringLiteral("CropWndCtrl"));
    setWindowTitle(QStringLiteral("Crop"));
    setAccessibleName(QStringLiteral("Crop"));
    m_edtCropX->hide();
    m_edtCropY->hide();
    // The 12-point margins leave 500 x 400 points for the photo.
    m_background->setFixedSize(524, 424);
    // The frame is a child of the background, so its y-up rectangle is already in the background's
    // coordinates.
    m_background->setVisualCropFrame([this] { return m_frame->getDisplayRect(); });
    m_frame->setDelegate(this);
    // Return in a field must commit the entry; an auto-default button would be pressed by it.
    m_reset->setAutoDefault(false);
    m_done->setAutoDefault(false);

    auto *band = new CropTopBackView;
    auto *controls = new QHBoxLayout(band);
    controls->setContentsMargins(10, 6, 10, 6);
    controls->addWidget(new QLabel(QStringLiteral("Width:")));
    controls->addWidget(m_edtCropW);
    controls->addWidget(new QLabel(QStringLiteral("Height:")));
    controls->addWidget(m_edtCropH);
    controls->addStretch();
    controls->addWidget(m_reset);
    controls->addWidget(m_done);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_background);
    layout->addWidget(band);

    for (QLineEdit *edit : { m_edtCropW, m_edtCropH }) {
        edit->installEventFilter(this);
        // editingFinished also comes when an untouched field loses the focus; only typing sets the
        // modified flag, as setText clears it.
        connect(edit, &QLineEdit::editingFinished, this, [this, edit] {
            if (edit->isModified())
                controlTextDidEndEditing(edit);
        });
    }
    connect(m_reset, &QPushButton::clicked, this, &CropWndCtrl::reset);
    connect(m_done, &QPushButton::clicked, this, &QDialog::accept);
    updateCropFrame();
}

CropWndCtrl::~CropWndCtrl() = default;

void CropWndCtrl::setWndSheetedWindow(QWidget *window)
{
    setParent(window, windowFlags());
}

QImage CropWndCtrl::imageFromCIImage(const Platform::CIImage &image, const QSizeF &size)
{
    if (image.isNull())
        return QImage();
    return image.render(image.extent(), size.toSize());
}

void CropWndCtrl::forget()
{
    m_sourceImage = Platform::CIImage();
    m_croppedImage = QImage();
    m_cropItem.reset();
    m_tempStringValue.clear();
}

void CropWndCtrl::startEdittingImage(
    const Platform::CIImage &image, const QSizeF &size, const std::shared_ptr<CropItem> &crop)
{
    m_didChange = false;
    // An item still held is written back first, while the fields and m_sourceSize still belong to
    // it.
    if (m_cropItem) {
        syncCropItem();
        forget();
    }
    m_sourceImage = image;
    m_sourceSize = size;
    m_cropItem = crop;
    m_croppedImage = imageFromCIImage(image, image.extent().size());
    // Laid out before the photo is placed, so the background has its size.
    ensurePolished();
    layout()->activate();
    // The order matters: the frame is placed from the item first, then the fields are filled from
    // the frame.
    updateCropFrame();
    updateCropRatioRectInformation();
    SlideshowSheetLoop::run(*this);
}

// For a 1000 x 800 source shown at (12, 12) in 500 x 400 points, a centre ratio of 0.5 and a width
// ratio of 0.4 give a centre at x 262, a width of 200 and a left edge at 162. Without an item only
// the photo and the limit are renewed.
void CropWndCtrl::updateCropFrame()
{
    m_background->setDisplayImage(m_croppedImage);
    const QRectF photo = m_background->displayImageFrame();
    m_frame->setLimitedRect(photo);
    if (!m_cropItem)
        return;
    const QPointF centre(photo.x() + photo.width() * m_cropItem->dCenterXRatio(),
        photo.y() + photo.height() * m_cropItem->dCenterYRatio());
    const QSizeF crop(
        photo.width() * m_cropItem->dWidthRatio(), photo.height() * m_cropItem->dHeightRatio());
    m_frame->setDisplayRect(QRectF(centre.x() - crop.width() / 2, centre.y() - crop.height() / 2,
        crop.width(), crop.height()));
}

// The way back for the same example: x is 1000 * (162 - 12) / 500 = 300 and the width 1000 * 200 /
// 500 = 400. y counts from the photo's bottom. An empty photo frame leaves the fields and the item
// alone, as there is nothing to divide by.
void CropWndCtrl::updateCropRatioRectInformation()
{
    m_didChange = true;
    const QRectF photo = m_background->displayImageFrame();
    if (photo.isEmpty())
        return;
    const QRectF crop = m_frame->getDisplayRect();
    const double x = m_sourceSize.width() * (crop.x() - photo.x()) / photo.width();
    const double y = m_sourceSize.height() * (crop.y() - photo.y()) / photo.height();
    const double w = m_sourceSize.width() * crop.width() / photo.width();
    const double h = m_sourceSize.height() * crop.height() / photo.height();
    const struct
    {
        QLineEdit *field;
        double value;
    } values[] = { { m_edtCropX, x }, { m_edtCropY, y }, { m_edtCropW, w }, { m_edtCropH, h } };
    for (const auto &v : values)
        v.field->setText(ViewControllerCommon::stringFromValue(wholePixels(v.value), 0));
    // Reads the texts just set, so the item gets the ratios of whole pixels, not of the frame's
    // exact points.
    syncCropItem();
    m_background->update();
}

// The item stores the centre, the fields the lower left corner: x 300 and width 400 of 1000 give a
// centre ratio of 0.5 and a width ratio of 0.4.
void CropWndCtrl::syncCropItem()
{
    if (!m_cropItem || m_sourceSize.width() == 0 || m_sourceSize.height() == 0)
        return;
    const double x = valueOf(m_edtCropX), y = valueOf(m_edtCropY);
    const double w = valueOf(m_edtCropW), h = valueOf(m_edtCropH);
    m_cropItem->setDCenterXRatio((x + w / 2) / m_sourceSize.width());
    m_cropItem->setDCenterYRatio((y + h / 2) / m_sourceSize.height());
    m_cropItem->setDWidthRatio(w / m_sourceSize.width());
    m_cropItem->setDHeightRatio(h / m_sourceSize.height());
}

void CropWndCtrl::controlTextDidBeginEditing(QLineEdit *field)
{
    m_tempStringValue = field->text();
}

// The offset is kept, so a new size moves the right or the top edge only. Without a photo on
// screen the text from before the edit comes back.
void CropWndCtrl::controlTextDidEndEditing(QLineEdit *field)
{
    m_didChange = true;
    const QRectF photo = m_background->displayImageFrame();
    const bool isWidth = field == m_edtCropW;
    const double source = isWidth ? m_sourceSize.width() : m_sourceSize.height();
    const double offset = valueOf(isWidth ? m_edtCropX : m_edtCropY);
    if (photo.width() > 0) {
        // The 24-point minimum in source pixels, at the width's scale for both fields: 1000 pixels
        // shown on 500 points give 48.
        const double minimum = std::floor(
            std::min(CropFrameView::minSize().width(), CropFrameView::minSize().height())
            * m_sourceSize.width() / photo.width());
        // The frame must stay inside the photo from its offset on; that wins over the minimum.
        const double maximum = std::min(source, source - offset);
        // Capping the minimum keeps the range from turning over: an offset of 980 in 1000 leaves
        // 20 for both ends.
        const ViewControllerCommon::Range range { true, std::min(minimum, maximum), maximum };
        ViewControllerCommon::endInTextField(*field, 0, range, m_tempStringValue);
    } else {
        field->setText(m_tempStringValue);
    }
    // A flag left set would make done, or the next loss of focus, commit the same entry again.
    field->setModified(false);
    // Return leaves the focus in the field: the next entry that is not a number puts back
    // this committed text, never an empty one.
    m_tempStringValue = field->text();
    // The item must take the new size first, because updateCropFrame places the frame from the
    // item.
    syncCropItem();
    updateCropFrame();
}

// Remembers the text a field had on gaining the focus, then passes the event on so the field still
// handles it.
bool CropWndCtrl::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn && (watched == m_edtCropW || watched == m_edtCropH))
        controlTextDidBeginEditing(static_cast<QLineEdit *>(watched));
    return QDialog::eventFilter(watched, event);
}

void CropWndCtrl::reset()
{
    m_didChange = true;
    if (m_cropItem)
        m_cropItem->reset();
    updateCropFrame();
    updateCropRatioRectInformation();
}

// Accepting and rejecting both end here, so closing with Escape keeps the crop too. The item is
// written before the base class hides the dialog and emits finished, so whoever reacts to that
// signal finds it up to date.
void CropWndCtrl::done(int result)
{
    // A pending edit of a field applies first.
    for (QLineEdit *edit : { m_edtCropW, m_edtCropH })
        if (edit->isModified())
            controlTextDidEndEditing(edit);
    if (m_cropItem) {
        syncCropItem();
        forget();
    }
    QDialog::done(result);
}
