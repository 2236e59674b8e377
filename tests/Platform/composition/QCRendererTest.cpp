/*
 * Checks how compositions are read, refused and drawn. The helpers build property lists as text,
 * so a test states just the program name and its parameters. That text becomes a composition, a
 * renderer is made from it with a pixel size, inputs are set by key, a frame is rendered, and the
 * picture or output values are read back. Inputs stay set between frames, which lets a test change
 * one value and render again. The last test asks the program factory directly, with no composition
 * or renderer between.
 */
#include "TestSupport.h"
#include <composition/CompositionProgram.h>
#include <composition/QCComposition.h>
#include <composition/QCRenderer.h>
#include <graphics/ImageKernels.h>

#include <QImage>
#include <QVariantList>
#include <QVariantMap>

#include <gtest/gtest.h>

using Platform::CIImage;
using Platform::QCComposition;
using Platform::QCRenderer;

namespace {

// The body goes in unescaped, so callers pass ready XML elements, and a stray "&" or "<" in a
// value would break the list.
QByteArray plist(const QString &dictBody)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<plist version=\"1.0\"><dict>%1</dict></plist>\n")
        .arg(dictBody)
        .toUtf8();
}

// Both texts are filled in by one arg() call with two arguments, so a "%2" inside the program name
// would not be replaced again by the parameters. The format number is fixed at 1; the refusal
// cases that need another format or none call plist() themselves.
QByteArray compositionData(const QString &program, const QString &parameters)
{
    return plist(QStringLiteral("<key>CompositionFormat</key><integer>1</integer>"
                                "<key>Program</key><string>%1</string>"
                                "<key>Parameters</key><dict>%2</dict>")
                     .arg(program, parameters));
}

// No error pointer is passed, so a refusal would show up just as a null pointer handed to the
// renderer.
std::shared_ptr<const QCComposition> dissolve()
{
    return QCComposition::compositionWithData(
        compositionData("Transition", "<key>Transition</key><string>Dissolve</string>"));
}

// The image is wrapped in a QVariant because renderer inputs are set as variants, whatever their
// type.
QVariant picture(int w, int h)
{
    return QVariant::fromValue(CIImage::fromQImage(TestSupport::patternImage(w, h)));
}

} // namespace

TEST(QCComposition, loadsItsProgramAndParametersFromAFile)
{
    // The folder is asked for under a name of its own, and the file must be written before the
    // load. The asserts end the test early because the lines after them dereference the
    // composition.
    const QString path = TestSupport::freshFolder("composition") + "/Sequence.qtz";
    ASSERT_TRUE(TestSupport::writeFile(path,
        compositionData("PhotoSequence",
            "<key>Transition</key><string>Cube</string><key>PhotoDuration</key><real>4</real>")));
    QString error;
    const auto composition = QCComposition::compositionWithFile(path, &error);
    ASSERT_TRUE(composition) << qPrintable(error);
    EXPECT_EQ(composition->path(), path);
    EXPECT_EQ(composition->programName(), "PhotoSequence");
    EXPECT_DOUBLE_EQ(composition->parameters().at("PhotoDuration").toDouble(), 4);
    // List equality also fixes the order of the keys, not just which ones there are.
    EXPECT_EQ(composition->inputKeys(), QStringList({ "Time", "Images", "BackgroundImage" }));
    EXPECT_TRUE(composition->outputKeys().isEmpty());
}

