#pragma once

#include <QImage>
#include <QWidget>

#include <functional>

// The picture well of the watermark tab: shows the chosen picture aspect-fitted on a dark
// rounded panel and takes a dropped picture file while the sheet lets it (canUse): of the
// files dropped, the first that reads as a picture goes to chosen. A drop is refused during
// the drag while the watermark is off or of text type. GUI thread only.
class MenuPictureShowView : public QWidget
{
public:
    explicit MenuPictureShowView(QWidget *parent = nullptr);

    QImage showImage() const { return m_showImage; }
    void setShowImage(const QImage &image);
    // Whether a drop is taken now; the path of the first picture file of a drop.
    void setCanUse(std::function<bool()> canUse) { m_canUse = std::move(canUse); }
    void setChosen(std::function<void(const QString &path)> chosen)
    {
        m_chosen = std::move(chosen);
    }
    bool videoEditCanUse() const { return m_canUse && m_canUse(); }

    // The first of the paths that reads as a picture; empty when none does.
    static QString firstPicturePath(const QStringList &paths);

protected:
    void paintEvent(QPaintEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    QImage m_showImage;
    std::function<bool()> m_canUse;
    std::function<void(const QString &path)> m_chosen;
};
