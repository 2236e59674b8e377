/*
 * Turns mouse positions, and the values a screen reader sets, into seeks of the window's disc
 * player, and draws the knob from that player's time. Both kinds of input end in seekProgress,
 * which limits the fraction, so callers may pass points or values beyond the ends. The bar stores
 * no position of its own: each paint asks the player again, so the knob follows playback only as
 * often as the view is repainted.
 */
#include "production/PreviewDVD/PreviewDVDProgressView.h"

#include "production/DVDPlayer.h"
#include "production/PreviewDVD/DVDPlayCtrl.h"
#include "production/PreviewDVD/PreviewDVDPictures.h"

#include <graphics/GraphicsContext.h>

#include <QAccessibleWidget>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// A reader hears the bar as a slider at the played percent, and may set it to seek.
class SeekBarInterface : public QAccessibleWidget, public QAccessibleValueInterface
{
public:
    explicit SeekBarInterface(PreviewDVDProgressView *bar)
        : QAccessibleWidget(bar, QAccessible::Slider)
    {
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast comes before the conversion to void *, because this second base lies at another
        // address than the object itself.
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    // Percent rounded to a tenth: 0.1234 becomes 123, then 12.3.
    QVariant currentValue() const override { return std::round(bar()->progress() * 1000) / 10; }
    void setCurrentValue(const QVariant &value) override
    {
        bar()->seekProgress(value.toDouble() / 100);
    }
    QVariant maximumValue() const override { return 100.0; }
    QVariant minimumValue() const override { return 0.0; }
    QVariant minimumStepSize() const override { return 1.0; }

private:
    PreviewDVDProgressView *bar() const { return static_cast<PreviewDVDProgressView *>(widget()); }
};

// The class has no Q_OBJECT, so Qt's class name cannot identify it; the dynamic_cast does. Null
// leaves other objects to other factories.
QAccessibleInterface *seekBarFactory(const QString &, QObject *object)
{
    if (auto *bar = dynamic_cast<PreviewDVDProgressView *>(object))
        return new SeekBarInterface(bar);
    return nullptr;
}

} // namespace

PreviewDVDProgressView::PreviewDVDProgressView(QWidget *parent)
    : QWidget(parent)
{
    // The static's initialiser runs for the first bar only, so further bars do not install the
    // factory again.
    static const bool installed = [] {
        QAccessible::installFactory(seekBarFactory);
        return true;
    }();
    (void)installed;
}

DVDPlayer *PreviewDVDProgressView::player() const
{
    const auto *controller = dynamic_cast<const DVDPlayCtrl *>(window());
    return controller ? controller->player().get() : nullptr;
}

QRectF PreviewDVDProgressView::progressSeekRect() const
{
    return QRectF(0, 0, width(), height()).adjusted(6, 0, -6, 0);
}

double PreviewDVDProgressView::progress() const
{
    const DVDPlayer *const disc = player();
    if (!disc)
        return 0;
    int64_t duration = disc->duration();
    // Keeps the division below from a zero or negative duration. The result may still exceed 1,
    // which is why paintEvent clamps it.
    if (duration < 2)
        duration = 1;
    return double(disc->currentTime()) / double(duration);
}

void PreviewDVDProgressView::seekProgress(double fraction)
{
    // Negated so that NaN, which fails every comparison, also lands here and never reaches the
    // integer conversion.
    if (!(fraction > 0))
        fraction = 0;
    fraction = std::min(fraction, 1.0);
    if (DVDPlayer *const disc = player())
        disc->seek(int64_t(double(disc->duration()) * fraction));
    update();
}

void PreviewDVDProgressView::seekPointX(double x)
{
    const QRectF seek = progressSeekRect();
    // In a view 212 wide the range runs from 6 to 206, so x = 56 gives 0.25. The floor of 1 covers
    // views too narrow to leave a range.
    seekProgress((x - seek.x()) / std::max(seek.width(), 1.0));
}

void PreviewDVDProgressView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF seek = progressSeekRect();
    const int h = height();
    const QImage groove = PreviewDVDPictures::pictureNamed(QStringLiteral("TimelineBack"));
    const QRectF grooveRect(seek.x() - 1, 0, seek.width() + 2, groove.height());
    painter.drawImage(Platform::GraphicsContext::flippedRect(grooveRect, h), groove);
    const QImage knob = PreviewDVDPictures::pictureNamed(QStringLiteral("PlayBtn2"));
    const double p = std::clamp(progress(), 0.0, 1.0);
    // Centred on the played point; 6 up puts a knob 14 high midway in the groove's 26.
    const QRectF knobRect(
        seek.x() + p * seek.width() - knob.width() / 2.0, 6, knob.width(), knob.height());
    painter.drawImage(Platform::GraphicsContext::flippedRect(knobRect, h), knob);
}

void PreviewDVDProgressView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_dragging = true;
    seekPointX(event->position().x());
}

void PreviewDVDProgressView::mouseMoveEvent(QMouseEvent *event)
{
    // The button test ends the effect of a drag whose release never arrived.
    if (m_dragging && (event->buttons() & Qt::LeftButton))
        seekPointX(event->position().x());
}

void PreviewDVDProgressView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_dragging = false;
}
