/*
 * Lists a folder's entries and builds thumbnail-list records for them on a pool of threads.
 * ReadFolderEntries reads the directory once and keeps folders and regular files, with links
 * judged by their target, sorted by name; the lister is built from that result. Start sizes the
 * record vector before any thread runs. Each thread then claims entry indexes from a shared atomic
 * counter, so every entry is made by exactly one thread and lands in its own slot. The done
 * message is posted only when the pool ends uncancelled.
 */
#include "browser/core/FolderLister.h"

#include "imaging/ImageFormats.h"
#include "platform/shell/ShellInfo.h"

#include <algorithm>
#include <numeric>

#include <dirent.h>
#include <sys/stat.h>

FolderEntries ReadFolderEntries(const QString& folder)
{
    FolderEntries out;
    const QByteArray native = folder.toLocal8Bit();
    DIR* dir = ::opendir(native.constData());
    if (!dir)
        return out;
    out.readable = true;
    std::vector<QString> names;
    std::vector<bool> isFolder;
    while (const dirent* entry = ::readdir(dir)) {
        // A leading dot covers ".", ".." and hidden entries alike.
        if (entry->d_name[0] == '.')
            continue;
        bool folderEntry = entry->d_type == DT_DIR;
        bool regular = entry->d_type == DT_REG;
        // Some file systems report DT_UNKNOWN for every entry, so those are checked with stat as
        // well as links.
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            // Links count as what they point to, as a listing by the file system's status does.
            struct stat st{};
            // Joining without a separator relies on `folder` ending with '/'.
            const QByteArray path = native + entry->d_name;
            // A failed stat leaves `st` zeroed, so both flags end false and the entry is dropped
            // below.
            folderEntry = ::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
            regular = !folderEntry && S_ISREG(st.st_mode);
        }
        if (!folderEntry && !regular)
            continue;
        names.push_back(QString::fromLocal8Bit(entry->d_name));
        isFolder.push_back(folderEntry);
    }
    ::closedir(dir);
    // Indexes are sorted instead of the names, so each isFolder flag stays paired with its name;
    // QString's < compares UTF-16 units, so "B" sorts before "a".
    std::vector<std::size_t> order(names.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return names[a] < names[b]; });
    for (std::size_t i : order) {
        out.names.push_back(std::move(names[i]));
        out.isFolder.push_back(isFolder[i]);
    }
    return out;
}

CFolderLister::CFolderLister(Params params, QString folder, FolderEntries entries)
    : m_p(params), m_folder(std::move(folder)), m_entries(std::move(entries))
{
}

bool CFolderLister::Start()
{
    // Sized before the threads start, so each thread writes only its own slot and nothing
    // reallocates under them; unreached slots stay null.
    m_records.resize(m_entries.names.size());
    // Small folders are not worth more threads than one per 16 entries.
    const int threads = std::min(m_p.threads, static_cast<int>(m_entries.names.size() / 16) + 1);
    // Announced before the end is marked, so whoever sees the end finds the message queued.
    return m_task.StartPool(
        threads, [this](CTaskRun& run) { MakeRecords(run); },
        [this](CTaskRun& run) {
            if (!run.IsCancelled())
                run.Post(m_p.target, m_p.msgDone);
        });
}

std::vector<std::unique_ptr<CFileItem>> CFolderLister::TakeRecords()
{
    return std::move(m_records);
}

void CFolderLister::MakeRecords(CTaskRun& run)
{
    const int n = static_cast<int>(m_entries.names.size());
    // fetch_add hands each index to one thread; once it passes n, or on cancel, the thread leaves
    // and the rest stay null.
    for (int i = m_next.fetch_add(1); i < n && !run.IsCancelled(); i = m_next.fetch_add(1)) {
        const QString path = m_folder + m_entries.names[i];
        auto item = std::make_unique<CFileItem>();
        item->m_strName = m_entries.names[i];
        item->m_strPath = path;
        if (m_entries.isFolder[i]) {
            item->m_bFolder = 1;
            item->m_nFormat = FILEITEM_FOLDER_FORMAT;
        } else {
            const int format = GetImageFormatFromFileName(path);
            // Files with no picture format are skipped before storing, so their slot stays null.
            if (format < 0)
                continue;
            item->m_nFormat = static_cast<BYTE>(format);
            ReadFileItemInfo(path, item.get());
        }
        item->m_strType = GetShellTypeName(path);
        item->m_nIcon = GetShellIconIndex(path);
        m_records[i] = std::move(item);
    }
}
