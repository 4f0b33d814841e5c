/*
 * Hands a message to the desktop's mail program by running xdg-email with one option per field.
 * OpenMailClient builds the argument list with MailClientArguments, starts the process and runs a
 * local event loop until the process stops or waitMs passes. ResultOf then turns the exit status
 * into an outcome.
 */
#include "platform/mailclient/MailClient.h"

#include <QEventLoop>
#include <QProcess>
#include <QTimer>

#include <memory>

namespace {

// xdg-email's exit status when no method to compose mail is available.
constexpr int kNoMethodAvailable = 3;

// A crash or kill is not a normal exit and has no usable exit code, so it reports -1.
MailClientResult ResultOf(const QProcess& process)
{
    if (process.exitStatus() != QProcess::NormalExit)
        return {MailClientOutcome::Failed, -1};
    switch (process.exitCode()) {
    case 0:
        return {MailClientOutcome::Opened, 0};
    case kNoMethodAvailable:
        return {MailClientOutcome::NoMailProgram, kNoMethodAvailable};
    default:
        return {MailClientOutcome::Failed, process.exitCode()};
    }
}

} // namespace

QStringList MailClientArguments(const MailClientMessage& message)
{
    QStringList arguments{QStringLiteral("--utf8")};
    // xdg-email refuses an option with an empty value, so empty texts are left out.
    if (!message.subject.isEmpty())
        arguments << QStringLiteral("--subject") << message.subject;
    if (!message.body.isEmpty())
        arguments << QStringLiteral("--body") << message.body;
    for (const QString& path : message.attachments)
        arguments << QStringLiteral("--attach") << path;
    for (const QString& address : message.recipients) {
        // Empty addresses are dropped for the same reason as an empty subject or body.
        if (!address.isEmpty())
            arguments << QStringLiteral("--to") << address;
    }
    return arguments;
}

MailClientResult OpenMailClient(const MailClientMessage& message, int waitMs)
{
    auto process = std::make_unique<QProcess>();
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QEventLoop loop;
    // The loop ends when the process stops for any reason, including a failed start.
    QObject::connect(process.get(), &QProcess::stateChanged, &loop, [&loop](QProcess::ProcessState state) {
        if (state == QProcess::NotRunning)
            loop.quit();
    });
    QTimer::singleShot(waitMs, &loop, &QEventLoop::quit);
    process->start(QStringLiteral("xdg-email"), MailClientArguments(message));
    // A start that fails at once leaves the process already stopped. Without this check the loop
    // would wait the full waitMs for a signal that fired before it ran.
    if (process->state() != QProcess::NotRunning)
        loop.exec();
    if (process->state() != QProcess::NotRunning) {
        // Still running: it is left to finish on its own.
        QProcess* running = process.release();
        QObject::connect(running, &QProcess::finished, running, &QObject::deleteLater);
        return {MailClientOutcome::Opened, 0};
    }
    if (process->error() == QProcess::FailedToStart)
        return {MailClientOutcome::NotStarted, 0};
    return ResultOf(*process);
}
