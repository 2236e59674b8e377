/*
 * Runs one prepared operation of a disc authoring step and records why it failed. A derived step
 * stores its operation with prepare(), start() calls it, and the operation opens with begin() and
 * launches its tool through runProgram(). Failures go through fail(), which both logs and keeps
 * the reason.
 */
#include "authoring/DVDAuthoringStep.h"

#include "disc/TessalineLog.h"

DVDAuthoringStep::DVDAuthoringStep(const char *failureHeading)
    : m_failureHeading(failureHeading)
{
}

DVDAuthoringStep::~DVDAuthoringStep() = default;

bool DVDAuthoringStep::start()
{
    if (!m_action)
        return fail(QStringLiteral("nothing prepared"));
    return m_action();
}

void DVDAuthoringStep::cancel()
{
    m_task.cancel();
}

bool DVDAuthoringStep::begin()
{
    m_failureReason.set({});
    // A cancel made before start() is caught here, before the operation touches a file.
    if (m_task.isCancelled())
        return fail(QStringLiteral("cancelled"));
    return true;
}

bool DVDAuthoringStep::fail(const QString &reason)
{
    qCWarning(lcTessaline).noquote() << m_failureHeading << reason;
    m_failureReason.set(reason);
    return false;
}

QString DVDAuthoringStep::runProgram(const QString &name, const DVDProgramRunner::Launch &launch)
{
    // dvdauthor and spumux say why they refuse on a line of their own ("ERR:  ..."); the first
    // one is the cause, later ones follow from it.
    QString refusal;
    // The launch is copied so that its line filter can be wrapped; the caller's own filter still
    // receives each line. The lambda refers to the local refusal, so it must not outlive this
    // call.
    DVDProgramRunner::Launch watched = launch;
    watched.lineFilter = [&refusal, filter = launch.lineFilter](const QByteArray &line) {
        // "ERR:  no menu" is kept as "no menu": four characters are cut off, then the blanks are
        // trimmed.
        if (refusal.isEmpty() && line.startsWith("ERR:"))
            refusal = QString::fromUtf8(line.mid(4)).trimmed();
        if (filter)
            filter(line);
    };
    const DVDProgramRunner::Result result = m_task.run(watched);
    if (launch.program.isEmpty())
        return name + QStringLiteral(" not found");
    // Tested before the exit status, so a cancelled run is reported as a cancel and not as a
    // failed program.
    if (result.cancelled)
        return QStringLiteral("cancelled");
    if (!result.started)
        return name + QStringLiteral(" could not be started");
    if (!result.succeeded() && !refusal.isEmpty())
        return name + QStringLiteral(" refused: ") + refusal;
    if (!result.succeeded())
        return name + QStringLiteral(" failed with exit code %1").arg(result.exitCode);
    return {};
}
