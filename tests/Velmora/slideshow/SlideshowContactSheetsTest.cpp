/*
 * Draws two contact sheets and saves them as PNG files. For the templates, a render engine is set
 * up with five photos per template and asked for frames at times worked out from the template's
 * time line; for the transitions, an off-screen renderer blends two sample photos. Both tests
 * gather rows of a name and its frames, and sheetOf lays them out. The checks cover frame size for
 * templates, the renderer for transitions, and that the saved file can be read again.
 */
#include "TestSupport.h"
#include "Transition/TransitionManager.h"
#include "Transition/TransitionQtzRenderer.h"
#include "slideshow/RenderController.h"
#include "slideshow/SlideshowRenderController.h"
#include "support/SlideshowFixtures.h"

#include <composition/PhotoTimeline.h>

#include <QDir>
#include <QFont>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

// Contact sheets for review, written into <build>/contact-sheets: every template at five
// times around its first transition, as the frame engine renders them, and every transition
// at five progress values. The tests check that they were written; people look at them.

namespace {

// Stands between the cells and also along the outer edge, which is why the sheet's width and
// height add it once more at the end.
constexpr int gap = 6;
constexpr int labelWidth = 150;

QString sheetFolder()
{
    const QString folder = TestSupport::buildDir() + "/contact-sheets";
    QDir().mkpath(folder);
    return folder;
}

// Rows of labelled frames of one size.
QImage sheetOf(const QList<QPair<QString, QList<QImage>>> &rows, QSize frame, int columns)
{
    // For five frames of 192 x 144 the sheet is 150 + 5 * 198 + 6 = 1146 wide, and each row takes
    // 150 of its height. Frames are drawn unscaled, so one larger than the given size would run
    // into its neighbour.
    QImage sheet(labelWidth + columns * (frame.width() + gap) + gap,
        int(rows.size()) * (frame.height() + gap) + gap, QImage::Format_RGB32);
    sheet.fill(QColor(40, 40, 44));
    QPainter p(&sheet);
    p.setPen(QColor(230, 230, 230));
    QFont font = p.font();
    font.setPixelSize(14);
    p.setFont(font);
    for (int r = 0; r < rows.size(); ++r) {
        const int y = gap + r * (frame.height() + gap);
        p.drawText(QRect(gap, y, labelWidth - 2 * gap, frame.height()),
            Qt::AlignVCenter | Qt::TextWordWrap, rows[r].first);
        for (int c = 0; c < rows[r].second.size(); ++c)
            p.drawImage(QPoint(labelWidth + c * (frame.width() + gap), y), rows[r].second[c]);
    }
    return sheet;
}

} // namespace

TEST(SlideshowContactSheets, everyTemplateAtFiveTimesAroundItsFirstTransition)
{
    const RenderController library(SlideshowFixtures::shippedPlugin());
    const QSize frame(192, 144);
    QList<QPair<QString, QList<QImage>>> rows;
    for (size_t i = 0; i < library.quartzsCount(); ++i) {
        const auto info = library.informationAtIndex(i);
        const QString name = info.at("QuartzName").toString();
        const Platform::PhotoTimeline line(info.at("NormalDuration").toDouble(),
            info.at("FirstRatio").toDouble(), info.at("LastRatio").toDouble(), 0);
        const auto transition = library.quartzItemWithInformation(info)
                                    ->oComposition()
                                    ->parameters()
                                    .at("TransitionDuration")
                                    .toDouble();
        // The transition is held to half of the first slot, so that in a template with short slots
        // the times below do not start before the photo has had its share.
        const double fade = std::min(transition, line.slotLength(0, 5) / 2);
        const double start = line.slotStart(1, 5) - fade;
        // The engine takes a library it may change, while this one is const, hence the cast.
        SlideshowRenderController engine(const_cast<RenderController &>(library));
        engine.setup(SlideshowFixtures::slideshowOf(name, 5), frame, 0);
        QList<QImage> frames;
        // With a fade of 1.2 s and a second slot starting at 5 s, start is 3.8 and the times are
        // 1.9, 4.1, 4.4, 4.7 and 6: the first photo at rest, three steps of the transition, and
        // the second photo a second after it.
        for (const double t : { start / 2, start + fade * 0.25, start + fade * 0.5,
                 start + fade * 0.75, start + fade + 1 }) {
            const QImage picture = SlideshowFixtures::pictureOf(engine.imageAtTime(t));
            ASSERT_EQ(picture.size(), frame) << qPrintable(name) << " at " << t;
            frames << picture;
        }
        rows.append({ name, frames });
    }
    const QImage sheet = sheetOf(rows, frame, 5);
    const QString path = sheetFolder() + "/slideshow-templates.png";
    ASSERT_TRUE(sheet.save(path)) << qPrintable(path);
    EXPECT_FALSE(QImage(path).isNull());
}

TEST(SlideshowContactSheets, everyTransitionAtFiveProgressValues)
{
    const TransitionManager catalogue(SlideshowFixtures::shippedTransitions());
    const QSize frame(213, 120);
    // Scaled until it covers the frame and then cut from the top left corner, so both photos have
    // exactly the frame's size and keep their proportions.
    const QImage a = SlideshowFixtures::samplePhoto(0)
                         .scaled(frame, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation)
                         .copy(QRect(QPoint(0, 0), frame));
    const QImage b = SlideshowFixtures::samplePhoto(2)
                         .scaled(frame, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation)
                         .copy(QRect(QPoint(0, 0), frame));
    const QImage black(SlideshowFixtures::resourcesDir() + "/Black.png");
    QList<QPair<QString, QList<QImage>>> rows;
    for (const QString &name : catalogue.allCompositionNamesResort()) {
        const auto renderer = TransitionQtzRenderer::initOffScreenWithSize(
            frame, catalogue.compositionForName(name));
        ASSERT_TRUE(renderer) << qPrintable(name);
        QList<QImage> frames;
        for (const double progress : { 0.0, 0.25, 0.5, 0.75, 1.0 }) {
            // The snapshot is taken right after its render, since the same renderer goes on to
            // draw the next progress value.
            renderer->renderAtTime(progress, a, b, black);
            frames << renderer->snapshotImage();
        }
        rows.append({ name, frames });
    }
    const QImage sheet = sheetOf(rows, frame, 5);
    const QString path = sheetFolder() + "/transitions.png";
    ASSERT_TRUE(sheet.save(path)) << qPrintable(path);
    // Reading the file back shows that a whole picture was written, beyond save() reporting
    // success.
    EXPECT_FALSE(QImage(path).isNull());
}
