#pragma once

#include "helpers/TaskHelperClient.h"

#include <archive/Value.h>
#include <threads/Guarded.h>

#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include <sys/types.h>

class MovieHelperTask;

// Starts the helper program Halvick beside the executable and serves a local socket on
// which the helper connects back and registers itself (connectClient); the controller then
// forwards named tasks and framework loads to it.
//
// The service: the template mach_name ("tolvane-task-helper-<n>-:pid-:name", or
// "<prefix>.mach-<n>-:pid" with the prefix from the environment variable
// "tolvane-task-name") names it once ":pid" is replaced by this process's id and ":name" by
// "_OpenStep". Its socket is <folder>/<service name>, the folder being $XDG_RUNTIME_DIR/Velmora
// when the session's runtime folder is private to this user, else <temporary area>/TaskHelper;
// either is made private (mode 0700). Halvick gets the template as its first argument.
//
// The wire: one JSON object per line, each way. The helper opens with
// {"call": "connectClient"} and is answered {"connected": true}; any other opening, and a
// peer of another user, is refused and the connection closed. Afterwards the controller
// sends {"call": "helperTaskName", "name": ...}, {"call": "className", "className": ...,
// "selectorName": ...} or {"call": "loadFrameworkPath", "path": ...} and reads one
// {"result": ...} line back.
//
// Threads: the socket is served on a thread of its own (connectClient runs there); the other
// methods are called on any thread. The names, the client and the task are each a
// Platform::Guarded value; the socket descriptors and the serving thread belong to the
// thread that installs and stops the service.
class TaskHelperCtrl
{
public:
    static constexpr int maxPrefixLength = 64;
    static constexpr qsizetype maxMessageBytes = 16 * 1024 * 1024;
    static constexpr int handshakeTimeoutMs = 5000;

    // A new controller already serving its socket (installServerPort).
    static std::shared_ptr<TaskHelperCtrl> helper();

    TaskHelperCtrl();
    ~TaskHelperCtrl(); // stops serving, removes the socket, terminates the helper
    TaskHelperCtrl(const TaskHelperCtrl &) = delete;
    TaskHelperCtrl &operator=(const TaskHelperCtrl &) = delete;

    static QString prefixForTaskHelperNameKey();
    // The environment prefix; empty when unset or when it holds anything but letters,
    // digits, '.', '_' and '-' or is longer than maxPrefixLength (logged).
    static QString prefixForTaskHelperName();
    static bool isValidNamePrefix(const QString &prefix);
    // Only a peer running as this process's user may connect.
    static bool acceptsPeerUser(uid_t peer);
    // The template with its markers replaced.
    static QString serviceNameForTemplate(const QString &machName);
    // The folder holding the service sockets.
    static QString serviceFolder();

    QString helper_app_mach_name_prefix() const { return prefixForTaskHelperName(); }
    QString default_helper_name() const { return QStringLiteral("Halvick"); }
    QString helper_default_mach_name_prefix() const
    {
        return QStringLiteral("tolvane-task-helper");
    }
    // A new template; each call counts one up (process-wide, from 1).
    QString helper_default_mach_name() const;

    // Takes a new template and serves its socket. False (logged) when it cannot listen.
    bool installServerPort();
    QString mach_name() const;
    QString serviceName() const;
    QString socketPath() const; // empty until installServerPort succeeded

    void updateHelperApp(bool app, bool background);
    bool is_app_mode() const { return m_is_app_mode; }
    bool is_background_mode() const { return m_is_background_mode; }
    void runHelper();
    // A bare name is a program in the helper folder; a path must lie in that folder too.
    // Does nothing when a helper was started already.
    void runHelperName(const QString &name, bool app, bool background);

    void connectClient(std::shared_ptr<TaskHelperClient> client);
    std::shared_ptr<TaskHelperClient> client() const;
    std::shared_ptr<MovieHelperTask> task() const;
    bool isConnected() const;
    bool isStarted() const;
    bool isDisConnected() const;
    // Forgets the client and terminates the helper; the socket stays served.
    void terminate();

    Platform::Value helperTaskName(const QString &name);
    Platform::Value helperTaskName(const QString &name, const QString &selector);
    void loadFrameworkPath(const QString &path);
    // The path of the library that holds the registered class; nothing for an unknown one.
    void loadFrameworkForClass(const QString &className);

private:
    void serve();
    void acceptConnection();
    void stopServing();

    std::atomic<bool> m_is_app_mode { false };
    std::atomic<bool> m_is_background_mode { false };
    std::mutex m_startMutex; // one start at a time, so a helper starts once
    Platform::Guarded<QString> m_mach_name;
    Platform::Guarded<QString> m_socketPath;
    Platform::Guarded<std::shared_ptr<TaskHelperClient>> m_client;
    Platform::Guarded<std::shared_ptr<MovieHelperTask>> m_task;
    int m_listenFd = -1;
    int m_wakeFd = -1;
    std::thread m_thread;
};
