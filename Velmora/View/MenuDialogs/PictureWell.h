#pragma once

#include <QImage>
#include <QLabel>
#include <QString>

// A picture well of the menu dialogs: shows its picture fitted into it and takes a picture
// dropped on it, as picture data or as the first local file of the dropped ones. A file is
// read on a worker thread; one that does not read as a picture is refused with a message
// naming it and changes nothing. A disabled well takes no drops. A clearable well, once it
// has the focus (a click), empties on Delete or Backspace.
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
    // Whether Delete and Backspace empty the well; off unless set.
    void setClearable(bool clearable);
    bool isClearable() const { return m_clearable; }

signals:
    // A picture was dropped and read; the well shows it already.
    void pictureDropped(const QImage &picture);
    // The user emptied the well; it shows no picture already.
    void pictureCleared();

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void takePicture(const QImage &picture);

    QImage m_picture;
    bool m_loading = false;
    bool m_clearable = false;
};
