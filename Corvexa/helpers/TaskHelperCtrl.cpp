/*
 * Serves a private Unix socket on which a helper program connects back, starts that program and
 * forwards calls to it, one JSON object per line. installServerPort chooses the name, binds the
 * socket and starts the thread that runs serve; runHelperName hands the same name template to the
 * program. acceptConnection checks the peer's user and first line before connectClient stores the
 * client, and callers on other threads take it from m_client. The port has to be installed before
 * the helper starts, since that is what sets the name.
 */
#include "helpers/TaskHelperCtrl.h"

#include "core/CorvexaLog.h"
#include "helpers/MovieHelperTask.h"

#include <archive/ClassRegistry.h>
#include <files/FileManagerExtention.h>
#include <threads/ThreadName.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <optional>

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Shared by all controllers of the process, so that each installed port gets a number of its own,
// starting at 1.
std::atomic<int> gMachNameCounter { 0 };

Platform::Value valueOfJson(const QJsonValue &json)
{
    switch (json.type()) {
    case QJsonValue::Bool:
        return json.toBool();
    case QJsonValue::Double: {
        const double number = json.toDouble();
        // JSON has a single number type, so whole values become integers: 3.0 turns into 3, while
        // 2.5 stays a double. The bound lies just below 2^53, up to which a double holds every
        // integer exactly.
        if (number == std::trunc(number) && std::fabs(number) < 9.0e15)
            return int64_t(number);
        return number;
    }
    case QJsonValue::String:
        return json.toString();
    case QJsonValue::Array: {
        Platform::ValueList list;
        for (const QJsonValue &item : json.toArray())
            list.push_back(valueOfJson(item));
        return list;
    }
    case QJsonValue::Object: {
        Platform::ValueMap map;
        const QJsonObject object = json.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            map[it.key()] = valueOfJson(it.value());
        return map;
    }
    // Null and undefined both end here, so a missing key reads as an empty value.
    default:
        return {};
    }
}

QByteArray lineOf(const QJsonObject &message)
{
    // Compact JSON escapes line breaks inside strings, so the appended one is the only one in the
    // message; readLine relies on that to find its end.
    return QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n';
}

bool sendAll(int fd, const QByteArray &bytes)
{
    // send may take only part of the bytes; the loop goes on from the first unsent one.
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        // Without MSG_NOSIGNAL, writing to a connection the peer has closed would raise SIGPIPE,
        // which ends the process by default.
        const ssize_t n
            = ::send(fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += n;
    }
    return true;
}

// One line from fd (without its break); none at the end of the stream, on an error, past
// the size cap, or when timeoutMs (if not negative) runs out first.
std::optional<QByteArray> readLine(int fd, QByteArray &buffer, int timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    // Fixed once for the whole line, so a peer that sends a byte now and then cannot stretch the
    // wait.
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    for (;;) {
        // The buffer is searched before the socket is read, as an earlier read may have brought in
        // more than one line: "ab\ncd" returns "ab" and keeps "cd" for the next call.
        const qsizetype end = buffer.indexOf('\n');
        if (end >= 0) {
            QByteArray line = buffer.left(end);
            buffer.remove(0, end + 1);
            return line;
        }
        // Checked before each read, so the buffer can pass the cap by at most one chunk of 16,384
        // bytes.
        if (buffer.size() > TaskHelperCtrl::maxMessageBytes)
            return std::nullopt;
        // A negative wait lets poll block without limit.
        int wait = -1;
        if (timeoutMs >= 0) {
            wait
                = int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now())
                          .count());
            // The cast drops fractions, so less than one millisecond left counts as run out. With
            // a timeout of 0, only a line already in the buffer is returned.
            if (wait <= 0)
                return std::nullopt;
        }
        pollfd p { fd, POLLIN, 0 };
        const int ready = ::poll(&p, 1, wait);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return std::nullopt;
        char chunk[16384];
        const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
        if (got < 0 && errno == EINTR)
            continue;
        // 0 means the peer has closed its end; an unfinished line in the buffer is then not handed
        // out.
        if (got <= 0)
            return std::nullopt;
        buffer.append(chunk, got);
    }
}

