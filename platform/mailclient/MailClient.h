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

enum class MailClientOutcome {
    Opened,        // the mail program took the message (or still runs with it)
    NotStarted,    // xdg-email could not be started
    NoMailProgram, // xdg-email found no mail program on this desktop (its exit status 3)
    Failed,        // xdg-email ended with another failure
};

struct MailClientResult {
    MailClientOutcome outcome = MailClientOutcome::NotStarted;
    int exitCode = 0;
};

// How long OpenMailClient waits for xdg-email to end.
constexpr int kMailClientWaitMs = 10000;

// The arguments for xdg-email: every text is the value of its option, so nothing the user
// typed can become an option or a command of its own.
QStringList MailClientArguments(const MailClientMessage& message);

// Starts xdg-email with the message, directly and not through a shell, and waits for it to
// end, keeping the thread's events flowing, at most waitMs: its exit status tells whether a
// mail program took the message. One that still runs then counts as opened, because some
// mail programs keep it waiting while their compose window is open; it is left to finish.
MailClientResult OpenMailClient(const MailClientMessage& message, int waitMs = kMailClientWaitMs);
