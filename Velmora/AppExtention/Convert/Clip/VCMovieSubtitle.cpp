#include "AppExtention/Convert/Clip/VCMovie.h"

#include "AppExtention/Convert/Clip/SubtitleTextEncoding.h"
#include "AppExtention/VelmoraLog.h"

#include <base/BoundedFile.h>
#include <files/FileManagerExtention.h>
#include <timeline/LMFFMovie.h>

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

// The clip's external subtitle file: read in its text encoding and handed to the movie as
// a UTF-8 copy, which the movie reads whole as it opens it.

namespace {

// No subtitle file is anywhere near this; a larger file is not read.
constexpr qint64 kMaxSubtitleBytes = qint64(64) * 1024 * 1024;

std::optional<QString> subtitleText(const QString &path, uint64_t encoding)
{
    if (path.isEmpty())
        return std::nullopt;
    QString why;
    const QByteArray bytes
        = Platform::BoundedFile::read(path, kMaxSubtitleBytes, "subtitle file", &why);
    if (!why.isEmpty()) {
        qCWarning(lcVelmora).noquote() << "subtitle not read:" << why;
        return std::nullopt;
    }
    return SubtitleTextEncoding::readText(bytes, encoding);
}

} // namespace

bool VCMovie::openSubtitlePath(const QString &path)
{
    setSubtitlePath(path);
    const auto decoded = std::dynamic_pointer_cast<LMFFMovie>(movie());
    if (!decoded)
        return false;
    bool opened = false;
    if (const auto text = subtitleText(path, subtitleEncoding())) {
        const QString copy = FileManagerExtention::tempFilePath(
            QStringLiteral("open-Subtitle-Path"), QFileInfo(path).suffix());
        if (!copy.isEmpty()) {
            QSaveFile out(copy);
            if (out.open(QIODevice::WriteOnly) && out.write(text->toUtf8()) >= 0 && out.commit())
                opened = decoded->openSubtitle(copy);
            QFile::remove(copy);
        }
    }
    if (!opened)
        decoded->openSubtitle(QString());
    qCDebug(lcVelmora) << "subtitle" << int(decoded->hasSubtitle()) << path;
    return decoded->hasSubtitle();
}
