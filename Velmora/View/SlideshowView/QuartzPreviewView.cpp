/*
 * Shows a template's picture and name, and runs the clock of its preview. While previewing, a
 * timer advances the time and asks the delegate for a picture; setImgRenderingImage stores it and
 * the next paint shows it. Pointer events go straight to the delegate, so starting and stopping
 * the preview is left to the owner.
 */
#include "View/SlideshowView/QuartzPreviewView.h"
#include "AppTheme/TileKeys.h"

#include "View/SlideshowView/QuartzPreviewViewDelegate.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QPainter>
#include <QTimer>

#include <atomic>

namespace {
// Shared by all tiles; a change takes effect at each running tile's next tick.
std::atomic<double> g_previewSpeed { 1.0 };
constexpr int kTickMs = 33; // 1/30 s, rounded down by the timer
constexpr double kTick = 1.0 / 30.0;
} // namespace

QuartzPreviewView::QuartzPreviewView(QWidget *parent)
    : QWidget(parent)
{
    AccessibleTile::install();
    setMouseTracking(true);
}

QuartzPreviewView::~QuartzPreviewView() = default;

QSizeF QuartzPreviewView::viewSizeWithTitleOrNot(bool withTitle)
{
    return withTitle ? QSizeF(160, 150) : QSizeF(160, 120);
}

void QuartzPreviewView::updatePreviewSpeed(double speed)
{
    g_previewSpeed = speed;
}

double QuartzPreviewView::previewSpeed()
{
    return g_previewSpeed;
}

void QuartzPreviewView::initInterfaceWithTitle(const QString &title)
{
    // Only this method sets the layout, so a title given later through setStrTitle does not add a
    // name area.
    m_withTitle = !title.isEmpty();
    setStrTitle(title);
    const QSizeF size = viewSizeWithTitleOrNot(m_withTitle);
    setFixedSize(size.toSize());
    if (m_withTitle) {
        // 150 * 0.75 is 112.5, cut to 112, which leaves 38 for the name.
        const double imageHeight = int(size.height() * 0.75); // 112
        m_imageRect = QRectF(0, 0, size.width(), imageHeight);
        m_nameRect = QRectF(0, imageHeight, size.width(), size.height() - imageHeight);
    } else {
        m_imageRect = QRectF(QPointF(), size);
        m_nameRect = QRectF();
    }
    update();
}

void QuartzPreviewView::startPreviewing()
{
    // A second start keeps the running timer and its time instead of beginning again.
    if (m_timer)
        return;
    m_currentTime = 0;
    m_timer = new QTimer(this);
    m_timer->setInterval(kTickMs);
    connect(m_timer, &QTimer::timeout, this, &QuartzPreviewView::previewTick);
    m_timer->start();
}

void QuartzPreviewView::stopPreviewing()
{
    if (!m_timer)
        return;
    delete m_timer;
    m_timer = nullptr;
    // Dropped so that the next preview does not open with the last picture of this one.
    m_renderingImage = QImage();
    update();
}

void QuartzPreviewView::previewTick()
{
    // A fixed step, not measured time: at speed 2 each tick adds 1/15 s, and late ticks slow the
    // preview down.
    m_currentTime += kTick * g_previewSpeed;
    // With the default duration of 0 and a positive speed, every tick asks for time 0.
    if (m_currentTime > m_bestDuration)
        m_currentTime = 0;
    if (m_delegate)
        m_delegate->makeQuartzRendererImageOf(this, m_currentTime);
}

void QuartzPreviewView::setImgRenderingImage(const QImage &image)
{
    m_renderingImage = image;
    update();
}

void QuartzPreviewView::setImgThumbnailImage(const QImage &image)
{
    m_thumbnailImage = image;
    update();
}

void QuartzPreviewView::setStrTitle(const QString &title)
{
    m_title = title;
    // Only the last suffix is removed: "a.b.c" is read out as "a.b", while m_title keeps the full
    // text.
    setAccessibleName(QFileInfo(title).completeBaseName());
    update();
}

void QuartzPreviewView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.fillRect(m_imageRect, Qt::black);
    // The thumbnail stays up until the first rendered picture arrives, so a starting preview does
    // not flash black.
    const QImage &picture
        = isPreviewing() && !m_renderingImage.isNull() ? m_renderingImage : m_thumbnailImage;
    if (!picture.isNull())
        painter.drawImage(m_imageRect, picture);
    if (m_withTitle) {
        QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        font.setPixelSize(16);
        painter.setFont(font);
        painter.setPen(QColor::fromRgbF(0.8f, 0.8f, 0.8f));
        painter.drawText(m_nameRect, Qt::AlignCenter, QFileInfo(m_title).completeBaseName());
    }
    if (m_focusMarked)
        TileKeys::drawFocusMark(painter, QRectF(rect()));
}

void QuartzPreviewView::setFocusMarked(bool focusMarked)
{
    if (m_focusMarked == focusMarked)
        return;
    m_focusMarked = focusMarked;
    update();
}

void QuartzPreviewView::enterEvent(QEnterEvent *)
{
    if (m_delegate)
        m_delegate->didEnterQuartzPreview(this);
}

void QuartzPreviewView::leaveEvent(QEvent *)
{
    if (m_delegate)
        m_delegate->didExitQuartzPreview(this);
}

void QuartzPreviewView::mousePressEvent(QMouseEvent *)
{
    // Chooses on the press, with any mouse button.
    if (m_delegate)
        m_delegate->didChooseQuartzPreview(this);
}