// The helper's side of a connection that has registered: requests go out one at a time.
class SocketTaskHelperClient : public TaskHelperClient
{
public:
    // Takes over fd, which the destructor closes. pending holds bytes that arrived behind the
    // handshake line and belong to the first reply.
    SocketTaskHelperClient(int fd, QByteArray pending)
        : m_fd(fd)
        , m_buffer(std::move(pending))
    {
    }
    ~SocketTaskHelperClient() override { ::close(m_fd); }

    Platform::Value helperTaskName(const QString &name) override
    {
        return call(QJsonObject { { "call", "helperTaskName" }, { "name", name } });
    }
    Platform::Value className(const QString &className, const QString &selectorName) override
    {
        return call(QJsonObject { { "call", "className" }, { "className", className },
            { "selectorName", selectorName } });
    }
    void loadFrameworkPath(const QString &path) override
    {
        // Waits for the reply although nothing uses it; left unread, it would be taken for the
        // answer to the next request.
        call(QJsonObject { { "call", "loadFrameworkPath" }, { "path", path } });
    }

private:
    Platform::Value call(const QJsonObject &request)
    {
        // Held from the request to its reply: replies carry no number, so two threads sharing the
        // connection could otherwise read each other's answers.
        std::lock_guard lock(m_mutex);
        if (m_broken || !sendAll(m_fd, lineOf(request))) {
            // After a failed send or read it is unknown where the next message starts, so the
            // client stays broken and later calls return null at once.
            m_broken = true;
            return {};
        }
        // No time limit: a task may take long; a helper that goes away ends the wait.
        const std::optional<QByteArray> line = readLine(m_fd, m_buffer, -1);
        if (!line) {
            m_broken = true;
            return {};
        }
        const QJsonDocument reply = QJsonDocument::fromJson(*line);
        if (!reply.isObject()) {
            qCWarning(lcCorvexa) << "helper answered something other than a result";
            // The line was read completely, so requests and replies are still in step and the
            // connection stays usable.
            return {};
        }
        return valueOfJson(reply.object().value(QLatin1String("result")));
    }

    std::mutex m_mutex;
    const int m_fd;
    QByteArray m_buffer;
    bool m_broken = false;
};

// Makes path a folder of this user that nobody else may enter; false when it cannot be.
bool makePrivateFolder(const QString &path)
{
    if (path.isEmpty() || !QDir().mkpath(path))
        return false;
    const QByteArray native = QFile::encodeName(path);
    struct stat st;
    // lstat does not follow a link at path itself, so a link to a folder is refused like a plain
    // file. Ownership is checked before the mode is changed.
    if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    // The mask includes the set-id and sticky bits: 0755 and 01700 are both reset to 0700, and
    // 0700 is left alone.
    return (st.st_mode & 07777) == 0700 || ::chmod(native.constData(), 0700) == 0;
}

} // namespace

std::shared_ptr<TaskHelperCtrl> TaskHelperCtrl::helper()
{
    auto controller = std::make_shared<TaskHelperCtrl>();
    controller->installServerPort();
    return controller;
}

TaskHelperCtrl::TaskHelperCtrl() = default;

TaskHelperCtrl::~TaskHelperCtrl()
{
    // The serving thread has to end first; a connection accepted after terminate would store a new
    // client.
    stopServing();
    terminate();
}

QString TaskHelperCtrl::prefixForTaskHelperNameKey()
{
    return QStringLiteral("tolvane-task-name");
}

// The prefix becomes part of a socket's file name. Leaving out '/' keeps that file in the service
// folder, and leaving out ':' keeps placeholders such as ":pid" out of the prefix.
bool TaskHelperCtrl::isValidNamePrefix(const QString &prefix)
{
    if (prefix.isEmpty() || prefix.size() > maxPrefixLength)
        return false;
    for (const QChar c : prefix) {
        const char16_t u = c.unicode();
        const bool allowed = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z')
            || (u >= '0' && u <= '9') || u == '.' || u == '_' || u == '-';
        if (!allowed)
            return false;
    }
    return true;
}

