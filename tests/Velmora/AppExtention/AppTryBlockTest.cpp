/*
 * Installs the application's try-block handler, then runs one guarded call that throws and one
 * that does not. The order list shows that the exception stops at the guard, runs the catch
 * callback and lets the caller continue; the captured log shows that the throwing call alone wrote
 * a line.
 */
#include <AppExtention/AppTryBlock.h>

#include "TestSupport.h"

#include <base/ExtentionPrivate.h>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

TEST(AppTryBlock, GuardedCallsLogUnderTheApplicationAndCallersGoOn)
{
    AppTryBlock::install();
    std::vector<std::string> order;
    {
        TestSupport::LogCapture log("velmora");
        ExtentionPrivate::tryBlock(
            QStringLiteral("<Project: 0x1>"),
            [&] {
                order.push_back("block");
                throw std::runtime_error("disk gone");
            },
            [&] { order.push_back("catch"); });
        order.push_back("after");
        ExtentionPrivate::tryBlock(QStringLiteral("<Quiet>"), [&] { order.push_back("quiet"); });
        const QStringList lines = log.lines();
        ASSERT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
        EXPECT_TRUE(lines[0].contains(QStringLiteral("tryBlock <Project: 0x1> disk gone")))
            << lines[0].toStdString();
    }
    EXPECT_EQ(order, (std::vector<std::string> { "block", "catch", "after", "quiet" }));
    // The handler outlives the test, so it is cleared for those that follow.
    ExtentionPrivate::setTryBlockHandler({});
}

} // namespace
