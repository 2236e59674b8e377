#include <AppExtention/Convert/Clip/PlayableClip.h>
#include <AppExtention/Convert/Clip/VCMovie.h>
#include <AppExtention/Convert/DVDPage.h>
#include <AppExtention/Convert/DVDPageItem.h>
#include <AppExtention/Convert/DVDTitleData.h>
#include <AppExtention/Convert/MediaData.h>
#include <AppExtention/Convert/SegmentsMovie.h>
#include <View/MenuEditView/TextItem/EffectTextImage.h>

#include "TestSupport.h"
#include "support/DVDTitleCheck.h"
#include "support/MenuFixtures.h"
#include "support/PictureProbe.h"
#include "support/ProjectFixtures.h"
#include "support/RecordingMenuEditor.h"

#include <archive/KeyedArchiver.h>
#include <archive/KeyedUnarchiver.h>
#include <timeline/LMFFMovie.h>
#include <timeline/PlayableMovie.h>

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <cmath>
#include <thread>

using MenuFixtures::filled;

// Colours and probes.
using namespace PictureProbe;

namespace {

std::shared_ptr<DVDPageItem> itemOf(int64_t type, const QRectF &frame = QRectF(0, 0, 80, 70))
{
    auto item = std::make_shared<DVDPageItem>();
    item->setType(type);
    item->setFrame(frame);
    return item;
}

// A title item in frame, without a frame or rounded corners, over one clip of the video;
// the title is kept here, as the item holds it weakly.
struct VideoTitleItem
{
    std::shared_ptr<DVDTitleData> title = std::make_shared<DVDTitleData>();
    std::shared_ptr<DVDPageItem> item;

    VideoTitleItem(const QString &video, const QRectF &frame)
        : item(itemOf(DVDPageItem::Title, frame))
    {
        auto clip = std::make_shared<MediaData>();
        clip->setVcmovie(VCMovie::movieWithPath(video));
        title->addMediaData(clip);
        item->setUseFrame(false);
        item->setTitleRoundValue(0);
        item->setMedia(title);
    }
};

// A title of one clip whose preview picture is given.
struct OneClipTitle
{
    std::shared_ptr<DVDTitleData> title = std::make_shared<DVDTitleData>();
    std::shared_ptr<MediaData> clip = std::make_shared<MediaData>();

