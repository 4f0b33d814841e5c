#pragma once

#include <QString>
#include <QStringList>

// The command line split into a switch and a path. An argument that starts with "/", holds no
// other "/" and names no existing file or folder is a switch ("/ed", "/u"); a later switch
// replaces an earlier one. The path is made of the arguments after the last switch, joined by
// blanks as they stood on the line; arguments before a switch are dropped, and a switch with
// nothing after it leaves the path empty.
struct CommandLine {
    bool hasSwitch = false;
    QString switchText;   // without the "/"
    QString path;         // cleaned up: outer quotes removed, made absolute
};

// `args` are the arguments after the program's name; relative paths are taken from `currentDir`.
CommandLine ParseCommandLine(const QStringList& args, const QString& currentDir);

enum class StartAction { Browser, Viewer, UnregisterFileTypes };

struct StartDecision {
    StartAction action = StartAction::Browser;
    // Viewer: the file to show. Browser: the start folder, or empty for the start-folder rule.
    QString path;
};

// Whether start-up treats a path as a folder: an existing folder, or any path whose status
// cannot be read (a folder that does not exist yet counts as one).
bool IsFolderLike(const QString& path);

// The start-up decision table: the first matching row wins.
//   switch  path           result
//   yes     empty          "u": remove the file types; else the browser, start-folder rule
//   yes     folder         "u": as above; else the browser in that folder
//   yes     not a folder   switch lower-cased; "ed": the viewer on the path; else the browser,
//                          start-folder rule
//   no      empty          the browser, start-folder rule
//   no      folder         the browser in that folder
//   no      not a folder   the viewer on the path
// Paths keep their case.
StartDecision DecideStart(const CommandLine& line);
