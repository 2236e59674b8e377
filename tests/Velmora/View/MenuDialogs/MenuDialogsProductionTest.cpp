// The menu dialogs driven as a person would, then the page produced the way a disc is made
// (the real encoder, spumux and dvdauthor), and the result judged from outside with ffprobe,
// ffmpeg and the pictures spumux was given.

#include <AppExtention/Convert/BackgroundRenderData.h>
#include <AppExtention/Convert/Clip/VCMovie.h>
#include <AppExtention/Convert/DVDPage.h>
#include <AppExtention/Convert/DVDPageItem.h>
#include <AppExtention/Convert/MusicData.h>
#include <View/MenuDialogs/BackgroundMusicWindowController.h>
#include <View/MenuDialogs/BackgroundPictureWindowController.h>
#include <View/MenuDialogs/BgMusicProgressView.h>
#include <View/MenuDialogs/ColorWellButton.h>
#include <View/MenuDialogs/PlayModeWindowController.h>
#include <View/MenuDialogs/TextStylePanel.h>
#include <View/MenuDialogs/TitleTextEditWindowController.h>
#include <View/MenuEditView/TextItem/EffectTextImage.h>
#include <production/MakeDVDVideo.h>

#include "MenuDialogsFixture.h"
#include "support/PictureProbe.h"
#include "support/ProductionFixtures.h"
#include "support/ProjectFixtures.h"

#include <authoring/DVDProgramRunner.h>
#include <disc/DVDLibrary.h>
#include <menus/DVDLibraryResource.h>

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QSlider>
#include <QStandardPaths>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using namespace ProductionFixtures;
using MenuDialogsFixtures::musicOf;

constexpr int64_t sec = 1'000'000;

// While it lives, spumux is found only in a folder of this test, as a script that keeps a copy
// of the pictures it is given in keep and then runs the real spumux on the same input.
class KeptSpumuxPictures
{
public:
    explicit KeptSpumuxPictures(const QString &name)
        : keep(TestSupport::freshFolder(name + QStringLiteral("-kept")))
    {
        const QString real = QStandardPaths::findExecutable(QStringLiteral("spumux"));
        const QString folder = TestSupport::freshFolder(name + QStringLiteral("-programs"));
        const QString script = folder + QStringLiteral("/spumux");
        ok = !real.isEmpty()
            && TestSupport::writeFile(script,
                QStringLiteral("#!/bin/sh\ncp menu_highlight.png menu_select.png menu_image.png "
                               "'%1'/ || exit 1\nexec '%2' \"$@\"\n")
                    .arg(keep, real)
                    .toUtf8())
            && QFile::setPermissions(
                script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        DVDProgramRunner::setProgramFolders({ folder });
    }
    ~KeptSpumuxPictures() { DVDProgramRunner::setProgramFolders({}); }
    KeptSpumuxPictures(const KeptSpumuxPictures &) = delete;
    KeptSpumuxPictures &operator=(const KeptSpumuxPictures &) = delete;

    QImage picture(const QString &name) const
    {
        return QImage(keep + QLatin1Char('/') + name).convertToFormat(QImage::Format_ARGB32);
    }

    const QString keep;
    bool ok = false;
};

// The project of one page (of a colour the dialogs' choices differ from) with one button to
// a title of one second, as the open project, and its disc description.
class MenuDialogsProduction : public MenuDialogsFixture
{
protected:
    void SetUp() override
    {
        MenuDialogsFixture::SetUp();
        button = itemAt(QRectF(80, 300, 160, 60));
        page = pageOf(2, { button }, Qt::red);
        dvd->setPageArray({ page });
        disc->setFormat(DVDVideoFormatNTSC);
        disc->setAspectType(DVDAspectType4x3);
        disc->setDvdBitrate(5000);
        disc->setTitles(
            { titleOf({ chapterOf({ clipOf(ProjectFixtures::video(), 0, sec) }, button) }) });
        setPages(disc, { page });
    }

    // Encodes the disc into a fresh work folder and assembles it there with dvdauthor; the
    // menu's stream in the folder's VIDEO_TS, or empty (with the failure reported).
    QString produce(const QString &name)
    {
        work = TestSupport::freshFolder(name);
        MakeDVDVideo encoder;
        encoder.makeDVDVideo(disc, work);
        EXPECT_FALSE(encoder.isFailed()) << encoder.failureReason().toStdString();
        if (encoder.isFailed())
            return {};
        const QString authored = authorDisc(*disc, work);
        EXPECT_TRUE(authored.isEmpty()) << authored.toStdString();
        const QString menu = work + QStringLiteral("/dvd.dvdmedia/VIDEO_TS/VTS_01_0.VOB");
        EXPECT_TRUE(QFileInfo::exists(menu));
        return QFileInfo::exists(menu) ? menu : QString();
    }

