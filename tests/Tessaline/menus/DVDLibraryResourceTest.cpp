/*
 * Tests the catalogue of menu templates, from a folder on disk to a drawn menu and back. Most
 * tests write a small plug-in folder, load it into the shared catalogue and then look at the
 * buttons, frames, backgrounds and menus it lists. Template resources keep paths relative to the
 * loaded folder and read their pictures from there, so a test has to load its own folder before it
 * looks up or draws anything. The rest covers user backgrounds, which carry their own picture
 * data, the archive and export round trips, the older folder layout, and lists with values out of
 * bounds.
 */
#include "TestSupport.h"
#include "support/TemplateFixtures.h"

#include <menus/DVDLibraryButtonResource.h>
#include <menus/DVDLibraryFrameResource.h>
#include <menus/DVDLibraryResource.h>
#include <menus/DVDMenu.h>
#include <menus/DVDMenuBackgroundResource.h>
#include <menus/DVDMenuItem.h>

#include <archive/KeyedArchiver.h>
#include <archive/KeyedUnarchiver.h>
#include <files/FileManagerExtention.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace TemplateFixtures;

// The one catalogue that the whole process shares. It still holds what an earlier test loaded, and
// a load replaces that content, so each test that takes it loads a folder first.
std::shared_ptr<DVDLibraryResource> catalogue()
{
    return DVDLibraryResource::share();
}

// buttons 01-next/01-pre/01-play, a-play, b-play, 3; frames 5 and gold-oval (plus a lone
// mask); backgrounds red and blue; menus Wedding-1 (XML), ab (binary), broken.
QString makeSmallPlugin()
{
    const QString p = freshPlugin(QStringLiteral("small"));
    // Not in name order, which lets a test see that the catalogue sorts: 01-pre is written before
    // 01-play but listed after it.
    for (const char *b : { "01-next", "01-pre", "01-play", "a-play", "b-play", "3" })
        writePicture(
            p + QStringLiteral("/buttons/%1.png").arg(QLatin1String(b)), { 40, 20 }, Qt::green);
    writePicture(p + "/frames/5-frame.png", { 30, 30 }, Qt::yellow);
    writePicture(p + "/frames/5-mask.png", { 30, 30 }, Qt::black);
    writePicture(p + "/frames/gold-oval-frame.png", { 30, 30 }, Qt::yellow);
    writePicture(p + "/frames/gold-oval-mask.png", { 30, 30 }, Qt::black);
    // Has no frame picture beside it, so it must not turn up as a third frame.
    writePicture(p + "/frames/lonely-mask.png", { 30, 30 }, Qt::black);
    writePicture(p + "/backgrounds/red.png", { 64, 48 }, Qt::red);
    writePicture(p + "/backgrounds/blue.png", { 64, 48 }, Qt::blue);
    // The three items cover a picture with a frame, rotation and level, a button, and an item that
    // has both a level and itemBehind but no rectangle.
    writeText(p + "/menus/Wedding-1.plist",
        xmlPlist(QStringLiteral(
            "<key>menuSize</key><string>{854, 480}</string>"
            "<key>backgroundImageRect</key><string>{{0, 0}, {32, 24}}</string>"
            "<key>bgName</key><string>red</string>"
            "<key>items</key><array>"
            "<dict><key>frame</key><string>{{10, 20}, {200, 100}}</string>"
            "<key>rotation</key><real>12.5</real><key>level</key><integer>-5</integer>"
            "<key>frameName</key><string>5</string></dict>"
            "<dict><key>frame</key><string>{{300, 20}, {80, 50}}</string>"
            "<key>buttonName</key><string>01-play</string></dict>"
            "<dict><key>level</key><integer>7</integer>"
            "<key>itemBehind</key><true/><key>frameName</key><string>gold-oval</string>"
            "<key>textInfo</key><string>ignored</string></dict>"
            "</array>")));
    // Written beside the menus folder and removed after the conversion, so the loader doesn't take
    // it for a menu.
    const QString xml = p + "/ab.xml";
    writeText(xml, xmlPlist(QStringLiteral("<key>menuSize</key><string>{640, 480}</string>")));
    // The binary form is made by the plistutil program, which must be installed for these tests.
    const auto converted = TestSupport::runProgram(QStringLiteral("plistutil"),
        { QStringLiteral("-i"), xml, QStringLiteral("-o"), p + "/menus/ab.plist",
            QStringLiteral("-f"), QStringLiteral("bin") });
    // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and this
    // function has to return the path.
    EXPECT_EQ(converted.exitCode, 0) << converted.errors.toStdString();
    QFile::remove(xml);
    writeText(p + "/menus/broken.plist", QStringLiteral("not a property list"));
    return p;
}

// Takes a list of pointers to anything with a name() and keeps its order, so a comparison checks
// the sorting as well.
QStringList namesOf(const auto &list)
{
    QStringList names;
    for (const auto &r : list)
        names << r->name();
    return names;
}

