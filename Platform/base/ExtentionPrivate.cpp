/*
 * Runs a block of code and turns a std::exception leaving it into a logged warning, after an
 * optional catch block. tryBlock() is the entry point: it hands the call to the registered
 * handler, or to runGuarded() when there is none. The handler is shared state behind a mutex that
 * is held only to copy or swap the pointer.
 */
#include "base/ExtentionPrivate.h"

#include "base/PlatformLog.h"

#include <QStringList>

#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>

#include <execinfo.h>

namespace ExtentionPrivate {

namespace {

std::mutex handlerMutex;
std::shared_ptr<const TryBlockHandler> registeredHandler; // null: the built-in

QStringList callStackSymbols()
{
    void *frames[64];
    const int count = backtrace(frames, 64);
    QStringList symbols;
    // The names come in one malloc'd block, strings included, so a single free releases them all.
    char **names = backtrace_symbols(frames, count);
    if (!names)
        return symbols;
    for (int i = 0; i < count; ++i)
        symbols.append(QString::fromLocal8Bit(names[i]));
    std::free(names);
    return symbols;
}

} // namespace

void runGuarded(const QLoggingCategory &category, const QString &target,
    const std::function<void()> &block, const std::function<void()> &catchBlock)
{
    QString what;
    QStringList symbols;
    try {
        block();
        return;
    } catch (const std::exception &e) {
        // Copied because the exception ends with this handler. The stack is already unwound to
        // here, so the symbols show who called runGuarded(), not where the throw happened.
        what = QString::fromUtf8(e.what());
        symbols = callStackSymbols();
    }
    // Outside the handler, so that what the catch block throws leaves cleanly.
    if (catchBlock)
        catchBlock();
    qCWarning(category).noquote()
        << QStringLiteral("tryBlock %1 %2 (%3)").arg(target, what, symbols.join(", "));
}

void setTryBlockHandler(TryBlockHandler handler)
{
    auto installed
        = handler ? std::make_shared<const TryBlockHandler>(std::move(handler)) : nullptr;
    // Declared after installed, so the lock is released before the replaced handler is destroyed.
    std::lock_guard lock(handlerMutex);
    registeredHandler.swap(installed);
}

void tryBlock(const QString &target, const std::function<void()> &block)
{
    tryBlock(target, block, {});
}

void tryBlock(const QString &target, const std::function<void()> &block,
    const std::function<void()> &catchBlock)
{
    if (!block)
        return;
    std::shared_ptr<const TryBlockHandler> handler;
    {
        std::lock_guard lock(handlerMutex);
        // The copy keeps the handler alive if another thread replaces it meanwhile, and running it
        // unlocked lets it call tryBlock() again without deadlock.
        handler = registeredHandler;
    }
    if (handler)
        (*handler)(target, block, catchBlock);
    else
        runGuarded(lcPlatform(), target, block, catchBlock);
}

} // namespace ExtentionPrivate
