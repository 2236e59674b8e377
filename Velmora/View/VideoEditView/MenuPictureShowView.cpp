/*
 * Paints a panel with a fitted picture and filters drags in stages. Entering and moving check only
 * the permission callback and whether the data has URLs; the files themselves are opened at the
 * drop, which hands the first readable path to the callback. The widget does not load that file or
 * change its own picture: the new image has to come back through setShowImage.
 */
#include "View/VideoEditView/MenuPictureShowView.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QImageReader>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>

MenuPictureShowView::MenuPictureShowView(QWidget *parent)
    : QWidget(parent)
{
    setAccessibleName(tr("Watermark picture"));
    setAcceptDrops(true);
    setMinimumSize(120, 68);
}

void MenuPictureShowView::setShowImage(const QImage &image)
{
    m_showImage = image;
    update();
}

QString MenuPictureShowView::firstPicturePath(const QStringList &paths)
{
    for (const QString &path : paths) {
        // canRead does not decode the whole picture, so a path returned here can still fail to
        // load later.
        QImageReader reader(path);
        if (reader.canRead())
            return path;
    }
    return {};
}

void MenuPictureShowView::paintEvent(QPaintEvent *event)
{
    (void)event;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath panel;
    panel.addRoundedRect(QRectF(rect()), 4, 4);
    painter.fillPath(panel, QColor::fromRgbF(0.16f, 0.16f, 0.16f));
    painter.setPen(QPen(QColor::fromRgbF(0.03f, 0.03f, 0.03f), 1));
    // The half-pixel inset puts the centre of the one-pixel pen on pixel centres, which keeps the
    // border sharp and inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    if (m_showImage.isNull())
        return;
    const QRectF box = QRectF(rect()).adjusted(10, 5, -10, -5);
    QSizeF size = m_showImage.size();
    // In a 120 x 68 widget the box is 100 x 58; a 400 x 100 picture scales to 100 x 25 and is
    // drawn at (10, 21.5).
    size.scale(box.size(), Qt::KeepAspectRatio);
    const QRectF target(box.center().x() - size.width() / 2, box.center().y() - size.height() / 2,
        size.width(), size.height());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, m_showImage);
}

void MenuPictureShowView::dragEnterEvent(QDragEnterEvent *event)
{
    if (videoEditCanUse() && event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        event->ignore();
}

void MenuPictureShowView::dragMoveEvent(QDragMoveEvent *event)
{
    // Refused while another modal window (a file panel on the sheet) is up; the sheet is
    // itself the modal window the well lies in.
    const QWidget *modal = QApplication::activeModalWidget();
    if (videoEditCanUse() && event->mimeData()->hasUrls() && (!modal || modal == window()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void MenuPictureShowView::dropEvent(QDropEvent *event)
{
    // Asked again because the answer may have changed since the last drag move.
    if (!videoEditCanUse()) {
        event->ignore();
        return;
    }
    QStringList paths;
    for (const QUrl &url : event->mimeData()->urls()) {
        if (url.isLocalFile())
            paths << url.toLocalFile();
    }
    const QString path = firstPicturePath(paths);
    if (!path.isEmpty() && m_chosen)
        m_chosen(path);
    event->acceptProposedAction();
}