TEST(DVDLibraryResource, LoadsNamesAndKindsFromThePluginLayout)
{
    const QString plugin = makeSmallPlugin();
    auto lib = catalogue();
    lib->loadMenuResourceTemplate(plugin);

    EXPECT_EQ(namesOf(lib->buttons()),
        QStringList({ "01-next", "01-play", "01-pre", "3", "a-play", "b-play" }));
    // Paths are relative to the plug-in folder and keep the extension that the name has lost.
    EXPECT_EQ(lib->buttons().first()->path(), "buttons/01-next.png");

    // Only "-frame.png" files make frames; the name is all before that suffix.
    ASSERT_EQ(lib->frames().size(), 2);
    EXPECT_EQ(lib->frames()[0]->name(), "5");
    EXPECT_EQ(lib->frames()[0]->frame(), "frames/5-frame.png");
    EXPECT_EQ(lib->frames()[0]->mask(), "frames/5-mask.png");
    EXPECT_EQ(lib->frames()[1]->name(), "gold-oval");
    EXPECT_EQ(lib->frames()[1]->frame(), "frames/gold-oval-frame.png");
    EXPECT_EQ(lib->frames()[1]->mask(), "frames/gold-oval-mask.png");
    // A frame has two pictures; path() gives the frame one, and that is what a lookup by path
    // sees.
    EXPECT_EQ(lib->frames()[1]->path(), lib->frames()[1]->frame());
    EXPECT_FALSE(lib->frames()[1]->frameImage().isNull());
    EXPECT_FALSE(lib->frames()[1]->maskImage().isNull());

    ASSERT_EQ(lib->backgrounds().size(), 2);
    // Blue sorts before red, so red is at index 1.
    EXPECT_EQ(lib->backgrounds()[1]->name(), "red");
    EXPECT_EQ(lib->backgrounds()[1]->path(), "backgrounds/red.png");
    EXPECT_TRUE(lib->backgrounds()[1]->isResource());
    EXPECT_EQ(lib->backgrounds()[1]->backgroundImage().size(), QSize(64, 48));

    // Menus: "ab" keeps its name, "Wedding-1" loses the aspect suffix, the broken list
    // gives an empty menu.
    EXPECT_EQ(namesOf(lib->menus()), QStringList({ "Wedding", "ab", "brok" }));
    const auto ab = lib->menus()[1];
    EXPECT_EQ(ab->menuSize(), QSizeF(640, 480)); // binary list
    // The identifier is the name plus a digit for the aspect: 640 by 480 gives 0, and 854 by 480
    // gives the 1 of "Wedding-1".
    EXPECT_EQ(ab->identifier(), "ab-0");
    const auto broken = lib->menus()[2];
    EXPECT_EQ(broken->menuSize(), QSizeF(0, 0));
    EXPECT_TRUE(broken->items().isEmpty());

    const auto wedding = lib->dvdMenuForIdentifier("Wedding-1");
    ASSERT_TRUE(wedding);
    EXPECT_EQ(wedding, lib->menus()[0]);
    EXPECT_EQ(wedding->menuSize(), QSizeF(854, 480));
    EXPECT_EQ(wedding->backgroundImageRect(), QRectF(0, 0, 32, 24));
    // The list has no draw mode, so this is the value a menu gets without one.
    EXPECT_EQ(wedding->backgroundImageDrawMode(), 1);
    // The name in the list is resolved to the catalogue's own object, not to a copy. The same
    // holds for the frame and the button below.
    EXPECT_EQ(wedding->backgroundResource(), lib->backgrounds()[1]);
    const auto items = wedding->items();
    ASSERT_EQ(items.size(), 3);
    auto picture = std::dynamic_pointer_cast<DVDMenuItem>(items[0]);
    auto button = std::dynamic_pointer_cast<DVDMenuItem>(items[1]);
    auto behind = std::dynamic_pointer_cast<DVDMenuItem>(items[2]);
    EXPECT_EQ(picture->frame(), QRectF(10, 20, 200, 100));
    EXPECT_DOUBLE_EQ(picture->rotation(), 12.5);
    EXPECT_EQ(picture->level(), -5);
    EXPECT_EQ(picture->frameResource(), lib->frames()[0]);
    // The list doesn't state an item's kind: a frame name makes a video item and a button name a
    // button item.
    EXPECT_TRUE(picture->isVideoItem());
    EXPECT_EQ(button->buttonResource(), lib->buttons()[1]);
    EXPECT_TRUE(button->isButtonItem());
    EXPECT_EQ(behind->level(), -100); // itemBehind wins over "level"
    EXPECT_TRUE(behind->itemBehind());
    // textInfo is a plain string in this list, and no text source is made from it.
    EXPECT_FALSE(behind->textSource());
}

TEST(DVDLibraryResource, MissingPluginGivesEmptyCatalogue)
{
    // A separate object, so that its lists hold nothing from an earlier load and the shared
    // catalogue stays as it is.
    auto lib = std::make_shared<DVDLibraryResource>();
    lib->loadMenuResourceTemplate(QDir(TestSupport::scratchDir()).filePath("absent.plugin"));
    EXPECT_TRUE(lib->buttons().isEmpty());
    EXPECT_TRUE(lib->frames().isEmpty());
    EXPECT_TRUE(lib->backgrounds().isEmpty());
    EXPECT_TRUE(lib->menus().isEmpty());
    EXPECT_EQ(lib->defaultMenu(), nullptr); // no menus: none, rather than a division by 0
    EXPECT_EQ(lib->dvdMenuForIdentifier("Wedding-1"), nullptr);
}

TEST(DVDLibraryResource, DefaultMenuIsOneOfTheTemplates)
{
    auto lib = catalogue();
    lib->loadMenuResourceTemplate(makeSmallPlugin());
    // Which menu comes back is left open. The check is just that it is a loaded one, made ten
    // times in case the choice changes from call to call.
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(lib->menus().contains(lib->defaultMenu()));
}

