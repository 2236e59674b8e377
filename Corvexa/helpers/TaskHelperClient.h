#pragma once

#include <archive/Value.h>

#include <QString>

// What the helper program Halvick offers once it has connected back to a TaskHelperCtrl.
// Each call blocks until the helper answers; a helper that has gone answers null.
class TaskHelperClient
{
public:
    virtual ~TaskHelperClient() = default;

    virtual Platform::Value helperTaskName(const QString &name) = 0;
    virtual Platform::Value className(const QString &className, const QString &selectorName) = 0;
    virtual void loadFrameworkPath(const QString &path) = 0;
};
