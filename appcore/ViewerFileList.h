#pragma once

#include <QString>
#include <QStringList>

// The pictures a viewer opened on one file steps through: the files of that file's folder
// whose extension names an image format, sorted by name, with the file itself current. The
// file is in the list and current even when its extension names no format, so the viewer never
// shows another picture in its place. A folder that cannot be read gives the file alone.
struct ViewerFileList {
    QStringList paths;
    int current = 0;
};

ViewerFileList BuildViewerFileList(const QString& filePath);

// Everything before the path's last "/" ("" for a file in the root folder); the whole path
// when it has no "/".
QString FolderPart(const QString& path);
