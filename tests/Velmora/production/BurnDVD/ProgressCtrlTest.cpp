/*
 * Checks how ProgressCtrl turns three amounts of work into one fraction, and that cancelling
 * leaves that fraction alone. Each row of a table is fed through the setters of a fresh object
 * before the fraction is read, so no row depends on the one before.
 */
#include <production/BurnDVD/ProgressCtrl.h>

#include <gtest/gtest.h>

#include <limits>
#include <vector>

TEST(ProgressCtrl, ProgressIsTheShareDoneClampedBelowOne)
{
    struct Case
    {
        const char *name;
        double current, finished, total;
        double expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The fraction is (current + finished) / total, held between 0 and 0.99, with a total under
    // 0.1 raised to 0.1: 0.02 of -5 becomes 0.02 / 0.1 = 0.2. NaN in the work or in the total must
    // give 0.
    const std::vector<Case> cases = {
        { "nothing yet", 0, 0, 10, 0 },
        { "current and finished add up", 2, 3, 10, 0.5 },
        { "current alone", 2.5, 0, 10, 0.25 },
        { "finished alone", 0, 7.5, 10, 0.75 },
        { "all done stays below one", 6, 4, 10, 0.99 },
        { "more than all", 30, 0, 10, 0.99 },
        { "just below the cap", 0.985, 0, 1, 0.985 },
        { "a total of 0 counts as 0.1", 0.05, 0, 0, 0.5 },
        { "a negative total counts as 0.1", 0.02, 0, -5, 0.2 },
        { "a total below 0.1 counts as 0.1", 0.01, 0, 0.05, 0.1 },
        { "a total of 0 with work over 0.1", 1, 0, 0, 0.99 },
        { "negative work", -3, 1, 10, 0 },
        { "NaN work", nan, 0, 10, 0 },
        { "NaN total", 1, 0, nan, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ProgressCtrl progress;
        progress.setCurrent(c.current);
        progress.setFinished(c.finished);
        progress.setTotal(c.total);
        EXPECT_DOUBLE_EQ(progress.progress(), c.expected);
    }
}

TEST(ProgressCtrl, CancelSetsTheFlagOnly)
{
    ProgressCtrl progress;
    progress.setTotal(4);
    progress.setCurrent(1);
    EXPECT_FALSE(progress.isCancelled());
    progress.cancel();
    EXPECT_TRUE(progress.isCancelled());
    EXPECT_DOUBLE_EQ(progress.progress(), 0.25);
    progress.setIsCancelled(false);
    EXPECT_FALSE(progress.isCancelled());
}
