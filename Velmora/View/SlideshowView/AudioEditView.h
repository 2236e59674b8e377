#pragma once

#include <QList>
#include <QPointF>
#include <QWidget>

class AudioEditItemView;
class AudioLineCtrl;

// The horizontal strip of music clip cards: a click selects a card, Delete or Backspace
// deletes the selected card's clip, a card dragged inside the strip (under
// "private.DragAudioItemType") moves to the nearest gap, and files dropped from outside go
// in at the nearest gap. Every change goes through the controller, which rebuilds the cards.
// The strip takes the tile keys (TileKeys): the arrows select the neighbour, Ctrl with an
// arrow moves the selected card as a drag does, Space plays and pauses the selected card.
class AudioEditView : public QWidget
{
public:
    static constexpr int cardPitch = 348;
    static constexpr const char *dragAudioItemType = "private.DragAudioItemType";

    explicit AudioEditView(QWidget *parent = nullptr);

    // Non-owning; the controller owns the window holding the strip.
    void setDelegate(AudioLineCtrl *delegate) { m_delegate = delegate; }
    AudioLineCtrl *delegate() const { return m_delegate; }

    // The cards in strip order.
    QList<AudioEditItemView *> cards() const;
    // The first card whose frame holds the point (strip coordinates), or null.
    AudioEditItemView *hitAudioItemView(const QPointF &point) const;
    AudioEditItemView *selectedAudioItemView() const;
    void updateSelectedViews(const QList<AudioEditItemView *> &views);
    // Re-applies the selection, dropping cards that left the strip.
    void updateSelectedViews();
    // Deletes the selected card's clip (nothing without a selection).
    void deleteSelected();

    int insertPos() const { return m_insertPos; }
    bool dragItem() const { return m_dragItem; }
    // min(round((x - 10) / 348), n), halves away from zero; negative means no position.
    static int insertPositionAt(double x, int count);

    // A card drag: begun, moved to x (strip coordinates), ended wherever it ended.
    void draggingSessionBegan();
    void draggingSessionMovedTo(double x);
    void draggingSessionEnded();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void startCardDrag(AudioEditItemView *card);
    void updateInsertAudioPositionAt(double x);

    AudioLineCtrl *m_delegate = nullptr;
    QList<AudioEditItemView *> m_selectedItems;
    int m_insertPos = -1;
    bool m_dragItem = false;
    bool m_cardDrag = false; // a card of this strip is being dragged
    // A press on a card that may become a drag.
    AudioEditItemView *m_pressedCard = nullptr;
    QPointF m_pressPoint;
};