TEST(QCComposition, refusesWhatIsNoCompositionOfOurs)
{
    // The reason is a fragment looked for anywhere in the error text, so the wording around it may
    // change without breaking the case.
    struct Case
    {
        const char *what;
        QByteArray data;
        const char *reason;
    };
    // The cases go from the outer layer inwards: the bytes, the top-level type, the format number,
    // the program name, then that program's parameters. Each of the later ones is valid up to the
    // point it tests; "Spin", for example, has format 1 and a known program, so just the
    // transition can be refused.
    const Case cases[] = {
        { "not a property list", "hello", "the composition is not a property list" },
        { "an array", "<plist version=\"1.0\"><array/></plist>", "not a property list dictionary" },
        { "no format", plist("<key>Program</key><string>Transition</string>"), "format" },
        { "another format", plist("<key>CompositionFormat</key><integer>2</integer>"), "format" },
        { "unknown program", compositionData("Fireworks", ""),
            "no drawing program named \"Fireworks\"" },
        { "unknown transition",
            compositionData("Transition", "<key>Transition</key><string>Spin</string>"),
            "no transition named \"Spin\"" },
        { "parameters not a dictionary",
            plist("<key>CompositionFormat</key><integer>1</integer><key>Program</key>"
                  "<string>Transition</string><key>Parameters</key><string>x</string>"),
            "no dictionary" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new string per case keeps the message of one refusal from satisfying the check of the
        // next.
        QString error;
        EXPECT_FALSE(QCComposition::compositionWithData(c.data, &error));
        EXPECT_TRUE(error.contains(QLatin1String(c.reason))) << qPrintable(error);
    }
    QString error;
    // A file that cannot be loaded puts its path at the front of the message, so the reader knows
    // which file was meant.
    EXPECT_FALSE(QCComposition::compositionWithFile("/nonexistent/x.qtz", &error));
    EXPECT_TRUE(error.startsWith("/nonexistent/x.qtz")) << qPrintable(error);
}

TEST(QCRenderer, sizesAreTruncatedToWholePixelsAndAZeroSideIsRefused)
{
    // Rounding would give 961 x 721 here; the expected 960 x 720 shows the fractions are cut off.
    EXPECT_EQ(QCRenderer::offscreenPixelSize(QSizeF(960.6, 720.9)), QSize(960, 720));
    const TestSupport::LogCapture log("platform");
    // The height 0.5 is positive but is cut to 0, so the check has to hold for the whole-pixel
    // size too. NaN matters because it compares false with everything and slips past a plain "less
    // than one" test. 100000 stands for a side that is too large.
    for (const QSizeF bad : { QSizeF(0, 720), QSizeF(720, 0.5), QSizeF(-4, 10),
             QSizeF(std::nan(""), 10), QSizeF(100000, 10) })
        EXPECT_FALSE(QCRenderer::offscreenPixelSize(bad)) << bad.width() << "x" << bad.height();
    // Five bad sizes must give five log lines. The count compares whole lines, so the spelling
    // here has to match the logged text exactly.
    EXPECT_EQ(log.lines().count("Invilidate Size"), 5) << qPrintable(log.lines().join('|'));
}

TEST(QCRenderer, inputsAreTheCompositionsAndAFrameIsAPureFunctionOfThem)
{
    // A transition takes its progress as "InputTime", while the photo sequence takes "Time"; a key
    // the program lacks is answered with false.
    QCRenderer renderer(dissolve(), QSize(64, 48));
    EXPECT_EQ(renderer.size(), QSize(64, 48));
    EXPECT_FALSE(renderer.setValueForInputKey(1, "Time")); // not an input of a transition
    EXPECT_TRUE(renderer.setValueForInputKey(picture(64, 48), "Image1"));
    EXPECT_TRUE(renderer.setValueForInputKey(picture(32, 24), "Image2"));
    EXPECT_TRUE(renderer.setValueForInputKey(0.4, "InputTime"));
    EXPECT_TRUE(renderer.snapshotCIImage().isNull()); // before the first frame
    ASSERT_TRUE(renderer.renderAtTime(0.4));
    // Both forms of the first frame are taken before the second render, so they can be compared
    // with what comes after it.
    const QImage first = renderer.snapshotImage();
    const CIImage kept = renderer.snapshotCIImage();
    ASSERT_TRUE(renderer.renderAtTime(0.4));
    EXPECT_EQ(renderer.snapshotImage(), first);
    // The kept frame is its own: the next frame drew into a new buffer.
    EXPECT_EQ(kept.render(QRectF(0, 0, 64, 48)), first);
    // An invalid variant is accepted as a value and clears the input, which then reads back as
    // invalid.
    EXPECT_TRUE(renderer.setValueForInputKey(QVariant(), "Image2"));
    EXPECT_FALSE(renderer.valueForInputKey("Image2").isValid());
}

// A photo held without motion is drawn once: the later frames of the hold are that canvas
// (one buffer). Every frame is the one a renderer drawing only it gives, and new inputs draw
// again.
TEST(QCRenderer, aHeldPhotoIsDrawnOnceAndEachFrameIsAsDrawnAlone)
{
    // The widths tell the photos apart: photos(0) gives 40 and 48 pixels, photos(1) gives 48 and
    // 56. Both lists hold two photos, so swapping them changes the pictures but not the timing.
    const auto photos = [](int first) {
        QVariantList images;
        for (int i = 0; i < 2; ++i)
            images << QVariantMap { { "Image", picture(40 + 8 * (first + i), 30) } };
        return images;
    };
    struct Case
    {
        const char *motion;
        bool held; // some frames are the frame before
    };
    for (const Case c : { Case { "None", true }, Case { "PanZoom", false } }) {
        SCOPED_TRACE(c.motion);
        const auto composition = QCComposition::compositionWithData(compositionData("PhotoSequence",
            QStringLiteral("<key>Transition</key><string>Dissolve</string>"
                           "<key>PhotoDuration</key><real>2</real>"
                           "<key>TransitionDuration</key><real>0.5</real>"
                           "<key>Motion</key><string>%1</string>")
                .arg(c.motion)));
        ASSERT_TRUE(composition);
        // The reference picture comes from a renderer with no earlier frames, so nothing can be
        // reused in it. The moment is chosen by the "Time" input; renderAtTime() gets 0 here and
        // in the loop below.
        const auto alone = [&](double t, const QVariantList &images) {
            QCRenderer fresh(composition, QSize(64, 48));
            fresh.setValueForInputKey(images, "Images");
            fresh.setValueForInputKey(t, "Time");
            fresh.renderAtTime(0);
            return fresh.snapshotImage();
        };
        QCRenderer renderer(composition, QSize(64, 48));
        renderer.setValueForInputKey(photos(0), "Images");
        int kept = 0;
        CIImage last;
        for (int n = 0; n < 40; ++n) {
            // Dividing the counter avoids the drift of adding 0.1 repeatedly. The last value is 39
            // / 10.0, the same double as the literal 3.9 used after the loop.
            const double t = n / 10.0;
            renderer.setValueForInputKey(t, "Time");
            ASSERT_TRUE(renderer.renderAtTime(0));
            const CIImage frame = renderer.snapshotCIImage();
            // On the first round the frame is compared with a null image, so at most 39 of the 40
            // frames can count as kept.
            kept += Platform::ImageKernels::samePicture(frame, last, false) ? 1 : 0;
            EXPECT_EQ(renderer.snapshotImage(), alone(t, photos(0))) << t;
            last = frame;
        }
        if (c.held)
            EXPECT_GT(kept, 20);
        else
            EXPECT_EQ(kept, 0);
        // Other photos at a held time: drawn again.
        renderer.setValueForInputKey(photos(1), "Images");
        // "Time" still holds 3.9 from the loop, so the photos are the one input that changed.
        ASSERT_TRUE(renderer.renderAtTime(0));
        EXPECT_FALSE(Platform::ImageKernels::samePicture(renderer.snapshotCIImage(), last, false));
        EXPECT_EQ(renderer.snapshotImage(), alone(3.9, photos(1)));
    }
}

TEST(QCRenderer, theIndexProgramNamesThePhotosOfTheNextSeconds)
{
    // With one second per photo and a half-second transition, photo n starts to appear at n - 0.5.
    // At 3.6 the lookahead reaches 4.85, which takes in photo 5 (from 4.5) but not photo 6 (from
    // 5.5). At 0 it reaches 1.25, short of photo 2 at 1.5.
    const auto index = QCComposition::compositionWithData(compositionData("PhotoIndex",
        "<key>PhotoDuration</key><real>1</real><key>TransitionDuration</key><real>0.5</real>"
        "<key>Lookahead</key><real>1.25</real>"));
    ASSERT_TRUE(index);
    QCRenderer renderer(index, QSize(10, 10));
    EXPECT_EQ(renderer.outputKeys(), QStringList { "Indexs" });
    renderer.setValueForInputKey(8, "Count");
    // The output is a map, whose values come in key order, so the numbers are sorted before they
    // are compared.
    auto indexesAt = [&](double time) {
        renderer.setValueForInputKey(time, "Time");
        renderer.renderAtTime(0);
        QList<int> found;
        for (const QVariant &v : renderer.valueForOutputKey("Indexs").toMap().values())
            found << v.toInt();
        std::sort(found.begin(), found.end());
        return found;
    };
    EXPECT_EQ(indexesAt(3.6), QList<int>({ 3, 4, 5 })); // 3 now, 4 next, 5 from 4.5 on
    EXPECT_EQ(indexesAt(0), QList<int>({ 0, 1 }));
    EXPECT_EQ(indexesAt(50), QList<int>({ 7 })); // past the end: the last photo
    // With no photos there is no last one to fall back on, and the result is empty instead of
    // index 0 or -1.
    renderer.setValueForInputKey(0, "Count");
    EXPECT_TRUE(indexesAt(1).isEmpty());
    EXPECT_TRUE(renderer.snapshotCIImage().isNull()); // it draws no picture
}

TEST(CompositionProgram, everyProgramIsListedAndMade)
{
    EXPECT_EQ(Platform::CompositionProgram::programNames(),
        QStringList({ "PhotoSequence", "PhotoIndex", "Transition" }));
    QString error;
    EXPECT_TRUE(Platform::CompositionProgram::make(
        "PhotoSequence", { { "Transition", QStringLiteral("Push") } }, &error));
    // A missing "Transition" parameter is looked up as an empty name, so it is refused like an
    // unknown one and not replaced by a default.
    EXPECT_FALSE(Platform::CompositionProgram::make("PhotoSequence", {}, &error));
    EXPECT_EQ(error, "no transition named \"\"");
}
