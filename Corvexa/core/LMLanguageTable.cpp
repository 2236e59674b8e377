// The QuickTime 'mdhd' language indexes: ISO 639-2 code and English name per index.
#include "core/LMFFTypes.h"

#include <array>

namespace {

// One row of the table. A row's position is its language index, so rows must not be reordered,
// inserted or removed; an unused index keeps an empty row. The two gaps are marked differently:
// code is never null and can be read without a check, while name must be tested for null first.
struct Language
{
    const char *code; // ISO 639-2 as FFmpeg's table spells it; empty when the index has none
    const char *name; // null when the index has no name
};

// Follows FFmpeg's mov_mdhd_language_map (libavformat does not export it), except that
// Sami, Farsi, Sinhala, Kinyarwanda and Nyanja (29, 31, 76, 90, 92) have no code here, as
// in the older FFmpeg table this list comes from, so the language menus leave them out.
// Two-letter codes are padded with a space, as FFmpeg pads them.
constexpr std::array<Language, 139> kLanguages = { {
    { "eng", "English" }, // 0
    { "fra", "French" }, // 1
    { "ger", "German" }, // 2
    { "ita", "Italian" }, // 3
    { "dut", "Dutch" }, // 4
    { "sve", "Swedish" }, // 5
    { "spa", "Spanish" }, // 6
    { "dan", "Danish" }, // 7
    { "por", "Portuguese" }, // 8
    { "nor", "Norwegian" }, // 9
    { "heb", "Hebrew" }, // 10
    { "jpn", "Japanese" }, // 11
    { "ara", "Arabic" }, // 12
    { "fin", "Finnish" }, // 13
    { "gre", "Greek" }, // 14
    { "ice", "Icelandic" }, // 15
    { "mlt", "Maltese" }, // 16
    { "tur", "Turkish" }, // 17
    { "hr ", "Croatian" }, // 18
    { "chi", "Traditional Chinese" }, // 19
    { "urd", "Urdu" }, // 20
    { "hin", "Hindi" }, // 21
    { "tha", "Thai" }, // 22
    { "kor", "Korean" }, // 23
    { "lit", "Lithuanian" }, // 24
    { "pol", "Polish" }, // 25
    { "hun", "Hungarian" }, // 26
    { "est", "Estonian" }, // 27
    { "lav", "Lettish" }, // 28
    { "", "Sami" }, // 29
    { "fo ", "Faroese" }, // 30
    { "", "Farsi" }, // 31
    { "rus", "Russian" }, // 32
    { "chi", "Simplified Chinese" }, // 33
    { "", "Flemish" }, // 34
    { "iri", "Irish" }, // 35
    { "alb", "Albanian" }, // 36
    { "ron", "Romanian" }, // 37
    { "ces", "Czech" }, // 38
    { "slk", "Slovak" }, // 39
    { "slv", "Slovenian" }, // 40
    { "yid", "Yiddish" }, // 41
    { "sr ", "Serbian" }, // 42
    { "mac", "Macedonian" }, // 43
    { "bul", "Bulgarian" }, // 44
    { "ukr", "Ukrainian" }, // 45
    { "bel", "Belarusian" }, // 46
    { "uzb", "Uzbek" }, // 47
    { "kaz", "Kazakh" }, // 48
    { "aze", "Azerbaijani" }, // 49
    { "aze", "AzerbaijanAr" }, // 50
    { "arm", "Armenian" }, // 51
    { "geo", "Georgian" }, // 52
    { "mol", "Moldavian" }, // 53
    { "kir", "Kirghiz" }, // 54
    { "tgk", "Tajiki" }, // 55
    { "tuk", "Turkmen" }, // 56
    { "mon", "Mongolian" }, // 57
    { "", "MongolianCyr" }, // 58
    { "pus", "Pashto" }, // 59
    { "kur", "Kurdish" }, // 60
    { "kas", "Kashmiri" }, // 61
    { "snd", "Sindhi" }, // 62
    { "tib", "Tibetan" }, // 63
    { "nep", "Nepali" }, // 64
    { "san", "Sanskrit" }, // 65
    { "mar", "Marathi" }, // 66
    { "ben", "Bengali" }, // 67
    { "asm", "Assamese" }, // 68
    { "guj", "Gujarati" }, // 69
    { "pa ", "Punjabi" }, // 70
    { "ori", "Oriya" }, // 71
    { "mal", "Malayalam" }, // 72
    { "kan", "Kannada" }, // 73
    { "tam", "Tamil" }, // 74
    { "tel", "Telugu" }, // 75
    { "", "Sinhala" }, // 76
    { "bur", "Burmese" }, // 77
    { "khm", "Khmer" }, // 78
    { "lao", "Lao" }, // 79
    { "vie", "Vietnamese" }, // 80
    { "ind", "Indonesian" }, // 81
    { "tgl", "Tagalog" }, // 82
    { "may", "MalayRoman" }, // 83
    { "may", "MalayArabic" }, // 84
    { "amh", "Amharic" }, // 85
    { "tir", nullptr }, // 86, Tigrinya: a code but no name, so never offered
    { "orm", "Oromo" }, // 87
    { "som", "Somali" }, // 88
    { "swa", "Swahili" }, // 89
    { "", "Kinyarwanda" }, // 90
    { "run", "Rundi" }, // 91
    { "", "Nyanja" }, // 92
    { "mlg", "Malagasy" }, // 93
    { "epo", "Esperanto" }, // 94
    { "", nullptr }, // 95
    { "", nullptr }, // 96
    { "", nullptr }, // 97
    { "", nullptr }, // 98
    { "", nullptr }, // 99
    { "", nullptr }, // 100
    { "", nullptr }, // 101
    { "", nullptr }, // 102
    { "", nullptr }, // 103
    { "", nullptr }, // 104
    { "", nullptr }, // 105
    { "", nullptr }, // 106
    { "", nullptr }, // 107
    { "", nullptr }, // 108
    { "", nullptr }, // 109
    { "", nullptr }, // 110
    { "", nullptr }, // 111
    { "", nullptr }, // 112
    { "", nullptr }, // 113
    { "", nullptr }, // 114
    { "", nullptr }, // 115
    { "", nullptr }, // 116
    { "", nullptr }, // 117
    { "", nullptr }, // 118
    { "", nullptr }, // 119
    { "", nullptr }, // 120
    { "", nullptr }, // 121
    { "", nullptr }, // 122
    { "", nullptr }, // 123
    { "", nullptr }, // 124
    { "", nullptr }, // 125
    { "", nullptr }, // 126
    { "", nullptr }, // 127
    { "wel", "Welsh" }, // 128
    { "baq", "Basque" }, // 129
    { "cat", "Catalan" }, // 130
    { "lat", "Latin" }, // 131
    { "que", "Quechua" }, // 132
    { "grn", "Guarani" }, // 133
    { "aym", "Aymara" }, // 134
    { "tat", "Tatar" }, // 135
    { "uig", "Uighur" }, // 136
    { "dzo", "Dzongkha" }, // 137
    { "jav", "JavaneseRom" }, // 138
} };

} // namespace