QString TaskHelperCtrl::prefixForTaskHelperName()
{
    const QByteArray key = prefixForTaskHelperNameKey().toLatin1();
    if (!qEnvironmentVariableIsSet(key.constData()))
        return {};
    const QString prefix = qEnvironmentVariable(key.constData());
    if (prefix.isEmpty())
        return {};
    if (!isValidNamePrefix(prefix)) {
        qCWarning(lcCorvexa) << "ignoring the helper name prefix" << prefix
                             << ": only letters, digits, '.', '_' and '-' are allowed";
        return {};
    }
    return prefix;
}

// Compares with the effective user, so even root is refused unless this process runs as root too.
bool TaskHelperCtrl::acceptsPeerUser(uid_t peer)
{
    return peer == ::geteuid();
}

// With process id 4242, "x-1-:pid-:name" becomes "x-1-4242-_OpenStep".
QString TaskHelperCtrl::serviceNameForTemplate(const QString &machName)
{
    QString name = machName;
    name.replace(QLatin1String(":pid"), QString::number(::getpid()));
    name.replace(QLatin1String(":name"), QLatin1String("_OpenStep"));
    return name;
}

QString TaskHelperCtrl::serviceFolder()
{
    // The session's runtime folder is short enough for socket paths; it is used only when
    // it is this user's and private, as the session sets it up.
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    struct stat st;
    if (!runtime.isEmpty() && runtime.startsWith('/') && ::lstat(runtime.constData(), &st) == 0
        && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0)
        return QFile::decodeName(runtime) + QStringLiteral("/Velmora");
    return FileManagerExtention::tempFileDirectory(QStringLiteral("TaskHelper"));
}

// Each call advances the counter and gives a different name, so installServerPort stores the
// result and the other methods read it through mach_name.
QString TaskHelperCtrl::helper_default_mach_name() const
{
    const int n = ++gMachNameCounter;
    const QString prefix = helper_app_mach_name_prefix();
    if (!prefix.isEmpty())
        return prefix + QStringLiteral(".mach-%1-:pid").arg(n);
    return QStringLiteral("%1-%2-:pid-:name").arg(helper_default_mach_name_prefix()).arg(n);
}

QString TaskHelperCtrl::mach_name() const
{
    return m_mach_name.get();
}

QString TaskHelperCtrl::serviceName() const
{
    return serviceNameForTemplate(mach_name());
}

QString TaskHelperCtrl::socketPath() const
{
    return m_socketPath.get();
}

bool TaskHelperCtrl::installServerPort()
{
    // A repeated call replaces the former port; assigning to m_thread while it still ran would end
    // the program.
    stopServing();
    const QString machName = helper_default_mach_name();
    m_mach_name.set(machName);
    const QString folder = serviceFolder();
    // serviceFolder checked the runtime folder; the temporary area is made private here.
    const bool inTempArea
        = folder.startsWith(FileManagerExtention::tempUsedFileDirectory() + QLatin1Char('/'));
    if ((inTempArea && !FileManagerExtention::makeTempAreaPrivate())
        || !makePrivateFolder(folder)) {
        qCWarning(lcCorvexa) << "no private folder for the helper service at" << folder;
        return false;
    }
    const QString path = folder + QLatin1Char('/') + serviceNameForTemplate(machName);
    const QByteArray native = QFile::encodeName(path);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // An equal size is refused too, because the zeroed address must keep one byte for the
    // terminating null.
    if (size_t(native.size()) >= sizeof address.sun_path) {
        qCWarning(lcCorvexa) << "the helper service path is too long:" << path;
        return false;
    }
    std::memcpy(address.sun_path, native.constData(), size_t(native.size()));

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    struct stat st;
    // A socket left by an earlier process of the same id would block the name.
    if (::lstat(native.constData(), &st) == 0 && S_ISSOCK(st.st_mode))
        ::unlink(native.constData());
    // The mode is set before listen: until then connections are refused, so nobody gets in under
    // the wider mode bind may have given. A file at the path that is not a socket was not removed
    // and makes bind fail.
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::chmod(native.constData(), 0600) != 0 || ::listen(fd, 8) != 0) {
        qCWarning(lcCorvexa) << "cannot serve the helper service at" << path << ":"
                             << std::strerror(errno);
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    m_listenFd = fd;
    m_socketPath.set(path);
    // Without it the serving thread could never be told to stop.
    m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_wakeFd < 0) {
        qCWarning(lcCorvexa) << "cannot serve the helper service at" << path << ":"
                             << std::strerror(errno);
        stopServing();
        return false;
    }
    // Started last, because serve reads both descriptors without a lock; they change again only
    // after the thread is joined.
    m_thread = std::thread([this] {
        Platform::nameThisThread(QStringLiteral("task-helper"));
        serve();
    });
    return true;
}

