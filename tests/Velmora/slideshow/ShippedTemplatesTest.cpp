/*
 * Checks the slideshow templates that come with the program: the property lists and the files they
 * name, the two compositions each template loads, and the frames these draw. Most tests walk
 * through one shared library by index, make renderers from a template's information and feed them
 * photos and a time. PhotoTimeline, built from the same numbers as the template, says where the
 * slots lie, so lists, compositions and time line have to agree. Of the photos, the index
 * composition names a range, and the main composition is compared with and without the photos
 * outside it.
 */
#include "TestSupport.h"
#include "slideshow/RenderController.h"
#include "slideshow/SlideshowRenderController.h"
#include "slideshow/SlideshowRenderer.h"
#include "slideshow/TolvaneRenderer.h"
#include "support/SlideshowFixtures.h"

#include <archive/KeyedUnarchiver.h>
#include <composition/PhotoTimeline.h>
#include <files/BundleResources.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QVariantList>
#include <QVariantMap>

#include <gtest/gtest.h>

using Platform::ValueMap;

namespace {

// Built at the first call and shared by the tests after that. It is handed out as const, and
// sized() works on a copy of the information, so one test cannot change what the next one reads.
const RenderController &shipped()
{
    static const RenderController library(SlideshowFixtures::shippedPlugin());
    return library;
}

// Reads the list straight from disk, past RenderController, so that a key is checked as it stands
// in the file. A file that cannot be opened marks the test as failed but does not stop it.
ValueMap rawList(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(path);
    return Platform::KeyedUnarchiver::propertyListValue(file.readAll()).toMap();
}

double number(const ValueMap &map, const char *key)
{
    return map.at(QLatin1String(key)).toDouble();
}

// The map is taken by value, so the library's information stays without a size; the renderers get
// the copy with the frame's width and height.
ValueMap sized(ValueMap info, double w, double h)
{
    info["RenderingWidth"] = w;
    info["RenderingHeight"] = h;
    return info;
}

// Photos outside first to last keep their place as an entry without "Image", since the
// compositions find a photo by its position. With the default limits the whole list is filled;
// photosFor(4, size, 0, 0) fills entry 0 and leaves three empty.
QVariantList photosFor(int count, QSizeF size, int first = 0, int last = 1 << 30)
{
    QVariantList images;
    for (int i = 0; i < count; ++i) {
        QVariantMap entry;
        if (i >= first && i <= last)
            entry.insert("Image",
                QVariant::fromValue(
                    SlideshowFixtures::photoSource(SlideshowFixtures::samplePhoto(i))(size).image));
        images << entry;
    }
    return images;
}

// Template time goes in through the "Time" input, while renderAtTime gets 0 for each frame. A
// frame that differs therefore differs because of its inputs.
QImage frameAt(Platform::QCRenderer &renderer, double time)
{
    renderer.setValueForInputKey(time, "Time");
    renderer.renderAtTime(0);
    return renderer.snapshotImage();
}

} // namespace

TEST(ShippedTemplates, sixToEightTemplatesEachWithEveryKey)
{
    const QStringList lists
        = BundleResources::filesBelow(SlideshowFixtures::shippedPlugin(), "plist");
    EXPECT_GE(lists.size(), 6);
    EXPECT_LE(lists.size(), 8);
    // The library must hold as many templates as there are lists on disk; a list it could not load
    // would make it fall short.
    ASSERT_EQ(size_t(lists.size()), shipped().quartzsCount());
    // Gathered over the loop and checked after it: one template that meets the condition is
    // enough.
    bool normalFour = false, unevenRatios = false;
    for (const QString &path : lists) {
        SCOPED_TRACE(qPrintable(path));
        const ValueMap raw = rawList(path);
        for (const char *key : { "QuartzName", "QuartzIndex", "ThumbnailName", "NormalDuration",
                 "MaxDuration", "FirstRatio", "LastRatio", "BestDuration", "BestCount" })
            EXPECT_TRUE(raw.count(QLatin1String(key))) << key;
        EXPECT_GE(raw.at("BestCount").toInt64(), 1);
        EXPECT_LE(raw.at("BestCount").toInt64(), 8);
        EXPECT_LE(number(raw, "NormalDuration"), number(raw, "MaxDuration"));
        normalFour = normalFour || number(raw, "NormalDuration") == 4;
        unevenRatios
            = unevenRatios || number(raw, "FirstRatio") != 1 || number(raw, "LastRatio") != 1;
        // Every file it names lies beside it.
        for (const char *key : { "QuartzName", "QuartzIndex", "ThumbnailName" })
            EXPECT_TRUE(QFileInfo(QFileInfo(path).dir().filePath(raw.at(key).toString())).isFile())
                << key;
    }
    // These two make sure that the time line tests below also run on a per-photo time other than
    // the default 5 s and on end slots that differ from the middle ones.
    EXPECT_TRUE(normalFour);
    EXPECT_TRUE(unevenRatios);
}

