#include "platform/mailclient/MailClient.h"

#include <QProcess>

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
        if (!address.isEmpty())
            arguments << QStringLiteral("--to") << address;
    }
    return arguments;
}

bool OpenMailClient(const MailClientMessage& message)
{
    // Detached: the mail client may live on long after the wizard has closed.
    return QProcess::startDetached(QStringLiteral("xdg-email"), MailClientArguments(message));
}