    explicit OneClipTitle(const QImage &preview)
    {
        clip->setPreviewImage(preview);
        title->addMediaData(clip);
    }
};

// The colour components of a picture, row after row, for DVDTitleCheck::meanDifference.
QByteArray componentsOf(const QImage &picture)
{
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    QByteArray bytes;
    for (int y = 0; y < rgb.height(); ++y)
        bytes.append(reinterpret_cast<const char *>(rgb.constScanLine(y)), rgb.width() * 3);
    return bytes;
}

// Sets the excerpt maker for a test and takes it away afterwards.
struct ExcerptMaker
{
    explicit ExcerptMaker(DVDPageItem::ExcerptMaker maker)
    {
        DVDPageItem::setExcerptMaker(std::move(maker));
    }
    ~ExcerptMaker() { DVDPageItem::setExcerptMaker(nullptr); }
};

TEST(DVDPageItem, WhereEachKindJumps)
{
    auto page = std::make_shared<DVDPage>();
    auto sub = std::make_shared<DVDPage>();
    struct Case
    {
        const char *what;
        int64_t type;
        bool hasSubPage;
        std::shared_ptr<DVDPage> subPage, jumpMenu;
        enum { Nowhere, Itself, SubPage, JumpMenu } expected;
    };
    const Case cases[] = {
        { "a static text", DVDPageItem::StaticText, false, nullptr, page, Case::Nowhere },
        { "a static text with a sub page", DVDPageItem::StaticText, true, sub, nullptr,
            Case::Nowhere },
        { "a title", DVDPageItem::Title, false, nullptr, nullptr, Case::Itself },
        { "a title that opens a sub page", DVDPageItem::Title, true, sub, page, Case::SubPage },
        { "a title whose sub page is missing", DVDPageItem::Title, true, nullptr, nullptr,
            Case::Nowhere },
        { "a text title", DVDPageItem::TextTitle, false, nullptr, nullptr, Case::Itself },
        { "a play button with a target", DVDPageItem::PlayButton, false, nullptr, page,
            Case::JumpMenu },
        { "a play button without one", DVDPageItem::PlayButton, false, nullptr, nullptr,
            Case::Itself },
        { "a previous button with a target", DVDPageItem::PreviousButton, false, nullptr, page,
            Case::JumpMenu },
        { "a previous button without one", DVDPageItem::PreviousButton, false, nullptr, nullptr,
            Case::Nowhere },
        { "a next button without one", DVDPageItem::NextButton, false, nullptr, nullptr,
            Case::Nowhere },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto item = itemOf(c.type);
        item->setHasSubPage(c.hasSubPage);
        item->setSubPage(c.subPage);
        item->setJumpMenu(c.jumpMenu);
        const Platform::ObjectPtr target = item->jump();
        switch (c.expected) {
        case Case::Nowhere:
            EXPECT_FALSE(target);
            break;
        case Case::Itself:
            EXPECT_EQ(target, item);
            break;
        case Case::SubPage:
            EXPECT_EQ(target, sub);
            break;
        case Case::JumpMenu:
            EXPECT_EQ(target, page);
            break;
        }
    }
}

TEST(DVDPageItem, WhatTheAuthoringLibraryReadsOfEachKind)
{
    struct Case
    {
        const char *what;
        int64_t type;
        int64_t buttonUseType;
        int level;
        bool text, button, ring;
    };
    const Case cases[] = {
        { "a title", DVDPageItem::Title, 0, 1, false, false, true },
        { "a static text", DVDPageItem::StaticText, 0, 0, true, false, false },
        { "a text title", DVDPageItem::TextTitle, 0, 1, true, false, false },
        { "a play button", DVDPageItem::PlayButton, 0, 1, false, true, false },
        { "a previous button as text", DVDPageItem::PreviousButton, 1, 1, true, true, false },
        { "a next button with a local picture", DVDPageItem::NextButton, 2, 1, false, true, false },
        { "a title set to text buttons stays a title", DVDPageItem::Title, 1, 1, false, false,
            true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto item = itemOf(c.type);
        item->setButtonUseType(c.buttonUseType);
        EXPECT_EQ(item->level(), c.level);
        EXPECT_EQ(item->isTextItem(), c.text);
        EXPECT_EQ(item->isButtonItem(), c.button);
        EXPECT_EQ(item->highlightModeEmptyInDVD(), c.ring);
        EXPECT_EQ(item->isStaticItem(), c.type == DVDPageItem::StaticText);
        EXPECT_TRUE(item->isValid());
        EXPECT_EQ(item->rotation(), 0);
        EXPECT_FALSE(item->itemBehind());
    }
}

TEST(DVDPageItem, TheShadowFollowsItsDistanceAndAngle)
{
    auto item = itemOf(DVDPageItem::Title);
    DVDShadow shadow = item->shadow();
    EXPECT_TRUE(shadow.enabled);
    EXPECT_DOUBLE_EQ(shadow.offset.x(), 3);
    EXPECT_NEAR(shadow.offset.y(), 0, 1e-12);
    EXPECT_EQ(shadow.blurRadius, 10);
    EXPECT_EQ(shadow.color, QColor::fromRgbF(0, 0, 0, 0.5));

    struct Case
    {
        double distance;
        int64_t degrees;
        QPointF offset; // y-up
    };
    const Case cases[] = { { 3, 90, { 0, 3 } }, { 4, 180, { -4, 0 } },
        { 2, 225, { -std::sqrt(2.0), -std::sqrt(2.0) } }, { 5, -90, { 0, -5 } } };
    for (const Case &c : cases) {
        item->setShadowOffsetValue(c.distance);
        item->setShadowAngleValue(c.degrees);
        shadow = item->getItemShadow();
        EXPECT_NEAR(shadow.offset.x(), c.offset.x(), 1e-6) << c.degrees;
        EXPECT_NEAR(shadow.offset.y(), c.offset.y(), 1e-6) << c.degrees;
    }
    item->setHasShadow(false);
    EXPECT_FALSE(item->shadow().enabled);
}

TEST(DVDPageItem, AnUnframedPictureHasRoundedCorners)
{
    struct Case
    {
        double round;
        double roundValue; // as the library reads it
        QPoint clear, covered; // pixels outside and inside the rounded corner
    };
    const Case cases[] = {
        { 0.1, 10, { 1, 1 }, { 5, 5 } },
        { 1.0, 100, { 20, 20 }, { 40, 40 } }, // the radius is held to half the height, 75
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.round);
        auto item = itemOf(DVDPageItem::Title, QRectF(10, 20, 200, 150));
        item->setUseFrame(false);
        item->setTitleRoundValue(c.round);
        EXPECT_DOUBLE_EQ(item->roundValue(), c.roundValue);
        const QImage shape = item->menuFrameItem([](const QRectF &r) {
            Platform::GraphicsContext::current()->painter()->fillRect(r, kWhite);
        });
        ASSERT_EQ(shape.size(), QSize(200, 150));
        EXPECT_TRUE(PictureProbe::isClear(at(shape, c.clear.x(), c.clear.y())));
        EXPECT_TRUE(near(at(shape, c.covered.x(), c.covered.y()), kWhite));
        // The same at every corner.
        EXPECT_TRUE(PictureProbe::isClear(at(shape, 199 - c.clear.x(), 149 - c.clear.y())));
        EXPECT_TRUE(near(at(shape, 100, 75), kWhite));
    }
    // A framed item has square corners for the library.
    auto framed = itemOf(DVDPageItem::Title, QRectF(0, 0, 200, 150));
    EXPECT_EQ(framed->roundValue(), 0);
}

TEST(DVDPageItem, AFramedTitleWithoutClipsShowsItsBlackShapeInsetBy5)
{
    auto empty = std::make_shared<DVDTitleData>();
    for (const bool still : { false, true }) {
        SCOPED_TRACE(still);
        auto item = itemOf(DVDPageItem::Title, QRectF(30, 40, 120, 90));
        item->setFrameResource(MenuFixtures::emptyFrame());
        item->setMedia(empty);
        const QImage picture = item->pictureAtTime(still ? DVDPageItem::stillTime : 3000000);
        ASSERT_EQ(picture.size(), QSize(120, 90));
        EXPECT_TRUE(PictureProbe::isClear(at(picture, 4, 4)));
        EXPECT_TRUE(PictureProbe::isClear(at(picture, 115, 85)));
        EXPECT_TRUE(near(at(picture, 5, 5), kBlack));
        EXPECT_TRUE(near(at(picture, 114, 84), kBlack));
        EXPECT_TRUE(near(at(picture, 60, 45), kBlack));
    }
    // Unframed: the black rounded shape over the whole frame.
    auto rounded = itemOf(DVDPageItem::Title, QRectF(0, 0, 120, 90));
    rounded->setUseFrame(false);
    rounded->setMedia(empty);
    const QImage picture = rounded->pictureAtTime(3000000);
    EXPECT_TRUE(near(at(picture, 1, 45), kBlack));
    EXPECT_TRUE(PictureProbe::isClear(at(picture, 0, 0)));
}

TEST(DVDPageItem, TheContentIsTheCentrePartOfThePictureWithTheFramesProportions)
{
    // Four stripes of 100 x 100; a 200 x 100 frame shows the middle two.
    QImage stripes(400, 100, QImage::Format_RGBA8888);
    const QColor colours[] = { kRed, kGreen, kBlue, kWhite };
    for (int i = 0; i < 4; ++i)
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x)
                stripes.setPixelColor(i * 100 + x, y, colours[i]);
    auto item = itemOf(DVDPageItem::Title, QRectF(0, 0, 200, 100));
    item->setUseFrame(false);
    item->setTitleRoundValue(0);
    item->setTitleLocalImage(stripes);
    item->setTitleUseImageFrom(DVDPageItem::ImageFromLocalImage);
    EXPECT_TRUE(item->useStaticImage());
    const QImage picture = item->pictureAtTime(0);
    EXPECT_TRUE(near(at(picture, 50, 50), kGreen));
    EXPECT_TRUE(near(at(picture, 150, 50), kBlue));
    EXPECT_TRUE(near(at(picture, 2, 2), kGreen));
}

