#include "source/LMAssFrame.h"

#include <QRegularExpression>

namespace {

// Fields before the Text field: the old Dialogue line has Layer, Start, End, Style, Name,
// three margins and Effect; FFmpeg 5.1's line has ReadOrder and no times.
constexpr int kDialogueFieldsBeforeText = 9;
constexpr int kEventFieldsBeforeText = 8;

bool isDialogueLine(const QString &line)
{
    return line.trimmed().startsWith(QLatin1String("Dialogue:"), Qt::CaseInsensitive);
}

} // namespace

LMAssFrame::Range LMAssFrame::findAssTextString(const QString &string, Range range, int n)
{
    const qsizetype end = std::min(range.location + range.length, string.size());
    if (range.location < 0 || range.location > end)
        return { NotFound, 0 };
    const qsizetype comma = string.indexOf(QLatin1Char(','), range.location);
    if (comma < 0 || comma >= end)
        return { NotFound, 0 };
    const Range after { comma + 1, end - (comma + 1) };
    if (n < 2 || after.length == 0)
        return after;
    return findAssTextString(string, after, n - 1);
}

QString LMAssFrame::findAssTextString(const QString &string, int n)
{
    const Range range = findAssTextString(string, Range { 0, string.size() }, n);
    if (range.location == NotFound || range.length == 0)
        return {};
    return string.mid(range.location, range.length);
}

QString LMAssFrame::removeBraceFromTextString(const QString &string)
{
    if (string.isEmpty())
        return {};
    static const QRegularExpression braces(QStringLiteral("\\{[^\\}]*\\}"));
    QString text = string;
    return text.remove(braces);
}

void LMAssFrame::setAss(const QString &ass)
{
    m_ass = ass;
    m_dialog = dialogOf(ass);
}

QString LMAssFrame::dialogOf(const QString &ass)
{
    if (ass.isEmpty())
        return {};
    const int fields = isDialogueLine(ass) ? kDialogueFieldsBeforeText : kEventFieldsBeforeText;
    QString text = findAssTextString(ass, fields);
    if (text.isEmpty()) {
        const qsizetype last = ass.lastIndexOf(QLatin1Char(','));
        text = last < 0 ? ass : ass.mid(last + 1);
    }
    // Older decoders end the line with CR LF; that is no part of the text.
    while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    text = removeBraceFromTextString(text);
    text.replace(QLatin1String("\\N"), QLatin1String("\n"));
    text.replace(QLatin1String("\\n"), QLatin1String("\n"));
    return text;
}