    // The menu's picture at that time, decoded by the ffmpeg program; null on failure.
    double chooseLengthAndTrimmedMusic(const QString &length);
    QImage frameAt(const QString &stream, double seconds)
    {
        const QString path = work + QStringLiteral("/frame.png");
        const auto result = TestSupport::runProgram(QStringLiteral("ffmpeg"),
            { "-nostdin", "-v", "error", "-y", "-ss", QString::number(seconds), "-i", stream,
                "-map", "0:v", "-frames:v", "1", path });
        EXPECT_EQ(result.exitCode, 0) << result.errors.toStdString();
        return QImage(path).convertToFormat(QImage::Format_RGB32);
    }

    std::shared_ptr<DVDLibrary> disc = std::make_shared<DVDLibrary>();
    std::shared_ptr<DVDPageItem> button;
    std::shared_ptr<DVDPage> page;
    QString work;
};

// The mean colour of a region away from the page's button (the lower right of the frame).
QColor regionColour(const QImage &frame)
{
    if (frame.isNull())
        return {};
    const QRect region(frame.width() * 3 / 4, frame.height() * 3 / 4, 40, 40);
    double red = 0, green = 0, blue = 0;
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x) {
            const QColor c = frame.pixelColor(x, y);
            red += c.red();
            green += c.green();
            blue += c.blue();
        }
    const double n = double(region.width()) * region.height();
    return QColor(int(red / n + 0.5), int(green / n + 0.5), int(blue / n + 0.5));
}

double videoSeconds(const QString &stream)
{
    const QJsonObject probed = TestSupport::probe({ "-show_format", stream });
    return probed["format"].toObject()["duration"].toString().toDouble();
}

// The play mode dialog's length choice for every page, then the music dialog's: a file of
// 8 s cut to 1 s .. 4.5 s by the trim bar's handles, fades of 1 s, applied to the page.
// Answers the trimmed length, seconds.
double MenuDialogsProduction::chooseLengthAndTrimmedMusic(const QString &length)
{
    auto *playMode = new PlayModeWindowController(window.get()); // the window owns it
    playMode->showForDVD(dvd, window.get());
    choose(playMode->loopSecPopButton(), length);
    QTest::mouseClick(playMode->doneButton(), Qt::LeftButton);
    EXPECT_FALSE(playMode->isVisible());

    auto *dialog = new BackgroundMusicWindowController(window.get());
    dialog->progressView()->resize(420, 40);
    dialog->showForPage(dvd, page, window.get());
    EXPECT_TRUE(settled([&] { return !dialog->isLoading(); }));
    dialog->createMusicDataWithPath(musicOf(8));
    EXPECT_TRUE(settled([&] { return !dialog->isLoading(); }));
    if (!dialog->hasMusicData()) {
        ADD_FAILURE() << "the music was not read";
        return 0;
    }
    BgMusicProgressView *bar = dialog->progressView();
    const auto clip = dialog->musicData()->vcmovie();
    const auto drag = [&](int type, int64_t from, int64_t to) {
        const float x1 = bar->timeToPoint(clip->trimStart());
        const float x2 = bar->timeToPoint(clip->trimStop());
        const float dx = bar->timeToPoint(to) - bar->timeToPoint(from);
        bar->actionForType(type, { 100, 20 }, { 100 + dx, 20 }, x1, x2);
    };
    drag(BgMusicProgressView::StartHandle, 0, 1 * sec);
    drag(BgMusicProgressView::EndHandle, clip->trimStop(), 4'500'000);
    const double onePoint = double(bar->duration()) / bar->contentRect().width();
    EXPECT_NEAR(double(clip->trimStart()), 1.0 * sec, onePoint);
    EXPECT_NEAR(double(clip->trimStop()), 4.5 * sec, onePoint);
    choose(dialog->fadeInButton(), "1 s");
    choose(dialog->fadeOutButton(), "1 s");
    QTest::mouseClick(dialog->applyButton(), Qt::LeftButton);
    EXPECT_EQ(page->music(), dialog->musicData());
    return double(clip->trimStop() - clip->trimStart()) / sec;
}

