#include "AppExtention/Convert/Clip/VCMovie.h"

#include "AppExtention/Convert/Clip/SubtitleTextEncoding.h"
#include "AppExtention/VelmoraLog.h"

#include <base/BoundedFile.h>
#include <files/FileManagerExtention.h>
#include <timeline/LMFFMovie.h>

#include <QFile>
#include <QFileInfo>

#include <unistd.h>

// The clip's external subtitle file: read in its text encoding and handed to the movie as
// a UTF-8 copy, which the movie reads whole as it opens it.

namespace {

// A film's subtitles are well under a megabyte; the movie parses the whole file into
// events as it opens it, so a larger file is refused before it is read.
constexpr qint64 kMaxSubtitleBytes = qint64(16) * 1024 * 1024;

std::optional<QString> subtitleText(const QString &path, uint64_t encoding, QString &why)
{
    if (path.isEmpty())
        return std::nullopt;
    const QByteArray bytes
        = Platform::BoundedFile::read(path, kMaxSubtitleBytes, "subtitle file", &why);
    if (!why.isEmpty()) {
        qCWarning(lcVelmora).noquote() << "subtitle not read:" << why;
        return std::nullopt;
    }
    return SubtitleTextEncoding::readText(bytes, encoding);
}

} // namespace

bool VCMovie::openSubtitlePath(const QString &path, QString *error)
{
    setSubtitlePath(path);
    const auto decoded = std::dynamic_pointer_cast<LMFFMovie>(movie());
    if (!decoded)
        return false;
    bool opened = false;
    QString why;
    if (const auto text = subtitleText(path, subtitleEncoding(), why)) {
        // Written through the descriptor of the file just made (0600, exclusive, in the
        // private temporary area), never reopened or replaced by its path.
        QString copy;
        const int fd = FileManagerExtention::tempFileDescriptor(
            QStringLiteral("open-Subtitle-Path"), QFileInfo(path).suffix(), &copy);
        if (fd >= 0) {
            QFile out;
            const QByteArray utf8 = text->toUtf8();
            bool written = false;
            if (out.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle))
                written = out.write(utf8) == utf8.size() && out.flush();
            else
                ::close(fd);
            out.close();
            if (written)
                opened = decoded->openSubtitle(copy);
            QFile::remove(copy);
        }
    }
    if (!opened)
        decoded->openSubtitle(QString());
    qCDebug(lcVelmora) << "subtitle" << int(decoded->hasSubtitle()) << path;
    if (error)
        *error = decoded->hasSubtitle() || path.isEmpty() ? QString()
            : why.isEmpty() ? QStringLiteral("it holds no subtitles that can be read")
                            : why;
    return decoded->hasSubtitle();
}