TEST(DVDPageItem, TheMovingExcerptStartsAtItsOffsetAndWrapsOverTheClips)
{
    std::vector<std::shared_ptr<MenuFixtures::SolidExcerpt>> made;
    ExcerptMaker maker([&](const DVDPageItem &) {
        // Frames need not lie at the origin.
        made.push_back(
            std::make_shared<MenuFixtures::SolidExcerpt>(4000000, kGreen, QPointF(100, -50)));
        return made.back();
    });
    const OneClipTitle title(filled(kBlue, 32, 18));
    auto item = itemOf(DVDPageItem::Title, QRectF(0, 0, 160, 90));
    item->setUseFrame(false);
    item->setMedia(title.title);
    EXPECT_EQ(item->titleVideoImageTime(), 5500000);

    // 5.5 s over 4 s of clips: menu time 0 shows 1.5 s, 3 s shows 0.5 s.
    const QImage first = item->pictureAtTime(0);
    EXPECT_TRUE(near(at(first, 80, 45), kGreen));
    item->pictureAtTime(3000000);
    item->pictureAtTime(2500000);
    ASSERT_EQ(made.size(), 1u); // built once, kept between pictures
    EXPECT_EQ(made[0]->times(), (std::vector<int64_t> { 1500000, 500000, 0 }));
    EXPECT_EQ(item->item_segment_movie(), made[0]);

    // A still shows the first clip's preview picture, and asks the excerpt for nothing.
    const QImage still = item->thumbnailImage();
    EXPECT_TRUE(near(at(still, 80, 45), kBlue));
    EXPECT_EQ(made[0]->times().size(), 3u);

    // The menu movie's new time drops the excerpt: the next picture builds it anew.
    item->setCurrentTime(0);
    EXPECT_FALSE(item->item_segment_movie());
    item->pictureAtTime(INT64_MAX - 1); // held at the largest time, not overflowed
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[1]->times(), (std::vector<int64_t> { (INT64_MAX) % 4000000 }));
}

