#pragma once

#include <QString>
#include <QStringList>

// A message handed to the desktop's mail client, which opens its compose window with it.
struct MailClientMessage {
    QStringList recipients;
    QString subject;
    QString body;
    QStringList attachments; // full paths, one attachment each
};

// The arguments for xdg-email: every text is the value of its option, so nothing the user
// typed can become an option or a command of its own.
QStringList MailClientArguments(const MailClientMessage& message);

// Starts xdg-email with the message, directly and not through a shell; false when it could
// not be started.
bool OpenMailClient(const MailClientMessage& message);
