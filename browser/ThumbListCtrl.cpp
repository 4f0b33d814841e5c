/*
 * Implements the thumbnail list. A CFolderLister reads a folder on worker threads, and its records
 * go into the list on the user-interface thread a share per event-loop turn. A CThumbWorker then
 * makes the thumbnails, while single files go through a CItemReader. Results come back as posted
 * private messages that event() dispatches, and lister and worker messages from a replaced job are
 * dropped by generation. Each record is a raw pointer owned by m_items and stored as its item's
 * data. A record removed while a worker runs is retired until the worker ends. m_bPrepared blocks
 * SetThumbnailSize while preparation lasts, and MsgCompletePreparing announces its end.
 */
#include "browser/ThumbListCtrl.h"

#include "appcore/ViewerApp.h"
#include "imaging/ImageFormats.h"
#include "platform/framework/PlainMessageBox.h"
#include "platform/gdi/ClientDC.h"
#include "platform/gdi/GdiColor.h"
#include "platform/shell/ShellInfo.h"

#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QKeyEvent>
#include <QToolTip>

#include <algorithm>
#include <cmath>

// Shared by every list and read by worker threads; CreateImageLists fills it only while it is
// still invalid.
CImageEx g_folderPicture;

namespace {

// Private messages between the worker and its list; both carry the worker's generation.
constexpr UINT WM_THUMB_RESULTS = WM_USER + 0x310;
constexpr UINT WM_THUMB_DONE = WM_USER + 0x311;
constexpr UINT WM_LISTING_DONE = WM_USER + 0x312;
constexpr UINT WM_ITEM_READ = WM_USER + 0x313;
// How long FillFolder waits for the folder's records before leaving the rest to the event loop.
constexpr int kListingWaitMs = 40;
constexpr int kTipMaxWidth = 600;
// Records inserted per turn: 4500 records go in as 2000, 2000 and 500, with a posted
// WM_LISTING_DONE between turns.
constexpr std::size_t kInsertPerTurn = 2000;


// What a read of the file gave: its picture facts, size and dates.
void CopyFileFacts(const CFileItem& from, CFileItem& to)
{
    // Only what a read yields is copied; the target keeps its own name, path, type, icon and
    // thumbnail.
    to.m_nWidth = from.m_nWidth;
    to.m_nHeight = from.m_nHeight;
    to.m_nBpp = from.m_nBpp;
    to.m_nFrames = from.m_nFrames;
    to.m_nSize = from.m_nSize;
    to.m_tCreated = from.m_tCreated;
    to.m_strCreated = from.m_strCreated;
    to.m_strModified = from.m_strModified;
}

// The classic scheme's highlight, on which the yellow caption was designed.
constexpr COLORREF kClassicHighlight = RGB(10, 36, 106);
// Contrast that normal-sized text needs against its background to be read easily (WCAG AA).
constexpr double kReadableContrast = 4.5;

// Relative luminance of an sRGB colour, 0 for black to 1 for white.
double Luminance(COLORREF c)
{
    // Maps an sRGB channel to linear light: 255 gives 1 and 0 gives 0, and values up to 0.04045
    // use the straight segment.
    const auto linear = [](BYTE v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(GetRValue(c)) + 0.7152 * linear(GetGValue(c)) + 0.0722 * linear(GetBValue(c));
}

double Contrast(COLORREF a, COLORREF b)
{
    const double la = Luminance(a), lb = Luminance(b);
    // Lighter over darker luminance, each plus 0.05, so the ratio runs from 1 for equal colours to
    // 21 for black on white.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// What the record's name says of it: its type text, picture format and icon.
void TakeKindFromName(CFileItem& item)
{
    item.m_strType = GetShellTypeName(item.m_strPath);
    // A folder, and a name with no known picture format (the lookup answers below zero), both get
    // FILEITEM_FOLDER_FORMAT.
    const int format = item.m_bFolder ? -1 : GetImageFormatFromFileName(item.m_strPath);
    item.m_nFormat = format < 0 ? FILEITEM_FOLDER_FORMAT : static_cast<BYTE>(format);
    item.m_nIcon = GetShellIconIndex(item.m_strPath);
}

} // namespace

COLORREF SelectionBandColor()
{
    const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
    // The caption's luminance is 0.2126 + 0.7152 = 0.9278, so a highlight qualifies only when its
    // own luminance is at most about 0.167, because (0.9278 + 0.05) / 4.5 - 0.05 ≈ 0.167.
    return Contrast(highlight, kSelectedCaptionColor) >= kReadableContrast ? highlight : kClassicHighlight;
}

void DrawItemShadow(CDC* dc, int left, int top, int right, int bottom, int depth, int lighter, int darker,
                    COLORREF baseColor)
{
    QPainter* painter = dc ? dc->GetPainter() : nullptr;
    // Nothing is drawn without a painter, a positive depth and a non-empty rectangle.
    if (!painter || depth <= 0 || right <= left || bottom <= top)
        return;
    const QColor base = baseColor == COLORREF(-1) ? QColor(Qt::black) : QColor(GetRValue(baseColor), GetGValue(baseColor), GetBValue(baseColor));
    painter->save();
    painter->setPen(Qt::NoPen);
    for (int d = 0; d < depth; ++d) {
        // Brightness left behind the shadow, darkest next to the rectangle.
        const int brightness = std::clamp(darker + (lighter - darker) * d / depth, 0, 100);
        QColor shade = base;
        shade.setAlpha(255 * (100 - brightness) / 100);
        painter->setBrush(shade);
        // Each pass adds a one-pixel column right of the rectangle and a row below it, inset by
        // depth and one pixel longer per pass, so both strips end at the corner (right + d, bottom
        // + d).
        painter->drawRect(right + d, top + depth, 1, bottom - top - depth + d);
        painter->drawRect(left + depth, bottom + d, right - left - depth + d, 1);
    }
    painter->restore();
}

CThumbListCtrl::CThumbListCtrl() = default;

CThumbListCtrl::~CThumbListCtrl()
{
    // RemoveAllItems stops the lister, reader and worker before it frees the records they name.
    RemoveAllItems();
}

UINT CThumbListCtrl::MsgSelChanged()
{
    // Registered on first call and cached in a function-local static, so every list compares
    // against the same id.
    static const UINT id = RegisterWindowMessage(QStringLiteral("WM_SELCHANGED"));
    return id;
}

UINT CThumbListCtrl::MsgCompletePreparing()
{
    static const UINT id = RegisterWindowMessage(QStringLiteral("complete preparing data"));
    return id;
}

// The defaults do nothing: no columns, no tip (so OnToolTip shows none), no progress and no
// status.
void CThumbListCtrl::SetItemColumns(HWND, int, CFileItem*) {}
BOOL CThumbListCtrl::GetItemTipText(int, QString*) { return FALSE; }
void CThumbListCtrl::OnFillStart() {}
void CThumbListCtrl::OnFileFound(int, int) {}
void CThumbListCtrl::UpdateCountStatus() {}

CFileItem* CThumbListCtrl::GetRecord(int index) const
{
    // An index out of range, -1 included, gives null; otherwise the item data is the record
    // pointer that InsertRecord stored.
    return index >= 0 && index < GetItemCount() ? reinterpret_cast<CFileItem*>(GetItemData(index)) : nullptr;
}

void CThumbListCtrl::InsertRecord(CFileItem* item, const QString& text)
{
    // m_items takes ownership first, and the item is appended at the end, so its index is the old
    // count.
    m_items.push_back(item);
    const int index = InsertItem(LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM | LVIF_STATE, GetItemCount(),
                                 text, 0, 0, item->m_nIcon, reinterpret_cast<LPARAM>(item));
    SetItemColumns(GetSafeHwnd(this), index, item);
}

void CThumbListCtrl::FillFolder(const QString& folder)
{
    RemoveAllItems();
    UpdateCountStatus();
    // Painted at once, so the emptied view shows before the folder is read.
    viewport()->repaint();
    // An empty path leaves the list cleared and m_strFolder unchanged.
    if (folder.isEmpty())
        return;
    m_strFolder = folder;
    if (QWidget* parent = parentWidget())
        SendMessage(parent, WM_FOLDER_SHOWN, 0, reinterpret_cast<LPARAM>(&m_strFolder));

    // Trailing blanks are part of a Linux name, so the folder text is kept as given.
    QString base = folder;
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    FolderEntries entries = ReadFolderEntries(base);
    // An unreadable folder stops here, after WM_FOLDER_SHOWN but before OnFillStart or any
    // listing.
    if (!entries.readable)
        return;
    OnFillStart();

    CFolderLister::Params p;
    p.target = GetSafeHwnd(this);
    p.msgDone = WM_LISTING_DONE;
    p.threads = CBackgroundTask::ProcessorCount();
    m_lister = std::make_unique<CFolderLister>(p, base, std::move(entries));
    // Preparing lasts from here until the records are in and their thumbnails made.
    m_bPrepared = 0;
    // If the lister's threads cannot start, preparation ends at once, so SetThumbnailSize is not
    // left refusing.
    if (!m_lister->Start()) {
        m_lister.reset();
        m_bPrepared = 1;
        CPlainMessageBox::ShowThreadStartFailure(this);
        return;
    }
    // A small folder is listed before this returns; a large one finishes from the event loop,
    // and meanwhile the view says that it is being listed.
    if (m_lister->WaitFinished(kListingWaitMs)) {
        // Finished within the wait, so it is finished directly; a later completion comes as
        // WM_LISTING_DONE and passes the generation check in event().
        FinishListing();
        return;
    }
    UpdateCountStatus();
    viewport()->update();
}

void CThumbListCtrl::FinishListing()
{
    // Only the first turn takes the records and locks redrawing, since the last turn resets
    // m_nListed and empties m_listed. The lock is released at the end or by RemoveAllItems.
    if (m_nListed == 0 && m_listed.empty()) {
        m_listed = m_lister->TakeRecords();
        // The records go in unseen, over several turns; the view shows them once sorted.
        SetRedraw(FALSE);
    }
    // Thousands of records go in over several turns of the event loop, a share at a time.
    const std::size_t end = std::min(m_listed.size(), m_nListed + kInsertPerTurn);
    for (; m_nListed < end; ++m_nListed) {
        // Called once per listed record before it goes in, null records included.
        OnFileFound(0, 0);
        if (CFileItem* record = m_listed[m_nListed].release())
            InsertRecord(record, record->m_strName);
    }
    if (m_nListed < m_listed.size()) {
        // Reposted with the lister's generation: the next share goes in on a later turn, and the
        // message is dropped if the lister is replaced meanwhile.
        PostMessage(this, WM_LISTING_DONE, m_lister->Generation(), 0);
        return;
    }
    m_listed.clear();
    m_nListed = 0;
    m_lister.reset();
    SortByColumn(2);
    SetRedraw(TRUE);
    UpdateCountStatus();
    // The first item takes selection and focus, and the anchor starts there.
    if (GetItemCount() > 0)
        SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    m_nAnchor = 0;

    // With thumbnails on, m_bPrepared stays 0 until the PREPARE worker ends; otherwise preparation
    // ends here.
    if (m_bThumbnails) {
        m_strPreparedFolder = m_strFolder;
        StartWorker(CThumbWorker::PREPARE);
    } else {
        m_strPreparedFolder.clear();
        m_bPrepared = 1;
    }
    TellListed(true);
}

void CThumbListCtrl::TellListed(bool complete)
{
    if (QWidget* parent = parentWidget())
        SendMessage(parent, WM_FOLDER_LISTED, complete ? 1 : 0, 0);
}

int CThumbListCtrl::AddFile(const QString& path)
{
    const QFileInfo info(path);
    // A path that does not exist, or is neither a folder nor a file, gives -1 and adds nothing.
    if (!info.exists() || (!info.isDir() && !info.isFile()))
        return -1;
    auto item = std::make_unique<CFileItem>();
    item->m_bFolder = info.isDir() ? 1 : 0;
    item->m_strName = GetShellDisplayName(path);
    item->m_strPath = path;
    TakeKindFromName(*item);
    CFileItem* raw = item.release();
    InsertRecord(raw, raw->m_strName);
    ReadInBackground(raw);
    // The item was appended, so its index is the last one.
    return GetItemCount() - 1;
}

CFileItem* CThumbListCtrl::FindRecord(const QString& path) const
{
    for (int i = 0; i < GetItemCount(); ++i)
        if (CFileItem* item = GetRecord(i); item && item->m_strPath == path)
            return item;
    return nullptr;
}

void CThumbListCtrl::RereadFile(const QString& path)
{
    // A path that is not listed is ignored.
    CFileItem* item = FindRecord(path);
    if (!item)
        return;
    TakeKindFromName(*item);
    LVITEM icon;
    icon.mask = LVIF_IMAGE;
    // Only the item's image changes now; its columns follow when the read arrives.
    icon.iItem = RowOf(item);
    icon.iImage = item->m_nIcon;
    SetItem(&icon);
    ReadInBackground(item);
}

// Header probes of any length and thumbnails of large pictures are made on the reader's
// thread, never here.
void CThumbListCtrl::ReadInBackground(CFileItem* item)
{
    if (!m_reader)
        m_reader = std::make_unique<CItemReader>(CItemReader::Params{GetSafeHwnd(this), WM_ITEM_READ, &g_folderPicture});
    // Ids start at 1 and only grow. Each result finds its record through m_reading, so a result
    // for a removed record finds no entry.
    const unsigned id = ++m_nReadId;
    m_reading[id] = item;
    if (m_reader->Read(ItemReadJob{id, item->m_strPath, item->m_bFolder != 0, item->m_nFormat, g_nThumbWidth,
                                   g_nThumbHeight, theApp.m_env.m_bFolderThumbnails != 0}))
        return;
    // A job the reader could not take leaves no pending entry behind.
    m_reading.erase(id);
    CPlainMessageBox::ShowThreadStartFailure(this);
}

void CThumbListCtrl::OnItemsRead(unsigned generation)
{
    if (!m_reader)
        return;
    for (auto& result : m_reader->TakeResults(generation)) {
        const auto pending = m_reading.find(result->id);
        if (pending == m_reading.end())
            continue;   // the record went meanwhile
        CFileItem* item = pending->second;
        m_reading.erase(pending);
        // The record takes whatever the file gave, as a fresh listing would: a file that no
        // longer holds a picture loses its thumbnail and its picture facts.
        CFileItem& read = result->item;
        // A folder keeps its own facts and takes only the thumbnail and its size from the read.
        if (!item->m_bFolder)
            CopyFileFacts(read, *item);
        item->m_nThumbWidth = read.m_nThumbWidth;
        item->m_nThumbHeight = read.m_nThumbHeight;
        if (read.m_thumb.IsValid())
            item->m_thumb.Transfer(read.m_thumb);
        else
            item->m_thumb.Destroy();
        item->m_bThumbReady = 1;
        // A record that is no longer listed takes the result without being drawn or announced.
        if (const int row = RowOf(item); row >= 0) {
            SetItemColumns(GetSafeHwnd(this), row, item);
            RedrawItems(row, row);
            if (QWidget* parent = parentWidget())
                SendMessage(parent, WM_FOLDER_ITEM_READ, WPARAM(row), 0);
        }
    }
}

int CThumbListCtrl::RowOf(const CFileItem* item) const
{
    // Linear scan of the rows by pointer; -1 for a record that was removed or not yet inserted.
    for (int i = 0; i < GetItemCount(); ++i)
        if (GetRecord(i) == item)
            return i;
    return -1;
}

void CThumbListCtrl::RemoveAllItems()
{
    if (m_lister) {
        // A stopped listing ends its preparation as a stopped worker does, announced too, so
        // the thumbnail-size slider comes back even when no other listing follows.
        m_lister.reset();
        // The redraw lock is held only after FinishListing has taken records, so it is released
        // only in that case.
        if (!m_listed.empty())
            SetRedraw(TRUE);
        m_listed.clear();
        m_nListed = 0;
        m_bPrepared = 1;
        SendMessage(this, MsgCompletePreparing(), 0, 0);
        TellListed(false);
    }
    // The reader stops and pending reads are forgotten, so any late result finds no record.
    if (m_reader)
        m_reader->Stop();
    m_reading.clear();
    // The worker stops before any record is freed; FinishWorker also frees the retired records.
    StopThumbnailThread();
    DeleteAllItems();
    m_nVisibleFirst = m_nVisibleLast = 0;
    // Every inserted record is owned here and freed after its item is gone.
    for (CFileItem* item : m_items)
        delete item;
    m_items.clear();
}

void CThumbListCtrl::RemoveFileAt(int index)
{
    CFileItem* item = GetRecord(index);
    if (!item)
        return;
    DeleteItem(index);
    m_items.erase(std::remove(m_items.begin(), m_items.end(), item), m_items.end());
    // Any pending read of this record is dropped, so its result is skipped.
    std::erase_if(m_reading, [item](const auto& pending) { return pending.second == item; });
    // The worker's jobs still point at the record, so it is freed in FinishWorker instead.
    if (m_worker)
        m_retired.push_back(item);
    else
        delete item;
}

int CThumbListCtrl::CellHeight(int w, int h) const
{
    // The cell is the thumbnail plus margins and caption; when that is taller than the width w,
    // the caption's height is not counted.
    const int c = h + 2 * THUMB_MARGIN + THUMB_CAPTION;
    return c > w ? h + 2 * THUMB_MARGIN : c;
}

void CThumbListCtrl::SetThumbnailSize(int w, int h, BOOL rebuild)
{
    // Refused while a listing or a PREPARE worker is under way, and for non-positive sizes.
    if (!m_bPrepared || w <= 0 || h <= 0)
        return;
    const int c = CellHeight(w, h);
    // The worker stops first because every item is re-inserted and the image list replaced.
    StopThumbnailThread();
    DeleteAllItems();
    SetRedraw(FALSE);
    m_ilThumb.DeleteImageList();
    m_ilThumb.Create(w, h, ILC_COLOR16, 1, 1);
    SetImageList(&m_ilThumb, LVSIL_NORMAL);
    SetImageList(&m_ilThumb, LVSIL_SMALL);
    for (CFileItem* item : m_items) {
        // Only finished records are resized; a folder simply fills the new box.
        if (item->m_bThumbReady) {
            if (item->m_bFolder) {
                item->m_nThumbWidth = w;
                item->m_nThumbHeight = h;
            } else if (unsigned(item->m_nWidth) > unsigned(w) || unsigned(item->m_nHeight) > unsigned(c)) {
                // Integer ratio of picture to box: a 1000x600 picture with w 100 and c 130 gives r
                // = max(10, 4) = 10, so the thumbnail is 100x60; r 0 leaves the sizes as they
                // were.
                const int r = std::max(item->m_nWidth / w, item->m_nHeight / c);
                if (r > 0) {
                    item->m_nThumbWidth = item->m_nWidth / r;
                    item->m_nThumbHeight = item->m_nHeight / r;
                }
            }
        }
        // Re-inserted without LVIF_STATE, so no selection survives the rebuild.
        const int index = InsertItem(LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM, GetItemCount(), item->m_strName,
                                     0, 0, item->m_nIcon, reinterpret_cast<LPARAM>(item));
        SetItemColumns(GetSafeHwnd(this), index, item);
    }
    SortByColumn(2);
    SetRedraw(TRUE);
    // Only a box larger in both dimensions, with rebuild set, starts a REFRESH worker; a smaller
    // box keeps the thumbnails it has.
    const bool grew = w > g_nThumbWidth && h > g_nThumbHeight;
    g_nThumbWidth = w;
    g_nThumbHeight = h;
    if (grew && rebuild)
        StartWorker(CThumbWorker::REFRESH);
}

void CThumbListCtrl::StartThumbnailThread()
{
    // Runs only with thumbnails on and no preparation started for the listed folder; FinishListing
    // sets m_strPreparedFolder when it starts one.
    if (m_bThumbnails && m_strPreparedFolder.isEmpty())
        StartWorker(CThumbWorker::PREPARE);
}

void CThumbListCtrl::StartWorker(CThumbWorker::Mode mode)
{
    StopThumbnailThread();
    // Job indexes are the rows at start; in PREPARE a record already ready keeps a default job.
    std::vector<ThumbJob> jobs(static_cast<std::size_t>(GetItemCount()));
    m_jobRecords.assign(jobs.size(), nullptr);
    for (int i = 0; i < GetItemCount(); ++i) {
        CFileItem* item = GetRecord(i);
        m_jobRecords[i] = item;
        m_jobOf[item] = i;
        if (!item || (mode == CThumbWorker::PREPARE && item->m_bThumbReady))
            continue;
        jobs[i] = ThumbJob{item, item->m_strPath, item->m_bFolder != 0, item->m_nWidth, item->m_nHeight};
    }
    CThumbWorker::Params p;
    p.target = GetSafeHwnd(this);
    p.msgResult = WM_THUMB_RESULTS;
    p.msgDone = WM_THUMB_DONE;
    p.mode = mode;
    p.boxW = g_nThumbWidth;
    p.boxH = g_nThumbHeight;
    p.folderPictures = theApp.m_env.m_bFolderThumbnails != 0;
    p.folderPicture = &g_folderPicture;
    p.threads = CBackgroundTask::ProcessorCount();
    m_worker = std::make_unique<CThumbWorker>(p, std::move(jobs));
    // The worker is told which jobs are on screen before it starts, so those come first.
    const auto range = GetVisibleRange();
    m_nVisibleFirst = range.first;
    m_nVisibleLast = range.second;
    m_worker->SetVisibleJobs(VisibleJobs());
    m_workerMode = mode;
    m_bRunning = 1;
    if (mode == CThumbWorker::PREPARE)
        m_bPrepared = 0;
    if (m_worker->Start())
        return;
    // On a failed start, FinishWorker ends preparation and announces it as a normal end would.
    m_worker.reset();
    FinishWorker(mode);
    CPlainMessageBox::ShowThreadStartFailure(this);
}

BOOL CThumbListCtrl::StopThumbnailThread()
{
    if (!m_worker)
        return TRUE;
    m_worker->Stop();
    m_worker.reset();
    FinishWorker(m_workerMode);
    return TRUE;
}

std::vector<int> CThumbListCtrl::VisibleJobs() const
{
    std::vector<int> jobs;
    // Maps the rows on screen to job indexes, so after a sort the worker still favours what is
    // visible.
    for (int i = std::max(0, m_nVisibleFirst); i <= m_nVisibleLast && i < GetItemCount(); ++i)
        if (const auto job = m_jobOf.find(GetRecord(i)); job != m_jobOf.end())
            jobs.push_back(job->second);
    return jobs;
}

void CThumbListCtrl::FinishWorker(CThumbWorker::Mode mode)
{
    // On every end, a failed start included, this clears the job maps and frees records removed
    // during the run. It ends preparation for PREPARE and sends MsgCompletePreparing at once.
    m_jobRecords.clear();
    m_jobOf.clear();
    for (CFileItem* item : m_retired)
        delete item;
    m_retired.clear();
    if (mode == CThumbWorker::PREPARE)
        m_bPrepared = 1;
    m_bRunning = 0;
    SendMessage(this, MsgCompletePreparing(), 0, 0);
}

void CThumbListCtrl::OnThumbResults(unsigned generation)
{
    // Results from a replaced or stopped worker are ignored.
    if (!m_worker || generation != m_worker->Generation())
        return;
    for (auto& result : m_worker->TakeResults(generation)) {
        // Records live until the worker is stopped, removed ones too, so the job's record
        // takes its result wherever a sort has moved it.
        CFileItem* item = m_jobRecords[result->index];
        const bool refresh = m_workerMode == CThumbWorker::REFRESH;
        // The sizes are taken even from an invalid image.
        item->m_nThumbWidth = static_cast<int>(result->image.GetWidth());
        item->m_nThumbHeight = static_cast<int>(result->image.GetHeight());
        // In PREPARE a failed image keeps whatever thumbnail the record had; in REFRESH it removes
        // it.
        if (result->image.IsValid())
            item->m_thumb.Transfer(result->image);
        else if (refresh)
            item->m_thumb.Destroy();
        // A REFRESH result marks only folders ready; a file keeps the readiness it had.
        if (!refresh || item->m_bFolder)
            item->m_bThumbReady = 1;
        // The job index is tried as the row first, which holds as long as no sort has moved the
        // items.
        RedrawRecord(item, result->index);
    }
}

// Only an item on screen needs painting; one elsewhere shows its thumbnail when scrolled to.
void CThumbListCtrl::RedrawRecord(const CFileItem* item, int likelyRow)
{
    if (GetRecord(likelyRow) == item) {
        RedrawItems(likelyRow, likelyRow);
        return;
    }
    const auto [first, last] = GetVisibleRange();
    for (int i = std::max(0, first); i <= last; ++i)
        if (GetRecord(i) == item) {
            RedrawItems(i, i);
            return;
        }
}

void CThumbListCtrl::OnWorkerDone(unsigned generation)
{
    if (!m_worker || generation != m_worker->Generation())
        return;
    // Results posted before the done message are drained before the worker is dropped.
    OnThumbResults(generation);
    m_worker->Stop();
    m_worker.reset();
    FinishWorker(m_workerMode);
}

int CThumbListCtrl::CreateImageLists()
{
    // The thumbnail list's images are as tall as a whole cell, caption included.
    const int c = CellHeight(g_nThumbWidth, g_nThumbHeight);
    // -1 when either image list cannot be created.
    if (!m_ilThumb.Create(g_nThumbWidth, c, ILC_COLOR16, 1, 1) || !m_ilSmall.Create(16, 16, ILC_COLOR16, 1, 1))
        return -1;
    SetImageList(&m_ilThumb, LVSIL_NORMAL);
    SetImageList(&m_ilSmall, LVSIL_SMALL);
    // Loaded once: workers of other lists may be reading it.
    if (!g_folderPicture.IsValid()) {
        QFile file(QStringLiteral(":/res/png/190.png"));
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = file.readAll();
            // A failed open or decode leaves the picture invalid, so the next list to create its
            // image lists tries again.
            g_folderPicture.Decode(reinterpret_cast<const BYTE*>(bytes.constData()), std::size_t(bytes.size()),
                                   CXIMAGE_FORMAT_PNG);
        }
    }
    return 0;
}

void CThumbListCtrl::SetRedraw(BOOL redraw)
{
    if (!redraw) {
        // Counts lock requests and locks only on the first: FALSE, FALSE, TRUE leaves the count at
        // 1 and the view still locked.
        if (m_nRedrawOff++ <= 0)
            CListCtrl::SetRedraw(FALSE);
        return;
    }
    // The matching last TRUE, or an unmatched one, resets the count to 0, unlocks and schedules a
    // repaint.
    if (--m_nRedrawOff <= 0) {
        m_nRedrawOff = 0;
        CListCtrl::SetRedraw(TRUE);
        viewport()->update();
    }
}

void CThumbListCtrl::SortByColumn(int column)
{
    // Keeps the current direction.
    Sort(column, IsAscending());
}

void CThumbListCtrl::SetSortDirection(BOOL ascending)
{
    Sort(GetSortColumn(), ascending);
}

BOOL CThumbListCtrl::IsFocusLostSelected(int index) const
{
    // True for an index that was selected when focus last left the list.
    return std::find(m_focusLostSel.begin(), m_focusLostSel.end(), index) != m_focusLostSel.end();
}

QRect CThumbListCtrl::EnlargedItemRect(int index) const
{
    CRect rect;
    // An index with no rectangle gives an empty QRect.
    if (!GetItemRect(index, &rect, LVIR_BOUNDS))
        return QRect();
    // Measured as a plain client context measures: the system font, DrawText's word breaks,
    // and a break after every run of as many average characters as fit the cell less 30.
    QString text = GetItemText(index, 0);
    CClientDC dc(viewport()->size());
    TEXTMETRIC tm;
    dc.GetTextMetrics(&tm);
    // A 130-pixel cell with 7-pixel average characters gives n = 14. A 30-character name then gets
    // breaks at 14 and 29, each position shifted by the breaks already inserted.
    const int n = tm.tmAveCharWidth > 0 ? (rect.Width() - 30) / tm.tmAveCharWidth : 0;
    if (n > 0) {
        const int breaks = static_cast<int>(text.size()) / n;
        for (int k = 1; k <= breaks; ++k)
            text.insert(k * n + k - 1, QLatin1Char('\n'));
    }
    CRect measured(0, 0, 1, 1);
    // DT_CALCRECT only measures: it grows the 1x1 rectangle to the wrapped text, whose height is
    // then added below the item bounds.
    dc.DrawText(text, &measured, DT_CALCRECT | DT_WORDBREAK | DT_CENTER | DT_NOPREFIX);
    rect.bottom += measured.Height();
    return rect.ToQRect();
}

BOOL CThumbListCtrl::OnNotifyReflect(NMHDR* hdr, LRESULT* result)
{
    // Cache hints give the rows on screen, and the running worker reorders its jobs to match.
    if (hdr->code == LVN_ODCACHEHINT) {
        const auto* hint = reinterpret_cast<const NMLVCACHEHINT*>(hdr);
        m_nVisibleFirst = hint->iFrom;
        m_nVisibleLast = hint->iTo;
        if (m_worker)
            m_worker->SetVisibleJobs(VisibleJobs());
    } else if (hdr->code == LVN_ITEMCHANGED) {
        const auto* nm = reinterpret_cast<const NMLISTVIEW*>(hdr);
        // A deselection repaints the label and sets the anchor if none is set. It restarts the
        // count, so the next selection becomes the anchor.
        if (nm->uOldState & LVIS_SELECTED) {
            viewport()->update(EnlargedItemRect(nm->iItem));
            if (m_nAnchor == -1)
                m_nAnchor = nm->iItem;
            m_nSelNotify = 0;
        } else if ((nm->uNewState & LVIS_FOCUSED) || (nm->uOldState == 0 && (nm->uNewState & LVIS_SELECTED))) {
            RECT r{};
            if (m_nAnchor >= 0 && GetItemRect(m_nAnchor, &r, LVIR_BOUNDS))
                viewport()->update(QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1)));
            if (m_nSelNotify == 0)
                m_nAnchor = nm->iItem;
            ++m_nSelNotify;
            if (QWidget* parent = parentWidget())
                SendMessage(parent, MsgSelChanged(), 0, 0);
        }
    } else if (hdr->code == LVN_ITEMCHANGING) {
        const auto* nm = reinterpret_cast<const NMLISTVIEW*>(hdr);
        // A focus change repaints the wrapped label area, which extends below the item bounds.
        if ((nm->uOldState | nm->uNewState) & LVIS_FOCUSED)
            viewport()->update(EnlargedItemRect(nm->iItem));
    }
    return CCustomDrawListCtrl::OnNotifyReflect(hdr, result);
}

