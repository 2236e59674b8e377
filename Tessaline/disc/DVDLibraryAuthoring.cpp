// The disc as dvdauthor's XML input: one video manager whose first-play commands start the
// disc, one titleset with every page as a menu program chain and every title as a title
// program chain. The commands use five general registers:
//   g1  menu to show when the menu system is entered through its root (1-based)
//   g2  1 while returning from a title to the menus (keep g1)
//   g3  working copy of the highlighted button number; "g3=0;" also does nothing
//   g4  1 while the automatic play chain runs
//   g5  93 once the warning title has played
// All text goes through QXmlStreamWriter, so nothing from outside can break the document.
#include "disc/DVDLibrary.h"

#include "disc/DVDChapterVideoSource.h"
#include "disc/DVDMenuElement.h"
#include "disc/DVDMenuPage.h"
#include "disc/DVDTitleVideoSource.h"
#include "disc/DVDVideoVariant.h"
#include "disc/TessalineLog.h"

#include <QXmlStreamWriter>

namespace {

QString aspectName(DVDAspectType aspect)
{
    // A value other than the 16:9 one is written as 4:3, so the attribute always has one of these
    // two forms.
    return aspect == DVDAspectType16x9 ? QStringLiteral("16:9") : QStringLiteral("4:3");
}

void writeTextElement(QXmlStreamWriter &xml, const QString &name, const QString &text)
{
    xml.writeStartElement(name);
    // The commands use comparison signs, as in g1 > 3; writeCharacters escapes them, so the text
    // can be handed over unescaped.
    xml.writeCharacters(text);
    xml.writeEndElement();
}

} // namespace

QString DVDLibrary::buttonName(qsizetype pageIndex, qsizetype elementIndex)
{
    return QStringLiteral("b%1%2").arg(pageIndex).arg(elementIndex);
}

bool DVDLibrary::menuWidescreenNoPanScan() const
{
    // Both authorContent and customDVDMenuVideoOptions ask this method, which keeps the menu
    // attribute in the XML and the menu video options in agreement.
    return m_use_more_titles && m_aspectType == DVDAspectType16x9;
}

QString DVDLibrary::customDVDMenuVideoOptions() const
{
    return menuWidescreenNoPanScan() ? QStringLiteral(" widescreen=\"nopanscan\" ")
                                     : QStringLiteral(" ");
}

bool DVDLibrary::validateForAuthoring(QString *errorMessage) const
{
    // Every refusal goes through here: the message is logged, copied out if the caller gave a
    // string, and false is returned. On success errorMessage is left untouched, so the return
    // value decides, not the string.
    const auto refuse = [errorMessage](const QString &message) {
        qCWarning(lcTessaline).noquote() << message;
        if (errorMessage)
            *errorMessage = message;
        return false;
    };

    const auto allTitles = titles();
    if (allTitles.size() > maxTitles)
        return refuse(QStringLiteral("The disc has %1 titles; a DVD can hold at most %2.")
                          .arg(allTitles.size())
                          .arg(maxTitles));

    // With m_noMenu set, authorContent writes no menu pages, so their number and their buttons
    // cannot break a limit and are not checked.
    if (!m_noMenu) {
        const auto pages = menus();
        if (pages.size() > maxMenus)
            return refuse(QStringLiteral("The disc has %1 menu pages; a DVD can hold at most %2.")
                              .arg(pages.size())
                              .arg(maxMenus));
        for (qsizetype i = 0; i < pages.size(); ++i) {
            auto *page = asMenuPage(pages[i]);
            if (!page)
                continue;
            qsizetype targeted = 0;
            for (const auto &item : page->items()) {
                auto *e = asMenuElement(item);
                // The same test as in authorContent: an element becomes a button only if it has a
                // jump. Change both together, or the count checked here no longer matches the
                // buttons written.
                if (e && e->jump())
                    ++targeted;
            }
            if (targeted > maxButtonsPerMenu)
                return refuse(
                    QStringLiteral("Menu page %1 has %2 elements that lead somewhere; a DVD menu "
                                   "can hold at most %3 buttons. Move some to another page.")
                        .arg(i + 1)
                        .arg(targeted)
                        .arg(maxButtonsPerMenu));
        }
    }

    // Counted as authored: chapters dvdauthor merges do not count.
    for (qsizetype i = 0; i < allTitles.size(); ++i) {
        // An object that is not a title video gives an empty list here and so passes the check
        // with 0 chapters.
        const qsizetype chapters = authoredChapters(allTitles[i]).size();
        if (chapters > maxChaptersPerTitle)
            return refuse(QStringLiteral("Title %1 has %2 chapters; a DVD title can hold at most "
                                         "%3.%4")
                              .arg(i + 1)
                              .arg(chapters)
                              .arg(maxChaptersPerTitle)
                              .arg(m_noMenu ? QStringLiteral(" A disc without menus plays all "
                                                             "its chapters as one title.")
                                            : QString()));
    }
    return true;
}

