#include "appcore/ViewerFileList.h"

#include "imaging/ImageFormats.h"

#include <QDir>

#include <algorithm>

QString FolderPart(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? path : path.left(slash);
}

ViewerFileList BuildViewerFileList(const QString& filePath)
{
    ViewerFileList list;
    const QString folder = FolderPart(filePath);
    const QDir dir(folder.isEmpty() ? QStringLiteral("/") : folder);
    if (!dir.exists() || !dir.isReadable()) {
        list.paths.append(filePath);
        return list;
    }
    const QStringList names =
        dir.entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    bool found = false;
    for (const QString& name : names) {
        const QString full = folder + u'/' + name;
        const bool given = full == filePath;
        if (!given && GetImageFormatFromFileName(full) < 0)
            continue;
        if (given) {
            found = true;
            list.current = static_cast<int>(list.paths.size());
        }
        list.paths.append(full);
    }
    // A file the listing leaves out (not a regular file, or gone meanwhile) still takes its
    // place by name, so the viewer tries it rather than show another picture.
    if (!found) {
        const auto at = std::lower_bound(list.paths.begin(), list.paths.end(), filePath);
        list.current = static_cast<int>(at - list.paths.begin());
        list.paths.insert(at, filePath);
    }
    return list;
}
