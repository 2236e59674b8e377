/*
 * Checks how the bytes of a subtitle file become text. decode reads them strictly in one named
 * encoding and gives nothing when it can't, while readText tries the chosen encoding first and
 * then falls back to detection. The last test takes the same choice through a clip: the encoding
 * is set on it, the file is opened, and the text is read back from the movie by time.
 */
#include <AppExtention/Convert/Clip/SubtitleTextEncoding.h>
#include <AppExtention/Convert/Clip/VCMovie.h>

#include "TestSupport.h"
#include "support/ProjectFixtures.h"

#include <files/FileManagerExtention.h>
#include <source/LMFFMedia.h>
#include <timeline/LMFFMovie.h>

#include <gtest/gtest.h>

namespace {

using E = SubtitleTextEncoding;

TEST(SubtitleTextEncoding, EachEncodingOfTheListReadsItsText)
{
    struct Case
    {
        uint64_t encoding;
        QByteArray bytes;
        QString text;
    };
    // The UTF-8 bytes start with a byte-order mark that the expected text lacks, so decoding has
    // to strip it. Their literal is split because C, a and f are hex digits that would otherwise
    // run on into the escape before them.
    const Case cases[] = {
        { E::UTF8,
            QByteArray("\xef\xbb\xbf"
                       "Caf\xc3\xa9 \xe2\x9c\x93"),
            QStringLiteral("Café ✓") },
        { E::ISOLatin1, QByteArray("Caf\xe9"), QStringLiteral("Café") },
        { E::ShiftJIS, QByteArray("\x93\xfa\x96\x7b\x8c\xea"), QStringLiteral("日本語") },
        { E::JapaneseEUC, QByteArray("\xc6\xfc\xcb\xdc\xb8\xec"), QStringLiteral("日本語") },
        { E::MacKorean, QByteArray("\xc7\xd1\xb1\xb9\xbe\xee"), QStringLiteral("한국어") },
        { E::GB18030, QByteArray("\xd6\xd0\xce\xc4\xd7\xd6\xc4\xbb"), QStringLiteral("中文字幕") },
        { E::Big5, QByteArray("\xa4\xa4\xa4\xe5\xa6\x72\xb9\xf5"), QStringLiteral("中文字幕") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.encoding);
        const auto text = E::decode(c.bytes, c.encoding);
        ASSERT_TRUE(text);
        EXPECT_EQ(*text, c.text);
        // The chosen encoding wins over detection.
        EXPECT_EQ(E::readText(c.bytes, c.encoding), c.text);
    }
    // Seven encodings plus Automatic in front make eight, so an encoding added to the list fails
    // here until the count, and with it the table above, is looked at again.
    ASSERT_EQ(E::subtitleeEncodings().size(), 8u);
    EXPECT_EQ(E::subtitleeEncodings().front().name, QStringLiteral("Automatic"));
    EXPECT_EQ(E::subtitleeEncodings().back().encoding, E::Big5);
}

TEST(SubtitleTextEncoding, BytesThatAreNoTextInAnEncodingFallBack)
{
    // Latin 1 is no UTF-8; unknown identifiers and Automatic decode nothing themselves.
    EXPECT_FALSE(E::decode(QByteArray("Caf\xe9"), E::UTF8));
    EXPECT_FALSE(E::decode(QByteArray("abc"), E::Automatic));
    EXPECT_FALSE(E::decode(QByteArray("abc"), 12345));
    // A wrong choice is followed by detection, which reads text of the list.
    const auto detected = E::readText(QByteArray("Caf\xc3\xa9"), E::ShiftJIS);
    ASSERT_TRUE(detected);
    // With nothing chosen, c3 a9 is found to be the UTF-8 form of é. Empty input gives an engaged
    // result, not the absence that marks a failed read.
    const auto automatic = E::readText(QByteArray("Caf\xc3\xa9"), E::Automatic);
    EXPECT_EQ(automatic, QStringLiteral("Café"));
    EXPECT_TRUE(E::readText(QByteArray(), E::Automatic));
}

TEST(VCMovie, ASubtitleFileOpensInItsEncoding)
{
    const QString subtitle = ProjectFixtures::latin1Subtitle();
    ASSERT_FALSE(subtitle.isEmpty());
    const auto clip = VCMovie::movieWithPath(ProjectFixtures::video());
    ASSERT_TRUE(clip);
    const auto movie = std::dynamic_pointer_cast<LMFFMovie>(clip->movie());

    // The choice has to be in place first, as opening the file is what decodes it.
    clip->setSubtitleEncoding(E::ISOLatin1);
    EXPECT_TRUE(clip->openSubtitlePath(subtitle));
    EXPECT_EQ(clip->subtitlePath(), subtitle);
    ASSERT_TRUE(movie->subtitle());
    EXPECT_EQ(movie->subtitle()->subtitleStringAtTime(1000000), QStringLiteral("Café crème"));
    EXPECT_EQ(movie->subtitle()->subtitleStringAtTime(2000000), QStringLiteral("Noël"));
    // The UTF-8 copy handed over is gone.
    EXPECT_TRUE(TestSupport::filesIn(
        FileManagerExtention::tempFileDirectory(QStringLiteral("open-Subtitle-Path")))
                    .isEmpty());

    // A file that is no subtitle leaves the movie without one; the path is still the clip's.
    EXPECT_FALSE(clip->openSubtitlePath(ProjectFixtures::video()));
    EXPECT_FALSE(movie->subtitle());
    EXPECT_EQ(clip->subtitlePath(), ProjectFixtures::video());
    EXPECT_FALSE(clip->openSubtitlePath(QStringLiteral("/nonexistent/clip.srt")));
}

} // namespace
