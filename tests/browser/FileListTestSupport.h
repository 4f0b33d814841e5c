#pragma once
// A browser main window on a folder of generated pictures, for the file-list tests.

#include "appcore/ViewerApp.h"
#include "browser/FileListCtrl.h"
#include "browser/FileListPane.h"
#include "browser/MainFrame.h"
#include "platform/docking/KitStatusBar.h"
#include "res/FrameResources.h"

#include "core/ThumbTestImages.h"
#include "support/EventLoopWait.h"
#include "support/TempDir.h"

#include <QApplication>

#include <chrono>
#include <memory>

namespace lxtest {

inline QString Q(const std::filesystem::path& p)
{
    return QString::fromStdString(p.string());
}

struct BrowserFixture {
    BrowserFixture()
    {
        InitFrameResources();
        theApp.SetWorkspaceMode(0);
        frame = std::make_unique<CMainFrame>();
        frame->setAttribute(Qt::WA_DeleteOnClose, false);
        loaded = frame->LoadFrame();
        frame->resize(900, 700);
        pane = dynamic_cast<CFileListPane*>(frame->centralWidget());
        list = pane ? pane->FileList() : nullptr;
    }

    // Lists the folder and waits until its thumbnails are prepared.
    bool Show(const QString& folder)
    {
        list->FillFolder(folder);
        return ProcessEventsUntil([this] { return list->IsPrepared() && !list->IsRunning(); }, std::chrono::seconds(60));
    }

    QStringList Names() const
    {
        QStringList names;
        for (int i = 0; i < list->GetItemCount(); ++i)
            names << list->GetRecord(i)->m_strName;
        return names;
    }

    // The listed names in sorted order, for comparing whatever order the list shows.
    QStringList SortedNames() const
    {
        QStringList names = Names();
        names.sort();
        return names;
    }

    QString StatusPane(int pane) const { return frame->StatusBar()->PaneText(pane); }

    std::unique_ptr<CMainFrame> frame;
    bool loaded = false;
    CFileListPane* pane = nullptr;
    CFileListCtrl* list = nullptr;
};

} // namespace lxtest