BOOL CThumbListCtrl::OnToolTip(CPoint point, QString* text, CRect* area)
{
    if (GetItemCount() == 0)
        return FALSE;
    const int index = HitTest(point);
    if (index < 0 || !GetItemTipText(index, text))
        return FALSE;
    // Tips are at most 600 pixels wide: longer lines wrap between words.
    const TextLayout layout =
        LayoutDrawText(*text, DT_WORDBREAK | DT_NOPREFIX, kTipMaxWidth, QFontMetrics(QToolTip::font()));
    QStringList lines;
    for (const TextLayoutLine& line : layout.lines)
        lines.append(line.text);
    *text = lines.join(QLatin1Char('\n'));
    // The area returned is the item's bounds.
    GetItemRect(index, area, LVIR_BOUNDS);
    return TRUE;
}

void CThumbListCtrl::keyPressEvent(QKeyEvent* e)
{
    // Ctrl+A selects each item here, and the key still goes on to the base list.
    if (e->key() == Qt::Key_A && e->modifiers() == Qt::ControlModifier)
        for (int i = 0; i < GetItemCount(); ++i)
            SetItemState(i, LVIS_SELECTED, LVIS_SELECTED);
    CCustomDrawListCtrl::keyPressEvent(e);
}

void CThumbListCtrl::focusOutEvent(QFocusEvent* e)
{
    // Remembers the selected indexes for IsFocusLostSelected and repaints their labels.
    m_focusLostSel.clear();
    for (int i = GetNextItem(-1, LVNI_SELECTED); i >= 0; i = GetNextItem(i, LVNI_SELECTED)) {
        m_focusLostSel.push_back(i);
        viewport()->update(EnlargedItemRect(i));
    }
    CCustomDrawListCtrl::focusOutEvent(e);
}

