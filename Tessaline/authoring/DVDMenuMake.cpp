/*
 * Runs spumux over one encoded menu stream so that the page's buttons become part of it. makeMenu
 * only stores the job; when the step runs, makeMenuHelper checks the page, writes the XML
 * description and pictures into the work folder, launches the program and cleans up. The
 * description depends on scaleRect, which turns canvas rectangles into even frame pixels, and on
 * DVDButtonLinks for the moves between buttons. Success needs both a clean program result and a
 * log without failure lines. Input and output paths are set at the start of the run, and
 * progress() compares the sizes of those two files.
 */
#include "authoring/DVDMenuMake.h"

#include "authoring/DVDMenuImageGenerator.h"
#include "disc/DVDButtonLinks.h"
#include "disc/DVDLibrary.h"
#include "disc/DVDMenuElement.h"
#include "disc/DVDMenuPage.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>

namespace {

// The three pictures spumux reads, in the order they are painted.
const char *const pictureNames[] = { "menu_highlight", "menu_select", "menu_image" };

// Seconds since 2001-01-01 00:00 UTC, the reference date the description's name counts from;
// to the microsecond, so that runs following each other get different names.
double secondsSinceReferenceDate()
{
    constexpr int64_t referenceUnixSeconds = 978307200;
    const auto now = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    // The subtraction is done in whole microseconds and only the difference becomes a double,
    // which holds it exactly; the six decimals of "%f" then show each microsecond in the file
    // name.
    return double(now.count() - referenceUnixSeconds * 1000000) / 1e6;
}

// spumux exits 0 when it could not place the buttons; only its log says so.
bool isFailureLine(const QByteArray &line)
{
    if (line.contains("ERR:"))
        return true;
    static const QByteArray none("0 subtitles added");
    // A digit before the match means a larger count: in "10 subtitles added" the text is found at
    // 1, after '1', and is not a failure, while "INFO: 0 subtitles added" is one. The cast is
    // needed because isdigit is undefined for negative char values.
    for (qsizetype at = line.indexOf(none); at >= 0; at = line.indexOf(none, at + 1)) {
        if (at == 0 || !std::isdigit(static_cast<unsigned char>(line.at(at - 1))))
            return true;
    }
    return false;
}

// x truncated toward zero to an integer, then to an even number.
double evenTruncated(double x)
{
    const int64_t v = int64_t(std::trunc(x));
    // The remainder takes the sign of v, so negative values also move toward zero: 7.9 gives 7 and
    // then 6, -3 gives -3 - (-1) = -2.
    return double(v - v % 2);
}

// Counts the items that are menu elements and have a jump; other items on the page don't use up
// the button limit.
qsizetype targetedElementCount(const DVDMenuPage &page)
{
    qsizetype count = 0;
    for (const Platform::ObjectPtr &item : page.items()) {
        if (const DVDMenuElement *element = DVDLibrary::asMenuElement(item);
            element && element->jump())
            ++count;
    }
    return count;
}

} // namespace

DVDMenuMake::DVDMenuMake()
    : DVDAuthoringStep("menu stream not made:")
{
}

void DVDMenuMake::makeMenu(const Platform::ObjectPtr &menu, const std::shared_ptr<DVDLibrary> &dvd,
    const QString &path, const QString &video, const QString &work)
{
    // The lambda holds copies of the arguments because it runs after makeMenu has returned; its
    // shared pointer keeps the library alive until then.
    prepare([this, menu, dvd, path, video, work] {
        return makeMenuHelper(menu, dvd, path, video, work);
    });
}

double DVDMenuMake::progress() const
{
    const double written = double(fileSizeForFile(output()));
    // The floor of 1000 keeps the division defined while the input is unset, missing or empty;
    // with 500 bytes written and no input the result is 0.5.
    return written / double(std::max<int64_t>(1000, fileSizeForFile(input())));
}

QString DVDMenuMake::input() const
{
    return m_input.get();
}

void DVDMenuMake::setInput(const QString &input)
{
    m_input.set(input);
}

QSizeF DVDMenuMake::getDVDVideoFormatSize(const DVDLibrary &dvd)
{
    return dvd.dvdVideoSize();
}