TEST(ShippedTemplates, theDefaultTemplateIsCubeNewWithTheModelsDefaults)
{
    const auto info = RenderController::defaultInformation();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->at("QuartzName").toString(), "Cube New.qtz");
    EXPECT_DOUBLE_EQ(number(*info, "NormalDuration"), 5);
    EXPECT_DOUBLE_EQ(number(*info, "MaxDuration"), 20);
    EXPECT_DOUBLE_EQ(number(*info, "FirstRatio"), 1);
    EXPECT_DOUBLE_EQ(number(*info, "LastRatio"), 1);
    // The default template must also be first in the library, ahead of the others.
    EXPECT_EQ(shipped().informationAtIndex(0).at("QuartzName").toString(), "Cube New.qtz");
}

TEST(ShippedTemplates, compositionsLoadAndFollowTheTemplatesTimeLine)
{
    for (size_t i = 0; i < shipped().quartzsCount(); ++i) {
        const ValueMap info = shipped().informationAtIndex(i);
        SCOPED_TRACE(qPrintable(info.at("QuartzName").toString()));
        const auto item = shipped().quartzItemWithInformation(info);
        // Fatal, since the lines below use both compositions without asking again.
        ASSERT_TRUE(item && item->oComposition() && item->oCompositionIndexs());
        EXPECT_EQ(item->oComposition()->programName(), "PhotoSequence");
        EXPECT_EQ(item->oCompositionIndexs()->programName(), "PhotoIndex");
        for (const auto &composition : { item->oComposition(), item->oCompositionIndexs() }) {
            // The main and the index composition each carry their own copy of the timing. If they
            // drifted apart, the index would name photos for other moments than those at which the
            // main one draws them.
            const ValueMap &p = composition->parameters();
            EXPECT_DOUBLE_EQ(number(p, "PhotoDuration"), number(info, "NormalDuration"));
            EXPECT_DOUBLE_EQ(number(p, "FirstRatio"), number(info, "FirstRatio"));
            EXPECT_DOUBLE_EQ(number(p, "LastRatio"), number(info, "LastRatio"));
            EXPECT_DOUBLE_EQ(number(p, "TransitionDuration"),
                number(item->oComposition()->parameters(), "TransitionDuration"));
        }
        // The preview loops over exactly BestCount photos of the time line.
        const Platform::PhotoTimeline line(number(info, "NormalDuration"),
            number(info, "FirstRatio"), number(info, "LastRatio"), 0);
        EXPECT_DOUBLE_EQ(
            number(info, "BestDuration"), line.totalLength(int(info.at("BestCount").toInt64())));
        EXPECT_EQ(item->imgThumbnail().size(), QSize(160, 120));
    }
}

