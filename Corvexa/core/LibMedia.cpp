#include "core/LibMedia.h"

#include "core/LMHelper.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace {

// ICU answers an unknown code with the code itself; that counts as no name.
QString languageName(const QString &code)
{
    if (code.isEmpty())
        return {}; // ICU would name the root locale "Unknown language"
    const icu::Locale locale(code.toUtf8().constData());
    if (locale.isBogus())
        return {};
    icu::UnicodeString display;
    locale.getDisplayLanguage(display);
    const QString name(reinterpret_cast<const QChar *>(display.getBuffer()), display.length());
    if (name.compare(code, Qt::CaseInsensitive) == 0
        || name.compare(QString::fromUtf8(locale.getLanguage()), Qt::CaseInsensitive) == 0)
        return {};
    return name;
}

} // namespace

QString LibMedia::displayStringForLanguage(const QString &code)
{
    QString name = languageName(code);
    if (name.isEmpty() && code.size() >= 3)
        name = languageName(code.left(2));
    if (name.isEmpty())
        name = languageName(QStringLiteral("en"));
    if (name.isEmpty())
        name = code;
    return name;
}

void LibMedia::timeProfileBlock(const std::function<void()> &block)
{
    static LMHelper::TimeProfile profile;
    profile.run(block);
}
