#pragma once
// A list of one folder's contents (or of the image basket) with a thumbnail per entry. It owns
// one record per item, lists folders, adds and refreshes single files, rebuilds its cells when
// the thumbnail box changes, and runs the thumbnail worker that fills in the pictures in the
// background, the items on screen first. The browser's file list and the basket's list derive
// from it and supply columns, drawing, tooltips and status texts through the hooks below.

#include "browser/BrowserPanes.h"
#include "browser/core/FolderLister.h"
#include "browser/core/ItemReader.h"
#include "browser/core/ThumbWorker.h"
#include "controls/CustomDrawListCtrl.h"
#include "platform/gdi/ImageList.h"

#include <memory>
#include <unordered_map>
#include <vector>

// Sent to the parent when a folder listing starts; lParam points to the folder's path text.
constexpr UINT WM_FOLDER_SHOWN = 0xAFF;
// Sent to the parent when a listing ends: wParam 1 when its items are all in, 0 when it was cut
// short.
constexpr UINT WM_FOLDER_LISTED = 0xAFE;
// Sent to the parent when a file added or read again has its facts and thumbnail in the
// record; wParam is its item.
constexpr UINT WM_FOLDER_ITEM_READ = 0xAFD;

// The folder picture laid under every folder thumbnail; loaded once by the first list that
// creates its image lists and never changed afterwards, so workers may read it.
extern CImageEx g_folderPicture;

// Casts a drop shadow `depth` pixels wide right of and below the rectangle, darkest
// (`darker` percent of the brightness behind it) next to the rectangle and fading to
// `lighter` percent at its outer edge. `baseColor` -1 shadows in black.
void DrawItemShadow(CDC* dc, int left, int top, int right, int bottom, int depth, int lighter, int darker,
                    COLORREF baseColor);

// The colour of a selected item's caption, and the band drawn behind a selected item: the
// system highlight where that caption reads on it (dark enough), else the dark blue of the
// classic scheme the caption colour was chosen for.
constexpr COLORREF kSelectedCaptionColor = RGB(255, 255, 0);
COLORREF SelectionBandColor();

class CThumbListCtrl : public CCustomDrawListCtrl, public IFolderList {
public:
    CThumbListCtrl();
    ~CThumbListCtrl() override;

    void FillFolder(const QString& folder) override;
    // Index of the new item, or -1 when the path's status cannot be read. The file's facts and
    // thumbnail follow from the background reader.
    int AddFile(const QString& path);
    // Reads the listed file again as AddFile reads a new one: type and icon from its name, then
    // its facts and thumbnail in the background, shown whatever they are (a file that no longer
    // holds a picture becomes an entry without one). WM_FOLDER_ITEM_READ follows.
    void RereadFile(const QString& path);
    void RemoveAllItems();
    // Deletes one item and its record.
    void RemoveFileAt(int index);
    void SetThumbnailSize(int width, int height, BOOL rebuild) override;
    void StartThumbnailThread();
    BOOL StopThumbnailThread();
    int CreateImageLists();
    // Nested: FALSE counts down into a redraw lock, TRUE counts back out and repaints.
    void SetRedraw(BOOL redraw);

    void SortByColumn(int column);
    int GetSortColumn() const { return CListCtrl::GetSortColumn(); }
    BOOL IsSortAscending() const { return IsAscending(); }
    void SetSortDirection(BOOL ascending);
    BOOL IsFocusLostSelected(int index) const;
    // The item that took the first selection since the last deselection; -1 for none.
    int GetAnchor() const { return m_nAnchor; }

    const std::vector<CFileItem*>& GetItems() const { return m_items; }
    CFileItem* GetRecord(int index) const;
    BOOL IsPrepared() const { return m_bPrepared; }
    BOOL IsRunning() const { return m_bRunning; }
    // A folder is being read in the background; its items come when it ends.
    BOOL IsListing() const { return m_lister != nullptr; }
    const QString& GetFolder() const { return m_strFolder; }
    // Files added or read again are being read in the background.
    BOOL IsReading() const { return !m_reading.empty(); }

    // ---- Hooks of the derived lists ----
    virtual void SetItemColumns(HWND list, int index, CFileItem* item);
    virtual BOOL GetItemTipText(int index, QString* text);
    virtual void OnFillStart();
    virtual void OnFileFound(int, int);
    virtual void UpdateCountStatus();

    static UINT MsgSelChanged();
    static UINT MsgCompletePreparing();

    BOOL m_bThumbnails = 1;

protected:
    bool event(QEvent* e) override;
    BOOL OnNotifyReflect(NMHDR* hdr, LRESULT* result) override;
    BOOL OnToolTip(CPoint point, QString* text, CRect* area) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    // Item rectangle with the area of a label wrapped below it.
    QRect EnlargedItemRect(int index) const;
    CImageList& ThumbImageList() { return m_ilThumb; }
    // Appends the record to the records and an item showing `text` with the record as its data.
    void InsertRecord(CFileItem* item, const QString& text);

private:
    void FinishListing();
    // WM_FOLDER_LISTED to the parent.
    void TellListed(bool complete);
    // The first record whose path is exactly `path`; null when none.
    CFileItem* FindRecord(const QString& path) const;
    void ReadInBackground(CFileItem* item);
    void OnItemsRead(unsigned generation);
    // The list index of the record; -1 when it is not listed.
    int RowOf(const CFileItem* item) const;
    // The jobs of the current worker whose records are on screen, in screen order.
    std::vector<int> VisibleJobs() const;
    void RedrawRecord(const CFileItem* item, int likelyRow);
    void StartWorker(CThumbWorker::Mode mode);
    void OnThumbResults(unsigned generation);
    void OnWorkerDone(unsigned generation);
    void FinishWorker(CThumbWorker::Mode mode);
    int CellHeight(int w, int h) const;

    std::vector<CFileItem*> m_items;
    // Records removed while a worker runs: its jobs still name them, so they are freed once it
    // has ended and their addresses cannot be taken by new records meanwhile.
    std::vector<CFileItem*> m_retired;
    std::unique_ptr<CFolderLister> m_lister;
    std::vector<std::unique_ptr<CFileItem>> m_listed;   // records of the listing not yet inserted
    std::size_t m_nListed = 0;
    std::unique_ptr<CThumbWorker> m_worker;
    CThumbWorker::Mode m_workerMode = CThumbWorker::PREPARE;
    // The current worker's records in job order, and the job of each.
    std::vector<CFileItem*> m_jobRecords;
    std::unordered_map<const CFileItem*, int> m_jobOf;
    std::unique_ptr<CItemReader> m_reader;
    std::unordered_map<unsigned, CFileItem*> m_reading;   // the records being read, by job id
    unsigned m_nReadId = 0;
    BOOL m_bRunning = 0;
    BOOL m_bPrepared = 0;
    int m_nVisibleFirst = 0;
    int m_nVisibleLast = 0;
    std::vector<int> m_focusLostSel;
    CImageList m_ilSmall;
    CImageList m_ilThumb;
    int m_nAnchor = -1;
    int m_nSelNotify = 0;
    int m_nRedrawOff = 0;
    QString m_strPreparedFolder;
    QString m_strFolder;
};