void CThumbListCtrl::focusInEvent(QFocusEvent* e)
{
    // The remembered labels are repainted before the list is forgotten.
    for (int i : m_focusLostSel)
        viewport()->update(EnlargedItemRect(i));
    m_focusLostSel.clear();
    CCustomDrawListCtrl::focusInEvent(e);
}

bool CThumbListCtrl::event(QEvent* e)
{
    // The private messages arrive as CWndMessageEvent and are consumed here; every other event
    // goes to the base class.
    if (e->type() == CWndMessageEvent::Type()) {
        auto* m = static_cast<CWndMessageEvent*>(e);
        if (m->message == WM_THUMB_RESULTS) {
            OnThumbResults(static_cast<unsigned>(m->wParam));
            return true;
        }
        if (m->message == WM_LISTING_DONE) {
            // Only the current lister's message continues the listing; one from a lister since
            // replaced is dropped.
            if (m_lister && m->wParam == m_lister->Generation())
                FinishListing();
            return true;
        }
        if (m->message == WM_THUMB_DONE) {
            OnWorkerDone(static_cast<unsigned>(m->wParam));
            return true;
        }
        if (m->message == WM_ITEM_READ) {
            OnItemsRead(static_cast<unsigned>(m->wParam));
            return true;
        }
    }
    return CCustomDrawListCtrl::event(e);
}
