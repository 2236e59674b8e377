#pragma once

#include <QLoggingCategory>
#include <QString>

#include <functional>

// The guarded call: runs a block and turns a std::exception escaping it into one log
// line, so that saving, loading and other calls made on an object's behalf never end the
// program. The application registers its own implementation at start-up; the libraries
// call it without knowing whose it is.
namespace ExtentionPrivate {

// target is the description of the object the call is made for; it names the object in
// the log line. catchBlock may be empty.
using TryBlockHandler = std::function<void(const QString &target,
    const std::function<void()> &block, const std::function<void()> &catchBlock)>;

// Installs the implementation every later tryBlock uses, from any thread; an empty handler
// restores the built-in one. A call already running keeps the handler it started with.
void setTryBlockHandler(TryBlockHandler handler);

// Runs block on the calling thread. When it throws a std::exception the built-in
// implementation runs catchBlock (when given), then logs one warning line
// "tryBlock <target> <what()> (<call-stack symbols>)" and returns normally. Anything else
// thrown, and whatever catchBlock throws, reaches the caller.
void tryBlock(const QString &target, const std::function<void()> &block);
void tryBlock(const QString &target, const std::function<void()> &block,
    const std::function<void()> &catchBlock);

// The built-in implementation with its log line written to category: what a registered
// handler calls to behave as the built-in one, under its own log category.
void runGuarded(const QLoggingCategory &category, const QString &target,
    const std::function<void()> &block, const std::function<void()> &catchBlock);

} // namespace ExtentionPrivate