TEST_F(MenuDialogsProduction, TheMenuLastsAsTheMusicTrimmedInTheDialogAndPlaysItFaded)
{
    const double trimmed = chooseLengthAndTrimmedMusic(QStringLiteral("Background Music Length"));
    ASSERT_TRUE(dvd->useBackMusicLengthAsPageDuration());
    EXPECT_NEAR(page->menuDuration(), trimmed, 1e-6);

    const QString menu = produce(QStringLiteral("dialogs-music"));
    ASSERT_FALSE(menu.isEmpty());
    // Its length is the trimmed music's, within a group of pictures (half a second).
    EXPECT_NEAR(videoSeconds(menu), trimmed, 0.5);
    const QJsonObject audio
        = TestSupport::streamOf(TestSupport::probe({ "-show_streams", menu }), "audio");
    EXPECT_EQ(audio["codec_name"].toString(), "ac3");
    // The sound is there, fading in from its start and out to its end: the first and last
    // tenth of a second are far quieter than the middle.
    const double start = TestSupport::maxVolume(menu, 0, 0.1);
    const double middle = TestSupport::maxVolume(menu, trimmed / 2 - 0.25, 0.5);
    const double end = TestSupport::maxVolume(menu, trimmed - 0.15, 0.1);
    EXPECT_GT(middle, -30) << middle;
    EXPECT_LT(start, middle - 10) << start << " " << middle;
    EXPECT_LT(end, middle - 10) << end << " " << middle;
}

TEST_F(MenuDialogsProduction, AMenuLongerThanItsTrimmedMusicPlaysItAgainFadedAtEachRepeat)
{
    const double trimmed = chooseLengthAndTrimmedMusic(QStringLiteral("5 s"));
    ASSERT_FALSE(dvd->useBackMusicLengthAsPageDuration());
    EXPECT_DOUBLE_EQ(page->menuDuration(), 5);

    const QString menu = produce(QStringLiteral("dialogs-music-repeat"));
    ASSERT_FALSE(menu.isEmpty());
    EXPECT_NEAR(videoSeconds(menu), 5, 0.5);
    // Loud inside the first playing and inside the repeat, quiet where one ends and the
    // next begins.
    const double opening = TestSupport::maxVolume(menu, trimmed / 2 - 0.25, 0.5);
    const double seam = TestSupport::maxVolume(menu, trimmed - 0.05, 0.1);
    const double repeat = TestSupport::maxVolume(menu, trimmed + 1.0, 0.2);
    EXPECT_GT(opening, -30) << opening;
    EXPECT_GT(repeat, opening - 3) << repeat << " " << opening;
    EXPECT_LT(seam, opening - 10) << seam << " " << opening;
}

