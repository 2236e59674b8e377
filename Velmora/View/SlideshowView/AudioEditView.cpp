/*
 * Handles the strip's mouse, key and drag-and-drop input and keeps its selection. Edits go to the
 * controller as changes to its clip list, and the controller's rebuild calls updateSelectedViews()
 * back to drop cards that were taken out. A card drag runs from the press through startCardDrag()
 * into a nested drag loop, whose move events keep updating the insert gap; the list changes only
 * after that loop returns. A drag of files shares the same gap and marker fields but makes its
 * change in dropEvent().
 */
#include "View/SlideshowView/AudioEditView.h"
#include "AppTheme/TileKeys.h"

#include "View/SlideshowView/AudioEditItemView.h"
#include "View/SlideshowView/AudioLineCtrl.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QUrl>

#include <cmath>

namespace {

bool carriesCard(const QMimeData *data)
{
    return data && data->hasFormat(QString::fromLatin1(AudioEditView::dragAudioItemType));
}

QStringList localPaths(const QMimeData *data)
{
    QStringList paths;
    if (!data)
        return paths;
    for (const QUrl &url : data->urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    return paths;
}

} // namespace

AudioEditView::AudioEditView(QWidget *parent)
    : QWidget(parent)
{
    setAccessibleName(QStringLiteral("Music clips"));
    setAcceptDrops(true);
    setFocusPolicy(Qt::StrongFocus);
}

QList<AudioEditItemView *> AudioEditView::cards() const
{
    // Child order is strip order because the controller raises the cards in list order, so an
    // index here is also an index into its list.
    return findChildren<AudioEditItemView *>(Qt::FindDirectChildrenOnly);
}

AudioEditItemView *AudioEditView::hitAudioItemView(const QPointF &point) const
{
    for (AudioEditItemView *card : cards())
        if (QRectF(card->geometry()).contains(point))
            return card;
    return nullptr;
}

AudioEditItemView *AudioEditView::selectedAudioItemView() const
{
    return m_selectedItems.isEmpty() ? nullptr : m_selectedItems.last();
}

void AudioEditView::updateSelectedViews(const QList<AudioEditItemView *> &views)
{
    // A card taken out by the controller has no parent but exists until its deferred deletion, so
    // the parent test skips it.
    for (AudioEditItemView *card : std::as_const(m_selectedItems))
        if (card->parentWidget() == this)
            card->setIsSelected(false);
    m_selectedItems.clear();
    const QList<AudioEditItemView *> present = cards();
    for (AudioEditItemView *card : views) {
        if (present.contains(card)) {
            card->setIsSelected(true);
            m_selectedItems << card;
        }
    }
    update();
}

void AudioEditView::updateSelectedViews()
{
    // The copy matters: the member list is cleared before the argument is read, so passing the
    // member itself would lose the selection.
    updateSelectedViews(QList<AudioEditItemView *>(m_selectedItems));
}

void AudioEditView::deleteSelected()
{
    AudioEditItemView *card = selectedAudioItemView();
    if (!card || !m_delegate)
        return;
    m_delegate->deleteAudioItemFromList(card->audioItem());
    m_delegate->loadAudioItemsToView();
}

// Gap i is centred at 348 * i + 10, the middle of the 20 pixels before card i. With three cards, x
// = 183 gives round(0.497) = 0, x = 184 gives round(0.5) = 1, x = 2000 gives 6, cut to 3, and x =
// -200 gives -1.
int AudioEditView::insertPositionAt(double x, int count)
{
    const double position = std::round((x - 10) / cardPitch);
    return int(std::min(position, double(count)));
}

void AudioEditView::updateInsertAudioPositionAt(double x)
{
    m_insertPos = insertPositionAt(x, int(cards().size()));
}

void AudioEditView::draggingSessionBegan()
{
    m_cardDrag = true;
    // Forgets the gap of an earlier drag, so a release before any move event leaves the list
    // alone.
    m_insertPos = -1;
    m_dragItem = true;
    update();
}

void AudioEditView::draggingSessionMovedTo(double x)
{
    updateInsertAudioPositionAt(x);
    update();
}

void AudioEditView::draggingSessionEnded()
{
    m_cardDrag = false;
    m_dragItem = false;
    const int source = int(cards().indexOf(selectedAudioItemView()));
    // The gap is counted with the card still in place, while moveItemAt() takes the index after
    // removal, so a gap to the card's right drops by one: card 0 at gap 2 goes to index 1, card 2
    // at gap 0 goes to index 0.
    if (source >= 0 && m_insertPos >= 0 && m_delegate)
        m_delegate->moveItemAt(source, source < m_insertPos ? m_insertPos - 1 : m_insertPos);
    update();
}

void AudioEditView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), QColor::fromRgbF(0.17f, 0.17f, 0.17f));
    // The marker sits in the middle of the gap: at gap 1 it covers x 355 to 361, between a card
    // ending at 348 and one starting at 368.
    if (m_dragItem && m_insertPos >= 0)
        painter.fillRect(
            QRectF(cardPitch * m_insertPos + 7, 30, 6, height() - 60), QColor(230, 20, 20));
}

