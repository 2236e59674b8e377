#include "AppExtention/Convert/DVDFuncLib.h"

#include <menus/DVDMenu.h>

#include <QStringList>

QSizeF DVDFuncLib::menuSizeForAspectType(int64_t aspect)
{
    return DVDMenu::menuSizeForAspectType(DVDAspectType(aspect));
}

bool DVDFuncLib::isDefaultUseDVDNTSC()
{
    static const QStringList ntsc = { QStringLiteral("US"), QStringLiteral("JP"),
        QStringLiteral("CA"), QStringLiteral("KR"), QStringLiteral("TW") };
    // Compared as written: "us" or "USA" is no country code of the list.
    return ntsc.contains(currentCountryCode(), Qt::CaseSensitive);
}

QString DVDFuncLib::currentCountryCode()
{
    // The POSIX order of precedence for the character category, which carries the user's
    // territory (LC_MESSAGES only picks the language of texts); an empty variable counts as
    // unset.
    for (const char *variable : { "LC_ALL", "LC_CTYPE", "LANG" }) {
        const QString name = qEnvironmentVariable(variable);
        if (!name.isEmpty())
            return countryCodeOfLocaleName(name);
    }
    return {};
}

QString DVDFuncLib::countryCodeOfLocaleName(const QString &name)
{
    QString rest = name;
    for (const QChar end : { QLatin1Char('@'), QLatin1Char('.') }) {
        const qsizetype at = rest.indexOf(end);
        if (at >= 0)
            rest.truncate(at);
    }
    const qsizetype underscore = rest.indexOf(QLatin1Char('_'));
    return underscore < 0 ? QString() : rest.mid(underscore + 1);
}