TEST_F(MenuDialogsProduction, TheHighlightColoursOfThePlayModeDialogAreTheSubpicturesColours)
{
    auto *dialog = new PlayModeWindowController(window.get()); // the window owns it
    dialog->showForDVD(dvd, window.get());
    QTest::mouseClick(dialog->borderColorWell(), Qt::LeftButton);
    ASSERT_TRUE(dialog->borderColorPanel()->isVisible());
    dialog->borderColorPanel()->setCurrentColor(QColor(0, 200, 0));
    dialog->borderAlphaSlider()->setValue(100);
    dialog->borderWidthSlider()->setValue(6);
    QTest::mouseClick(dialog->fillColorWell(), Qt::LeftButton);
    dialog->fillColorPanel()->setCurrentColor(QColor(200, 0, 200));
    dialog->fillAlphaSlider()->setValue(60);
    QTest::mouseClick(dialog->doneButton(), Qt::LeftButton);
    ASSERT_TRUE(settled([&] { return !dialog->isVisible(); }));
    const QColor border = dvd->borderColor(), fill = dvd->fillColor();
    ASSERT_EQ(border, QColor(0, 200, 0));
    ASSERT_EQ(fill.rgb() & 0xffffff, QColor(200, 0, 200).rgb() & 0xffffff);
    ASSERT_NEAR(fill.alphaF(), 0.6, 0.01);

    const KeptSpumuxPictures spumux(QStringLiteral("dialogs-highlight"));
    ASSERT_TRUE(spumux.ok);
    ASSERT_FALSE(produce(QStringLiteral("dialogs-highlight")).isEmpty());

    // On the disc, as a player shows the highlighted button: the palette holds both colours,
    // the border's opaque and the fill's at its opacity (contrast 0..15).
    const auto read = TestSupport::runProgram(
        QStringLiteral(VELMORA_DVD_MENU_COLOURS), { work + QStringLiteral("/dvd.dvdmedia") });
    ASSERT_EQ(read.exitCode, 0) << read.errors.toStdString();
    struct Shown
    {
        QColor colour;
        int contrast;
    };
    std::vector<Shown> highlighted;
    for (const QByteArray &line : read.output.split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() == 6 && f[0] == "highlight")
            highlighted.push_back(
                { QColor(f[2].toInt(), f[3].toInt(), f[4].toInt()), f[5].toInt() });
    }
    ASSERT_EQ(highlighted.size(), 4u) << read.output.toStdString();
    const auto shows = [&](const QColor &colour, int contrast) {
        return std::any_of(highlighted.begin(), highlighted.end(), [&](const Shown &s) {
            return PictureProbe::near(s.colour, colour, 12) && s.contrast == contrast;
        });
    };
    EXPECT_TRUE(shows(QColor(0, 200, 0), 15)) << read.output.toStdString();
    EXPECT_TRUE(shows(QColor(200, 0, 200), int(std::lround(0.6 * 15))))
        << read.output.toStdString();

    // The highlight picture is a ring of the border colour around an inside of the fill
    // colour with the fill's opacity, and transparent elsewhere.
    const QImage highlight = spumux.picture(QStringLiteral("menu_highlight.png"));
    ASSERT_FALSE(highlight.isNull());
    QRect painted;
    QSet<QRgb> colours;
    for (int y = 0; y < highlight.height(); ++y)
        for (int x = 0; x < highlight.width(); ++x)
            if (qAlpha(highlight.pixel(x, y)) != 0) {
                painted |= QRect(x, y, 1, 1);
                colours.insert(highlight.pixel(x, y));
            }
    ASSERT_FALSE(painted.isEmpty());
    const QColor edge = highlight.pixelColor(painted.topLeft());
    const QColor inside = highlight.pixelColor(painted.center());
    EXPECT_TRUE(PictureProbe::near(edge, border, 2)) << PictureProbe::describe(edge);
    EXPECT_TRUE(PictureProbe::near(inside, fill, 2)) << PictureProbe::describe(inside);
    EXPECT_EQ(colours.size(), 2);
    // The ring is the dialog's width.
    const QPoint ringEnd = painted.topLeft() + QPoint(painted.width() / 2, 6);
    EXPECT_TRUE(PictureProbe::near(highlight.pixelColor(ringEnd - QPoint(0, 1)), border, 2));
    EXPECT_TRUE(PictureProbe::near(highlight.pixelColor(ringEnd), fill, 2));
}

TEST_F(MenuDialogsProduction, ThePictureAppliedInTheBackgroundDialogIsTheMenusPicture)
{
    auto *dialog = new BackgroundPictureWindowController(window.get()); // the window owns it
    dialog->showForPage(dvd, page, DVDLibraryResource::share(), window.get());
    dialog->choosePicturePath(solidPhoto(QColor(0, 180, 0)));
    ASSERT_TRUE(settled([&] { return !dialog->isLoading(); }));
    ASSERT_TRUE(dialog->localPicResource());
    // The page opens on its slideshow background; the switch turns it to the picture.
    ASSERT_TRUE(dialog->slideshowBox()->isChecked());
    dialog->slideshowBox()->click();
    ASSERT_FALSE(dialog->useSliderShow());
    dialog->localChoice()->click();
    QTest::mouseClick(dialog->applyButton(), Qt::LeftButton);
    ASSERT_FALSE(dialog->isVisible());
    ASSERT_FALSE(page->use_menu_drawer());
    ASSERT_EQ(page->backgourndPictureResource(), dialog->localPicResource());

    const QString menu = produce(QStringLiteral("dialogs-picture"));
    ASSERT_FALSE(menu.isEmpty());
    const QImage frame = frameAt(menu, 1.0);
    ASSERT_FALSE(frame.isNull());
    // A region away from the button: the photo's green, not the page's red it replaced.
    EXPECT_TRUE(PictureProbe::near(regionColour(frame), QColor(0, 180, 0), 30))
        << PictureProbe::describe(regionColour(frame));
}

