#pragma once

#include <QSizeF>
#include <QString>

#include <cstdint>

// Two disc-format decisions the application needs outside production: the design size of a
// menu page, and whether a new disc defaults to NTSC. No state; callable from any thread.
class DVDFuncLib
{
public:
    // 640 x 480 for aspect 0 (4:3), 854 x 480 for any other value; the authoring library's.
    static QSizeF menuSizeForAspectType(int64_t aspect);

    // True when the current locale's country code is exactly one of "US", "JP", "CA", "KR",
    // "TW" (the NTSC countries among the application's markets); the caller then sets the
    // disc to NTSC, else to PAL.
    static bool isDefaultUseDVDNTSC();

    // The country code of the current locale: the territory of the POSIX locale named by
    // LC_ALL, else LC_CTYPE, else LANG, read at every call; empty when it names none
    // ("C", "POSIX", "de" or nothing).
    static QString currentCountryCode();
    // The territory of a POSIX locale name, language[_territory][.codeset][@modifier], as
    // written ("en_US.UTF-8" gives "US", "en_us" gives "us"); empty when there is none.
    static QString countryCodeOfLocaleName(const QString &name);
};
