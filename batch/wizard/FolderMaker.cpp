/*
 * Tests whether a path is an existing folder, and creates an absolute folder path by finding its
 * deepest existing ancestor and making each missing level below it.
 */
#include "batch/wizard/FolderMaker.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

bool CFolderMaker::IsExistingDirectory(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

bool CFolderMaker::CreateDirectoryPath(const QString& path)
{
    if (!path.startsWith(QLatin1Char('/')))
        return false;
    QStringList missing{path};
    QString s = path;
    qsizetype slash = s.lastIndexOf(QLatin1Char('/'));
    // Strips one trailing component per pass until an existing folder or the root is reached; e.g.
    // for /a/b/c with /a present, missing ends as /a/b, /a/b/c.
    while (slash > 0) {
        s = s.left(slash);
        if (IsExistingDirectory(s))
            break;
        missing.prepend(s);
        slash = s.lastIndexOf(QLatin1Char('/'));
    }
    for (const QString& folder : missing)
        QDir().mkdir(folder);
    return IsExistingDirectory(path);
}
