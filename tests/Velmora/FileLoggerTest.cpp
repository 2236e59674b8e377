#include <FileLogger.h>

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The support folder moved to a fresh scratch folder for as long as this lives.
class ScratchDataHome
{
public:
    ScratchDataHome()
        : m_old(qgetenv("XDG_DATA_HOME"))
        , m_hadOld(qEnvironmentVariableIsSet("XDG_DATA_HOME"))
    {
        qputenv("XDG_DATA_HOME", TestSupport::freshFolder(QStringLiteral("file-logger")).toUtf8());
    }
    ~ScratchDataHome()
    {
        if (m_hadOld)
            qputenv("XDG_DATA_HOME", m_old);
        else
            qunsetenv("XDG_DATA_HOME");
    }

private:
    QByteArray m_old;
    bool m_hadOld;
};

} // namespace

// Whatever sits at the log's place, start-up goes on at once: anything but a regular file is
// left alone and the lines stay on standard error.
TEST(FileLogger, ALogThatIsNoRegularFileNeitherBlocksNorIsWritten)
{
    struct Case
    {
        const char *name;
        bool fifo; // else a link to a regular file elsewhere
    };
    for (const Case &c : { Case { "a FIFO", true }, Case { "a link", false } }) {
        SCOPED_TRACE(c.name);
        ScratchDataHome home;
        const QString path = FileLogger::share().loggerPath();
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        const QString target = QFileInfo(path).path() + QStringLiteral("/elsewhere");
        if (c.fifo) {
            ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else {
            QFile other(target);
            ASSERT_TRUE(other.open(QIODevice::WriteOnly));
            other.close();
            ASSERT_TRUE(QFile::link(target, path));
        }
        auto installed = std::async(
            std::launch::async, [] { return FileLogger::share().installMessageHandler(); });
        const bool ended
            = installed.wait_for(std::chrono::duration<double>(TestSupport::kHostileInputSeconds))
            == std::future_status::ready;
        EXPECT_TRUE(ended);
        if (!ended) {
            // Lets the blocked open go on, so that the test ends.
            const int reader = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK);
            installed.wait();
            if (reader >= 0)
                ::close(reader);
        }
        EXPECT_FALSE(installed.get());
        if (!c.fifo) {
            EXPECT_EQ(QFileInfo(target).size(), 0);
        }
    }
}