TEST(DVDPageItem, TheMovingExcerptShowsItsClipsFromItsOffset)
{
    // 5.5 s over 4 s of clips: menu time 0 shows 1.5 s, 3 s shows 0.5 s. The clips are
    // the first second of a video whose pictures show their numbers (ten a second) and its
    // seconds 3 to 6, as the chapters of a merged clip.
    const QString video = ProjectFixtures::numberedVideo(6);
    ASSERT_FALSE(video.isEmpty());
    const auto clipOf = [&](int64_t start, int64_t stop) {
        auto clip = std::make_shared<MediaData>();
        auto movie = VCMovie::movieWithPath(video);
        movie->setTrimStart(start);
        movie->setTrimStop(stop);
        clip->setVcmovie(movie);
        return clip;
    };
    const int64_t s = 1000000;
    auto merged = clipOf(0, 6 * s); // its own movie is not what it plays
    merged->setHasSubMedia(true);
    merged->setSubMediaArray({ clipOf(0, 1 * s), clipOf(3 * s, 6 * s) });
    auto title = std::make_shared<DVDTitleData>();
    title->addMediaData(merged);
    const auto pieces = DVDPageItem::getVCMovieForMedias({ merged });
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0]->trimStart(), 0);
    EXPECT_EQ(pieces[1]->trimStart(), 3 * s);
    EXPECT_EQ(pieces[1]->trimStop(), 6 * s);
    // A clip without chapters plays its own pieces; a clip without a movie none.
    EXPECT_EQ(DVDPageItem::getVCMovieForMedias(
                  { clipOf(0, 2 * s), std::make_shared<MediaData>(), merged })
                  .size(),
        3u);

    auto item = itemOf(DVDPageItem::Title, QRectF(0, 0, 320, 240));
    item->setUseFrame(false);
    item->setTitleRoundValue(0);
    item->setMedia(title);
    struct Case
    {
        DVDTime menuTime;
        int shown; // the number of the picture
    };
    const Case cases[] = {
        { 0, 35 }, // 1.5 s: half a second into the second clip
        { s / 2, 40 },
        { 5 * s / 2, 0 }, // 8.0 s wraps to the first clip's start
        { 3 * s, 5 }, // 8.5 s: 0.5 s
        { 3 * s + s / 2, 30 },
        // 1.4 s further into the clip: more than the movie decodes forward in one request.
        { 4 * s + 9 * s / 10, 44 },
    };
    for (const Case &c : cases)
        EXPECT_EQ(ProjectFixtures::numberShownBy(item->pictureAtTime(c.menuTime)), c.shown)
            << c.menuTime;
    const auto excerpt = std::dynamic_pointer_cast<SegmentsMovie>(item->item_segment_movie());
    ASSERT_TRUE(excerpt);
    EXPECT_EQ(excerpt->duration(), 4 * s);
    EXPECT_EQ(excerpt->vcmovies().size(), 2u);

    // An excerpt of its own (a piece of the menu drawn beside the item's) shows the same,
    // over copies of the movies, and leaves the item's excerpt alone.
    const int64_t lastAsked = excerpt->last_time();
    const auto own = std::dynamic_pointer_cast<SegmentsMovie>(item->excerptOfItsOwn(1));
    ASSERT_TRUE(own);
    ASSERT_EQ(own->vcmovies().size(), 2u);
    for (size_t i = 0; i < pieces.size(); ++i) {
        ASSERT_TRUE(own->vcmovies()[i]->movie());
        EXPECT_NE(own->vcmovies()[i]->movie(), pieces[i]->movie());
        // Its pictures only: the clip's sound is neither read nor decoded.
        EXPECT_TRUE(pieces[i]->movie()->hasAudio());
        EXPECT_FALSE(own->vcmovies()[i]->movie()->hasAudio());
    }
    EXPECT_EQ(own->vcmovies()[1]->trimStart(), 3 * s);
    for (const Case &c : cases)
        EXPECT_EQ(
            ProjectFixtures::numberShownBy(item->pictureAtTime(c.menuTime, own.get())), c.shown)
            << c.menuTime;
    EXPECT_EQ(item->item_segment_movie(), excerpt);
    EXPECT_EQ(excerpt->last_time(), lastAsked);
}

