#pragma once

#include <QImage>
#include <QLabel>
#include <QString>

// A picture well of the menu dialogs: shows its picture fitted into it and takes a picture
// dropped on it, as picture data or as the first local file of the dropped ones. A file is
// read on a worker thread; one that does not read as a picture is refused with a message
// naming it and changes nothing. A disabled well takes no drops.
//
// GUI thread only.
class PictureWell : public QLabel
{
    Q_OBJECT
public:
    PictureWell(const QString &name, const QSize &size, QWidget *parent = nullptr);

    void setPicture(const QImage &picture);
    QImage picture() const { return m_picture; }
    // Whether a dropped file is being read.
    bool isLoading() const { return m_loading; }
    // The drop of a file: read off the window, then pictureDropped or the refusal.
    void takeDroppedFile(const QString &path);

signals:
    // A picture was dropped and read; the well shows it already.
    void pictureDropped(const QImage &picture);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void takePicture(const QImage &picture);

    QImage m_picture;
    bool m_loading = false;
};
