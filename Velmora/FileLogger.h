#pragma once

#include <QString>

// The log file "app.file.log" in the application support folder. Installed as the message
// handler, it appends every log line of every category to the file (after the handler that
// was there before, which still prints it). Show Log File reveals the file. The handler is
// thread-safe; the rest runs on the main thread.
class FileLogger
{
public:
    static FileLogger &share();

    QString loggerPath() const;
    bool isLoggerAllowed() const { return true; }
    // Selects the file in the file manager; nothing when it does not exist.
    void showLoggerFile() const;

    // Starts writing the log lines to loggerPath (a file grown past 4 MiB starts afresh);
    // false, saying so on standard error, where the lines then stay, when that is anything
    // but a regular file (or absent) or cannot be opened.
    bool installMessageHandler();

private:
    FileLogger() = default;
};