void TaskHelperCtrl::stopServing()
{
    if (m_thread.joinable()) {
        // Adding 1 to the eventfd makes it readable, which wakes the poll in serve.
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(m_wakeFd, &one, sizeof one);
        // The descriptors may be closed only after the join, as the thread still uses them. A
        // handshake in progress can delay this by up to handshakeTimeoutMs while its line is
        // awaited.
        m_thread.join();
    }
    for (int *fd : { &m_listenFd, &m_wakeFd }) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
    // Taking the path out means that a second call has nothing left to remove.
    const QString path = m_socketPath.exchange({});
    if (!path.isEmpty())
        ::unlink(QFile::encodeName(path).constData());
}

void TaskHelperCtrl::serve()
{
    for (;;) {
        pollfd fds[2] = { { m_listenFd, POLLIN, 0 }, { m_wakeFd, POLLIN, 0 } };
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // Looked at before the listening socket, so a request to stop wins over a waiting
        // connection.
        if (fds[1].revents)
            return;
        if (fds[0].revents)
            acceptConnection();
    }
}

void TaskHelperCtrl::acceptConnection()
{
    const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0)
        return;
    ucred peer {};
    socklen_t length = sizeof peer;
    // The kernel supplies these credentials for the connected socket; they do not depend on
    // anything the peer sends.
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0
        || !acceptsPeerUser(peer.uid)) {
        qCWarning(lcCorvexa) << "refused a helper connection from user" << peer.uid;
        ::close(fd);
        return;
    }
    QByteArray buffer;
    // Connections are handled on the serving thread, so a silent peer would hold up later ones and
    // stopServing if there were no limit.
    const std::optional<QByteArray> line = readLine(fd, buffer, handshakeTimeoutMs);
    // A missing line gives a null document, which is not an object and so takes the same refusal
    // as a wrong request.
    const QJsonDocument request = line ? QJsonDocument::fromJson(*line) : QJsonDocument();
    if (!request.isObject()
        || request.object().value(QLatin1String("call")).toString()
            != QLatin1String("connectClient")) {
        qCWarning(lcCorvexa) << "refused a helper request other than connectClient";
        sendAll(fd, lineOf(QJsonObject { { "error", "refused" } }));
        ::close(fd);
        return;
    }
    // Sent before the client is stored; otherwise another thread's first request could reach the
    // helper ahead of this answer.
    if (!sendAll(fd, lineOf(QJsonObject { { "connected", true } }))) {
        ::close(fd);
        return;
    }
    // The client now owns fd. It replaces an earlier client, which lives on until calls still
    // holding it have returned.
    connectClient(std::make_shared<SocketTaskHelperClient>(fd, buffer));
}

void TaskHelperCtrl::updateHelperApp(bool app, bool background)
{
    // Kept for the next runHelper; a helper already started is not affected.
    m_is_app_mode = app;
    m_is_background_mode = background;
}

void TaskHelperCtrl::runHelper()
{
    runHelperName(default_helper_name(), m_is_app_mode, m_is_background_mode);
}

