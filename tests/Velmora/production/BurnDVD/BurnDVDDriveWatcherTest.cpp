/*
 * Checks how a drive event becomes a delegate call, and what the watcher does when there are no
 * events to read. The table test feeds property maps straight to classify, which sorts them into
 * device changes, media changes and nothing. The watcher tests then follow the whole path: an
 * event sent through a pipe, or a difference between two probed snapshots, ends as a count in the
 * Counting delegate. Delivery needs a running event loop, so those tests wait with eventually and
 * process events between checks.
 */
#include "TestSupport.h"
#include "support/PipeDriveEvents.h"

#include <production/BurnDVD/BurnDVDDriveEvents.h>
#include <production/BurnDVD/BurnDVDDriveWatcher.h>

#include <QFile>

#include <gtest/gtest.h>

#include <atomic>

namespace {

using TestSupport::Between;
using TestSupport::eventually;
using Change = BurnDVDDriveEvents::Change;
using Properties = QMap<QString, QString>;

// Keeps the two callbacks in separate counters, so a test sees both that the right one ran and
// that the other did not.
struct Counting : DVDBurnNotificationDelegate
{
    int media = 0;
    int devices = 0;
    void deviceStatusDidChanged() override { ++media; }
    void devicesDidChanged() override { ++devices; }
};

const Properties kOptical { { "ID_CDROM", "1" }, { "DEVNAME", "/dev/sr0" } };
const Properties kMediaChange { { "ID_CDROM", "1" }, { "DISK_MEDIA_CHANGE", "1" } };

} // namespace

TEST(BurnDVDDriveEvents, OnlyOpticalDrivesAndTheirDiscsCount)
{
    // Has the media change flag but no ID_CDROM, so the flag alone must not be enough to count.
    const Properties disk { { "DEVNAME", "/dev/sda" }, { "DISK_MEDIA_CHANGE", "1" } };
    // The key is present but its value is 0: the value decides, not the presence of the key.
    const Properties noDrive { { "ID_CDROM", "0" } };
    const Properties eject { { "ID_CDROM", "1" }, { "DISK_EJECT_REQUEST", "1" } };
    const struct
    {
        const char *action;
        Properties properties;
        Change change;
    } cases[] = {
        { "add", kOptical, Change::Devices },
        { "remove", kOptical, Change::Devices },
        { "change", kMediaChange, Change::Media },
        { "change", kOptical, Change::None }, // a rescan without a disc change
        { "change", eject, Change::None }, // the disc follows in a change of its own
        { "change", disk, Change::None }, // a card reader or a hard disk
        { "add", disk, Change::None },
        { "add", noDrive, Change::None },
        { "bind", kOptical, Change::None },
        { "", kMediaChange, Change::None },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(
            testing::Message() << c.action << " " << c.properties.keys().join(',').toStdString());
        EXPECT_EQ(BurnDVDDriveEvents::classify({ c.action, c.properties }), c.change);
    }
}

TEST(BurnDVDDriveWatcher, EventsReachTheDelegateThroughTheSocketNotifier)
{
    auto owned = std::make_unique<PipeDriveEvents>();
    // The watcher takes ownership below, so this plain pointer is good for sending only while the
    // watcher lives.
    PipeDriveEvents *events = owned.get();
    BurnDVDDriveWatcher watcher(std::move(owned));
    EXPECT_FALSE(watcher.isPolling());
    Counting delegate;
    watcher.setDelegate(&delegate);

    events->send("change", kMediaChange);
    ASSERT_TRUE(eventually([&] { return delegate.media == 1; }, Between::ProcessEvents));
    EXPECT_EQ(delegate.devices, 0);

    events->send("add", kOptical);
    ASSERT_TRUE(eventually([&] { return delegate.devices == 1; }, Between::ProcessEvents));
    EXPECT_EQ(delegate.media, 1);

    // Events of other disks are read and dropped; the next optical one still arrives.
    events->send("change", { { "DISK_MEDIA_CHANGE", "1" } });
    // Serves as a marker: it was sent after the disk event, so once devices goes from 1 to 2 the
    // disk event has been read as well, and media still at 1 shows it was dropped.
    events->send("remove", kOptical);
    ASSERT_TRUE(eventually([&] { return delegate.devices == 2; }, Between::ProcessEvents));
    EXPECT_EQ(delegate.media, 1);

    // Without a delegate nothing is called, and the events do not pile up.
    watcher.setDelegate(nullptr);
    events->send("change", kMediaChange);
    ASSERT_TRUE(eventually([&] { return !events->receive(); }, Between::ProcessEvents));
    EXPECT_EQ(delegate.media, 1);
}

TEST(BurnDVDDriveWatcher, WithoutDeviceEventsItPolls)
{
    // Shared between the test and the probe, which holds its own references, and atomic so that
    // the probe may run on another thread.
    auto snapshot = std::make_shared<std::atomic<int>>(0);
    auto probes = std::make_shared<std::atomic<int>>(0);
    BurnDVDDriveWatcher watcher(
        nullptr,
        [snapshot, probes] {
            ++*probes;
            DVDBurnNotification::Snapshot drives;
            // The drive path is the key and the disc state its value. Going from 0 to 1 changes a
            // value under the same key, which is a media change; at 2 a new key appears, which is
            // a device change.
            drives.insert(QStringLiteral("/dev/sr0"), QString::number(snapshot->load()));
            if (snapshot->load() >= 2)
                drives.insert(QStringLiteral("/dev/sr1"), QString());
            return drives;
        },
        10);
    EXPECT_TRUE(watcher.isPolling());
    Counting delegate;
    watcher.setDelegate(&delegate);
    // Wait for a baseline first. If the snapshot became 1 before the first probe, the watcher
    // would have nothing older to compare it with and would report no change.
    ASSERT_TRUE(eventually([&] { return *probes >= 2; }, Between::ProcessEvents));
    *snapshot = 1; // the disc in sr0 changed
    ASSERT_TRUE(eventually([&] { return delegate.media == 1; }, Between::ProcessEvents));
    *snapshot = 2; // a second drive came
    ASSERT_TRUE(eventually([&] { return delegate.devices == 1; }, Between::ProcessEvents));
}

TEST(BurnDVDDriveWatcher, TheSystemsWatcherPollsWhereNoUdevDaemonRuns)
{
    // The daemon's control socket says whether it runs; here either way is fine, as long as
    // the watcher made for the system agrees with it.
    const bool daemon = QFile::exists(QStringLiteral("/run/udev/control"));
    const auto events = BurnDVDDriveEvents::openUdev();
    if (!daemon) {
        EXPECT_EQ(events, nullptr);
    }
    const auto watcher = BurnDVDDriveWatcher::make();
    ASSERT_NE(watcher, nullptr);
    // Holds on both kinds of machine: where a daemon runs but openUdev still gives nothing,
    // polling is the expected answer too.
    EXPECT_EQ(watcher->isPolling(), events == nullptr);
}
