#pragma once

#include "browser/BrowserPanes.h"
#include "platform/docking/DockPane.h"

#include <QModelIndex>
#include <QStringList>

class CShellTree;

// Child id of the folder tree inside the pane.
constexpr int IDC_BROWSE_TREE = 109;

// The "Browse" pane: the folder tree through which every folder change of the browser passes,
// and the back and forward history. A change of the tree's selection, by the user or by
// SelectFolder, records the folder left (unless SelectFolder said not to), shows the new folder
// in the address bar and fills the browser's file list with it. Destroying the pane stores the
// selected folder as "Directory"/"Last Directory".
class CBrowseBar : public CDockPane, public IFolderNavigator {
    Q_OBJECT
public:
    CBrowseBar(int id, const QString& title, QWidget* parent);
    ~CBrowseBar() override;

    // Selects `path` in the tree; with `push` the folder left goes on the back list. Selecting
    // the folder already selected changes nothing. A path the tree cannot show (missing, not a
    // folder, relative) leaves the selection as it is.
    void SelectFolder(const QString& path, bool push) override;
    QString GetSelectedPath() const override;
    // The parent of the selected item; invalid with no selection or at the top item "/".
    QModelIndex GetSelectedParent() const;
    QString GetItemPath(const QModelIndex& item) const;
    CShellTree* Tree() const { return m_wndShellTree; }

    // Back and forward skip and drop folders that no longer exist, so a deleted folder never
    // stops the history; with none left they do nothing.
    bool CanGoBack() const override;
    bool CanGoForward() const override;
    bool CanGoUp() const override { return GetSelectedParent().isValid(); }
    void GoBack() override;
    void GoForward() override;
    void GoUp() override;

private:
    bool SelectPath(const QString& path, bool push);
    void OnSelChanged(const QModelIndex& current, const QModelIndex& previous);
    void GoTo(QStringList& from, QStringList& to);

    CShellTree* m_wndShellTree;
    bool m_bPushHistory = true;
};

// Folders to go back to and forward to, newest last; they live as long as the process, so the
// history survives the browser window being closed for the viewer and opened again.
extern QStringList g_backList;
extern QStringList g_forwardList;
