/*
 * Words the reasons an import gives for leaving files out and puts them into one message box. Each
 * reason is a lower-case fragment without a full stop, because message() sets it after the quoted
 * file name and a colon. The shorter show() only supplies a heading and an accessible name; the
 * longer one fills the box from message() and returns while it is still open.
 */
#include "AppExtention/SkippedFiles.h"

#include <QAbstractButton>
#include <QFileInfo>
#include <QMessageBox>
#include <QStringList>

namespace SkippedFiles {

QString notAPicture()
{
    return QStringLiteral("not a picture");
}

QString pictureTooLarge(const QSize &pixels)
{
    return QStringLiteral("a picture too large to read (%1 × %2 pixels)")
        .arg(pixels.width())
        .arg(pixels.height());
}

QString notAMediaFile()
{
    return QStringLiteral("not a media file");
}

QString dvdVideoFile()
{
    return QStringLiteral("a DVD video file (.vob)");
}

QString protectedByDRM()
{
    return QStringLiteral("protected (DRM)");
}

QString withoutVideo()
{
    return QStringLiteral("has no video");
}

QString withoutAudio()
{
    return QStringLiteral("has no sound");
}

QString shorterThan(double seconds)
{
    // The default number format drops needless zeros: 2.0 reads "2" and 0.5 reads "0.5".
    return QStringLiteral("shorter than %1 s").arg(seconds);
}

QString notLongerThan(double seconds)
{
    return QStringLiteral("lasts %1 s or less").arg(seconds);
}

QString damagedPictures()
{
    return QStringLiteral("damaged: none of its pictures can be decoded");
}

QString damagedBeforeEnd(double seconds)
{
    // Fixed to one decimal, so 12 reads "12.0" and a measured length does not spill out all its
    // digits.
    return QStringLiteral("damaged: its pictures stop before the end of its %1 s")
        .arg(QString::number(seconds, 'f', 1));
}

QString pictureAmongVideos()
{
    return QStringLiteral("a picture, not a video");
}

QString notALocalFile()
{
    return QStringLiteral("not a local file");
}

QString workingCopyFailed(const QString &why)
{
    return QStringLiteral("its working copy cannot be written (%1)").arg(why);
}

QString message(const List &skipped)
{
    QStringList lines;
    for (size_t i = 0; i < skipped.size() && i < size_t(listedFiles); ++i) {
        // Empty for a path that ends in "/"; the line then shows the whole path instead.
        const QString name = QFileInfo(skipped[i].path).fileName();
        // Both texts go in with one arg() call, so a "%2" inside a file name stays as it is and is
        // not replaced by the reason.
        lines << QStringLiteral("“%1”: %2")
                     .arg(name.isEmpty() ? skipped[i].path : name, skipped[i].reason);
    }
    // With 15 skipped files this adds "and 3 more" after the twelve listed ones.
    if (skipped.size() > size_t(listedFiles))
        lines << QStringLiteral("and %1 more").arg(skipped.size() - size_t(listedFiles));
    return lines.join(QLatin1Char('\n'));
}

QMessageBox *show(QWidget *window, const List &skipped)
{
    return show(window, skipped, QStringLiteral("Some files were not added:"),
        QStringLiteral("Files not added"));
}

QMessageBox *show(
    QWidget *window, const List &skipped, const QString &heading, const QString &accessibleName)
{
    if (skipped.empty())
        return nullptr;
    auto *box = new QMessageBox(QMessageBox::Information, QStringLiteral("Velmora"), heading,
        QMessageBox::Ok, window ? window->window() : nullptr);
    // The box frees itself on closing, so a caller must not keep the returned pointer beyond that
    // without guarding it.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setInformativeText(message(skipped));
    box->setAccessibleName(accessibleName);
    for (QAbstractButton *button : box->buttons())
        button->setAccessibleName(button->text());
    box->setWindowModality(Qt::WindowModal);
    box->open();
    return box;
}

} // namespace SkippedFiles