// Worked example: on a 640x480 canvas and a 720x480 frame, the rectangle (101, 50, 99, 41) has sx
// 1.125 and sy 1. Its edges 113.625 and 225 become 113 and 225, and 50 and 91 stay. Truncated to
// even numbers the result is (112, 50, 112, 40). Position and size are truncated separately, so
// the right and top edges may end up to two pixels short of the grown rectangle. Canvas sides
// below 1 count as 1, which avoids dividing by zero.
QRectF DVDMenuMake::scaleRect(const QRectF &rect, const QSizeF &menuSize, const QSizeF &fitSize)
{
    // The factors are single precision, as the canvas geometry has always been computed.
    const double sx = float(fitSize.width() / std::max(menuSize.width(), 1.0));
    const double sy = float(fitSize.height() / std::max(menuSize.height(), 1.0));
    const double x = rect.x() * sx, y = rect.y() * sy;
    const double w = rect.width() * sx, h = rect.height() * sy;
    // Written as a negation so that NaN is refused together with zero and negative sizes.
    if (!(w > 0) || !(h > 0))
        return {};

    // The smallest whole-pixel rectangle holding it.
    double left = std::floor(x), bottom = std::floor(y);
    double right = std::ceil(x + w), top = std::ceil(y + h);

    // Clipped to the frame; disjoint rectangles meet nowhere.
    left = std::max(left, 0.0);
    bottom = std::max(bottom, 0.0);
    right = std::min(right, fitSize.width());
    top = std::min(top, fitSize.height());
    // Strict comparisons: a rectangle that only touches the frame's edge goes on and gets zero
    // width or height, keeping its position.
    if (right < left || top < bottom)
        return {};

    return QRectF(evenTruncated(left), evenTruncated(bottom), evenTruncated(right - left),
        evenTruncated(top - bottom));
}

QString DVDMenuMake::xmlConfigForMenu(const Platform::ObjectPtr &menu, const DVDLibrary &dvd)
{
    const qsizetype i = dvd.indexOfMenu(menu);
    QString text = QStringLiteral(
        "<subpictures><stream><spu start=\"00:00:00.00\" highlight=\"menu_highlight.png\" "
        "select=\"menu_select.png\" image=\"menu_image.png\" force=\"yes\" >\n");
    if (const DVDMenuPage *page = DVDLibrary::asMenuPage(menu)) {
        const QSizeF frameSize = getDVDVideoFormatSize(dvd);
        const double height = frameSize.height();
        const QList<Platform::ObjectPtr> items = page->items();
        // Two numberings meet here: buttons[k] is a position in items, whereas k and the link
        // targets count buttons only. nameOf translates from the second to the first, so links
        // must be passed through it and never used as item positions.
        const QList<qsizetype> buttons = DVDButtonLinks::buttonItems(*page);
        const std::vector<DVDButtonLinks::Links> links = DVDButtonLinks::linksOf(*page);
        const auto nameOf
            = [&](qsizetype button) { return DVDLibrary::buttonName(i, buttons[button]).toUtf8(); };
        for (qsizetype k = 0; k < buttons.size(); ++k) {
            const DVDMenuElement *element = DVDLibrary::asMenuElement(items[buttons[k]]);
            // Canvas rectangles are y-up, spumux counts rows from the top.
            const QRectF r = scaleRect(element->frame(), page->menuSize(), frameSize);
            const DVDButtonLinks::Links &to = links[size_t(k)];
            // The y axis is turned over here: for r = (112, 50, 112, 40) and height 480, y0 is 480
            // - 90 = 390 and y1 is 480 - 50 = 430, with x from 112 to 224. The byte arrays from
            // nameOf are temporaries that live until this statement ends, long enough for their
            // constData pointers.
            text += QString::asprintf(
                "<button name=\"%s\" x0=\"%.0f\" y0=\"%.0f\" x1=\"%.0f\" "
                "y1=\"%.0f\" up=\"%s\" down=\"%s\" left=\"%s\" right=\"%s\" />\n",
                nameOf(k).constData(), r.x(), height - (r.y() + r.height()), r.x() + r.width(),
                height - r.y(), nameOf(to.up).constData(), nameOf(to.down).constData(),
                nameOf(to.left).constData(), nameOf(to.right).constData());
        }
    }
    text += QStringLiteral("</spu></stream></subpictures>");
    return text;
}