TEST(DVDPageItem, AnExcerptOfItsOwnDecodesAtTheSizeTheItemDrawsIt)
{
    // A 1920x1080 clip behind a 180x120 title, and a 320x240 one behind a larger title: the
    // copies give pictures that just cover the frame, in the clip's proportions, never
    // enlarged; the item looks as it does through its own excerpt of the whole pictures.
    struct Case
    {
        QString video;
        QRectF frame;
        QSizeF decoded;
    };
    const Case cases[] = {
        { ProjectFixtures::hdVideo(), QRectF(40, 260, 180, 120), QSizeF(214, 120) },
        { ProjectFixtures::checkerVideo(), QRectF(0, 0, 400, 300), QSizeF(320, 240) },
    };
    for (const Case &c : cases) {
        ASSERT_FALSE(c.video.isEmpty());
        const VideoTitleItem titled(c.video, c.frame);
        const auto &item = titled.item;
        const auto own = item->excerptOfItsOwn(1);
        ASSERT_TRUE(own) << qPrintable(c.video);
        const QImage small = item->pictureAtTime(0, own.get());
        const QImage whole = item->pictureAtTime(0);
        EXPECT_EQ(own->ciImageAtTime(0).extent().size(), c.decoded) << qPrintable(c.video);
        ASSERT_EQ(small.size(), whole.size());
        // Compared in blocks of 6 pixels: the smaller picture is scaled with a filter, the
        // whole one drawn down without, so their sharp edges differ by a pixel (a picture
        // placed or cropped otherwise differs by tens).
        const auto blocks = [](const QImage &picture) {
            return picture.scaled(
                picture.size() / 6, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        };
        EXPECT_LT(
            DVDTitleCheck::meanDifference(componentsOf(blocks(small)), componentsOf(blocks(whole))),
            8.0)
            << qPrintable(c.video);
    }
}

TEST(DVDPageItem, WithoutAnExcerptTheTitleShowsItsShapeOrItsStill)
{
    // The clip has no movie: its moving excerpt has no frames.
    const OneClipTitle title(filled(kBlue, 32, 18));
    auto item = itemOf(DVDPageItem::Title, QRectF(0, 0, 160, 90));
    item->setUseFrame(false);
    item->setMedia(title.title);
    EXPECT_TRUE(near(at(item->pictureAtTime(0), 80, 45), kBlack));
    EXPECT_TRUE(near(at(item->pictureAtTime(DVDPageItem::stillTime), 80, 45), kBlue));
    // The still taken from the clips, once derived.
    item->setTitleVideoImage(filled(kRed, 32, 18));
    item->setTitleUseImageFrom(DVDPageItem::ImageFromVideoImage);
    EXPECT_TRUE(near(at(item->pictureAtTime(0), 80, 45), kRed));
    // A clip item on a sub page shows its own clip.
    auto clipItem = itemOf(DVDPageItem::Title, QRectF(0, 0, 160, 90));
    clipItem->setMedia(title.clip);
    EXPECT_EQ(clipItem->getMovieMediasForItem(), DVDPageItem::MediaList { title.clip });
    EXPECT_EQ(item->getMovieMediasForItem(), DVDPageItem::MediaList { title.clip });
    EXPECT_TRUE(itemOf(DVDPageItem::Title)->getMovieMediasForItem().empty());
}

TEST(DVDPageItem, ButtonFramesFitTheirPictures)
{
    // The rule: width and vertical centre kept.
    struct Case
    {
        QRectF frame;
        QSizeF size;
        QRectF expected;
    };
    const Case cases[] = {
        { { 300, 10, 80, 70 }, { 160, 40 }, { 300, 35, 80, 20 } },
        { { 450, 10, 80, 70 }, { 160, 70 }, { 450, 27.5, 80, 35 } },
        { { 0, 0, 80, 70 }, { 160, 140 }, { 0, 0, 80, 70 } },
        { { 0, 0, 80, 70 }, { 0, 10 }, { 0, -365, 80, 800 } }, // the width counts as at least 1
    };
    for (const Case &c : cases)
        EXPECT_EQ(DVDPageItem::adjustRect(c.frame, c.size), c.expected);

    // A button of a 160 x 40 picture.
    auto button = itemOf(DVDPageItem::PreviousButton, QRectF(300, 10, 80, 70));
    button->setButtonResource(std::make_shared<MenuFixtures::PictureButton>(filled(kRed, 160, 40)));
    button->updateItemImage();
    EXPECT_EQ(button->frame(), QRectF(300, 35, 80, 20));

    // A local picture sets the proportions; the drawn picture stays the button's.
    auto local = itemOf(DVDPageItem::NextButton, QRectF(600, 10, 80, 70));
    local->setButtonResource(std::make_shared<MenuFixtures::PictureButton>(filled(kRed, 160, 140)));
    local->setButtonLocalImage(filled(kBlue, 160, 70));
    local->setButtonUseType(DVDPageItem::ButtonUseLocalImage);
    EXPECT_TRUE(local->useStaticImage());
    EXPECT_EQ(local->frame(), QRectF(600, 27.5, 80, 35));
    EXPECT_EQ(local->pictureAtTime(0).size(), QSize(160, 140));

    // A text button: its frame takes the text picture's proportions.
    auto text = std::make_shared<EffectTextImage>();
    auto textButton = itemOf(DVDPageItem::PlayButton, QRectF(300, 10, 80, 70));
    textButton->setTextSource(text);
    text->setMedia(textButton);
    textButton->setButtonUseType(DVDPageItem::ButtonUseText);
    EXPECT_TRUE(textButton->useTextSource());
    EXPECT_TRUE(textButton->isTextButtonItem());
    const QImage picture = text->textSourceImage();
    EXPECT_EQ(
        textButton->frame(), DVDPageItem::adjustRect(QRectF(300, 10, 80, 70), picture.size()));
    EXPECT_EQ(textButton->pictureAtTime(0), picture);
    // Back to a picture: useTextSource goes again.
    textButton->setButtonUseType(DVDPageItem::ButtonUsePicture);
    EXPECT_FALSE(textButton->isTextItem());
}

TEST(DVDPageItem, DecodingAsksForNoRedrawAndTheLoaderRefreshes)
{
    using TestSupport::Between;
    auto item = itemOf(DVDPageItem::Title, QRectF(10, 10, 200, 150));
    item->setTitleVideoImage(filled(kRed, 20, 10));
    item->setTitleUseImageFrom(DVDPageItem::ImageFromVideoImage);
    item->setTitleRoundValue(0.3);
    const QByteArray data = Platform::KeyedArchiver::archivedData(Platform::Value(item));

    auto editor = RecordingMenuEditor::install();
    // Decoded on another thread, as a project is opened.
    std::shared_ptr<DVDPageItem> decoded;
    QString error;
    std::thread([&] {
        decoded = Platform::KeyedUnarchiver::unarchiveTopLevelObject(data, &error)
                      .toObject<DVDPageItem>();
    }).join();
    ASSERT_TRUE(decoded) << error.toStdString();
    QCoreApplication::processEvents();
    EXPECT_EQ(editor->redraws, 0);
    // Its title source was set before its still was read.
    EXPECT_TRUE(decoded->menuStaticImage().isNull());
    EXPECT_EQ(decoded->titleVideoImage().size(), QSize(20, 10));

    // The loader's refresh derives the still, and the redraw comes on the main thread.
    std::thread([&] { decoded->updateAllEditToItem(); }).join();
    EXPECT_EQ(decoded->menuStaticImage().size(), QSize(20, 10));
    EXPECT_TRUE(decoded->useStaticImage());
    EXPECT_TRUE(
        TestSupport::eventually([&] { return editor->redraws == 1; }, Between::ProcessEvents));
    EXPECT_EQ(editor->offMainThread, 0);

    // The editing setters ask for a redraw too.
    decoded->setTitleRoundValue(0.5);
    EXPECT_TRUE(
        TestSupport::eventually([&] { return editor->redraws == 2; }, Between::ProcessEvents));
}

TEST(DVDPageItem, TheArchiveHoldsTheText)
{
    auto item = itemOf(DVDPageItem::StaticText, QRectF(1, 2, 3, 4));
    const QStringList keys = item->allCoderKeys();
    ASSERT_EQ(keys.size(), 26);
    EXPECT_EQ(keys[3], QStringLiteral("textSource"));
    auto text = std::make_shared<EffectTextImage>();
    text->setTextString(QStringLiteral("Hello"));
    text->setMedia(item);
    item->setTextSource(text);
    QString error;
    const auto back = Platform::KeyedUnarchiver::unarchiveTopLevelObject(
        Platform::KeyedArchiver::archivedData(Platform::Value(item)), &error)
                          .toObject<DVDPageItem>();
    ASSERT_TRUE(back) << error.toStdString();
    ASSERT_TRUE(back->textSource());
    EXPECT_EQ(back->textSource()->textString(), QStringLiteral("Hello"));
    EXPECT_EQ(back->textSource()->media(), back);
    EXPECT_EQ(back->frame(), QRectF(1, 2, 3, 4));
    EXPECT_EQ(back->pictureAtTime(0), text->textSourceImage());
}

} // namespace