QString lm_get_mov_iso639_2_lang_code_by_index(int index)
{
    // Checked before the array is indexed, because operator[] does no range check; the last valid
    // index is 138.
    if (index < 0 || index >= int(kLanguages.size()))
        return {};
    // The padding stays in the result, so index 18 gives "hr " with its space. Index 29 is in
    // range but gives an empty string.
    return QString::fromLatin1(kLanguages[index].code);
}

const QMap<QString, QString> &lm_get_mov_iso639_2_lang_display_map()
{
    // The language guarantees that a local static is initialised once even when threads arrive
    // together, and the map is const afterwards, so callers can read the shared reference without
    // a lock.
    static const QMap<QString, QString> map = [] {
        QMap<QString, QString> names;
        for (int i = 0; i < int(kLanguages.size()); ++i) {
            // Only the name decides, so languages without a code, such as Sami at 29, are in the
            // map too. Index 86 and indexes 95 to 127 are left out, which leaves 105 entries.
            if (kLanguages[i].name)
                names.insert(QString::number(i), QString::fromLatin1(kLanguages[i].name));
        }
        return names;
    }();
    return map;
}

QStringList lm_get_mov_iso639_2_lang_displays()
{
    const QMap<QString, QString> &names = lm_get_mov_iso639_2_lang_display_map();
    QStringList displays;
    // Counts through the indexes instead of iterating the map, whose string keys sort as text and
    // would put "10" before "2".
    for (int i = 0; i < int(kLanguages.size()); ++i) {
        // Skips the named rows without a code as well as the empty ones. A position in the result
        // is therefore not a language index: with 29 and 31 skipped, Russian, index 32, is at
        // position 30.
        if (*kLanguages[i].code == '\0')
            continue;
        const QString name = names.value(QString::number(i));
        // Index 86 passes the code check but is missing from the map, so value() returns an empty
        // string and the row is dropped here.
        if (!name.isEmpty())
            displays.append(name);
    }
    return displays;
}

// Goes from name to code only, and the code does not identify the row: both Chinese entries give
// "chi", and both Malay entries give "may".
QString lm_get_mov_iso639_2_lang_code(const QString &name)
{
    for (const Language &language : kLanguages) {
        // The null test comes first because a null QLatin1String equals an empty string; without
        // it an empty name would match index 86 and give "tir". The comparison is case-sensitive,
        // so "french" is not found. A named row without a code still matches, so "Sami" gives an
        // empty string, not the fallback.
        if (language.name && name == QLatin1String(language.name))
            return QString::fromLatin1(language.code);
    }
    // The fallback relies on English staying in row 0. The result does not tell a caller whether
    // the name was found.
    return QString::fromLatin1(kLanguages[0].code);
}