void TaskHelperCtrl::runHelperName(const QString &name, bool app, bool background)
{
    // Covers the check and the launch together, so two threads cannot both find no helper and
    // start one each.
    std::lock_guard starting(m_startMutex);
    // The task stays set after the program exits, so a helper that has ended is started again only
    // after terminate.
    if (isStarted())
        return;
    const QString path = name.contains(QLatin1Char('/')) ? name : MovieHelperTask::helperPath(name);
    const QFileInfo info(path);
    if (!info.isFile()) {
        qCWarning(lcCorvexa) << "app not exist" << path;
        return;
    }
    // Both sides are compared with links resolved: a link in the helper folder that points to a
    // program elsewhere is refused, as is a path leading outside.
    if (info.canonicalPath() != QFileInfo(MovieHelperTask::helperFolder()).canonicalFilePath()) {
        qCWarning(lcCorvexa) << "refused to start" << path << ": helpers run only from"
                             << MovieHelperTask::helperFolder();
        return;
    }
    // The helper receives the template, with ":pid" still in it, as its first argument; the mode
    // words follow.
    QStringList arguments { mach_name() };
    if (app)
        arguments << QStringLiteral("helper.app.run");
    if (background)
        arguments << QStringLiteral("helper.app.background");
    std::shared_ptr<MovieHelperTask> task = MovieHelperTask::launch(path, arguments, false);
    // A failed launch stores null, so isStarted stays false and a later call may try again.
    m_task.set(std::move(task));
}

void TaskHelperCtrl::connectClient(std::shared_ptr<TaskHelperClient> client)
{
    m_client.set(std::move(client));
}

std::shared_ptr<TaskHelperClient> TaskHelperCtrl::client() const
{
    return m_client.get();
}

std::shared_ptr<MovieHelperTask> TaskHelperCtrl::task() const
{
    return m_task.get();
}

bool TaskHelperCtrl::isConnected() const
{
    // Tells that a client was stored, not that the helper still answers: a broken connection keeps
    // its client until it is replaced or terminate clears it.
    return client() != nullptr;
}

bool TaskHelperCtrl::isStarted() const
{
    return task() != nullptr;
}

bool TaskHelperCtrl::isDisConnected() const
{
    const std::shared_ptr<MovieHelperTask> running = task();
    // False before any start as well as while the program runs; true once a started program has
    // ended and until terminate forgets it.
    return running && !running->isRunning();
}

void TaskHelperCtrl::terminate()
{
    m_client.set(nullptr);
    // Taking the task out in one step leaves only one of two simultaneous callers to stop it and
    // wait.
    const std::shared_ptr<MovieHelperTask> running = m_task.exchange(nullptr);
    if (running) {
        running->terminate();
        running->waitUntilExit();
    }
}

Platform::Value TaskHelperCtrl::helperTaskName(const QString &name)
{
    // The local pointer keeps the client alive for the whole call, even if terminate or a new
    // connection replaces it meanwhile.
    const std::shared_ptr<TaskHelperClient> helper = client();
    Platform::Value result = helper ? helper->helperTaskName(name) : Platform::Value();
    // A null result counts as failure, whether no client is connected, the connection broke or the
    // helper itself answered null.
    if (result.isNull())
        qCWarning(lcCorvexa) << "helper" << name << "failed";
    return result;
}

Platform::Value TaskHelperCtrl::helperTaskName(const QString &name, const QString &selector)
{
    const std::shared_ptr<TaskHelperClient> helper = client();
    Platform::Value result = helper ? helper->className(name, selector) : Platform::Value();
    if (result.isNull())
        qCWarning(lcCorvexa) << "helper" << name << "failed";
    return result;
}

void TaskHelperCtrl::loadFrameworkPath(const QString &path)
{
    if (const std::shared_ptr<TaskHelperClient> helper = client())
        helper->loadFrameworkPath(path);
}

void TaskHelperCtrl::loadFrameworkForClass(const QString &className)
{
    // The class's type name is emitted in the library that defines the class.
    const Platform::ClassRegistry::ClassInfo *info = Platform::ClassRegistry::find(className);
    Dl_info where {};
    // dladdr names the loaded file that contains an address, here that of the type name's text.
    if (!info || !::dladdr(info->type.name(), &where) || !where.dli_fname) {
        qCWarning(lcCorvexa) << "no library holds the class" << className;
        return;
    }
    // The recorded file name may be relative or a link, so the helper gets the resolved absolute
    // path.
    loadFrameworkPath(QFileInfo(QFile::decodeName(where.dli_fname)).canonicalFilePath());
}
