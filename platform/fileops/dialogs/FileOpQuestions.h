#pragma once
// What file operations ask the user (the folder to copy to, replacing, deleting); the defaults
// are the program's dialogs, tests put answers. The browser's file list and the viewer share
// them, and both run their copies, moves and deletes through RunFileOperation.

#include "platform/fileops/dialogs/FileOperationDlg.h"

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

struct FileOpQuestions {
    // The folder to copy or move to; empty when cancelled.
    std::function<QString(QWidget* parent, const QString& title)> chooseFolder;
    // Whether to replace an existing target.
    std::function<OverwriteAnswer(QWidget* parent, const QString& target)> askOverwrite;
    // Whether to delete `count` entries (into the trash, or for good).
    std::function<bool(QWidget* parent, int count, bool toTrash)> confirmDelete;
    // Whether Shift is held (a delete then skips the trash).
    std::function<bool()> shiftHeld;
};
FileOpQuestions& UserFileOpQuestions();

// Runs a file operation on a worker under its progress dialog; when it was stopped or
// something failed, says what was done.
void RunFileOperation(QWidget* owner, const QString& title, CFileOperationDlg::Work work);

// Copies (or moves) the files into a folder the user chooses, asking before replacing a file
// there; a failure shows its text. The viewer's Copy To uses it too.
void TransferToChosenFolder(QWidget* owner, const QStringList& paths, bool move);
