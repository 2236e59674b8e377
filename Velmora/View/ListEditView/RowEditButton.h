#pragma once

#include <QWidget>

#include <functional>
#include <memory>

class MediaData;

// A media row's small picture button: its icon is drawn 5 pixels in from every side, and
// fills the button while the pointer is over it; it acts on a press and a release both
// inside it. ClipMarkEditView and VideoEditBtnView are its two kinds. A screen reader sees a
// push button that it can press.
class RowEditButton : public QWidget
{
    Q_OBJECT
public:
    RowEditButton(const QString &toolTip, QWidget *parent = nullptr);

    bool isMouseEntered() const { return m_isMouseEntered; }
    bool selfMouseDown() const { return m_selfMouseDown; }
    std::shared_ptr<MediaData> media() const { return m_media.lock(); }
    // Also names the button for a reader after its clip: "Video edit: Holiday.mp4".
    void setMedia(const std::shared_ptr<MediaData> &media);
    // Called at a press on the button, before anything else: the row selects its clip.
    void setPressHandler(std::function<void()> handler) { m_onPress = std::move(handler); }
    // Where the icon is drawn now.
    QRectF iconRect() const;
    // What a press and a release inside it do: the row selects its clip, then the action.
    // A screen reader's press comes here.
    void press();
    // Where its clip stands in the list, as a reader is told it: "Title_2, Menu Page_1";
    // empty for a clip in no title. The list renames its titles as they move, so it is read
    // at the time it is asked for.
    QString place() const;

signals:
    // A press and a release inside the button.
    void clicked();

protected:
    // Draws the icon into rect.
    virtual void drawIcon(QPainter &painter, const QRectF &rect) const = 0;
    // The action of a click; runs after clicked().
    virtual void act() = 0;

    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool m_isMouseEntered = false;
    bool m_selfMouseDown = false;
    QString m_purpose;
    std::weak_ptr<MediaData> m_media;
    std::function<void()> m_onPress;
};