TEST(DVDLibraryResource, LookupsTakeTheLastMatchOfPathSuffixOrName)
{
    auto lib = catalogue();
    lib->loadMenuResourceTemplate(makeSmallPlugin());
    struct Case
    {
        // Tried both as the end of a path and as a whole name.
        const char *string;
        const char *buttonName; // null: none
    };
    // "play.png" ends the paths of 01-play, a-play and b-play, and the last in list order wins.
    // "01-pre" ends no path, since the paths go on with ".png", so it is found by name.
    const Case cases[] = {
        { "play.png", "b-play" }, // path suffix: the last of several
        { "3", "3" }, // name
        { "01-pre", "01-pre" },
        { "buttons/01-next.png", "01-next" },
        { "", nullptr },
        { "nothing", nullptr },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.string);
        const auto found = lib->buttonResourceForPath(QString::fromUtf8(c.string));
        // Rows that expect no match must skip the lines below, which read the found object.
        if (!c.buttonName) {
            EXPECT_EQ(found, nullptr);
            continue;
        }
        ASSERT_TRUE(found);
        EXPECT_EQ(found->name(), QString::fromUtf8(c.buttonName));
    }
    EXPECT_EQ(lib->frameResourceForPath("gold-oval")->name(), "gold-oval");
    EXPECT_EQ(lib->frameResourceForPath("mask.png"), nullptr); // paths are frame pictures
    EXPECT_EQ(lib->frameResourceForPath("-frame.png")->name(), "gold-oval");
    // Both background paths end in ".png", so the later one, red, is returned.
    EXPECT_EQ(lib->backgroundResourceForPath(".png")->name(), "red");
    // By Qt's rules every path ends with an empty string, so a plain suffix test would return the
    // last background here. An unset path has to be ruled out first.
    EXPECT_EQ(lib->backgroundResourceForPath(QString()), nullptr);

    // Ends in "3" by path or named "3": the last one wins.
    QList<std::shared_ptr<DVDLibraryButtonResource>> list;
    // "a/13" counts as ending in "3" although the file is called 13: the suffix test takes no
    // notice of where a file name begins.
    for (const auto &[name, path] :
        { std::pair { "x", "a/13" }, std::pair { "3", "b.png" }, std::pair { "y", "c.png" } }) {
        auto b = std::make_shared<DVDLibraryButtonResource>();
        b->setName(name);
        b->setPath(path);
        list.append(b);
    }
    // Entry 0 matches by its path and entry 1 by its name; the later entry wins.
    EXPECT_EQ(DVDLibraryResource::findResource("3", list), list[1]);
    // Now the third entry matches by its path and takes over from the name match, so a name has no
    // precedence over a path.
    list[2]->setPath("d3");
    EXPECT_EQ(DVDLibraryResource::findResource("3", list), list[2]);
}

TEST(DVDLibraryResource, ButtonPicturesAreReadAnewFrameOnesOnce)
{
    const QString plugin = makeSmallPlugin();
    auto lib = catalogue();
    lib->loadMenuResourceTemplate(plugin);
    const auto button = lib->buttonResourceForPath("01-play");
    const auto frame = lib->frameResourceForPath("5");
    EXPECT_EQ(QColor(button->image().pixel(0, 0)), QColor(Qt::green));
    // This first read fills the frame's cache. Without it the overwritten file would be read
    // below, and the old colour would not be found.
    EXPECT_EQ(QColor(frame->frameImage().pixel(0, 0)), QColor(Qt::yellow));
    // Both files are overwritten under unchanged paths, so the next reads show which class goes
    // back to the disk.
    writePicture(plugin + "/buttons/01-play.png", { 40, 20 }, Qt::magenta);
    writePicture(plugin + "/frames/5-frame.png", { 30, 30 }, Qt::magenta);
    EXPECT_EQ(QColor(button->image().pixel(0, 0)), QColor(Qt::magenta));
    EXPECT_EQ(QColor(frame->frameImage().pixel(0, 0)), QColor(Qt::yellow)); // cached
    // It is the same path as before: the call itself drops the picture, whether or not the value
    // changes.
    frame->setFrame("frames/5-frame.png"); // setting the path drops the kept picture
    EXPECT_EQ(QColor(frame->frameImage().pixel(0, 0)), QColor(Qt::magenta));
}

TEST(DVDLibraryResource, ResourcesCompareByClassPathAndName)
{
    auto a = std::make_shared<DVDLibraryButtonResource>();
    a->setName("play");
    a->setPath("buttons/01-play.png");
    auto b = std::make_shared<DVDLibraryButtonResource>();
    b->setName("other");
    b->setPath("buttons/01-play.png");
    EXPECT_FALSE(a->isEqualToResource(b)); // same path, different name
    b->setName("play");
    EXPECT_TRUE(a->isEqualToResource(b));
    // Null is allowed as an argument and equals no resource.
    EXPECT_FALSE(a->isEqualToResource(nullptr));

    auto f = std::make_shared<DVDLibraryFrameResource>();
    f->setFrame("frames/5-frame.png");
    f->setMask("frames/5-mask.png");
    auto g = std::make_shared<DVDLibraryFrameResource>();
    g->setFrame("frames/5-frame.png");
    g->setMask("frames/5-mask.png");
    // For buttons a different name was enough to be unequal. For frames the name does not count;
    // the frame and mask paths decide.
    g->setName("another name");
    EXPECT_TRUE(f->isEqualToResource(g));
    g->setMask("frames/6-mask.png");
    EXPECT_FALSE(f->isEqualToResource(g));
}

