#include <production/BurnDVD/BurnDVDCtrl.h>
#include <production/BurnDVD/BurnDVDOutputName.h>
#include <production/DVDPlayer.h>

#include "TestSupport.h"
#include "support/BurnDVDFixtures.h"
#include "support/PreviewDiscFixtures.h"

#include <disc/DVDLibrary.h>
#include <disc/DVDMenuElement.h>
#include <disc/DVDMenuPage.h>

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <deque>
#include <map>

namespace {

using namespace PreviewDiscFixtures;

QString menuName(const DVDPlayer &player, const Platform::ObjectPtr &page)
{
    return QStringLiteral("vtsm:%1").arg(player.indexOfMenu(page) + 1);
}

// The walk of dvd-nav-walk --links, done by the simulated player: from the start, every
// page reached, the button lit as it started, and on each, every button (an element with a
// target, numbered as the authored disc numbers them) with where the remote's arrows lead
// from it and what pressing it where it lies reaches, in the lines that program prints.
QStringList simulatedWalk(const std::shared_ptr<DVDLibrary> &library)
{
    DVDPlayer player;
    player.timer()->stop();
    player.setIsPreview(true);
    player.setDvd(library);
    player.playDVDItem(nullptr);
    const Platform::ObjectPtr start = player.current_play();
    QStringList lines { QStringLiteral("start ") + menuName(player, start) };

    std::map<const Platform::Object *, qsizetype> litOnArrival { { start.get(),
        player.discButton() } };
    std::deque<Platform::ObjectPtr> queue { start };
    while (!queue.empty()) {
        const Platform::ObjectPtr page = queue.front();
        queue.pop_front();
        const auto *menu = DVDLibrary::asMenuPage(page);
        const QSizeF size = menu->menuSize();
        const auto fractionOf = [&](const QRectF &frame) {
            return QPointF(frame.center().x() / size.width(), frame.center().y() / size.height());
        };
        lines << QStringLiteral("%1 lit %2")
                     .arg(menuName(player, page))
                     .arg(litOnArrival[page.get()]);
        int lit = 0;
        for (const auto &item : menu->items()) {
            const auto *element = DVDLibrary::asMenuElement(item);
            if (!element || !element->jump())
                continue;
            ++lit;
            QStringList toward;
            for (const auto way : { DVDButtonLinks::Up, DVDButtonLinks::Down, DVDButtonLinks::Left,
                     DVDButtonLinks::Right }) {
                player.playDVDItem(page);
                player.moveAtPoint(fractionOf(element->frame()));
                player.moveHighlight(way);
                toward << QString::number(player.discButton());
            }
            lines << QStringLiteral("%1 button %2 up %3 down %4 left %5 right %6")
                         .arg(menuName(player, page))
                         .arg(lit)
                         .arg(toward[0], toward[1], toward[2], toward[3]);
        }
        int button = 0;
        for (const auto &item : menu->items()) {
            const auto *element = DVDLibrary::asMenuElement(item);
            if (!element || !element->jump())
                continue;
            ++button;
            const QString pressed
                = QStringLiteral("%1 button %2 ").arg(menuName(player, page)).arg(button);
            player.playDVDItem(page);
            const QPointF middle = element->frame().center();
            player.clickPoint({ middle.x() / size.width(), middle.y() / size.height() });
            const Platform::ObjectPtr reached = player.current_play();
            if (DVDLibrary::asMenuPage(reached)) {
                lines << pressed + QStringLiteral("menu ") + menuName(player, reached);
                if (litOnArrival.emplace(reached.get(), player.discButton()).second)
                    queue.push_back(reached);
            } else if (DVDLibrary::asChapterVideo(reached)) {
                const Platform::ObjectPtr title = library->getTitleForChapter(reached);
                const qsizetype titleNumber = library->titles().indexOf(title) + 1;
                const qsizetype chapterNumber = library->authoredChapterNumber(title, reached);
                player.seek(player.duration() + 1); // to the title's end
                const Platform::ObjectPtr after = player.current_play();
                lines << pressed
                        + QStringLiteral("title %1 chapter %2 then %3")
                              .arg(titleNumber)
                              .arg(chapterNumber)
                              .arg(DVDLibrary::asMenuPage(after) && player.isPlay()
                                      ? menuName(player, after)
                                      : QStringLiteral("end"));
            } else {
                lines << pressed + QStringLiteral("nothing");
            }
        }
    }
    return lines;
}

// What libdvdnav reaches on the produced disc, its own lines alone.
QStringList discWalk(const QString &disc)
{
    const auto walk = TestSupport::runProgram(
        QStringLiteral(VELMORA_DVD_NAV_WALK), { QStringLiteral("--links"), disc });
    EXPECT_EQ(walk.exitCode, 0) << walk.errors.toStdString();
    const QRegularExpression ours(QStringLiteral("^(start |v(ts|mg)m:\\d+ )"));
    QStringList lines;
    for (const QString &line : QString::fromUtf8(walk.output).split('\n'))
        if (ours.match(line).hasMatch())
            lines << line;
    return lines;
}

TEST(DVDPlayer, EveryButtonReachesWhatAPlayerReachesOnTheProducedDisc)
{
    const ProjectAspect project(1);
    Disc disc;
    // A second title after the first, and a button to it, so that titles are told apart.
    TimedChapter other(2 * s, {});
    auto second = titleOf({ other });
    const auto toSecond = itemOf(DVDPageItem::Title, { 650, 350, 150, 80 });
    other.chapter->setTitles({ toSecond });
    auto items = disc.main->itemArray();
    items.push_back(toSecond);
    disc.main->setItemArray(items);
    disc.library->setTitles({ disc.title, second });
    disc.library->setFormat(DVDVideoFormatNTSC);
    disc.library->setDvdBitrate(5000);

    auto script = std::make_shared<BurnDVDFixtures::EncodingScript>();
    BurnDVDCtrl ctrl(BurnDVDFixtures::fakeEncodings(script));
    QStringList alerts;
    ctrl.setAlert([&alerts](const QString &title, const QString &message) {
        alerts << title + QLatin1Char('|') + message;
    });
    ctrl.setReveal([](const QString &, const std::function<void()> &) {});
    ctrl.setRatePrompt([] {});
    ctrl.setSleep([](double) {});
    const QString destination = BurnDVDOutputName::outputPathFor(BurnDVDOutputName::OutputFolder,
        TestSupport::freshFolder(QStringLiteral("preview-walk")), QStringLiteral("WALK"));
    ctrl.burn(disc.library, destination);
    ASSERT_TRUE(QFileInfo::exists(destination)) << alerts.join('\n').toStdString();

    QStringList simulated = simulatedWalk(disc.library);
    QStringList authored = discWalk(destination);
    // Both walk breadth first, but the order of pages is not what is compared.
    std::sort(simulated.begin() + 1, simulated.end());
    std::sort(authored.begin() + std::min<qsizetype>(1, authored.size()), authored.end());
    EXPECT_EQ(simulated.join('\n').toStdString(), authored.join('\n').toStdString());
    // The walk went everywhere: six buttons on the menu, two on the sub page, each with its
    // arrows, and the button lit as each page starts.
    EXPECT_EQ(simulated.size(), 1 + 2 * 6 + 2 * 2 + 2);
}

} // namespace
