/*
 * Builds a small two-title, two-menu disc in memory and supplies scripted substitutes for the
 * encoder and the burner, so burn code can run on short generated streams. A test keeps the
 * EncodingScript it passes to fakeEncodings(), and the encodings made from it read their
 * estimates, failures and skips from there and count their runs in it. makeDVDVideo() fills the
 * work folder from dvdStream(), while FakeBurner moves forward only as it is polled.
 * burnToFolder() drives the real BurnDVDCtrl and hands back its alerts.
 */
#include "support/BurnDVDFixtures.h"

#include "TestSupport.h"

#include <authoring/DVDMenuMake.h>
#include <disc/DVDLibrary.h>
#include <files/FileManagerExtention.h>
#include <production/BurnDVD/BurnDVDCtrl.h>

#include <QFile>
#include <QFileInfo>

#include <cmath>

namespace BurnDVDFixtures {

Disc makeDisc()
{
    Disc disc;
    disc.library = std::make_shared<DVDLibrary>();
    disc.cycles = std::make_shared<TestDiscCycles>();
    disc.cycles->library = disc.library;
    disc.library->setFormat(DVDVideoFormatNTSC);
    disc.library->setAspectType(DVDAspectType4x3);

    disc.titleA = std::make_shared<TestTitle>();
    disc.titleA->addChapter(1.0);
    disc.titleB = std::make_shared<TestTitle>();
    for (int i = 0; i < 3; ++i)
        disc.titleB->addChapter(1.0);

    disc.main = std::make_shared<TestMenuPage>();
    disc.main->m_name = QStringLiteral("main");
    disc.sub = std::make_shared<TestMenuPage>();
    disc.sub->m_name = QStringLiteral("sub");

    using K = TestMenuElement;
    auto &m = *disc.main;
    auto a = m.addElement(QStringLiteral("a"), K::Slot, QRectF(60, 300, 240, 80));
    auto b = m.addElement(QStringLiteral("b"), K::Slot, QRectF(340, 300, 240, 80));
    auto chapters = m.addElement(QStringLiteral("chapters"), K::Text, QRectF(60, 180, 240, 60));
    auto play = m.addElement(
        QStringLiteral("play"), K::Button, QRectF(340, 180, 120, 60), {}, QStringLiteral("play"));
    // Links index into m_chapters, so the chapters must already have been added. Both a and play
    // lead to the first chapter of titleA.
    linkElementToChapter(a, disc.titleA, disc.titleA->m_chapters[0]);
    linkElementToChapter(b, disc.titleB, disc.titleB->m_chapters[0]);
    linkElementToChapter(play, disc.titleA, disc.titleA->m_chapters[0]);
    chapters->m_jump = disc.sub;
    m.m_playJump = disc.titleA;

    auto &s = *disc.sub;
    // The parent is the element that jumps here, not the page that holds it.
    s.m_parent = chapters;
    // Slots start at x = 40, 240 and 440, each 160 wide, which leaves gaps of 40. Slot i needs
    // chapter i of titleB, so this count must match the chapters added above.
    for (int i = 0; i < 3; ++i) {
        auto c = s.addElement(
            QStringLiteral("c%1").arg(i + 1), K::Slot, QRectF(40 + 200 * i, 300, 160, 80));
        linkElementToChapter(c, disc.titleB, disc.titleB->m_chapters[size_t(i)]);
    }
    s.addElement(QStringLiteral("pre"), K::Button, QRectF(60, 60, 120, 60), disc.main,
        QStringLiteral("pre"));

    disc.library->setMenus({ disc.main, disc.sub });
    disc.library->setTitles({ disc.titleA, disc.titleB });
    return disc;
}

QString dvdStream(int seconds)
{
    return TestSupport::mediaFixture(QStringLiteral("production-ntsc-%1s.mpg").arg(seconds),
        { "-f", "lavfi", "-i", "testsrc=size=720x480:rate=30000/1001", "-f", "lavfi", "-i",
            "sine=frequency=440", "-t", QString::number(seconds), "-target", "ntsc-dvd" });
}

FakeEncoding::FakeEncoding(std::shared_ptr<EncodingScript> script)
    : m_script(std::move(script))
{
}

QString FakeEncoding::failureReason() const
{
    std::lock_guard lock(m_mutex);
    return m_reason;
}

// Zero is a valid scripted estimate; only a negative one falls back to the real calculation.
// estimatedCost() follows the same rule.
int64_t FakeEncoding::estimatedStreamBytes(const DVDLibrary &disc) const
{
    if (m_script->estimate >= 0)
        return m_script->estimate;
    return DVDVideoEncoding::estimatedStreamBytes(disc);
}

double FakeEncoding::estimatedCost(const DVDLibrary &disc) const
{
    return m_script->cost >= 0 ? m_script->cost : DVDVideoEncoding::estimatedCost(disc);
}

void FakeEncoding::makeDVDVideo(const std::shared_ptr<DVDLibrary> &disc, const QString &work)
{
    // Counted before the hook and the scripted failure, so failed runs count too.
    ++m_script->runs;
    if (m_script->onStart)
        m_script->onStart(*this);
    // Stores the reason before raising the flag, under the mutex that failureReason() takes.
    const auto failWith = [this](const QString &reason) {
        std::lock_guard lock(m_mutex);
        m_reason = reason;
        m_failed = true;
    };
    if (!m_script->failure.isEmpty()) {
        failWith(m_script->failure);
        return;
    }
    const QList<Platform::ObjectPtr> titles = disc->titles();
    const QList<Platform::ObjectPtr> menus
        = disc->noMenu() ? QList<Platform::ObjectPtr>() : disc->menus();
    // A double, so that done / files keeps its fraction: two titles and two menus report 0, 0.25,
    // 0.5 and 0.75, then 1.
    const double files = std::max<qsizetype>(1, titles.size() + menus.size());
    int done = 0;
    for (qsizetype i = 0; i < titles.size() && !m_cancelled; ++i, ++done) {
        m_progress = done / files;
        // A skipped title leaves no file and reports no failure, yet still advances done, and
        // later titles keep their own numbers.
        if (m_script->skippedTitles.contains(int(i)))
            continue;
        const auto *title = DVDLibrary::asTitleVideo(titles[i]);
        // Rounds up to whole seconds, at least one: 1.2 gives 2, and 0 or a missing title gives 1.
        const int seconds = std::max(1, int(std::ceil(title ? title->duration() : 1.0)));
        const QString stream = dvdStream(seconds);
        // QFile::copy does not overwrite, so a title file left in work from an earlier run makes
        // this one fail.
        if (stream.isEmpty()
            || !QFile::copy(stream, work + QStringLiteral("/title%1.dvd").arg(i))) {
            failWith(QStringLiteral("title %1 could not be written").arg(i));
            return;
        }
    }
    for (qsizetype i = 0; i < menus.size() && !m_cancelled; ++i, ++done) {
        m_progress = done / files;
        DVDMenuMake menu;
        menu.makeMenu(
            menus[i], disc, work + QStringLiteral("/menu%1.dvd").arg(i), dvdStream(1), work);
        if (!menu.start()) {
            failWith(menu.failureReason());
            return;
        }
    }
    m_progress = 1;
}

DVDVideoEncoding::Factory fakeEncodings(const std::shared_ptr<EncodingScript> &script)
{
    // Capturing the shared pointer by value keeps the script alive as long as the factory.
    return [script] { return std::make_unique<FakeEncoding>(script); };
}

bool FakeBurner::burnISOPath(const QString &path)
{
    // With startsOnAttempt at 3, calls one and two are refused and leave the other state
    // untouched; the third starts.
    const int attempt = ++attempts;
    if (attempt < startsOnAttempt)
        return false;
    std::lock_guard lock(mutex);
    lastImage = path;
    polls = 0;
    running = true;
    return true;
}

bool FakeBurner::isFinished() const
{
    if (!running)
        return false;
    // The increment comes first so that polls also advance when finishes is false, which
    // isFailed() relies on. With pollsToEnd at 3, the third call is the first that can return
    // true.
    return ++polls >= pollsToEnd && finishes;
}

bool FakeBurner::isFailed() const
{
    // Does not count as a poll itself, so a caller must keep calling isFinished() to reach the
    // failure.
    return running && polls >= pollsToEnd && !finishes;
}

QString FakeBurner::statusText() const
{
    if (!running)
        return QStringLiteral("preparing");
    if (polls < pollsToEnd)
        return QStringLiteral("trackWrite");
    return finishes ? QStringLiteral("done") : QStringLiteral("failed: the disc would not close");
}

// An empty list means no alert was raised. A temporary area that cannot be made private is
// reported in the same list, before any burn starts.
QStringList burnToFolder(const std::shared_ptr<DVDLibrary> &disc, const QString &destination)
{
    const QString area = FileManagerExtention::tempUsedFileDirectory();
    if (QFileInfo::exists(area))
        QFile::setPermissions(area, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (!FileManagerExtention::makeTempAreaPrivate())
        return { QStringLiteral("the temporary area could not be made private") };
    BurnDVDCtrl ctrl;
    QStringList alerts;
    ctrl.setAlert([&alerts](const QString &t, const QString &m) { alerts << t + ": " + m; });
    ctrl.setReveal([](const QString &, const std::function<void()> &) {});
    ctrl.setRatePrompt([] {});
    // Waits requested through this hook return at once.
    ctrl.setSleep([](double) {});
    ctrl.burn(disc, destination);
    return alerts;
}

} // namespace BurnDVDFixtures