namespace {

// The excerpt of its own an item drawing the video at size would decode, but with the
// decoders' loop filter whatever the size.
std::shared_ptr<ExcerptFrameSource> filteredExcerptOf(const QString &video, const QSizeF &size)
{
    const auto copy = std::dynamic_pointer_cast<VCMovie>(
        PlayableClip::copiesOverOwnMovies({ VCMovie::movieWithPath(video) }, 1, true).front());
    const auto movie = copy ? std::dynamic_pointer_cast<LMFFMovie>(copy->movie()) : nullptr;
    if (!movie)
        return nullptr;
    movie->setExportMovie(true);
    movie->setScalesStraightToOutput(true);
    copy->setVideoOutputSize(size);
    return SegmentsMovie::movieWithMovies({ copy });
}

} // namespace

TEST(DVDPageItem, AnExcerptDrawnFarSmallerDecodesWithoutTheLoopFilterAndLooksTheSame)
{
    // Coarse 1280x720 H.264, whose deblocking moves many pixels: behind a 180x120 title
    // (decoded at 214x120, a sixth) the filter is left out and the title looks as it does
    // with it; behind a 640x360 one (half) it is kept.
    const QString video = TestSupport::mediaFixture(QStringLiteral("velmora-h264-coarse-720p.mp4"),
        { "-f", "lavfi", "-i", "testsrc=size=1280x720:rate=25:duration=1", "-c:v", "libx264", "-qp",
            "42", "-g", "25", "-pix_fmt", "yuv420p" });
    ASSERT_FALSE(video.isEmpty());
    struct Case
    {
        QRectF frame;
        QSizeF decoded;
        bool filtered;
    };
    const Case cases[] = {
        { QRectF(40, 260, 180, 120), QSizeF(214, 120), false },
        { QRectF(0, 0, 640, 360), QSizeF(640, 360), true },
    };
    const DVDTime time = 15 * 40000; // past frames decoded on the unfiltered ones
    for (const Case &c : cases) {
        SCOPED_TRACE(c.frame.width());
        const VideoTitleItem titled(video, c.frame);
        const auto &item = titled.item;
        const auto own = item->excerptOfItsOwn(1);
        const auto filtered = filteredExcerptOf(video, c.decoded);
        ASSERT_TRUE(own && filtered);
        EXPECT_EQ(own->ciImageAtTime(time).extent().size(), c.decoded);
        const QImage drawn = item->pictureAtTime(time, own.get());
        const QImage withFilter = item->pictureAtTime(time, filtered.get());
        ASSERT_EQ(drawn.size(), withFilter.size());
        const double difference
            = DVDTitleCheck::meanDifference(componentsOf(drawn), componentsOf(withFilter));
        if (c.filtered) {
            EXPECT_EQ(drawn, withFilter);
        } else {
            EXPECT_NE(drawn, withFilter);
            EXPECT_LT(difference, 1.0);
        }
    }
}
