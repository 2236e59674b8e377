#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// The text encodings a subtitle file may be read in, by the identifiers that clips store
// (subtitleEncoding; projects keep the numbers), and the reading of a file's bytes: in the
// encoding chosen, else in the one detected, else in the first of the list that reads it.
// The media engine is always handed UTF-8.
class SubtitleTextEncoding
{
public:
    static constexpr uint64_t Automatic = 0;
    static constexpr uint64_t UTF8 = 4;
    static constexpr uint64_t ISOLatin1 = 5;
    static constexpr uint64_t ShiftJIS = 8;
    static constexpr uint64_t JapaneseEUC = 3;
    static constexpr uint64_t MacKorean = 0x80000003;
    static constexpr uint64_t GB18030 = 0x80000632;
    static constexpr uint64_t Big5 = 0x80000A03;

    struct Entry
    {
        uint64_t encoding;
        QString name; // as the encoding menu shows it
        const char *charset; // the converter's name; null for Automatic
    };
    // "Automatic", "Unicode (UTF-8)", "Western (ISO Latin 1)", "Japanese (Shift JIS)",
    // "Japanese (EUC)", "Korean (Mac OS)", "Chinese (GB 18030)", "Traditional Chinese (Big 5)".
    static const std::vector<Entry> &subtitleeEncodings();

    // The bytes as text in that encoding; nothing for Automatic, an identifier not in the
    // list, or bytes that are not text in it. A leading byte-order mark is dropped.
    static std::optional<QString> decode(const QByteArray &bytes, uint64_t encoding);
    // The bytes as text in the encoding they look like; nothing when none reads them.
    static std::optional<QString> detect(const QByteArray &bytes);
    // decode in the chosen encoding (unless Automatic), else detect, else decode in each
    // entry of the list in turn.
    static std::optional<QString> readText(const QByteArray &bytes, uint64_t encoding);
};