TEST(DVDLibraryResource, UserBackgroundKeepsItsPictureAfterTheFileGoes)
{
    const QString jpeg = QDir(TestSupport::scratchDir()).filePath("user-background.jpg");
    QImage picture(48, 32, QImage::Format_RGB32);
    picture.fill(QColor(0, 0, 255));
    ASSERT_TRUE(picture.save(jpeg, "JPEG"));

    // Reads the file at once and keeps the picture as PNG data, which is why the file can go away
    // afterwards.
    const auto background = DVDMenuBackgroundResource::resourceWithPath(jpeg);
    ASSERT_TRUE(background);
    // The picture is not from the template folder, so it has no template name and its path is the
    // full one.
    EXPECT_FALSE(background->isResource());
    EXPECT_TRUE(background->name().isEmpty());
    EXPECT_EQ(background->path(), jpeg);
    EXPECT_EQ(background->fullPath(), jpeg);
    // The hex escape ends at P, which is no hex digit, so the literal is the byte 0x89 followed by
    // "PNG", the start of a PNG file. The source was a JPEG, so the data has been encoded anew.
    EXPECT_TRUE(background->imageData().startsWith("\x89PNG"));
    ASSERT_TRUE(QFile::remove(jpeg));
    const QImage kept = background->backgroundImage();
    ASSERT_EQ(kept.size(), QSize(48, 32));
    // JPEG is lossy, so the blue is checked within a margin and not for exactly 255.
    EXPECT_GT(qBlue(kept.pixel(10, 10)), 200);
    EXPECT_LT(qRed(kept.pixel(10, 10)), 50);

    // It survives archiving too, by its PNG data.
    const QByteArray archive = Platform::KeyedArchiver::archivedData(Platform::Value(background));
    // The file has been removed by now, so the picture of the decoded object can only come from
    // the archive.
    const auto decoded = Platform::KeyedUnarchiver::unarchiveTopLevelObject(archive)
                             .toObject<DVDMenuBackgroundResource>();
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->path(), jpeg);
    EXPECT_EQ(decoded->backgroundImage().size(), QSize(48, 32));

    // A path that can't be read still gives an object, with a null picture. A caller has to check
    // the picture and not the pointer.
    const auto unreadable = DVDMenuBackgroundResource::resourceWithPath(jpeg);
    ASSERT_TRUE(unreadable);
    EXPECT_TRUE(unreadable->backgroundImage().isNull());
}

// A user's photo may be large (a 12-megapixel one takes about a quarter of a second to
// decode) and menus are drawn frame by frame: it is decoded once, and again only when the
// picture changes. Menus are drawn from the GUI and production threads at once.
TEST(DVDLibraryResource, UserBackgroundIsDecodedOnceUntilItsPictureChanges)
{
    // The two pictures differ in size, so the size alone tells which one was decoded.
    QImage blue(48, 32, QImage::Format_RGB32);
    blue.fill(QColor(0, 0, 255));
    QImage red(24, 16, QImage::Format_RGB32);
    red.fill(QColor(255, 0, 0));
    auto background = std::make_shared<DVDMenuBackgroundResource>();
    background->setImageData(DVDLibraryResource::pngData(blue));

    // Every caller gets the same decoded picture, also when they come at once.
    std::vector<qint64> keys(8);
    std::vector<std::thread> threads;
    for (qint64 &key : keys)
        threads.emplace_back([&background, &key] { key = background->image().cacheKey(); });
    for (std::thread &thread : threads)
        thread.join();
    // Copies of a QImage share their data and their cacheKey, while a second decoding would have
    // another key. Equal keys therefore show that the picture was decoded once.
    const QImage first = background->backgroundImage();
    ASSERT_EQ(first.size(), QSize(48, 32));
    for (const qint64 key : keys)
        EXPECT_EQ(key, first.cacheKey());
    // image() and backgroundImage() hand out the same kept picture.
    EXPECT_EQ(background->image().cacheKey(), first.cacheKey());
    EXPECT_EQ(background->backgroundImage().cacheKey(), first.cacheKey());

    // A new picture is decoded anew; so is one archived and read back.
    background->setImageData(DVDLibraryResource::pngData(red));
    const QImage second = background->backgroundImage();
    ASSERT_EQ(second.size(), QSize(24, 16));
    EXPECT_GT(qRed(second.pixel(3, 3)), 200);
    EXPECT_EQ(background->image().cacheKey(), second.cacheKey());
    // Empty data has to drop the kept picture too, or the red one would still be returned.
    background->setImageData({});
    EXPECT_TRUE(background->image().isNull());

    background->setImageData(DVDLibraryResource::pngData(blue));
    // The decoded object has no kept picture yet: its first backgroundImage() decodes, and the
    // second must return the same picture.
    const auto decoded = Platform::KeyedUnarchiver::unarchiveTopLevelObject(
        Platform::KeyedArchiver::archivedData(Platform::Value(background)))
                             .toObject<DVDMenuBackgroundResource>();
    ASSERT_TRUE(decoded);
    const QImage back = decoded->backgroundImage();
    EXPECT_EQ(back.size(), QSize(48, 32));
    EXPECT_EQ(decoded->backgroundImage().cacheKey(), back.cacheKey());

    // A changed picture meanwhile is never mixed up with the one decoded before.
    std::atomic<bool> stop { false };
    std::atomic<int> wrong { 0 };
    std::thread reader([&] {
        while (!stop) {
            // The size is taken once from one returned picture. Either size is right, since the
            // writer may be anywhere in its loop; a null picture or any other size counts as
            // wrong.
            const QSize size = background->image().size();
            if (size != QSize(48, 32) && size != QSize(24, 16))
                ++wrong;
        }
    });
    // The last round is i = 49, which is odd and sets blue, so the size at the end is 48 by 32.
    for (int i = 0; i < 50; ++i)
        background->setImageData(DVDLibraryResource::pngData(i % 2 ? blue : red));
    // The reader runs until it sees this, so it has to come before the join, and wrong is compared
    // after the join.
    stop = true;
    reader.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(background->image().size(), QSize(48, 32));
}