bool DVDMenuMake::makeMenuHelper(const Platform::ObjectPtr &menu,
    const std::shared_ptr<DVDLibrary> &dvd, const QString &path, const QString &video,
    const QString &work)
{
    setInput(video);
    setOutput(path);
    if (!begin())
        return false;
    const DVDMenuPage *page = DVDLibrary::asMenuPage(menu);
    // The order matters: dvd and page are tested for null before anything is called on them, and
    // the index must be valid because the button names are built from it.
    if (!dvd || !page || dvd->indexOfMenu(menu) < 0)
        return fail(QStringLiteral("the page is not a menu of the description"));
    // dvdauthor and spumux take at most 36 buttons a menu; more would fail later, unclearly.
    if (const qsizetype count = targetedElementCount(*page);
        count > DVDLibrary::maxButtonsPerMenu) {
        return fail(QStringLiteral("menu %1 has %2 buttons; a DVD menu holds at most %3")
                        .arg(dvd->indexOfMenu(menu) + 1)
                        .arg(count)
                        .arg(DVDLibrary::maxButtonsPerMenu));
    }
    if (!DVDProgramRunner::isRealFolder(work))
        return fail(QStringLiteral("no work folder ") + work);

    const QString xmlPath = work + QString::asprintf("/menu%f.xml", secondsSinceReferenceDate());
    const QStringList picturePaths = { work + QStringLiteral("/menu_highlight.png"),
        work + QStringLiteral("/menu_select.png"), work + QStringLiteral("/menu_image.png") };
    // Every return from here on must call this first, or the description and pictures stay in the
    // work folder.
    const auto removeInputs = [&] {
        DVDProgramRunner::removeItemAtPath(xmlPath);
        for (const QString &picture : picturePaths)
            DVDProgramRunner::removeItemAtPath(picture);
    };

    DVDProgramRunner::removeItemAtPath(xmlPath);
    if (!DVDProgramRunner::writeFileAtomically(xmlPath, xmlConfigForMenu(menu, *dvd).toUtf8())) {
        removeInputs();
        return fail(QStringLiteral("cannot write ") + xmlPath);
    }
    DVDMenuImageGenerator generator;
    generator.setMenu(menu);
    generator.setDvd(dvd);
    // pictureNames and picturePaths are paired by position, so both must keep the same order and
    // length.
    for (int k = 0; k < 3; ++k)
        generator.generatorImageForName(QLatin1String(pictureNames[k]), picturePaths[k]);

    DVDProgramRunner::Launch launch;
    launch.program = DVDProgramRunner::pathForProgram({ QStringLiteral("spumux") });
    launch.arguments = { xmlPath };
    // The description names its pictures without a folder, so spumux finds them only when it runs
    // in the work folder.
    launch.workingDirectory = work;
    launch.environment = DVDProgramRunner::toolEnvironment(dvd->format());
    launch.standardInputFile = video;
    launch.standardOutputFile = path;
    bool reportedError = false;
    launch.lineFilter = [&reportedError](const QByteArray &line) {
        if (isFailureLine(line))
            reportedError = true;
    };

    // Starts from a new empty file, so bytes of an earlier output don't count in progress(). Since
    // this happens before spumux reads its input, path and video must be different files.
    if (!DVDProgramRunner::createEmptyFile(path)) {
        removeInputs();
        return fail(QStringLiteral("cannot create ") + path);
    }
    QString reason = runProgram(QStringLiteral("spumux"), launch);
    DVDProgramRunner::syncFile(path);
    removeInputs();
    // A reason from the run itself, such as a cancel or a bad exit, takes precedence; the log's
    // verdict counts only when the program otherwise succeeded.
    if (reason.isEmpty() && reportedError)
        reason = QStringLiteral("spumux could not add the buttons");
    if (reason.isEmpty())
        return true;
    DVDProgramRunner::removeItemAtPath(path);
    return fail(reason);
}
