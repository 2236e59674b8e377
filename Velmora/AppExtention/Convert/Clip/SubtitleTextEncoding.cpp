#include "AppExtention/Convert/Clip/SubtitleTextEncoding.h"

#include "AppExtention/VelmoraLog.h"

#include <unicode/ucnv.h>
#include <unicode/ucsdet.h>

#include <memory>

namespace {

std::optional<QString> convert(const QByteArray &bytes, const char *charset)
{
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<UConverter, void (*)(UConverter *)> converter(
        ucnv_open(charset, &status), ucnv_close);
    if (U_FAILURE(status) || !converter)
        return std::nullopt;
    // A byte sequence that is not text in the encoding fails the reading, rather than
    // turning into replacement characters.
    ucnv_setToUCallBack(
        converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    if (U_FAILURE(status))
        return std::nullopt;
    // No encoding of the list gives more UTF-16 units than bytes, plus one for the end.
    QString text(bytes.size() + 1, Qt::Uninitialized);
    const int32_t length = ucnv_toUChars(converter.get(), reinterpret_cast<UChar *>(text.data()),
        int32_t(text.size()), bytes.constData(), int32_t(bytes.size()), &status);
    if (U_FAILURE(status) || length < 0 || length > text.size())
        return std::nullopt;
    text.truncate(length);
    if (text.startsWith(QChar(0xfeff)))
        text.remove(0, 1);
    return text;
}

} // namespace

const std::vector<SubtitleTextEncoding::Entry> &SubtitleTextEncoding::subtitleeEncodings()
{
    // Korean (Mac OS) has no converter of its own; Windows code page 949 reads the Hangul
    // of both.
    static const std::vector<Entry> entries = {
        { Automatic, QStringLiteral("Automatic"), nullptr },
        { UTF8, QStringLiteral("Unicode (UTF-8)"), "UTF-8" },
        { ISOLatin1, QStringLiteral("Western (ISO Latin 1)"), "ISO-8859-1" },
        { ShiftJIS, QStringLiteral("Japanese (Shift JIS)"), "Shift_JIS" },
        { JapaneseEUC, QStringLiteral("Japanese (EUC)"), "EUC-JP" },
        { MacKorean, QStringLiteral("Korean (Mac OS)"), "windows-949" },
        { GB18030, QStringLiteral("Chinese (GB 18030)"), "GB18030" },
        { Big5, QStringLiteral("Traditional Chinese (Big 5)"), "Big5" },
    };
    return entries;
}

std::optional<QString> SubtitleTextEncoding::decode(const QByteArray &bytes, uint64_t encoding)
{
    for (const Entry &entry : subtitleeEncodings())
        if (entry.encoding == encoding && entry.charset)
            return convert(bytes, entry.charset);
    return std::nullopt;
}

std::optional<QString> SubtitleTextEncoding::detect(const QByteArray &bytes)
{
    // Text that reads as UTF-8 is taken as such: the detector is unsure of short files.
    if (auto text = convert(bytes, "UTF-8"))
        return text;
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<UCharsetDetector, void (*)(UCharsetDetector *)> detector(
        ucsdet_open(&status), ucsdet_close);
    if (U_FAILURE(status) || !detector)
        return std::nullopt;
    ucsdet_setText(detector.get(), bytes.constData(), int32_t(bytes.size()), &status);
    const UCharsetMatch *match = ucsdet_detect(detector.get(), &status);
    if (U_FAILURE(status) || !match)
        return std::nullopt;
    const char *name = ucsdet_getName(match, &status);
    if (U_FAILURE(status) || !name)
        return std::nullopt;
    return convert(bytes, name);
}

std::optional<QString> SubtitleTextEncoding::readText(const QByteArray &bytes, uint64_t encoding)
{
    if (encoding != Automatic) {
        if (auto text = decode(bytes, encoding))
            return text;
    }
    if (auto text = detect(bytes))
        return text;
    for (const Entry &entry : subtitleeEncodings()) {
        qCDebug(lcVelmora) << "test" << entry.name;
        if (entry.charset) {
            if (auto text = convert(bytes, entry.charset))
                return text;
        }
    }
    return std::nullopt;
}
