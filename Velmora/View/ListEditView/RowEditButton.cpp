/*
 * Gives a row's picture button its mouse, hover and screen-reader behaviour, leaving the icon and
 * the action to subclasses. A mouse press runs the press handler at once, and the release inside
 * emits clicked() and then calls act(). A reader's press goes through press(), which runs the same
 * three steps in the same order without touching the mouse state. The clip is held weakly, so the
 * button does not keep it alive.
 */
#include "View/ListEditView/RowEditButton.h"

#include "AppExtention/Convert/DVDPageData.h"
#include "AppExtention/Convert/DVDTitleData.h"
#include "AppExtention/Convert/MediaData.h"

#include <QAccessibleWidget>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

namespace {
// Presents the button to assistive tools as a push button with a single action, and adds the
// clip's place to its name when asked.
class RowButtonInterface : public QAccessibleWidget
{
public:
    explicit RowButtonInterface(RowEditButton *button)
        : QAccessibleWidget(button, QAccessible::Button)
    {
    }
    // One clip may stand in several titles: the place tells their buttons apart.
    QString text(QAccessible::Text t) const override
    {
        const QString read = QAccessibleWidget::text(t);
        if (t != QAccessible::Name)
            return read;
        // Read at each query rather than stored in the accessible name, so a renamed or moved
        // title is told correctly.
        const QString place = static_cast<const RowEditButton *>(widget())->place();
        return place.isEmpty() ? read : read + QStringLiteral(", ") + place;
    }
    QStringList actionNames() const override { return { pressAction() }; }
    void doAction(const QString &actionName) override
    {
        if (actionName != pressAction())
            return;
        // After the reader's call has returned: the slideshow editor runs a loop of its own.
        auto *button = static_cast<RowEditButton *>(widget());
        // The button is the timer's context object, so the call is dropped if the button is
        // destroyed first.
        QTimer::singleShot(0, button, [button] { button->press(); });
    }
};

QAccessibleInterface *rowButtonFactory(const QString &, QObject *object)
{
    if (auto *button = qobject_cast<RowEditButton *>(object))
        return new RowButtonInterface(button);
    // Null tells Qt that this factory does not serve the object, so it goes on to others.
    return nullptr;
}
} // namespace

RowEditButton::RowEditButton(const QString &toolTip, QWidget *parent)
    : QWidget(parent)
    , m_purpose(toolTip)
{
    setToolTip(toolTip);
    setAccessibleName(toolTip);
    setAttribute(Qt::WA_Hover);
    // The static initialiser runs once, with the first button built, and installs the factory for
    // the whole process.
    static const bool readable = [] {
        QAccessible::installFactory(rowButtonFactory);
        return true;
    }();
    (void)readable;
}

void RowEditButton::setMedia(const std::shared_ptr<MediaData> &media)
{
    m_media = media;
    // A photo clip has no path of its own: it keeps the row's name.
    const QString clip = !media   ? QString()
        : media->path().isEmpty() ? media->name()
                                  : QFileInfo(media->path()).fileName();
    // Without a clip the purpose stands alone, with no colon.
    setAccessibleName(clip.isEmpty() ? m_purpose : m_purpose + QStringLiteral(": ") + clip);
}

QRectF RowEditButton::iconRect() const
{
    const QRectF bounds(rect());
    // A 45-pixel button draws a 35-pixel icon until the pointer enters.
    return m_isMouseEntered ? bounds : bounds.adjusted(5, 5, -5, -5);
}

void RowEditButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    drawIcon(painter, iconRect());
}

void RowEditButton::enterEvent(QEnterEvent *)
{
    m_isMouseEntered = true;
    update();
}

void RowEditButton::leaveEvent(QEvent *)
{
    m_isMouseEntered = false;
    update();
}

void RowEditButton::mousePressEvent(QMouseEvent *event)
{
    // Other buttons do nothing here, and since the event is not ignored it does not pass on to the
    // row either.
    if (event->button() != Qt::LeftButton)
        return;
    m_selfMouseDown = true;
    if (m_onPress)
        m_onPress();
}

void RowEditButton::mouseReleaseEvent(QMouseEvent *event)
{
    const bool inside = rect().contains(event->position().toPoint());
    const bool pressed = m_selfMouseDown;
    // Cleared before the action, which may run an event loop of its own, and also when the release
    // falls outside, so that a press never counts twice.
    m_selfMouseDown = false;
    if (inside && pressed) {
        emit clicked();
        act();
    }
}

QString RowEditButton::place() const
{
    const auto clip = media();
    const auto title = clip ? clip->superTitleData() : nullptr;
    // Also reached when the clip is gone, as media() is then null. A title in no page gives its
    // name alone.
    if (!title)
        return {};
    const auto page = title->superPage();
    return page ? title->name() + QStringLiteral(", ") + page->name() : title->name();
}

void RowEditButton::press()
{
    if (m_onPress)
        m_onPress();
    emit clicked();
    act();
}