TEST(DVDLibraryResource, ResourcesArchiveByTheirKeysWithTemplateRelativePaths)
{
    auto lib = catalogue();
    lib->loadMenuResourceTemplate(makeSmallPlugin());
    const auto button = lib->buttonResourceForPath("01-play");
    const auto frame = lib->frameResourceForPath("gold-oval");
    const auto background = lib->backgroundResourceForPath("red");
    // These lists fix which fields reach an archive. A frame has no "path" key, since its path is
    // that of the frame picture.
    EXPECT_EQ(button->allCoderKeys(), QStringList({ "name", "path" }));
    EXPECT_EQ(frame->allCoderKeys(), QStringList({ "name", "frame", "mask" }));
    EXPECT_EQ(background->allCoderKeys(), QStringList({ "name", "path", "image", "isResource" }));

    // The button is in the list twice, to check below that both entries come back as one object.
    Platform::ValueList list { Platform::Value(button), Platform::Value(frame),
        Platform::Value(background), Platform::Value(button) };
    const QByteArray archive = Platform::KeyedArchiver::archivedData(Platform::Value(list));
    ASSERT_FALSE(archive.isEmpty());
    const Platform::ValueList decoded
        = Platform::KeyedUnarchiver::unarchiveTopLevelObject(archive).toList();
    ASSERT_EQ(decoded.size(), 4u);
    const auto b = decoded[0].toObject<DVDLibraryButtonResource>();
    const auto f = decoded[1].toObject<DVDLibraryFrameResource>();
    const auto g = decoded[2].toObject<DVDMenuBackgroundResource>();
    ASSERT_TRUE(b && f && g);
    EXPECT_EQ(decoded[3].toObject(), decoded[0].toObject()); // shared stays shared
    EXPECT_TRUE(b->isEqualToResource(button));
    EXPECT_EQ(b->path(), "buttons/01-play.png");
    EXPECT_TRUE(f->isEqualToResource(frame));
    EXPECT_EQ(f->name(), "gold-oval");
    EXPECT_EQ(g->path(), "backgrounds/red.png");
    EXPECT_TRUE(g->isResource());
    // A template background is archived with its path and no picture data, unlike a user's one, so
    // its picture has to be found in the template folder again.
    EXPECT_TRUE(g->imageData().isEmpty());
    // Relative paths: the decoded resources read their pictures from the template folder.
    EXPECT_FALSE(b->image().isNull());
    EXPECT_FALSE(f->maskImage().isNull());
    EXPECT_EQ(g->backgroundImage().size(), QSize(64, 48));
}

TEST(DVDLibraryResource, TemplatePathsFromArchivesStayInTheTemplateFolder)
{
    const QString plugin = makeSmallPlugin();
    // A picture beside the plug-in folder, reachable with "..".
    const QString outside = QDir(plugin).filePath("../outside.png");
    // The file has to exist. Otherwise the null images below could come from a missing file and
    // not from a refused path.
    writePicture(outside, { 8, 8 }, Qt::white);
    auto lib = catalogue();
    lib->loadMenuResourceTemplate(plugin);
    EXPECT_FALSE(lib->imageWithName("buttons/3.png").isNull());
    // A "." in the path stays inside the folder and must not be refused.
    EXPECT_FALSE(lib->imageWithName("buttons/./3.png").isNull());

    // Four forms: up from the top, up from a subfolder, the cleaned path of the file itself, and
    // an unset path.
    for (const QString &path : { QStringLiteral("../outside.png"),
             QStringLiteral("buttons/../../outside.png"), QDir::cleanPath(outside), QString() }) {
        SCOPED_TRACE(path.toStdString());
        auto button = std::make_shared<DVDLibraryButtonResource>();
        button->setPath(path);
        auto background = std::make_shared<DVDMenuBackgroundResource>();
        background->setPath(path);
        // Makes the path count as one in the template folder; a user's background has a full path
        // instead.
        background->setIsResource(true);
        // Sent through an archive, because a decoded resource gets its path from the archived
        // data.
        const QByteArray archive = Platform::KeyedArchiver::archivedData(Platform::Value(
            Platform::ValueList { Platform::Value(button), Platform::Value(background) }));
        const auto decoded = Platform::KeyedUnarchiver::unarchiveTopLevelObject(archive).toList();
        ASSERT_EQ(decoded.size(), 2u);
        EXPECT_TRUE(decoded[0].toObject<DVDLibraryButtonResource>()->image().isNull());
        EXPECT_TRUE(decoded[1].toObject<DVDMenuBackgroundResource>()->backgroundImage().isNull());
        // The catalogue's own lookup must give nothing either, without a resource in between.
        EXPECT_TRUE(lib->imageWithName(path).isNull());
    }
}

TEST(DVDLibraryResource, ExportedCatalogueLoadsBack)
{
    auto lib = catalogue();
    lib->loadMenuResourceTemplate(makeSmallPlugin());
    const auto wedding = lib->dvdMenuForIdentifier("Wedding-1");
    const Platform::ValueMap dict = lib->templateMenuToDict(wedding);
    EXPECT_EQ(dict.at("menuSize").toString(), "{854, 480}");
    EXPECT_EQ(dict.at("bgName").toString(), "red");
    EXPECT_EQ(dict.at("items").toList().size(), 3u);
    // itemBehind is not exported. The level of -100 is, and it brings the item back to the same
    // place when the export is loaded.
    EXPECT_EQ(dict.at("items").toList()[2].toMap().count("itemBehind"), 0u);
    EXPECT_EQ(dict.at("items").toList()[2].toMap().at("level").toInt64(), -100);

    const QString exported = lib->saveMenuResourceTemplate();
    ASSERT_FALSE(exported.isEmpty());
    EXPECT_TRUE(exported.startsWith(FileManagerExtention::tempUsedFileDirectory()));
    EXPECT_TRUE(QFile::exists(exported + "/frames/gold-oval-mask.png"));
    EXPECT_TRUE(QFile::exists(exported + "/menus/Wedding-1.plist"));

    // A second catalogue, so that the export can be compared with lib, which still holds the
    // original.
    auto again = std::make_shared<DVDLibraryResource>();
    again->loadMenuResourceTemplate(exported);
    EXPECT_EQ(namesOf(again->buttons()), namesOf(lib->buttons()));
    EXPECT_EQ(namesOf(again->frames()), namesOf(lib->frames()));
    EXPECT_EQ(namesOf(again->backgrounds()), namesOf(lib->backgrounds()));
    const auto back = again->dvdMenuForIdentifier("Wedding-1");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->menuSize(), wedding->menuSize());
    EXPECT_EQ(back->backgroundImageRect(), wedding->backgroundImageRect());
    // Compared by name, since the reloaded menu points to the new catalogue's objects and not to
    // those of lib.
    EXPECT_EQ(back->backgroundResource()->name(), "red");
    ASSERT_EQ(back->items().size(), 3);
    const auto item = std::dynamic_pointer_cast<DVDMenuItem>(back->items()[0]);
    EXPECT_EQ(item->frame(), QRectF(10, 20, 200, 100));
    EXPECT_EQ(item->level(), -5);
    EXPECT_EQ(item->frameResource()->name(), "5");
    EXPECT_EQ(std::dynamic_pointer_cast<DVDMenuItem>(back->items()[2])->level(), -100);

    // Exporting again replaces the folder's content.
    EXPECT_EQ(lib->saveMenuResourceTemplate(), exported);
}

