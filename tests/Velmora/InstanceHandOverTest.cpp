#include "TestSupport.h"

#include <InstanceHandOver.h>
#include <files/FileManagerExtention.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QThread>

#include <sys/stat.h>

#include <atomic>

namespace {

// handOver blocks its caller, as the later start does before its event loop; the running
// instance answers on this thread's loop meanwhile.
bool handOverAside(const QString &path, int timeoutMs = 5000)
{
    std::atomic<int> taken { -1 };
    QThread *later = QThread::create([&] { taken = InstanceHandOver::handOver(path, timeoutMs); });
    later->start();
    EXPECT_TRUE(TestSupport::eventually([&] { return later->isFinished(); },
        TestSupport::Between::ProcessEvents, std::chrono::seconds(10)));
    later->wait();
    delete later;
    return taken == 1;
}

QString socketFile()
{
    return QDir(InstanceHandOver::instanceFolder()).filePath(QStringLiteral("instance.socket"));
}

} // namespace

TEST(InstanceHandOver, ALaterStartHandsItsPackageToTheRunningOne)
{
    // No instance listens: the later start is told so and shows its own message.
    QFile::remove(socketFile());
    EXPECT_FALSE(handOverAside(QStringLiteral("/projects/Holiday.velmora"), 500));

    InstanceHandOver running;
    QSignalSpy handed(&running, &InstanceHandOver::packageHandedOver);
    ASSERT_TRUE(running.listen());
    // Only this user can reach the socket, in a folder only this user can enter.
    struct stat st
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(socketFile()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u) << std::oct << st.st_mode;
    ASSERT_EQ(::stat(QFile::encodeName(InstanceHandOver::instanceFolder()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u) << std::oct << st.st_mode;

    const QString package = QStringLiteral("/projects/Our “Holiday” 2026.velmora");
    EXPECT_TRUE(handOverAside(package));
    ASSERT_EQ(handed.count(), 1);
    EXPECT_EQ(handed.at(0).at(0).toString(), package);

    // A relative path is made absolute by the later start, where it was given.
    EXPECT_TRUE(handOverAside(QStringLiteral("Trip.velmora")));
    ASSERT_EQ(handed.count(), 2);
    EXPECT_EQ(handed.at(1).at(0).toString(),
        QFileInfo(QStringLiteral("Trip.velmora")).absoluteFilePath());
}

TEST(InstanceHandOver, AMessageThatIsNoPackagePathIsDropped)
{
    InstanceHandOver running;
    QSignalSpy handed(&running, &InstanceHandOver::packageHandedOver);
    ASSERT_TRUE(running.listen());
    const QByteArray messages[] = {
        "relative/path.velmora\n", "\n",
        QByteArray(20 * 1024, 'a'), // no end of line within what a path can be
    };
    for (const QByteArray &message : messages) {
        QLocalSocket socket;
        socket.connectToServer(socketFile());
        ASSERT_TRUE(socket.waitForConnected(2000));
        socket.write(message);
        socket.flush();
        EXPECT_TRUE(TestSupport::eventually(
            [&] {
                socket.waitForReadyRead(10);
                return socket.state() == QLocalSocket::UnconnectedState;
            },
            TestSupport::Between::ProcessEvents, std::chrono::seconds(5)))
            << message.left(30).constData();
        EXPECT_FALSE(socket.readAll().contains("ok"));
    }
    EXPECT_EQ(handed.count(), 0);
}
