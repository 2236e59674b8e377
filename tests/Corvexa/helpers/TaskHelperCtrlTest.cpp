/*
 * Drives TaskHelperCtrl through real Unix sockets and child processes. The controller hands its
 * helper a name template, the helper fills in its parent's process id, finds the socket and
 * registers with connectClient, and from then on answers one JSON line per request. The far end is
 * either a scripted program, started by the controller, or a Peer, which connects from inside the
 * test process. The fixture points the environment at a fresh runtime folder before a test body
 * creates its controller, because the socket's folder and the name prefix are both taken from the
 * environment.
 */
#include "TestSupport.h"
#include "support/FakeHelpers.h"

#include <files/FileManagerExtention.h>
#include <helpers/MovieHelperTask.h>
#include <helpers/TaskHelperCtrl.h>

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cstdlib>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Connects back as the real helper would: finds the socket from the template, registers,
// then answers the controller's calls.
const QByteArray kHalvick = R"(#!/usr/bin/python3
import json, os, socket, sys
here = os.path.dirname(os.path.abspath(__file__))
with open(os.path.join(here, "Halvick.args"), "w") as f:
    f.write("\n".join(sys.argv[1:]) + "\n")
name = sys.argv[1].replace(":pid", str(os.getppid())).replace(":name", "_OpenStep")
runtime = os.environ.get("XDG_RUNTIME_DIR")
folder = os.path.join(runtime, "Velmora") if runtime else os.path.join(
    os.environ["XDG_CACHE_HOME"], "Velmora", "tmp", "TaskHelper")
s = socket.socket(socket.AF_UNIX)
s.connect(os.path.join(folder, name))
f = s.makefile("rwb")
f.write(b'{"call": "connectClient"}\n')
f.flush()
if json.loads(f.readline()) != {"connected": True}:
    sys.exit(3)
for line in f:
    request = json.loads(line)
    call = request["call"]
    if call == "helperTaskName":
        result = None if request["name"] == "fail" else {"done": request["name"], "n": 1}
    elif call == "className":
        result = request["className"] + "." + request["selectorName"]
    else:
        with open(os.path.join(here, "Halvick.frameworks"), "a") as out:
            out.write(request["path"] + "\n")
        result = None
    f.write((json.dumps({"result": result}) + "\n").encode())
    f.flush()
)";

// One connection to the controller's socket, as any local program could open it.
class Peer
{
public:
    // The address is zeroed before the copy, so a path of at most 107 bytes ends in a zero byte. A
    // connect succeeds as soon as the socket is listening, even before the other side accepts, so
    // connected() does not show that the controller has looked at this peer.
    explicit Peer(const QString &path)
    {
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        const QByteArray native = QFile::encodeName(path);
        std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
        m_connected = ::connect(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    }
    ~Peer() { ::close(m_fd); }
    bool connected() const { return m_connected; }
    // Nothing is appended: the caller supplies the line break that ends a request.
    void send(const QByteArray &line)
    {
        (void)!::write(m_fd, line.constData(), size_t(line.size()));
    }
    // Everything until the controller closes the connection.
    QByteArray readToEnd()
    {
        // Blocks until read returns 0 at the close, or -1 on an error, so it suits only a
        // connection that the controller is expected to end. A reply followed by an open
        // connection would hang here.
        QByteArray all;
        char buffer[4096];
        ssize_t got;
        while ((got = ::read(m_fd, buffer, sizeof buffer)) > 0)
            all.append(buffer, got);
        return all;
    }
    // Reads byte by byte so that nothing after the line break is consumed. The break itself is
    // dropped, and a connection that ends early gives back what had arrived so far.
    QByteArray readLine()
    {
        QByteArray line;
        char c;
        while (::read(m_fd, &c, 1) == 1 && c != '\n')
            line.append(c);
        return line;
    }

private:
    int m_fd = -1;
    bool m_connected = false;
};

// Gives each test its own runtime folder and no name prefix. Both settings are process-wide
// environment variables, so they are set before the body runs and cleared after its local
// controllers have been destroyed.
class TaskHelperCtrlTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A short private runtime folder: socket paths are limited to 107 bytes.
        char folder[] = "/tmp/vrt-XXXXXX";
        // mkdtemp writes the final name into the array, which therefore has to be writable, and
        // creates the folder with mode 0700. The controller passes over a runtime folder that is
        // open to others, so that mode matters.
        ASSERT_TRUE(::mkdtemp(folder));
        m_runtime = QString::fromLocal8Bit(folder);
        qputenv("XDG_RUNTIME_DIR", folder);
        // A prefix inherited from the caller's environment would replace the default names that
        // the tests expect.
        qunsetenv("tolvane-task-name");
    }
    void TearDown() override
    {
        qunsetenv("XDG_RUNTIME_DIR");
        qunsetenv("tolvane-task-name");
        QDir(m_runtime).removeRecursively();
    }

    QString m_runtime;
};