TEST(DVDLibraryResource, EarlierLayoutLoads)
{
    // In the earlier layout names come from folders: Button/Round/preBtn.png becomes "Round-pre",
    // and Menu/Kids/Party becomes "Kids-Party".
    const QString p = freshPlugin("old");
    writePicture(p + "/Button/Round/preBtn.png", { 20, 20 }, Qt::green);
    writePicture(p + "/Frame/Oval/frame.png", { 20, 20 }, Qt::yellow);
    writePicture(p + "/Frame/Oval/mask.png", { 20, 20 }, Qt::black);
    writePicture(p + "/Menu/Kids/Party/Background.png", { 64, 48 }, Qt::red);
    // Positions in this list are fractions of the page, and FrameRate43 holds the 4:3 layout, a
    // page of 640 by 480. Of the three buttons just the pre one gets a point and a name.
    writeText(p + "/Menu/Kids/Party/Template.plist",
        xmlPlist("<key>FrameRate43</key><dict>"
                 "<key>Frame</key><array><dict>"
                 "<key>FrameRect</key><string>{{0.5, 0.25}, {0.25, 0.5}}</string>"
                 "<key>FrameName</key><string>Oval</string></dict></array>"
                 "<key>PreButtonPoint</key><string>{0.1, 0.2}</string>"
                 "<key>PreButtonName</key><string>Round-pre</string>"
                 "</dict>"));
    auto lib = catalogue();
    lib->loadOldTemplate(p);
    // The whole set is listed although the pre picture alone is on disk, and in the order pre,
    // next, play instead of by name.
    EXPECT_EQ(namesOf(lib->buttons()), QStringList({ "Round-pre", "Round-next", "Round-play" }));
    EXPECT_EQ(lib->buttons()[0]->path(), "Button/Round/preBtn.png");
    ASSERT_EQ(lib->frames().size(), 1);
    EXPECT_EQ(lib->frames()[0]->mask(), "Frame/Oval/mask.png");
    ASSERT_EQ(lib->backgrounds().size(), 1);
    EXPECT_EQ(lib->backgrounds()[0]->name(), "Kids-Party");
    ASSERT_EQ(lib->menus().size(), 1); // no 16:9 layout
    const auto menu = lib->menus()[0];
    EXPECT_EQ(menu->identifier(), "Kids-Party-0");
    // The list gives no duration; the loader sets this one.
    EXPECT_DOUBLE_EQ(menu->duration(), 15);
    EXPECT_EQ(menu->backgroundImage().size(), QSize(64, 48));
    // One frame and three buttons: the next and play buttons are made even though the list doesn't
    // mention them.
    ASSERT_EQ(menu->items().size(), 4);
    const auto frame = std::dynamic_pointer_cast<DVDMenuItem>(menu->items()[0]);
    // {{0.5, 0.25}, {0.25, 0.5}} of 640 by 480 is x 320, y 120, width 160 and height 240.
    EXPECT_EQ(frame->frame(), QRectF(320, 120, 160, 240));
    EXPECT_EQ(frame->frameResource(), lib->frames()[0]);
    const auto pre = std::dynamic_pointer_cast<DVDMenuItem>(menu->items()[1]);
    // The point {0.1, 0.2} gives x 64 and y 96. The list has no size for a button, so 80 by 50
    // comes from the loader.
    EXPECT_EQ(pre->frame(), QRectF(64, 96, 80, 50));
    EXPECT_EQ(pre->buttonResource(), lib->buttons()[0]);
    // The list names no picture for the last button, so the item exists without a resource.
    EXPECT_EQ(std::dynamic_pointer_cast<DVDMenuItem>(menu->items()[3])->buttonResource(), nullptr);
}

TEST(DVDLibraryResource, ResourcePathFollowsTheEnvironment)
{
    // Kept so that it can be put back at the end, since the environment belongs to the whole
    // process and to the tests that run later.
    const QByteArray saved = qgetenv("VELMORA_RESOURCES");
    // The folder need not exist, as just the path text is compared.
    qputenv("VELMORA_RESOURCES", "/opt/velmora/Resources");
    EXPECT_EQ(DVDLibraryResource::resourcePath(), "/opt/velmora/Resources/menu_template.plugin");
    qunsetenv("VELMORA_RESOURCES");
    EXPECT_TRUE(DVDLibraryResource::resourcePath().endsWith("Resources/menu_template.plugin"));
    // qgetenv gives a null array for an unset variable and an empty one for a variable set to
    // nothing. isNull tells them apart, so a variable that was unset stays unset.
    if (!saved.isNull())
        qputenv("VELMORA_RESOURCES", saved);
}