void AudioEditView::mousePressEvent(QMouseEvent *event)
{
    m_pressedCard = nullptr;
    if (event->button() != Qt::LeftButton)
        return;
    setFocus(Qt::MouseFocusReason);
    AudioEditItemView *card = hitAudioItemView(event->position());
    updateSelectedViews(card ? QList<AudioEditItemView *> { card } : QList<AudioEditItemView *> {});
    m_pressedCard = card;
    m_pressPoint = event->position();
}

void AudioEditView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressedCard || !(event->buttons() & Qt::LeftButton))
        return;
    if ((event->position() - m_pressPoint).manhattanLength() < QApplication::startDragDistance())
        return;
    AudioEditItemView *card = m_pressedCard;
    // Cleared before the drag, which runs its own event loop, so that this press cannot start a
    // second one.
    m_pressedCard = nullptr;
    startCardDrag(card);
}

void AudioEditView::mouseReleaseEvent(QMouseEvent *)
{
    m_pressedCard = nullptr;
}

void AudioEditView::startCardDrag(AudioEditItemView *card)
{
    auto *mime = new QMimeData;
    // The payload is empty: the format and the source widget mark a card drag, and the selection
    // tells which card it is.
    mime->setData(QString::fromLatin1(dragAudioItemType), QByteArray());
    auto *drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->setPixmap(card->grab());
    drag->setHotSpot((m_pressPoint - QPointF(card->pos())).toPoint());
    draggingSessionBegan();
    // Returns when the drag ends, wherever it ends; the move uses the last gap computed.
    drag->exec(Qt::MoveAction);
    draggingSessionEnded();
}

void AudioEditView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) {
        deleteSelected();
        return;
    }
    // The strip chooses with the arrows, so Space plays and pauses the selected card.
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        if (AudioEditItemView *card = selectedAudioItemView())
            card->playOrPauseButton();
        return;
    }
    const QList<AudioEditItemView *> strip = cards();
    const int current = int(strip.indexOf(selectedAudioItemView()));
    const TileKeys::Step step
        = TileKeys::step(*event, current, int(strip.size()), int(strip.size()));
    if (step.action == TileKeys::Action::Move || step.action == TileKeys::Action::Reorder) {
        // Taken before the move, while the indexes still fit. The rebuild keeps the card of a clip
        // that stays in the list, so the pointer can be selected afterwards.
        AudioEditItemView *card
            = strip[step.action == TileKeys::Action::Move ? step.target : current];
        if (step.action == TileKeys::Action::Reorder && m_delegate)
            m_delegate->moveItemAt(current, step.target);
        updateSelectedViews({ card });
        // The strip sits in the window's scroll area.
        for (QWidget *up = parentWidget(); up; up = up->parentWidget())
            if (auto *scroll = qobject_cast<QScrollArea *>(up)) {
                scroll->ensureWidgetVisible(card, 10, 0);
                break;
            }
        return;
    }
    QWidget::keyPressEvent(event);
}

void AudioEditView::dragEnterEvent(QDragEnterEvent *event)
{
    if (carriesCard(event->mimeData()) && event->source() == this) {
        event->acceptProposedAction();
        return;
    }
    // A drag from outside starts without a gap; dragMoveEvent() finds one and turns away drags
    // without local files.
    m_insertPos = -1;
    m_dragItem = true;
    update();
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void AudioEditView::dragMoveEvent(QDragMoveEvent *event)
{
    const double x = event->position().x();
    if (carriesCard(event->mimeData()) && event->source() == this) {
        draggingSessionMovedTo(x);
        event->acceptProposedAction();
        // The strip's parent is the viewport and the next one up is the scroll area; scrolling
        // with the pointer brings gaps outside the view into reach.
        if (auto *scroll = qobject_cast<QScrollArea *>(
                parentWidget() ? parentWidget()->parentWidget() : nullptr))
            scroll->ensureVisible(int(x), int(event->position().y()), 20, 0);
        return;
    }
    updateInsertAudioPositionAt(x);
    update();
    if (localPaths(event->mimeData()).isEmpty()) {
        m_dragItem = false;
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void AudioEditView::dragLeaveEvent(QDragLeaveEvent *)
{
    // A card drag keeps its marker and gap: it moves there wherever it is released.
    if (!m_cardDrag)
        m_dragItem = false;
    update();
}

void AudioEditView::dropEvent(QDropEvent *event)
{
    if (carriesCard(event->mimeData()) && event->source() == this) {
        // Only accepted here, because draggingSessionEnded() makes the move once exec() returns.
        event->acceptProposedAction();
        return;
    }
    if (m_delegate)
        m_delegate->dragAudioPaths(localPaths(event->mimeData()), m_insertPos);
    m_dragItem = false;
    update();
    event->setDropAction(Qt::CopyAction);
    event->accept();
}