// Takes the digits before the unfilled ":pid", so "tolvane-task-helper-7-:pid-:name" gives 7 and
// "abc.mach-8-:pid" gives 8. A name without that pattern gives 0, because the empty capture does
// not convert.
int counterOf(const QString &machName)
{
    static const QRegularExpression number("-(\\d+)-:pid");
    return number.match(machName).captured(1).toInt();
}

} // namespace

TEST_F(TaskHelperCtrlTest, serviceNamesFollowTheCounterAndThePrefix)
{
    TaskHelperCtrl controller;
    const QString first = controller.helper_default_mach_name();
    EXPECT_TRUE(QRegularExpression("^tolvane-task-helper-\\d+-:pid-:name$").match(first).hasMatch())
        << first.toStdString();
    // Each call uses up a number, and changing the prefix does not restart the count: if the first
    // name holds 4, the second holds 5 and the prefixed one below holds 6.
    const QString second = controller.helper_default_mach_name();
    EXPECT_EQ(counterOf(second), counterOf(first) + 1);
    // The controller fills the placeholders with its own process id; the helper must reach the
    // same name from its parent's id, or it would look for a socket that does not exist.
    EXPECT_EQ(TaskHelperCtrl::serviceNameForTemplate("tolvane-task-helper-1-:pid-:name"),
        QString("tolvane-task-helper-1-%1-_OpenStep").arg(::getpid()));

    EXPECT_EQ(TaskHelperCtrl::prefixForTaskHelperNameKey(), "tolvane-task-name");
    // The controller already exists at this point, so the prefix has to be read from the
    // environment at each use and not kept from construction.
    qputenv("tolvane-task-name", "abc");
    EXPECT_EQ(controller.helper_app_mach_name_prefix(), "abc");
    const QString prefixed = controller.helper_default_mach_name();
    EXPECT_EQ(prefixed, QString("abc.mach-%1-:pid").arg(counterOf(second) + 1));
    EXPECT_EQ(TaskHelperCtrl::serviceNameForTemplate("abc.mach-1-:pid"),
        QString("abc.mach-1-%1").arg(::getpid()));
}

TEST_F(TaskHelperCtrlTest, aPrefixOtherThanLettersDigitsDotUnderscoreAndDashIsRefused)
{
    struct Case
    {
        QByteArray prefix;
        bool accepted;
    };
    // The pairs mark the edges of the rule: 64 characters pass and 65 do not, and an accented
    // letter fails because only ASCII letters count. A slash would turn the name into a path, and
    // ":pid" would be taken for a placeholder.
    const Case cases[] = {
        { "abc", true },
        { "A.b_c-9", true },
        { QByteArray(64, 'x'), true },
        { QByteArray(65, 'x'), false },
        { "a/b", false },
        { "../up", false },
        { "a b", false },
        { "a;rm -rf", false },
        { "caf\xc3\xa9", false },
        { "$(id)", false },
        { "a:pid", false },
    };
    TaskHelperCtrl controller;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.prefix.toStdString());
        EXPECT_EQ(TaskHelperCtrl::isValidNamePrefix(QString::fromUtf8(c.prefix)), c.accepted);
        qputenv("tolvane-task-name", c.prefix);
        // A refused prefix reads as an empty one and is not trimmed or repaired, so the next name
        // falls back to the default form.
        EXPECT_EQ(TaskHelperCtrl::prefixForTaskHelperName(),
            c.accepted ? QString::fromUtf8(c.prefix) : QString());
        const QString name = controller.helper_default_mach_name();
        EXPECT_EQ(name.startsWith("tolvane-task-helper-"), !c.accepted) << name.toStdString();
    }
    qputenv("tolvane-task-name", "");
    EXPECT_TRUE(controller.helper_default_mach_name().startsWith("tolvane-task-helper-"));
}

