#pragma once

#include <QSize>
#include <QString>

#include <vector>

class QMessageBox;
class QWidget;

// A file an import left out, and why in a few words. The reason never holds the path: the
// message names the file once, by its own name.
struct SkippedFile
{
    QString path;
    QString reason;
};

// The one message after an import that left files out, and the reasons it gives, so that
// every import path names a cause the same way.
namespace SkippedFiles {

using List = std::vector<SkippedFile>;

// At most this many files are listed; the rest are counted.
constexpr int listedFiles = 12;

QString notAPicture();
QString pictureTooLarge(const QSize &pixels);
QString notAMediaFile();
QString dvdVideoFile();
QString protectedByDRM();
QString withoutVideo();
QString withoutAudio();
QString shorterThan(double seconds);
QString notLongerThan(double seconds);
QString damagedPictures();
QString damagedBeforeEnd(double seconds);
QString pictureAmongVideos();
QString notALocalFile();
QString workingCopyFailed(const QString &why);

// One line per file ("“name”: reason"), capped at listedFiles; empty when none.
QString message(const List &skipped);
// The message as a window-modal box on window's window, deleted when closed; null (and
// nothing shown) when none was skipped.
QMessageBox *show(QWidget *window, const List &skipped);
// The same under another heading and name, for what an import left out of a file it took.
QMessageBox *show(
    QWidget *window, const List &skipped, const QString &heading, const QString &accessibleName);

} // namespace SkippedFiles
