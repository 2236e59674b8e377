/*
 * Accepts pictures by drop, shows them scaled and lets a clearable well be emptied by key. Picture
 * data is taken at once, while a file goes through a worker and comes back to the same
 * takePicture. While m_loading is set, further drops and the delete keys are refused, so one read
 * is under way at a time. setPicture itself emits nothing; the signals report user actions only.
 */
#include "View/MenuDialogs/PictureWell.h"

#include "AppExtention/Function/ControllerFunction.h"
#include "AppExtention/SkippedFiles.h"
#include "View/MenuDialogs/MenuDialogWorker.h"

#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QUrl>

namespace {

// The first local file of the drop, or empty.
QString droppedFile(const QMimeData *mime)
{
    for (const QUrl &url : mime->urls())
        if (url.isLocalFile())
            return url.toLocalFile();
    return {};
}

bool takesDrop(const QMimeData *mime)
{
    return mime->hasImage() || !droppedFile(mime).isEmpty();
}

} // namespace

PictureWell::PictureWell(const QString &name, const QSize &size, QWidget *parent)
    : QLabel(parent)
{
    setAccessibleName(name);
    setFixedSize(size);
    setFrameShape(QFrame::Box);
    setAlignment(Qt::AlignCenter);
    setAcceptDrops(true);
}

void PictureWell::setPicture(const QImage &picture)
{
    m_picture = picture;
    if (picture.isNull()) {
        clear();
        return;
    }
    // Four points less leaves two on each side, room for the thicker focus frame: a 160 by 90 well
    // scales into 156 by 86. The full-size picture stays in m_picture.
    setPixmap(QPixmap::fromImage(
        picture.scaled(size() - QSize(4, 4), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void PictureWell::dragEnterEvent(QDragEnterEvent *event)
{
    dragMoveEvent(event);
}

void PictureWell::dragMoveEvent(QDragMoveEvent *event)
{
    if (m_loading || !takesDrop(event->mimeData())) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void PictureWell::dropEvent(QDropEvent *event)
{
    const QMimeData *mime = event->mimeData();
    if (m_loading || !takesDrop(mime)) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    // Picture data wins over a file. If it does not convert to an image, the first local file is
    // tried, and an empty path ends in takeDroppedFile without effect.
    const QImage dropped = mime->hasImage() ? qvariant_cast<QImage>(mime->imageData()) : QImage();
    if (!dropped.isNull())
        takePicture(dropped);
    else
        takeDroppedFile(droppedFile(mime));
}

void PictureWell::takeDroppedFile(const QString &path)
{
    if (path.isEmpty() || m_loading)
        return;
    // Set before the worker starts and cleared first in the result step, so a failed read also
    // opens the well to drops again.
    m_loading = true;
    struct Read
    {
        QImage picture;
        QString why;
    };
    MenuDialogWorker::run<Read>(
        this,
        [path] {
            Read read;
            read.picture = ControllerFunction::getNSImageFromPath(path, &read.why);
            return read;
        },
        [this, path](Read read) {
            m_loading = false;
            if (read.picture.isNull()) {
                SkippedFiles::show(window(), { SkippedFile { path, read.why } });
                return;
            }
            takePicture(read.picture);
        });
}

void PictureWell::setClearable(bool clearable)
{
    m_clearable = clearable;
    // Without focus the well gets no key presses, so clearing needs this policy as well as the
    // flag.
    setFocusPolicy(clearable ? Qt::StrongFocus : Qt::NoFocus);
}

void PictureWell::keyPressEvent(QKeyEvent *event)
{
    const bool deleteKey = event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace;
    if (!m_clearable || !deleteKey || m_loading || !isEnabled()) {
        QLabel::keyPressEvent(event);
        return;
    }
    event->accept();
    // An empty well still consumes the key but reports no clearing, as nothing changed.
    if (m_picture.isNull())
        return;
    setPicture(QImage());
    emit pictureCleared();
}

// The focused well is drawn with a thicker frame: it is the one Delete empties.
void PictureWell::focusInEvent(QFocusEvent *event)
{
    setLineWidth(m_clearable ? 2 : 1);
    QLabel::focusInEvent(event);
}

void PictureWell::focusOutEvent(QFocusEvent *event)
{
    setLineWidth(1);
    QLabel::focusOutEvent(event);
}

void PictureWell::takePicture(const QImage &picture)
{
    // The picture is set before the signal, so a slot that calls picture() gets the new one.
    setPicture(picture);
    emit pictureDropped(picture);
}