TEST_F(TaskHelperCtrlTest, theServiceSocketLiesInAPrivateFolder)
{
    // helper() returns a controller that already has its socket, while one constructed directly,
    // as in later tests, has to call installServerPort first.
    const std::shared_ptr<TaskHelperCtrl> controller = TaskHelperCtrl::helper();
    const QString socket = controller->socketPath();
    ASSERT_FALSE(socket.isEmpty());
    EXPECT_EQ(socket, m_runtime + "/Velmora/" + controller->serviceName());
    EXPECT_EQ(
        controller->serviceName(), TaskHelperCtrl::serviceNameForTemplate(controller->mach_name()));
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(m_runtime + "/Velmora").constData(), &st), 0);
    // The mask keeps the set-id and sticky bits as well as the permissions, so the mode must be
    // 0700 exactly.
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    // lstat does not follow links, so the socket itself has to lie at this path and not a link to
    // one.
    ASSERT_EQ(::lstat(QFile::encodeName(socket).constData(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));

    // Without a private runtime folder the private temporary area serves.
    ::chmod(QFile::encodeName(m_runtime).constData(), 0755);
    // Mode 0755 lets others read but not write, and that is already enough to rule the runtime
    // folder out. The folder is chosen anew on each call, so the changed mode takes effect at
    // once.
    EXPECT_EQ(
        TaskHelperCtrl::serviceFolder(), FileManagerExtention::tempFileDirectory("TaskHelper"));
    ::chmod(QFile::encodeName(m_runtime).constData(), 0700);
}

TEST_F(TaskHelperCtrlTest, theTemporaryAreaServesOnlyWhenTheFoldersAboveItAreSafe)
{
    // A short cache folder: the usual scratch one makes too long a socket path.
    const QByteArray cache = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", QFile::encodeName(m_runtime + "/c"));
    ::chmod(QFile::encodeName(m_runtime).constData(), 0755);
    // Asked for after the cache variable has changed, since the answer depends on it. The 0755
    // mode set just before rules out the runtime folder and forces the fallback.
    const QString folder = FileManagerExtention::tempFileDirectory("TaskHelper");
    {
        // The inner scope ends this controller, and with it its socket, before the folder modes
        // change.
        const std::shared_ptr<TaskHelperCtrl> controller = TaskHelperCtrl::helper();
        EXPECT_EQ(controller->socketPath(), folder + "/" + controller->serviceName());
        EXPECT_TRUE(isPrivateFolder(folder));
    }
    // Others could swap the area under the application's cache folder.
    const QByteArray appCache
        = QFile::encodeName(QFileInfo(FileManagerExtention::tempUsedFileDirectory()).path());
    // Write access to a folder is enough to rename what lies in it, whatever the mode of the entry
    // itself. The area below stays private, so a check of that folder alone would not notice this
    // change.
    ASSERT_EQ(::chmod(appCache.constData(), 0777), 0);
    TaskHelperCtrl controller;
    // The runtime folder is still at 0755 and the temporary area is now ruled out too, so there is
    // nowhere left for a socket. The call has to fail and leave the path empty, not settle for a
    // shared folder.
    EXPECT_FALSE(controller.installServerPort());
    EXPECT_TRUE(controller.socketPath().isEmpty());
    ::chmod(appCache.constData(), 0700);
    ::chmod(QFile::encodeName(m_runtime).constData(), 0700);
    // Later tests run in the same process and would otherwise go on using a cache folder that the
    // tear-down deletes.
    qputenv("XDG_CACHE_HOME", cache);
}

TEST_F(TaskHelperCtrlTest, aControllerRemovesItsSocketWhenItGoes)
{
    QString socket;
    {
        // The socket can vanish at the end of this scope only if helper() keeps no reference of
        // its own.
        const std::shared_ptr<TaskHelperCtrl> controller = TaskHelperCtrl::helper();
        socket = controller->socketPath();
        ASSERT_TRUE(QFileInfo::exists(socket));
    }
    EXPECT_FALSE(QFileInfo::exists(socket));
}