// A menu list over a page's bounds is left out with a warning naming it and the reason;
// values at the bounds still load, and so does the rest of the catalogue.
TEST(DVDLibraryResource, TemplatesOutOfBoundsAreSkippedWithAWarning)
{
    // The text in more is put in unchanged after the frame, so a case can add any key with its
    // value.
    const auto item = [](const char *frame, const char *more = "") {
        return QStringLiteral("<dict><key>frame</key><string>%1</string>%2</dict>")
            .arg(QLatin1String(frame), QLatin1String(more));
    };
    const auto items
        = [](const QString &entries) { return "<key>items</key><array>" + entries + "</array>"; };
    // The byte array from toLatin1() lives until the end of the full expression, so the pointer
    // into it is still valid while item() copies the text.
    const auto rotated = [&](const char *angle) {
        return items(item("{{0, 0}, {10, 10}}",
            QStringLiteral("<key>rotation</key><real>%1</real>")
                .arg(QLatin1String(angle))
                .toLatin1()
                .constData()));
    };
    // level is the whole key and value and not just the number, so that a case can choose between
    // an integer and a real.
    const auto levelled
        = [&](const char *level) { return items(item("{{0, 0}, {10, 10}}", level)); };
    struct Case
    {
        const char *name;
        QString body;
        const char *warning; // null: the menu loads
    };
    // The bounds are inclusive and hold for the numbers themselves: the frame at the edge starts
    // at y 2048, reaches down to 4096 and still loads. A level has to fit a 32-bit int,
    // -2147483648 to 2147483647, which 3000000000 does not.
    const Case cases[] = {
        { "size-at-edge", "<key>menuSize</key><string>{2048, 2048}</string>", nullptr },
        { "size-over", "<key>menuSize</key><string>{2049, 480}</string>",
            "menu size {2049, 480} is out of range" },
        { "size-negative", "<key>menuSize</key><string>{-5, 480}</string>",
            "menu size {-5, 480} is out of range" },
        { "size-huge", "<key>menuSize</key><string>{1e300, 480}</string>",
            "menu size {1.0000000000000001e+300, 480} is out of range" },
        { "background-over", "<key>backgroundImageRect</key><string>{{0, 0}, {1e10, 1}}</string>",
            "background rectangle {{0, 0}, {10000000000, 1}} is out of range" },
        { "frame-at-edge", items(item("{{-2048, 2048}, {2048, 2048}}")), nullptr },
        { "frame-over", items(item("{{0, 0}, {2049, 10}}")),
            "item frame {{0, 0}, {2049, 10}} is out of range" },
        { "frame-far", items(item("{{3000, 0}, {10, 10}}")),
            "item frame {{3000, 0}, {10, 10}} is out of range" },
        { "rotation-at-edge", rotated("-360"), nullptr },
        { "rotation-over", rotated("400"), "item rotation 400 is out of range" },
        { "rotation-nan", rotated("nan"), "item rotation nan is out of range" },
        { "rotation-inf", rotated("inf"), "item rotation inf is out of range" },
        { "level-at-edge", levelled("<key>level</key><integer>-2147483648</integer>"), nullptr },
        { "level-over", levelled("<key>level</key><integer>3000000000</integer>"),
            "item level 3e+09 is out of range" },
        { "level-real", levelled("<key>level</key><real>1e300</real>"),
            "item level 1e+300 is out of range" },
        { "36-items", items(item("{{0, 0}, {10, 10}}").repeated(36)), nullptr },
        { "37-items", items(item("{{0, 0}, {10, 10}}").repeated(37)),
            "37 items, more than the 36 a page holds" },
    };
    const QString plugin = makeSmallPlugin();
    // The loader cuts off the "-0", so a menu that loads has the case's name again.
    for (const Case &c : cases)
        writeText(plugin + QStringLiteral("/menus/%1-0.plist").arg(QLatin1String(c.name)),
            xmlPlist(c.body));
    auto lib = catalogue();
    // Has to exist before the load to catch its warnings.
    TestSupport::LogCapture log;
    lib->loadMenuResourceTemplate(plugin);
    const QStringList loaded = namesOf(lib->menus());
    for (const char *kept : { "Wedding", "ab", "brok" })
        EXPECT_TRUE(loaded.contains(QLatin1String(kept))) << kept;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The log puts the file's path in quotes, so the pattern includes the closing one.
        const QString file = QStringLiteral("%1-0.plist\"").arg(QLatin1String(c.name));
        const QStringList warnings = log.lines().filter(file);
        // !c.warning is true for a null pointer, so this asks that the menu is loaded exactly when
        // no warning is expected.
        EXPECT_EQ(loaded.contains(QLatin1String(c.name)), !c.warning);
        if (c.warning) {
            ASSERT_EQ(warnings.size(), 1) << log.lines().join('\n').toStdString();
            EXPECT_TRUE(warnings[0].contains(QStringLiteral("skipped: \"%1\"").arg(c.warning)))
                << warnings[0].toStdString();
        } else {
            EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
        }
    }
    // The file is 36-items-0 but the identifier ends in 1: the digit comes from the menu's size,
    // not from the file name, and a list without a menuSize gets 1.
    const auto atEdge = lib->dvdMenuForIdentifier("36-items-1");
    ASSERT_TRUE(atEdge);
    EXPECT_EQ(atEdge->items().size(), DVDMenu::maxItems);
}