// The frame engine loads only the photos the index composition names and refreshes them
// about once a template second: every frame of the next second must need no other photo.
TEST(ShippedTemplates, theIndexNamesEveryPhotoTheFramesOfTheNextSecondDraw)
{
    const QSizeF size(64, 48);
    constexpr int count = 6;
    const QVariantList all = photosFor(count, size);
    for (size_t i = 0; i < shipped().quartzsCount(); ++i) {
        const ValueMap info = sized(shipped().informationAtIndex(i), size.width(), size.height());
        SCOPED_TRACE(qPrintable(info.at("QuartzName").toString()));
        // One renderer holds all the photos and serves as the measure; the other gets just the
        // range the index names. Where a photo is missing from that range their frames differ.
        const auto full = shipped().slideshowRendererWithInformation(info);
        const auto windowed = shipped().slideshowRendererWithInformation(info);
        const auto index = shipped().indexsRenderWithInformation(info);
        ASSERT_TRUE(full && windowed && index);
        full->setValueForInputKey(all, "Images");
        index->setValueForInputKey(count, "Count");
        const Platform::PhotoTimeline line(number(info, "NormalDuration"),
            number(info, "FirstRatio"), number(info, "LastRatio"), 0);
        // The walk starts half a second before the slideshow and runs to a second past its end, so
        // the times where the index has to cope with a missing neighbour are covered too.
        const double end = line.totalLength(count) + 1;
        int mismatches = 0;
        // A template with a wrong index would differ at a great many times; after three mismatches
        // the walk stops, which keeps the log short.
        for (double t = -0.5; t <= end && mismatches < 3; t += 0.25) {
            index->setValueForInputKey(t, "Time");
            index->renderAtTime(0);
            const auto [first, last]
                = SlideshowRenderController::indexRange(index->valueForOutputKey("Indexs"));
            // An index that names no photo gives the largest integer as first and 0 as last, so
            // this also catches an empty window.
            ASSERT_LE(first, last) << "at " << t;
            windowed->setValueForInputKey(photosFor(count, size, int(first), int(last)), "Images");
            // The extra 0.0001 leaves room for rounding so that the full second is included: from
            // t = 2 the frames at 2, 2.25, 2.5, 2.75 and 3 are compared.
            for (double s = t; s <= t + 1.0001; s += 0.25)
                if (frameAt(*full, s) != frameAt(*windowed, s)) {
                    ADD_FAILURE() << "window " << first << "-" << last << " at " << t
                                  << " misses a photo drawn at " << s;
                    ++mismatches;
                }
        }
    }
}

TEST(ShippedTemplates, aFrameDependsOnlyOnItsTimeAndAMissingPhotoStillRenders)
{
    const QSizeF size(96, 72);
    for (size_t i = 0; i < shipped().quartzsCount(); ++i) {
        const ValueMap info = sized(shipped().informationAtIndex(i), size.width(), size.height());
        SCOPED_TRACE(qPrintable(info.at("QuartzName").toString()));
        const auto one = shipped().slideshowRendererWithInformation(info);
        const auto other = shipped().slideshowRendererWithInformation(info);
        one->setValueForInputKey(photosFor(4, size), "Images");
        other->setValueForInputKey(photosFor(4, size), "Images");
        // The last time lies far beyond four photos, so a frame after the end is covered as well.
        for (const double t : { 0.0, 3.3, 4.6, 9.1, 200.0 })
            EXPECT_EQ(frameAt(*one, t), frameAt(*other, t)) << t;
        EXPECT_EQ(frameAt(*one, 2), frameAt(*one, 2));
        // Photos 1 and 2 missing: the frames still come, different from the full ones.
        other->setValueForInputKey(photosFor(4, size, 0, 0), "Images");
        // Half a second into the second photo's slot. Only photo 0 has a picture in the other
        // renderer, so the frame must come without the one that belongs here.
        const double second = Platform::PhotoTimeline(number(info, "NormalDuration"),
                                  number(info, "FirstRatio"), number(info, "LastRatio"), 0)
                                  .slotStart(1, 4)
            + 0.5;
        const QImage missing = frameAt(*other, second);
        EXPECT_FALSE(missing.isNull());
        EXPECT_NE(missing, frameAt(*one, second));
        other->setValueForInputKey(QVariantList(), "Images");
        EXPECT_FALSE(frameAt(*other, 1).isNull()); // no photos at all: the background
    }
}
