/*
 * Implements IImageViewFrame over a hosted CImageEditWnd by keeping each pane text, progress
 * report, title and sent command id in public fields that tests read directly. The list of entries
 * holds only paths, and the command route offers a command to the view before the frame.
 */
#pragma once
// A stand-in for the viewer frame: records what the image view writes to the panes and the
// commands it sends, and hosts the view at a chosen client size. Its list holds the entries
// the view's commands add, and showing one loads it into the view.

#include "records/FileItem.h"
#include "viewer/effects/EffectCommands.h"
#include "viewer/ImageEditWnd.h"
#include "viewer/ImageViewFrame.h"
#include "viewer/ViewCommands.h"
#include "viewer/ViewerCommands.h"

#include <QStringList>
#include <QWidget>

#include <map>
#include <vector>

class CTestViewerFrame : public QWidget, public IImageViewFrame, public CCmdTarget {
public:
    CTestViewerFrame()
    {
        view.Create(WS_VISIBLE, CRect(0, 0, 400, 300), this, 0);
        AddEffectDialogCommands(view);
    }
    void SetClientSize(int w, int h)
    {
        resize(w, h);
        view.setGeometry(0, 0, w, h);
    }

    void SetPaneText(int pane, const QString& text) override { panes[pane] = text; }
    void SetProgressPane(int pane, int percent) override { progress.emplace_back(pane, percent); }
    void ShowProgressPane(bool on) override { progressShown = on; }
    bool IsFullScreen() const override { return fullScreen; }
    void SelectZoomItem(int row) override { zoomRow = row; }
    void ShowZoomText(const QString&) override { zoomRow = -1; }
    int GetZoomComboRow() const override { return zoomRow; }
    void SetFrameTitle(const QString& t) override { title = t; }
    void SendFrameCommand(UINT id) override { sent.push_back(id); }
    void ShowContextMenu(int, const QPoint&) override {}
    int GetCount() const override { return static_cast<int>(entries.size()); }
    int GetCurrentIndex() const override { return current; }
    QString PathAt(int n) const override { return entries.value(n); }
    bool ShowImageAt(int n) override
    {
        // Fails for an index outside the list or when the view refuses the file; current changes
        // only on success, so a failed call keeps the previous index.
        if (n < 0 || n >= GetCount() || !view.LoadImage(entries[n], -1))
            return false;
        current = n;
        return true;
    }
    // The index is clamped into the list: with 3 entries, n = 7 appends at 3 and n = -2 inserts at
    // 0. Only the item's path is kept.
    void InsertEntry(int n, std::unique_ptr<CFileItem> item) override { entries.insert(std::clamp(n, 0, GetCount()), item->m_strPath); }
    void RemoveEntry(int n) override { entries.removeAt(n); }
    void CloseToBrowser() override {}
    void ExitProgram() override {}
    std::vector<CCmdTarget*> CommandRoute() override { return {&view, this}; }

    CImageEditWnd view;
    // Declared after view so that view is already constructed when commands is bound to it, since
    // members initialize in declaration order.
    CViewCommands commands{view};
    std::map<int, QString> panes;
    std::vector<std::pair<int, int>> progress;
    bool progressShown = false;
    bool fullScreen = false;
    int zoomRow = -1;
    QString title;
    std::vector<UINT> sent;
    QStringList entries;
    int current = 0;
};
