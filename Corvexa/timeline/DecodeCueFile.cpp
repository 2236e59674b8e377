#include "timeline/DecodeCueFile.h"

#include <QRegularExpression>

#include <cmath>

namespace {

// The leading integer of a text, as a lenient number reading gives it: leading blanks, an
// optional sign, digits up to the first other character; 0 when there are none.
int64_t leadingInteger(const QString &text)
{
    int i = 0;
    const int n = int(text.size());
    while (i < n && text.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < n && (text.at(i) == u'-' || text.at(i) == u'+')) {
        negative = text.at(i) == u'-';
        ++i;
    }
    int64_t value = 0;
    for (; i < n && text.at(i) >= u'0' && text.at(i) <= u'9'; ++i) {
        value = value * 10 + (text.at(i).unicode() - u'0');
        if (value > INT32_MAX)
            return negative ? INT32_MIN : INT32_MAX;
    }
    return negative ? -value : value;
}

QStringList linesOf(const QString &text)
{
    // Any line ending: LF, CRLF, CR and the Unicode separators.
    static const QRegularExpression endings(QStringLiteral("\r\n|[\n\r\u0085\u2028\u2029]"));
    return text.split(endings);
}

} // namespace

namespace DecodeCueFile {

QStringList componentsSeparatedByCueSpace(const QString &line)
{
    QStringList tokens;
    QString token;
    QChar quote; // null while no quoted section is open
    auto flush = [&] {
        if (!token.isEmpty())
            tokens.append(token);
        token.clear();
    };
    for (const QChar c : line) {
        if (!quote.isNull()) {
            if (c == quote) {
                flush();
                quote = QChar();
            } else {
                token.append(c);
            }
        } else if (c == u' ' || c == u'\t') {
            flush();
        } else if (c == u'"' || c == u'\'') {
            token.clear();
            quote = c;
        } else {
            token.append(c);
        }
    }
    flush();
    return tokens;
}

int64_t fftimeFromCueTime(const QString &time)
{
    const QStringList parts = time.split(u':');
    if (parts.size() != 3)
        return 0;
    const int64_t minutes = leadingInteger(parts.at(0));
    const int64_t seconds = leadingInteger(parts.at(1));
    const int64_t frames = leadingInteger(parts.at(2));
    // Cue frames are 1/75 s; the frame term is fractional until the sum is truncated.
    return int64_t(std::trunc(
        double(minutes * 60 * 1000000 + seconds * 1000000) + double(frames) * 1000000 / 75.0));
}

std::vector<Platform::ValueMap> decodeCueString(const QString &text)
{
    std::vector<Platform::ValueMap> tracks;
    QString file; // the FILE in effect
    for (const QString &line : linesOf(text)) {
        const QStringList tokens = componentsSeparatedByCueSpace(line);
        if (tokens.isEmpty())
            continue;
        const QString keyword = tokens.first().toLower();
        Platform::ValueMap *track = tracks.empty() ? nullptr : &tracks.back();
        if (keyword == u"file") {
            if (tokens.size() == 3)
                file = tokens.at(1);
        } else if (keyword == u"track") {
            Platform::ValueMap added;
            // Each track plays from the file named before it, not from the sheet's last one.
            if (!file.isEmpty())
                added[QStringLiteral("file")] = file;
            tracks.push_back(std::move(added));
        } else if (keyword == u"title" || keyword == u"performer") {
            // `TITLE ""` splits into the keyword alone: it names nothing.
            if (track && tokens.size() >= 2)
                (*track)[keyword] = tokens.last();
        } else if (keyword == u"index") {
            if (!track || tokens.size() != 3)
                continue;
            const int64_t number = leadingInteger(tokens.at(1));
            const int64_t time = fftimeFromCueTime(tokens.last());
            if (number == 1)
                (*track)[QStringLiteral("track_start")] = time;
            else if (number == 0)
                (*track)[QStringLiteral("gap_start")] = time;
        }
    }

    int64_t next = 0;
    QString nextFile;
    for (auto it = tracks.rbegin(); it != tracks.rend(); ++it) {
        Platform::ValueMap &track = *it;
        auto timeOf = [&track](const char *key) {
            const auto found = track.find(QString::fromLatin1(key));
            return found == track.end() ? int64_t(0) : found->second.toInt64();
        };
        const int64_t start = std::max(timeOf("gap_start"), timeOf("track_start"));
        track[QStringLiteral("start")] = start;
        const auto found = track.find(QStringLiteral("file"));
        const QString trackFile = found == track.end() ? QString() : found->second.toString();
        // Times restart in every file: the next track ends this one only within one file.
        if (it != tracks.rbegin() && trackFile == nextFile && start < next)
            track[QStringLiteral("stop")] = next;
        next = start;
        nextFile = trackFile;
    }
    return tracks;
}

} // namespace DecodeCueFile
