/*
 * Checks time texts, rectangle and point arithmetic, and a change notice split into two halves.
 * The first tests compare plain results with hand-worked figures. The last one listens to the
 * shared notifier while the main thread and a worker announce changes, and records the key and
 * thread of each half. The will half comes at once on the calling thread; the did half is
 * delivered by the main thread's event loop, so the test has to process events before it sees one.
 */
#include <AppExtention/CommonFunction.h>
#include <AppExtention/KeyValueChangeNotifier.h>

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <limits>
#include <mutex>
#include <thread>

namespace {

// The reduction factor is single precision (0.01 is 0.0099999998f), so results are near, not
// exactly, the decimal figures.
void expectRect(const QRectF &r, double x, double y, double w, double h)
{
    EXPECT_NEAR(r.x(), x, 1e-5);
    EXPECT_NEAR(r.y(), y, 1e-5);
    EXPECT_NEAR(r.width(), w, 1e-5);
    EXPECT_NEAR(r.height(), h, 1e-5);
}

TEST(CommonFunction, ClockTextTruncatesAndNeverWrapsHours)
{
    // Fractions are cut, so 12.9 gives 12; negative and NaN input give zero. Hours run past 99:
    // 360000 / 3600 = 100. The largest 32-bit second, 2147483647, is 596523 hours, 14 minutes and
    // 7 seconds.
    const struct
    {
        float seconds;
        const char *text;
    } cases[] = {
        { -5, "00:00:00" }, { std::numeric_limits<float>::quiet_NaN(), "00:00:00" },
        { 0, "00:00:00" }, { 12.9f, "00:00:12" }, { 59.999f, "00:00:59" }, { 3661, "01:01:01" },
        { 360000, "100:00:00" },
        { 1e12f, "596523:14:07" }, // saturates at the largest 32-bit second
    };
    for (const auto &c : cases)
        EXPECT_EQ(CommonFunction::timeStrFromSecond(c.seconds), QLatin1String(c.text)) << c.seconds;
    EXPECT_EQ(CommonFunction::clockText(3725), QStringLiteral("01:02:05"));
}

TEST(CommonFunction, ScaleRectFitsAndCentresWithEnlargementLimited)
{
    // The smaller of the two ratios wins: for 1920 x 1080 it is 480 / 1080, giving a width of
    // 853.33 and a left margin of 0.33. Enlargement stops at 100 times, so the 1 x 1 source
    // becomes 100 x 100 at (1000 - 100) / 2 = 450. An empty source gives an empty rectangle at the
    // frame's centre.
    const struct
    {
        QRectF source, frame, expected;
    } cases[] = {
        { { 0, 0, 1920, 1080 }, { 0, 0, 854, 480 }, { 1.0 / 3, 0, 853 + 1.0 / 3, 480 } },
        { { 0, 0, 100, 50 }, { 0, 0, 400, 400 }, { 0, 100, 400, 200 } },
        { { 0, 0, 1, 1 }, { 0, 0, 1000, 1000 }, { 450, 450, 100, 100 } },
        { { 0, 0, 0, 0 }, { 10, 20, 100, 50 }, { 60, 45, 0, 0 } },
        // The source's origin plays no part.
        { { 500, -70, 100, 50 }, { 0, 0, 400, 400 }, { 0, 100, 400, 200 } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.source.width());
        const QRectF e = c.expected;
        expectRect(
            CommonFunction::scaleRect(c.source, c.frame), e.x(), e.y(), e.width(), e.height());
    }
}

TEST(CommonFunction, PointsCentresAndScales)
{
    // Either corner may come first: the origin takes the smaller coordinates and the size their
    // distance.
    expectRect(CommonFunction::rectForPoint({ 10, 40 }, { 4, 5 }), 4, 5, 6, 35);
    expectRect(CommonFunction::rectForPoint({ 4, 5 }, { 10, 40 }), 4, 5, 6, 35);
    expectRect(CommonFunction::rectForPoint({ 3, 3 }, { 3, 3 }), 3, 3, 0, 0);
    expectRect(CommonFunction::rectForCenter({ 10, 10 }, { 4, 6 }), 8, 7, 4, 6);
    EXPECT_EQ(CommonFunction::centerForRect({ 8, 7, 4, 6 }), QPointF(10, 10));
    // The float scale is widened, not the product rounded to float.
    const double widened = double(0.1f);
    const QRectF r = CommonFunction::convertRect({ 10, 20, 30, 40 }, 0.1f);
    EXPECT_DOUBLE_EQ(r.x(), 10 * widened);
    EXPECT_DOUBLE_EQ(r.y(), 20 * widened);
    EXPECT_DOUBLE_EQ(r.width(), 30 * widened);
    EXPECT_DOUBLE_EQ(r.height(), 40 * widened);
    EXPECT_EQ(CommonFunction::convertPoint({ 2, -3 }, 2.5f), QPointF(5, -7.5));
    EXPECT_EQ(CommonFunction::convertSize({ 2, 3 }, 2), QSizeF(4, 6));
}

TEST(CommonFunction, ChangeNoticeWillAtOnceDidLaterOnTheMainThreadInOrder)
{
    const int object = 0;
    struct Heard
    {
        bool will;
        QString key;
        bool onMainThread;
    };
    std::mutex mutex;
    std::vector<Heard> heard;
    const Qt::HANDLE mainThread = QThread::currentThreadId();
    auto record = [&](bool will, const void *o, const QString &key) {
        // The notifier is shared, so notices about other objects are dropped; the address of the
        // local identifies this test's own.
        if (o != &object)
            return;
        std::lock_guard lock(mutex);
        heard.push_back({ will, key, QThread::currentThreadId() == mainThread });
    };
    KeyValueChangeNotifier &notifier = KeyValueChangeNotifier::shared();
    // A direct connection runs the slot on the emitting thread, which makes the recorded thread
    // that of the sender.
    const auto will = QObject::connect(
        &notifier, &KeyValueChangeNotifier::valueWillChange, &notifier,
        [&](const void *o, const QString &k) { record(true, o, k); }, Qt::DirectConnection);
    const auto did = QObject::connect(
        &notifier, &KeyValueChangeNotifier::valueDidChange, &notifier,
        [&](const void *o, const QString &k) { record(false, o, k); }, Qt::DirectConnection);

    // On the main thread the did-change half waits for a later pass of the loop.
    CommonFunction::flushObject(&object, QStringLiteral("main"));
    {
        std::lock_guard lock(mutex);
        ASSERT_EQ(heard.size(), 1u);
        EXPECT_TRUE(heard[0].will);
    }
    // Joined without processing events, so the main thread's did half is still queued when both
    // worker notices are posted behind it.
    std::thread([&] {
        CommonFunction::flushObject(&object, QStringLiteral("a"));
        CommonFunction::flushObject(&object, QStringLiteral("b"));
    }).join();
    ASSERT_TRUE(TestSupport::eventually(
        [&] {
            std::lock_guard lock(mutex);
            return heard.size() == 6;
        },
        TestSupport::Between::ProcessEvents));
    // The lambdas refer to locals, while the shared notifier outlives this function.
    QObject::disconnect(will);
    QObject::disconnect(did);

    const struct
    {
        bool will;
        const char *key;
        bool onMainThread;
    } expected[] = {
        { true, "main", true },
        { true, "a", false },
        { true, "b", false },
        { false, "main", true },
        { false, "a", true },
        { false, "b", true },
    };
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(heard[i].will, expected[i].will) << i;
        EXPECT_EQ(heard[i].key, QLatin1String(expected[i].key)) << i;
        EXPECT_EQ(heard[i].onMainThread, expected[i].onMainThread) << i;
    }
}

} // namespace