// Builds the text in the order the jump numbers rely on: menu chains in the order of menus(), then
// the root chain, then title chains in the order of titles(). The target of a jump is looked up by
// DVDLibraryNavigation.cpp, so inserting, skipping or reordering a chain here would send those
// commands to the wrong place.
QString DVDLibrary::authorContent() const
{
    // An empty page list makes the menu loop write nothing and makes the root chain go to the
    // first title instead of a menu.
    const QList<Platform::ObjectPtr> pages = m_noMenu ? QList<Platform::ObjectPtr>() : menus();
    const QList<Platform::ObjectPtr> allTitles = titles();
    const QString height = QString::number(dvdVideoSize().height(), 'f', 0);
    const QString resolution = QStringLiteral("720x") + height;
    const QString aspect = aspectName(m_aspectType);

    // Where the disc starts without a menu: the first normal title, never a warning title
    // placed first, which would then follow itself.
    const QList<Platform::ObjectPtr> normal = getAllNormalTitles();
    // The position is taken in the full title list because dvdauthor numbers the warning titles
    // too. With one warning title in front, the first normal title has index 1 and the command
    // reads "jump title 2;". Without a normal title it falls back to title 1.
    const qsizetype firstTitle = normal.isEmpty() ? 0 : allTitles.indexOf(normal.first());
    const QString jumpFirstTitle = QStringLiteral("jump title %1;").arg(firstTitle + 1);

    // Placed in front of the root chain and the normal titles, this diverts to the warning title
    // until g5 is 93. Without a warning title the action is "g3=0;", so the condition still has a
    // statement to guard and playback goes on.
    const QString warningTest
        = QStringLiteral("if (g5 != 93) ") + actionForDVDElement(getWarningTitle());
    // Setting g5 before leaving is what ends the diversion; otherwise the next chain would test g5
    // and jump straight back to the warning title.
    const QString warningEnd = QStringLiteral("g5=93; ")
        + (m_playFirstTitle ? jumpFirstTitle : QStringLiteral("call menu entry root;"));

    QString out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("dvdauthor"));

    xml.writeStartElement(QStringLiteral("vmgm"));
    // All registers start at zero, so the root chain sees g1 as 0 and opens menu 1. When the first
    // title plays at once, g4 is set to 1 after the reset, which starts the automatic play chain.
    writeTextElement(xml, QStringLiteral("fpc"),
        QStringLiteral("g1=0;g2=0;g3=0;g4=0;g5=0; ")
            + (m_playFirstTitle ? QStringLiteral("g4=1;") + jumpFirstTitle
                                : QStringLiteral("jump titleset 1 menu entry root;")));
    xml.writeEndElement(); // vmgm

    xml.writeStartElement(QStringLiteral("titleset"));

    // Menus: one chain per page, then the root chain that dispatches on g1.
    xml.writeStartElement(QStringLiteral("menus"));
    xml.writeEmptyElement(QStringLiteral("video"));
    // writeEmptyElement leaves the tag open for attributes until the next element or text is
    // written, so attributes must follow it directly.
    xml.writeAttribute(QStringLiteral("aspect"), aspect);
    xml.writeAttribute(QStringLiteral("resolution"), resolution);
    if (menuWidescreenNoPanScan())
        xml.writeAttribute(QStringLiteral("widescreen"), QStringLiteral("nopanscan"));
    xml.writeEmptyElement(QStringLiteral("audio"));
    xml.writeAttribute(QStringLiteral("lang"), QStringLiteral("en"));

    // A page that does not implement DVDMenuPage still gets a chain, with no buttons, because
    // leaving it out would shift the number of every later menu.
    for (qsizetype i = 0; i < pages.size(); ++i) {
        auto *page = asMenuPage(pages[i]);
        const QList<Platform::ObjectPtr> items
            = page ? page->items() : QList<Platform::ObjectPtr>();
        qsizetype targeted = 0;
        for (const auto &item : items) {
            auto *e = asMenuElement(item);
            if (e && e->jump())
                ++targeted;
        }
        xml.writeStartElement(QStringLiteral("pgc"));
        // Records this page in g1 for the way back from a title and ends the automatic play chain.
        // The button register holds the number times 1024, hence the division. On a page with 3
        // buttons, 2048 gives 2 and is kept, while 5120 gives 5, is out of range and becomes
        // button 1, written back as 1024.
        writeTextElement(xml, QStringLiteral("pre"),
            QStringLiteral("g1=%1;g3=0;g4=0;g3=button;g3=g3/1024; if ( g3 lt 1 || g3 "
                           "gt %2 ) g3=1;g3=g3*1024;button=g3; ")
                .arg(i + 1)
                .arg(targeted));
        xml.writeEmptyElement(QStringLiteral("vob"));
        // File names count from 0 but menus from 1: menu0.dvd is what "jump menu 1;" shows.
        xml.writeAttribute(QStringLiteral("file"), QStringLiteral("menu%1.dvd").arg(i));
        for (qsizetype j = 0; j < items.size(); ++j) {
            auto *e = asMenuElement(items[j]);
            if (!e || !e->jump())
                continue; // still counts in the numbering of later buttons
            xml.writeStartElement(QStringLiteral("button"));
            xml.writeAttribute(QStringLiteral("name"), buttonName(i, j));
            // A choice made by the viewer clears g4 first, so the title it leads to ends with its
            // normal follow-up and not with the automatic one.
            xml.writeCharacters(
                QStringLiteral(" g4=0;") + actionForJumpButton(items[j]) + QStringLiteral(" "));
            xml.writeEndElement();
        }
        // Runs when the page's video ends. If nothing follows, the command is "g3=0;".
        writeTextElement(xml, QStringLiteral("post"), actionForMenuPostItem(pages[i]));
        xml.writeEndElement(); // pgc
    }

    // If g2 is 0 the menu system was not entered from an ended title, so g1 is forgotten and menu
    // 1 opens. If g2 is 1, g1 still names the page shown last and the tests below return to it. g2
    // is cleared after it is read, so the next entry starts fresh.
    QString root = QStringLiteral(" if (g2 == 0) g1=0; g2=0; ") + warningTest;
    if (!pages.isEmpty()) {
        // Both %1 markers are replaced by the one arg call, giving for k = 2 "if (g1 == 2) jump
        // menu 2;". One test per page is written since the target number in a jump is fixed.
        for (qsizetype k = 1; k <= pages.size(); ++k)
            root += QStringLiteral("if (g1 == %1) jump menu %1;").arg(k);
        // Catches what no test above matched: g1 at 0, or a number beyond the last page.
        root += QStringLiteral("if (g1 == 0 || g1 > %1) jump menu 1;").arg(pages.size());
    } else {
        root += jumpFirstTitle;
    }
    // The root chain must stay after the page chains: menus are numbered by position, and putting
    // it first would make "jump menu 1;" lead here.
    xml.writeStartElement(QStringLiteral("pgc"));
    xml.writeAttribute(QStringLiteral("entry"), QStringLiteral("root"));
    writeTextElement(xml, QStringLiteral("pre"), root);
    xml.writeEndElement(); // root pgc
    xml.writeEndElement(); // menus

    // Titles.
    xml.writeStartElement(QStringLiteral("titles"));
    xml.writeEmptyElement(QStringLiteral("video"));
    xml.writeAttribute(QStringLiteral("aspect"), aspect);
    xml.writeAttribute(QStringLiteral("resolution"), resolution);
    xml.writeEmptyElement(QStringLiteral("audio"));
    xml.writeAttribute(QStringLiteral("lang"), QStringLiteral("en"));

    for (qsizetype i = 0; i < allTitles.size(); ++i) {
        const Platform::ObjectPtr &title = allTitles[i];
        auto *video = asTitleVideo(title);
        const bool warning = video && video->isWarningVideo();
        xml.writeStartElement(QStringLiteral("pgc"));
        // The warning title itself carries no test, because with g5 not yet 93 it would jump to
        // itself for ever.
        if (!warning)
            writeTextElement(xml, QStringLiteral("pre"),
                QStringLiteral(" ") + warningTest + QStringLiteral(" "));

        xml.writeEmptyElement(QStringLiteral("vob"));
        xml.writeAttribute(QStringLiteral("file"), QStringLiteral("title%1.dvd").arg(i));
        if (video) {
            // Only the chapters dvdauthor keeps: the jump commands number these. The first
            // starts the title and is not listed.
            QStringList starts;
            const auto kept = authoredChapters(title);
            // The time comes from the kept frame, not from the chapter's own start, so that the
            // mark falls where the encoder opened the GOP. Starting at k = 1 leaves out the first
            // chapter; dvdauthor counts it anyway, so kept[1] is chapter 2.
            for (qsizetype k = 1; k < kept.size(); ++k)
                starts.append(dvdCellTimeString(videoVariant().frameSeconds(kept[k].frame)));
            if (!starts.isEmpty())
                xml.writeAttribute(QStringLiteral("chapters"), starts.join(QLatin1Char(',')));
        }

        QString post;
        if (warning) {
            // A warning title does not ask jumpForActionItem; it always goes on to the first title
            // or the root menu.
            post = warningEnd;
        } else if (m_noMenu || m_autoPlayVideos <= i) {
            // Titles from index m_autoPlayVideos on are outside the automatic chain, so g4 is
            // cleared before the normal follow-up.
            post = QStringLiteral("g4=0;") + actionForTitlePostJump(jumpForActionItem(title));
        } else {
            // With m_autoPlayVideos at 3, the titles at indexes 0 to 2 get both follow-ups, and g4
            // decides at play time: above 0 the automatic chain goes on, otherwise the title ends
            // as if chosen from a menu.
            post = QStringLiteral("if ( g4 gt 0 ){%1}else{%2}")
                       .arg(actionForTitlePostJump(jumpForAutoPlayVideoPostItem(title)),
                           actionForTitlePostJump(jumpForActionItem(title)));
        }
        writeTextElement(xml, QStringLiteral("post"), post);
        xml.writeEndElement(); // pgc
    }
    xml.writeEndElement(); // titles

    xml.writeEndElement(); // titleset
    xml.writeEndElement(); // dvdauthor
    xml.writeEndDocument();
    return out;
}
