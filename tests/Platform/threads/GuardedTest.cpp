#include <threads/Guarded.h>

#include <gtest/gtest.h>

#include <QString>

#include <atomic>
#include <memory>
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

// read hands the stored value itself to the function, under the lock; get hands out a copy.
TEST(Guarded, ReadLooksAtTheStoredValueAndGetCopiesIt)
{
    struct Counted
    {
        int *copies;
        explicit Counted(int *counter)
            : copies(counter)
        {
        }
        Counted(const Counted &other)
            : copies(other.copies)
        {
            ++*copies;
        }
        Counted &operator=(const Counted &other)
        {
            copies = other.copies;
            ++*copies;
            return *this;
        }
    };
    int copies = 0;
    const Guarded<Counted> value { Counted(&copies) };
    copies = 0;
    EXPECT_EQ(value.read([](const Counted &stored) { return stored.copies; }), &copies);
    EXPECT_EQ(copies, 0);
    (void)value.get();
    EXPECT_EQ(copies, 1);
}

// exchange stores the new value and hands back the one it replaced, so two threads taking
// the value never both get it.
TEST(Guarded, ExchangeHandsTheReplacedValueToExactlyOneTaker)
{
    Guarded<QString> text(QStringLiteral("first"));
    EXPECT_EQ(text.exchange(QStringLiteral("second")), QStringLiteral("first"));
    EXPECT_EQ(text.get(), QStringLiteral("second"));

    for (int round = 0; round < 200; ++round) {
        Guarded<std::shared_ptr<int>> held(std::make_shared<int>(round));
        std::atomic<int> taken = 0;
        std::vector<std::thread> takers;
        for (int t = 0; t < 4; ++t)
            takers.emplace_back([&] { taken += held.exchange(nullptr) != nullptr; });
        for (auto &taker : takers)
            taker.join();
        EXPECT_EQ(taken, 1);
    }
}
