/*
 * Fills and copies the file records the lists show, and turns their times, sizes and resolutions
 * into text. ReadFileItemInfo first reads the file's status, then loads only the picture header
 * through LoadPictureFile, which reuses a read buffer kept per thread; it writes the picture facts
 * before the file-system facts. CopyFrom duplicates a record field by field and gives the copy its
 * own thumbnail.
 */
#include "records/FileItem.h"

#include <QByteArray>

#include <ctime>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

// 120 by 90 is the 4:3 box of slider position 30.
int g_nThumbWidth = 120;
int g_nThumbHeight = 90;

void CFileItem::CopyFrom(const CFileItem& src)
{
    m_bCut = 0;
    m_bFolder = src.m_bFolder;
    m_bThumbReady = src.m_bThumbReady;
    m_nFormat = src.m_nFormat;
    m_nBpp = src.m_nBpp;
    m_nIcon = src.m_nIcon;
    m_nFrames = src.m_nFrames;
    m_nSize = src.m_nSize;
    m_nWidth = src.m_nWidth;
    m_nHeight = src.m_nHeight;
    m_tCreated = src.m_tCreated;
    m_strName = src.m_strName;
    m_strType = src.m_strType;
    m_strPath = src.m_strPath;
    m_strCreated = src.m_strCreated;
    m_strModified = src.m_strModified;
    m_nThumbWidth = src.m_nThumbWidth;
    m_nThumbHeight = src.m_nThumbHeight;
    // An invalid source thumbnail destroys ours, so the copy never keeps a stale picture.
    if (src.m_thumb.IsValid())
        m_thumb.Copy(src.m_thumb, true, true, true);
    else
        m_thumb.Destroy();
}

QString FormatFileTime(std::int64_t secondsSinceEpoch)
{
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t t = static_cast<std::time_t>(secondsSinceEpoch);
    std::tm tm{};
    // A time that localtime_r cannot convert gives an empty string.
    if (!localtime_r(&t, &tm))
        return QString();
    char buf[64];
    // The modulo keeps both table indexes in range, and tm_year counts from 1900.
    std::snprintf(buf, sizeof buf, "%s %s %2d %02d:%02d:%02d %d", kDays[tm.tm_wday % 7],
                  kMonths[tm.tm_mon % 12], tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                  tm.tm_year + 1900);
    return QString::fromLatin1(buf);
}

QString FileSizeText(std::int64_t size, const char* mbUnit)
{
    // For example, 1,572,864 bytes gives "1.50 MB" (with mbUnit "MB"), 2,048 gives "2.00 KB", and
    // 1,023 gives "1023 Bytes".
    if (size >= 1048576)
        return QString::asprintf("%.2f %s", double(size) / 1048576.0, mbUnit);
    if (size >= 1024)
        return QString::asprintf("%.2f KB", double(size) / 1024.0);
    return QString::asprintf("%lld Bytes", static_cast<long long>(size));
}

QString ResolutionText(const CFileItem& item)
{
    return QString::asprintf("%d x %d x %d", item.m_nWidth, item.m_nHeight, int(item.m_nBpp));
}

bool ReadFileStatus(const QByteArray& path, FileStatus& status)
{
    struct statx st{};
    // Flags 0 make statx follow symbolic links, so a link to a regular file passes; directories,
    // pipes and devices fail S_ISREG.
    if (statx(AT_FDCWD, path.constData(), 0, STATX_TYPE | STATX_SIZE | STATX_MTIME | STATX_BTIME, &st) != 0
        || !S_ISREG(st.stx_mode))
        return false;
    status.size = static_cast<std::int64_t>(st.stx_size);
    status.modified = st.stx_mtime.tv_sec;
    // The birth time is used only when stx_mask says the file system filled it in.
    status.created = (st.stx_mask & STATX_BTIME) ? std::int64_t(st.stx_btime.tv_sec) : status.modified;
    return true;
}

namespace {

// Files up to this size are read into a buffer the thread keeps; a larger one's buffer goes
// with its load.
constexpr std::size_t kKeptBufferBytes = std::size_t(16) << 20;

bool IsPictureFormat(DWORD format)
{
    // The range is inclusive, from CXIMAGE_FORMAT_BMP to CXIMAGE_FORMAT_PCD.
    return format >= CXIMAGE_FORMAT_BMP && format <= CXIMAGE_FORMAT_PCD;
}

} // namespace

bool LoadPictureFile(const QByteArray& path, DWORD format, CImageEx& image)
{
    thread_local std::vector<BYTE> kept;
    const bool loaded = image.Load(path.constData(), format, kept);
    // Swapping with an empty vector releases the capacity, which clear would keep; buffers at or
    // under the limit stay allocated for the thread's next load.
    if (kept.capacity() > kKeptBufferBytes)
        std::vector<BYTE>().swap(kept);
    return loaded;
}

int ReadFileItemInfo(const QString& path, CFileItem* item)
{
    if (!item)
        return 0;
    const QByteArray native = path.toLocal8Bit();
    FileStatus status;
    const bool regular = ReadFileStatus(native, status);

    CImageEx probe;
    probe.SetEscape(1);
    if (regular && IsPictureFormat(item->m_nFormat))
        LoadPictureFile(native, item->m_nFormat, probe);
    // These fields are written in every case, even when no load was tried, so they then hold
    // whatever the unloaded probe reports; a frame count below 1 is stored as 1.
    item->m_nWidth = static_cast<int>(probe.GetWidth());
    item->m_nHeight = static_cast<int>(probe.GetHeight());
    item->m_nBpp = static_cast<BYTE>(probe.GetBpp());
    item->m_nFrames = probe.GetNumFrames() < 1 ? 1 : static_cast<int>(probe.GetNumFrames());

    // Size and dates stay unchanged for a path that is not a regular file.
    if (!regular)
        return 0;
    item->m_nSize = status.size;
    item->m_tCreated = status.created;
    item->m_strCreated = FormatFileTime(status.created);
    item->m_strModified = FormatFileTime(status.modified);
    return 1;
}