TEST_F(TaskHelperCtrlTest, aControllerOutOfDescriptorsServesNothingAndStillGoes)
{
    // This style runs the test program anew for the child instead of continuing from a bare fork,
    // which is unreliable once a process has several threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child lowers its own descriptor limit, so the parent keeps its own. If the lowest free
    // number is 7, the limit becomes 8: the listening socket takes 7 and the next descriptor is
    // refused. Exit code 1 means the port was installed after all, 2 that a socket path was left
    // behind. The inner braces matter because _exit runs no destructors: the controller has to be
    // gone before it, and a hang there ends in the alarm's signal, which is not exit code 0.
    EXPECT_EXIT(
        {
            ::alarm(20); // a controller that cannot stop its serving thread hangs here
            int code = 0;
            {
                TaskHelperCtrl controller;
                // Room for the listening socket and nothing after it.
                const int lowest = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
                ::close(lowest);
                rlimit limit {};
                ::getrlimit(RLIMIT_NOFILE, &limit);
                limit.rlim_cur = rlim_t(lowest + 1);
                ::setrlimit(RLIMIT_NOFILE, &limit);
                if (controller.installServerPort())
                    code = 1;
                else if (!controller.socketPath().isEmpty())
                    code = 2;
            }
            QDir(m_runtime).removeRecursively(); // the fixture's tear-down does not run here
            ::_exit(code);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(TaskHelperCtrlTest, theHelperStartsWithTheTemplateConnectsBackAndRunsTasks)
{
    FakeHelpers helpers;
    helpers.write("Halvick", kHalvick);
    const std::shared_ptr<TaskHelperCtrl> controller = TaskHelperCtrl::helper();
    EXPECT_FALSE(controller->isStarted());
    EXPECT_FALSE(controller->isConnected());
    // The two flags reach the helper as "helper.app.run" and "helper.app.background", after the
    // template.
    controller->updateHelperApp(true, true);
    controller->runHelper();
    ASSERT_TRUE(controller->isStarted());
    // Held here so that the process can still be examined after terminate(), and compared with the
    // task after a second start.
    const std::shared_ptr<MovieHelperTask> task = controller->task();
    // Registration comes from another process, so it has to be waited for. The script writes its
    // argument file before it connects, so that file is complete once this holds.
    ASSERT_TRUE(TestSupport::eventually([&] { return controller->isConnected(); }));
    EXPECT_EQ(helpers.lines("Halvick.args"),
        (QStringList { controller->mach_name(), "helper.app.run", "helper.app.background" }));
    EXPECT_TRUE(controller->mach_name().endsWith("-:pid-:name"));
    EXPECT_FALSE(controller->isDisConnected());

    EXPECT_EQ(controller->helperTaskName("encode"),
        Platform::Value(Platform::ValueMap { { "done", "encode" }, { "n", 1 } }));
    // The two-argument form sends a class name and a selector name, which the script joins with a
    // dot.
    EXPECT_EQ(controller->helperTaskName("Probe", "run"), Platform::Value("Probe.run"));
    {
        TestSupport::LogCapture log;
        // A null result counts as a failure and is logged, but it does not end the connection: the
        // calls below still get through.
        EXPECT_TRUE(controller->helperTaskName("fail").isNull());
        EXPECT_TRUE(log.lines().join('\n').contains("helper \"fail\" failed"));
    }
    controller->loadFrameworkPath("/opt/lib/libThing.so");
    controller->loadFrameworkForClass("VideoJoiner");
    // The script appends each path before it answers, so reading the file straight away relies on
    // both load calls waiting for their answer.
    const QStringList frameworks = helpers.lines("Halvick.frameworks");
    ASSERT_EQ(frameworks.size(), 2);
    EXPECT_EQ(frameworks[0], "/opt/lib/libThing.so");
    // A class name is turned into the path of the library that holds it. The prefix match leaves
    // room for a version suffix.
    EXPECT_TRUE(QFileInfo(frameworks[1]).fileName().startsWith("libCorvexa.so"))
        << frameworks[1].toStdString();

    // A second start does nothing while the first runs.
    controller->runHelperName("Halvick", false, false);
    EXPECT_EQ(controller->task(), task);

    // Nothing is polled after this call: when it returns, the process has ended and the connection
    // is dropped, and a later request yields null instead of waiting.
    controller->terminate();
    EXPECT_FALSE(controller->isStarted());
    EXPECT_FALSE(controller->isConnected());
    EXPECT_FALSE(task->isRunning());
    EXPECT_TRUE(controller->helperTaskName("encode").isNull());

    // It may start again, without the flags now, and the socket still serves.
    controller->runHelperName(helpers.folder() + "/Halvick", false, false);
    ASSERT_TRUE(controller->isStarted());
    ASSERT_TRUE(TestSupport::eventually([&] { return controller->isConnected(); }));
    // A full path into the helper folder is accepted like the bare name. The script rewrites its
    // argument file on each start, so the flags of the first run would show here only if they were
    // passed again.
    EXPECT_EQ(helpers.lines("Halvick.args"), QStringList { controller->mach_name() });
    EXPECT_EQ(controller->helperTaskName("again", "x"), Platform::Value("again.x"));
}

TEST_F(TaskHelperCtrlTest, aHelperThatDiesLeavesTheControllerDisconnected)
{
    FakeHelpers helpers;
    helpers.write("Halvick", "#!/bin/sh\nexit 0\n");
    const std::shared_ptr<TaskHelperCtrl> controller = TaskHelperCtrl::helper();
    controller->runHelper();
    ASSERT_TRUE(controller->isStarted());
    // The script exits without ever connecting, so the disconnected state has to follow from the
    // end of the process and not from a closed connection.
    EXPECT_TRUE(TestSupport::eventually([&] { return controller->isDisConnected(); }));
    EXPECT_FALSE(controller->isConnected());
    {
        TestSupport::LogCapture log;
        EXPECT_TRUE(controller->helperTaskName("x", "y").isNull());
        EXPECT_TRUE(log.lines().join('\n').contains("helper \"x\" failed"));
    }
}

TEST_F(TaskHelperCtrlTest, helpersStartOnlyFromTheHelperFolder)
{
    FakeHelpers helpers;
    const QString outside = TestSupport::scratchDir() + "/elsewhere/Halvick";
    TestSupport::writeFile(outside, "#!/bin/sh\nexit 0\n");
    // The file is made executable so that its location is the only ground left for refusing it.
    QFile::setPermissions(outside, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    QDir().mkpath(helpers.folder() + "/sub");
    // This program lies below the helper folder but not directly in it, and that is enough for a
    // refusal.
    helpers.write("sub/Halvick", "#!/bin/sh\nexit 0\n");
    struct Case
    {
        QString name;
        const char *logged;
    };
    // Bare names are looked up in the helper folder and reported as missing; paths leading
    // anywhere else are refused, even when a program exists there.
    const Case cases[] = {
        { "Halvick", "app not exist" }, // missing in the helper folder
        { "..", "app not exist" }, // the parent is no program
        { outside, "refused to start" },
        { helpers.folder() + "/../elsewhere/Halvick", "refused to start" },
        { helpers.folder() + "/sub/Halvick", "refused to start" },
        { "/bin/sh", "refused to start" },
    };
    // One controller serves all the cases, which works because none of them may start anything.
    const std::shared_ptr<TaskHelperCtrl> controller = TaskHelperCtrl::helper();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        TestSupport::LogCapture log;
        controller->runHelperName(c.name, false, false);
        EXPECT_FALSE(controller->isStarted());
        EXPECT_TRUE(log.lines().join('\n').contains(c.logged))
            << log.lines().join('\n').toStdString();
    }
}

TEST_F(TaskHelperCtrlTest, theSocketServesConnectClientAloneAndChecksThePeer)
{
    FakeHelpers helpers;
    helpers.write("Halvick", "#!/bin/sh\nexit 0\n");
    const std::shared_ptr<TaskHelperCtrl> controller = TaskHelperCtrl::helper();
    // The first two are well-formed requests naming methods the controller really has; the rest
    // are plain text, a list in place of an object, and an empty line.
    const QByteArray refused[] = {
        R"({"call": "runHelperName", "name": "/bin/sh"})"
        "\n",
        R"({"call": "terminate"})"
        "\n",
        "connectClient\n",
        R"(["connectClient"])"
        "\n",
        "\n",
    };
    for (const QByteArray &request : refused) {
        SCOPED_TRACE(request.toStdString());
        TestSupport::LogCapture log;
        // Each request needs a new connection, because the controller closes one after refusing
        // it.
        Peer peer(controller->socketPath());
        ASSERT_TRUE(peer.connected());
        peer.send(request);
        // Reading to the end checks two things at once: the refusal is the whole answer, and the
        // connection is closed after it.
        EXPECT_EQ(peer.readToEnd(),
            QByteArray(R"({"error":"refused"})"
                       "\n"));
        EXPECT_TRUE(log.lines().join('\n').contains("refused a helper request"));
        EXPECT_FALSE(controller->isConnected());
        EXPECT_FALSE(controller->isStarted());
    }

    // A peer of this user that registers becomes the client.
    Peer helper(controller->socketPath());
    helper.send(R"({"call": "connectClient"})"
                "\n");
    EXPECT_EQ(helper.readLine(), R"({"connected":true})");
    // The reply can arrive before the controller reports itself connected, so the state is polled.
    EXPECT_TRUE(TestSupport::eventually([&] { return controller->isConnected(); }));

    // Only this process's user is let in; another user's connection is refused before it
    // is read (one user cannot open such a connection, so the rule is checked directly).
    EXPECT_TRUE(TaskHelperCtrl::acceptsPeerUser(::geteuid()));
    EXPECT_FALSE(TaskHelperCtrl::acceptsPeerUser(::geteuid() + 1));
    // Root gets no special treatment: with user id 1000 both sides are false, and they are both
    // true only when the tests themselves run as root.
    EXPECT_EQ(::geteuid() == 0, TaskHelperCtrl::acceptsPeerUser(0));
}
