#pragma once

// Media and slideshows shared by the production tests: music made once with the ffmpeg
// program into <build>/fixtures, photos of one colour, and slideshows of them; and the pieces
// of a disc description as the project makes it (clips, chapters, titles, pages).

#include <AppExtention/Convert/DVDPage.h>
#include <production/DVDChapterVideo.h>
#include <production/DVDTitleVideo.h>

#include <QColor>
#include <QList>
#include <QRectF>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class DVDLibrary;
class DVDPageItem;
class VCMovie;

class RenderItem;

namespace ProductionFixtures {

// A 440 Hz sine, 48 kHz stereo, of that many seconds: TestSupport::sineMusic (WAV by
// default; "mp3" and "m4a" carry an encoder's delay and padding).
QString music(int seconds, const QString &extension = QStringLiteral("wav"));
// The longest run of digital silence (all channels zero) in a file, seconds, between its
// first and last sound, as TestSupport::decodedPcm gives it; -1 on failure.
double longestSilenceInside(const QString &path);
// A PNG of 800 x 600 in one colour, in the fixtures folder; its path.
QString solidPhoto(const QColor &colour);
// A slideshow of count photos of one colour on the default template, each shown for
// perPhoto seconds; its photos' working copies go to a folder of this test process.
std::shared_ptr<RenderItem> solidSlideshow(const QColor &colour, int count, double perPhoto);
// A slideshow of one solid photo of each colour, in order, perPhoto seconds each.
std::shared_ptr<RenderItem> photoSlideshow(const QList<QColor> &colours, double perPhoto);

// A clip of the file kept from start to stop (microseconds); null when it cannot be read.
std::shared_ptr<VCMovie> clipOf(const QString &path, int64_t start, int64_t stop);
// A chapter of those clips; the menu item, when given, is the button that leads to it.
std::shared_ptr<DVDChapterVideo> chapterOf(
    DVDChapterVideo::MovieList clips, const Platform::ObjectPtr &item = {});
std::shared_ptr<DVDTitleVideo> titleOf(DVDTitleVideo::ChapterList chapters);
// A menu item (a button once a chapter or a sub page names it) at that frame.
std::shared_ptr<DVDPageItem> itemAt(const QRectF &frame);
// A menu page of that many seconds drawn in one colour, with those items.
std::shared_ptr<DVDPage> pageOf(double seconds, DVDPage::ItemList items, const QColor &colour);
// Writes the disc's authoring description into work and assembles the disc there with
// dvdauthor into "dvd.dvdmedia", in the disc's format; empty on success, else what failed.
QString authorDisc(const DVDLibrary &disc, const QString &work);
// Makes the item the button that opens sub, and sub the page it leads to.
void openSubPage(const std::shared_ptr<DVDPageItem> &button, const std::shared_ptr<DVDPage> &sub);
// The disc's menu pages, in that order, each knowing its disc.
void setPages(
    const std::shared_ptr<DVDLibrary> &disc, const std::vector<std::shared_ptr<DVDPage>> &pages);

} // namespace ProductionFixtures
