/*
 * Splits the argument list into a switch and a path, then maps the result onto a start action.
 * ParseCommandLine relies on IsSwitchArgument and StripQuotes, and DecideStart reads only the
 * CommandLine it produces, checking the path with IsFolderLike.
 */
#include "appcore/CommandLine.h"

#include <QDir>
#include <QFileInfo>

namespace {

bool IsSwitchArgument(const QString& arg)
{
    // An existing file wins over the switch reading: "/ed" is a switch unless a file of that name
    // exists, while "/usr/x" holds a second slash and "/" alone is too short, so both count as
    // path parts.
    return arg.size() > 1 && arg.startsWith(u'/') && arg.indexOf(u'/', 1) < 0 &&
           !QFileInfo::exists(arg);
}

// A path that arrived with its quotes (a desktop launcher may quote it once more than the
// shell takes off) loses them, unless a file of that very name exists.
QString StripQuotes(const QString& path)
{
    if (path.size() >= 2 && path.startsWith(u'"') && path.endsWith(u'"') &&
        !QFileInfo::exists(path))
        return path.mid(1, path.size() - 2);
    return path;
}

} // namespace

CommandLine ParseCommandLine(const QStringList& args, const QString& currentDir)
{
    CommandLine line;
    QStringList pathParts;
    for (const QString& arg : args) {
        if (IsSwitchArgument(arg)) {
            line.hasSwitch = true;
            line.switchText = arg.mid(1);
            // Example: a, /ed, my, pic.jpg gives switch "ed" and path "my pic.jpg"; the "a"
            // gathered before the switch is dropped here.
            pathParts.clear();
        } else {
            pathParts.append(arg);
        }
    }
    QString path = StripQuotes(pathParts.join(u' '));
    if (!path.isEmpty())
        path = QDir::cleanPath(QDir(currentDir).absoluteFilePath(path));
    line.path = path;
    return line;
}

bool IsFolderLike(const QString& path)
{
    const QFileInfo info(path);
    return !info.exists() || info.isDir();
}

StartDecision DecideStart(const CommandLine& line)
{
    const bool empty = line.path.isEmpty();
    const bool folder = !empty && IsFolderLike(line.path);
    if (line.hasSwitch) {
        if (empty || folder) {
            if (line.switchText == u"u")
                return {StartAction::UnregisterFileTypes, {}};
            return {StartAction::Browser, empty ? QString() : line.path};
        }
        if (line.switchText.toLower() == u"ed")
            return {StartAction::Viewer, line.path};
        return {StartAction::Browser, {}};
    }
    if (empty)
        return {StartAction::Browser, {}};
    if (folder)
        return {StartAction::Browser, line.path};
    return {StartAction::Viewer, line.path};
}
