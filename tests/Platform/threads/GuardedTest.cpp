#include <threads/Guarded.h>

#include <gtest/gtest.h>

#include <QString>

#include <atomic>
#include <thread>
#include <vector>

using Platform::Guarded;

// Changes from several threads at once are neither lost nor seen half made.
TEST(Guarded, ConcurrentChangesAreNeitherLostNorTorn)
{
    Guarded<int> count;
    std::vector<std::thread> adders;
    for (int t = 0; t < 4; ++t)
        adders.emplace_back([&count] {
            for (int i = 0; i < 20000; ++i)
                count.modify([](int &value) { ++value; });
        });
    for (auto &adder : adders)
        adder.join();
    EXPECT_EQ(count.get(), 80000);

    const QString a(200, QLatin1Char('a')), b(300, QLatin1Char('b'));
    Guarded<QString> text(a);
    std::atomic<bool> stop = false;
    std::thread writer([&] {
        for (int i = 0; !stop; ++i)
            text.set(i % 2 ? a : b);
    });
    int torn = 0;
    for (int i = 0; i < 50000; ++i) {
        const QString seen = text.get();
        torn += seen != a && seen != b;
    }
    stop = true;
    writer.join();
    EXPECT_EQ(torn, 0);
}