// The hostile menu lists: each is left out (or, when it is no readable list at all, gives
// an empty menu as an unreadable list does) with its reason, within the time and memory
// bounds, writing nothing; the rest of the catalogue loads and draws.
TEST(DVDLibraryResource, HostileTemplatesFailWithinBoundsAndWriteNothing)
{
    const struct
    {
        const char *file;
        const char *warning;
        bool emptyMenu; // unreadable: an empty menu, not skipped
    } cases[] = {
        { "F7-template-menusize-23000.plist",
            "skipped: \"menu size {23000, 23000} is out of range\"", false },
        { "F7-template-item-23000.plist",
            "skipped: \"item frame {{0, 0}, {23000, 23000}} is out of range\"", false },
        { "F8-template-item-frame-1e10.plist",
            "skipped: \"item frame {{0, 0}, {10000000000, 10000000000}} is out of range\"", false },
        { "F12-template-8000-items.plist.gz",
            "skipped: \"8000 items, more than the 36 a page holds\"", false },
        { "F1-plist-deep-xml-200000.plist.gz",
            "not read: \"the menu template nests deeper than 64 levels\"", true },
        { "F4-bplist-deep-100000.bplist.gz",
            "not read: \"the menu template nests deeper than 64 levels\"", true },
    };
    const QString plugin = makeSmallPlugin();
    for (const auto &c : cases) {
        const QString fixture = TestSupport::badInput(QLatin1String(c.file));
        ASSERT_FALSE(fixture.isEmpty()) << c.file;
        ASSERT_TRUE(QFile::copy(fixture, plugin + "/menus/" + QFileInfo(fixture).fileName()));
    }
    // Taken after the fixtures are copied in, so that a difference found later was written by the
    // load or the drawing.
    const QStringList before = TestSupport::treeOf(TestSupport::scratchDir());
    auto lib = catalogue();
    TestSupport::LogCapture log;
    Platform::CIImage thumbnail;
    // The load and the drawing are measured together, and the checks stay outside so that they
    // don't add to the cost.
    const TestSupport::Cost cost = TestSupport::costOf([&] {
        lib->loadMenuResourceTemplate(plugin);
        thumbnail = lib->dvdMenuForIdentifier("Wedding-1")->menuThumbnailImage();
    });
    EXPECT_LT(cost.seconds, TestSupport::kHostileInputSeconds);
    EXPECT_LT(cost.peakBytes, TestSupport::kHostileInputBytes);
    EXPECT_EQ(TestSupport::treeOf(TestSupport::scratchDir()), before);
    // The menu size of Wedding-1, so a good menu is still drawn in full with the other lists in
    // the same folder.
    EXPECT_EQ(thumbnail.extent(), QRectF(0, 0, 854, 480));

    QStringList expected { "Wedding", "ab", "brok" };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        QString name = QString::fromLatin1(c.file).remove(".gz");
        // Follows the loader's naming: "F1-plist-deep-xml-200000.plist" loses its extension and
        // then two more characters, which gives "F1-plist-deep-xml-2000".
        name = name.left(name.lastIndexOf('.')).chopped(2);
        // completeBaseName() drops the last extension alone, so a name that ends in ".plist.gz" is
        // looked for with its ".plist".
        const QStringList warnings = log.lines().filter(QFileInfo(c.file).completeBaseName());
        ASSERT_EQ(warnings.size(), 1) << log.lines().join('\n').toStdString();
        EXPECT_TRUE(warnings[0].contains(QLatin1String(c.warning))) << warnings[0].toStdString();
        if (c.emptyMenu) {
            // An unreadable list adds an empty menu to the expected ones, while a skipped list
            // adds nothing.
            expected << name;
            const auto empty = lib->menus()[namesOf(lib->menus()).indexOf(name)];
            EXPECT_EQ(empty->menuSize(), QSizeF(0, 0));
            EXPECT_TRUE(empty->items().isEmpty());
        }
    }
    QStringList loaded = namesOf(lib->menus());
    // The catalogue and the table are in different orders, so both lists are sorted before they
    // are compared.
    loaded.sort();
    expected.sort();
    EXPECT_EQ(loaded, expected);
}

TEST(DVDLibraryResource, EarlierLayoutOutOfBoundsIsSkipped)
{
    const QString p = freshPlugin("old-bounds");
    writePicture(p + "/Frame/Oval/frame.png", { 20, 20 }, Qt::yellow);
    // Repeats one rectangle count times. The frames have no FrameName, as the number and the size
    // are what counts here.
    const auto frames = [](int count, const char *rect) {
        QString list = "<key>Frame</key><array>";
        for (int i = 0; i < count; ++i)
            list += QStringLiteral("<dict><key>FrameRect</key><string>%1</string></dict>")
                        .arg(QLatin1String(rect));
        return list + "</array>";
    };
    // 16:9 with 34 frames and the three buttons: too many; 4:3 with 33: a full page.
    writeText(p + "/Menu/Kids/Many/Template.plist",
        xmlPlist("<key>FrameRate169</key><dict>" + frames(34, "{{0.1, 0.1}, {0.1, 0.1}}")
            + "</dict><key>FrameRate43</key><dict>" + frames(33, "{{0.1, 0.1}, {0.1, 0.1}}")
            + "</dict>"));
    // The rectangle is scaled to the page before it is checked: 1e10 * 640 is 6400000000000 and
    // 0.5 * 480 is 240, the numbers in the warning.
    writeText(p + "/Menu/Kids/Huge/Template.plist",
        xmlPlist("<key>FrameRate43</key><dict>" + frames(1, "{{0, 0}, {1e10, 0.5}}") + "</dict>"));
    auto lib = catalogue();
    TestSupport::LogCapture log;
    lib->loadOldTemplate(p);
    // The limit holds for each layout by itself: the 16:9 one of "Many" has 34 + 3 = 37 items and
    // is left out, while the 4:3 one has 33 + 3 = 36 and stays.
    ASSERT_EQ(lib->menus().size(), 1);
    EXPECT_EQ(lib->menus()[0]->identifier(), "Kids-Many-0");
    EXPECT_EQ(lib->menus()[0]->items().size(), DVDMenu::maxItems);
    const QString logged = log.lines().join('\n');
    // Warnings for this layout name the menu by its two folders.
    EXPECT_TRUE(logged.contains("\"Kids\" \"Many\" skipped: \"37 items, more than the 36 a page "
                                "holds\""))
        << logged.toStdString();
    EXPECT_TRUE(logged.contains("\"Kids\" \"Huge\" skipped: \"item frame {{0, 0}, "
                                "{6400000000000, 240}} is out of range\""))
        << logged.toStdString();
}

} // namespace
