/*
 * Reads a regular file's size and creation time through statx and turns both into the texts of the
 * viewer's file panes.
 */
#include "viewer/FileStatusText.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>

bool ReadFileStatus(const QString& path, qint64& size, std::time_t& created)
{
    const QByteArray native = QFile::encodeName(path);
    struct statx st {};
    // A directory or any other non-regular entry reports false, the same as a failed call.
    if (statx(AT_FDCWD, native.constData(), 0, STATX_SIZE | STATX_BTIME | STATX_MTIME, &st) != 0
        || !S_ISREG(st.stx_mode))
        return false;
    size = static_cast<qint64>(st.stx_size);
    created = (st.stx_mask & STATX_BTIME) ? st.stx_btime.tv_sec : st.stx_mtime.tv_sec;
    return true;
}

QString FileSizeText(qint64 size)
{
    // 2097152 gives "2.00 MB", 1536 gives "1.50 KB" and 1023 gives "1023 Bytes".
    if (size >= 1048576)
        return QString::asprintf("%.2f MB", size / 1048576.0);
    if (size < 1024)
        return QString::asprintf("%d Bytes", static_cast<int>(size));
    return QString::asprintf("%.2f KB", size / 1024.0);
}

QString FileDateText(std::time_t time)
{
    char buffer[64] = {};
    struct tm local {};
    // localtime_r fills the caller's struct rather than a shared one.
    localtime_r(&time, &local);
    std::strftime(buffer, sizeof buffer, "%a %b %e %H:%M:%S %Y", &local);
    return QString::fromLatin1(buffer);
}