TEST_F(MenuDialogsProduction, ThePhotoSlideshowOfTheBackgroundDialogPlaysInTheMenu)
{
    page->setMenu_drawer(BackgroundRenderData::defaultDrawer());
    auto *dialog = new BackgroundPictureWindowController(window.get()); // the window owns it
    dialog->showForPage(dvd, page, DVDLibraryResource::share(), window.get());
    ASSERT_TRUE(dialog->slideshowBox()->isChecked());
    const QColor blue(0, 0, 200), yellow(220, 220, 0);
    dialog->importImageDataFromFile({ solidPhoto(blue), solidPhoto(yellow) }, 0);
    ASSERT_TRUE(settled([&] { return !dialog->isLoading(); }));
    ASSERT_EQ(dialog->multiSourceArray().size(), 2u);
    choose(dialog->imageDurationPopBtn(), "1.0");
    choose(dialog->transDurationPopBtn(), "0.5");
    QTest::mouseClick(dialog->applyButton(), Qt::LeftButton);
    ASSERT_FALSE(dialog->isVisible());
    ASSERT_TRUE(page->use_menu_drawer());
    const double length = page->menuDuration();

    const QString menu = produce(QStringLiteral("dialogs-slideshow"));
    ASSERT_FALSE(menu.isEmpty());
    EXPECT_NEAR(videoSeconds(menu), length, 0.5);
    // The first photo at the start, the second once the transition is over.
    const QColor opening = regionColour(frameAt(menu, 0.3));
    const QColor closing = regionColour(frameAt(menu, 1.8));
    EXPECT_TRUE(PictureProbe::near(opening, blue, 30)) << PictureProbe::describe(opening);
    EXPECT_TRUE(PictureProbe::near(closing, yellow, 30)) << PictureProbe::describe(closing);
}

TEST_F(MenuDialogsProduction, TheTextStyledInTheTextWindowIsDrawnInTheMenuInItsColours)
{
    // "Add Text" puts a static text in the middle of the page; the text window styles it:
    // a bigger size, solid letters of one colour, an outline of another. The project is
    // 4:3 like the disc, so the page is designed on 640 x 480.
    dvd->setAspectType(DVDAspectType4x3);
    const QRectF canvas = dvd->menuCanvasRect();
    ASSERT_EQ(canvas, QRectF(0, 0, 640, 480));
    const auto text = TitleTextEditWindowController::addTextMediaAction(*page, canvas);
    TitleTextEditWindowController dialog;
    dialog.loadStaticTextEditWindow(text);
    TextStylePanel *panel = dialog.textEditView();
    panel->textStringField()->setPlainText(QStringLiteral("MENU"));
    panel->sizeSlider()->setValue(120);
    choose(panel->fillCategory(), QStringLiteral("Solid Color"));
    const QColor letters(0, 220, 220), outline(240, 240, 0);
    panel->fillColorWell()->chooseColor(letters);
    panel->outlineCheckBox()->click();
    panel->outlineColorWell()->chooseColor(outline);
    dialog.staticTextEditWindow()->show();
    dialog.staticTextEditWindow()->reject();
    const auto style = text->textSource();
    ASSERT_EQ(style->textString(), QStringLiteral("MENU"));
    ASSERT_EQ(style->textFillType(), EffectTextImage::FillColor);
    ASSERT_EQ(style->textColor(), letters);
    ASSERT_TRUE(style->hasOutline());
    ASSERT_EQ(style->textOutlineColor(), outline);
    ASSERT_EQ(int(style->textFont().pointSizeF()), 120);
    const QRectF frame = text->frame();
    ASSERT_GT(frame.width(), 200);
    EXPECT_NEAR(frame.center().x(), 320, 1); // refit around the centre it was added at

    const QString menu = produce(QStringLiteral("dialogs-styled-text"));
    ASSERT_FALSE(menu.isEmpty());
    const QImage picture = frameAt(menu, 1.0);
    ASSERT_FALSE(picture.isNull());
    QDir().mkpath(TestSupport::buildDir() + QStringLiteral("/screenshots"));
    picture.save(TestSupport::buildDir() + QStringLiteral("/screenshots/styled-text-menu.png"));
    // The text's place on the 720 x 480 picture of the 640 x 480 design.
    const double sx = picture.width() / canvas.width(), sy = picture.height() / canvas.height();
    const QRect place(int(frame.x() * sx), int(frame.y() * sy), int(frame.width() * sx),
        int(frame.height() * sy));
    const QImage inside = picture.copy(place);
    const int letterPixels = PictureProbe::count(inside, letters, 40);
    const int outlinePixels = PictureProbe::count(inside, outline, 40);
    EXPECT_GT(letterPixels, place.width() * place.height() / 40)
        << letterPixels << " of " << place.width() * place.height();
    EXPECT_GT(outlinePixels, place.width() * place.height() / 100)
        << outlinePixels << " of " << place.width() * place.height();
    // Elsewhere the page keeps its red, with neither of the text's colours.
    const QImage above = picture.copy(0, 0, picture.width(), std::max(1, place.top() - 10));
    EXPECT_EQ(PictureProbe::count(above, letters, 40), 0);
    EXPECT_EQ(PictureProbe::count(above, outline, 40), 0);
    EXPECT_TRUE(PictureProbe::near(regionColour(picture), QColor(Qt::red), 40))
        << PictureProbe::describe(regionColour(picture));
}

} // namespace
