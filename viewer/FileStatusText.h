#pragma once
// The texts of the viewer's file panes: size, creation date.

#include <QString>

#include <ctime>

// Size and creation time (the birth time where the file system keeps one, else the last
// change of contents) of a regular file; false when it cannot be read.
bool ReadFileStatus(const QString& path, qint64& size, std::time_t& created);
// "%.2f MB" from 1 MiB, "%d Bytes" below 1 KiB, else "%.2f KB".
QString FileSizeText(qint64 size);
// The ctime form without its line feed, which a one-line pane cannot show.
QString FileDateText(std::time_t time);
