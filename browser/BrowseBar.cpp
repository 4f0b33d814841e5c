/*
 * Wraps a shell tree in a flat border and keeps back and forward folder history in two shared
 * lists. Every selection change, from code or a click, ends in OnSelChanged, which adds the folder
 * left to the back list, updates the path bar and fills the file list. SelectPath can suppress
 * that one addition through m_bPushHistory, which GoTo uses so moving through history does not
 * grow the back list. GoTo instead pushes the folder it leaves onto the opposite list. The
 * destructor saves the selected folder to the profile.
 */
#include "browser/BrowseBar.h"

#include "browser/PaneBorder.h"
#include "browser/ShellTree.h"
#include "platform/framework/DataExchange.h"
#include "platform/framework/core/Profile.h"

#include <QFileInfo>

// Both lists are used as stacks, newest entry last: the back list holds folders left, the forward
// list holds folders left by going back.
QStringList g_backList;
QStringList g_forwardList;

namespace {

// True when item is upper or lies anywhere below it, found by walking parents until the invalid
// root index.
bool IsSameOrAbove(const QModelIndex& upper, QModelIndex item)
{
    for (; item.isValid(); item = item.parent())
        if (item == upper)
            return true;
    return false;
}

} // namespace

CBrowseBar::CBrowseBar(int id, const QString& title, QWidget* parent) : CDockPane(id, title, parent)
{
    auto* border = new CPaneBorder(CPaneBorder::Flat, this);
    m_wndShellTree = new CShellTree(border);
    m_wndShellTree->setObjectName(DlgItemName(IDC_BROWSE_TREE));
    m_wndShellTree->setFrameShape(QFrame::NoFrame);
    border->SetChild(m_wndShellTree);
    setWidget(border);
    m_wndShellTree->expand(m_wndShellTree->GetRootItem());
    connect(m_wndShellTree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &CBrowseBar::OnSelChanged);
    g_pBrowseBar = this;
}

CBrowseBar::~CBrowseBar()
{
    // An empty selection writes nothing, so the last saved folder stays.
    const QString path = GetSelectedPath();
    if (!path.isEmpty())
        WriteProfileString(QStringLiteral("Directory"), QStringLiteral("Last Directory"), path);
}

QString CBrowseBar::GetSelectedPath() const
{
    return m_wndShellTree->GetItemPath(m_wndShellTree->GetSelectedItem());
}

QModelIndex CBrowseBar::GetSelectedParent() const
{
    const QModelIndex selected = m_wndShellTree->GetSelectedItem();
    return selected.isValid() ? selected.parent() : QModelIndex();
}

QString CBrowseBar::GetItemPath(const QModelIndex& item) const
{
    return m_wndShellTree->GetItemPath(item);
}

void CBrowseBar::SelectFolder(const QString& path, bool push)
{
    SelectPath(path, push);
}

bool CBrowseBar::SelectPath(const QString& path, bool push)
{
    const QPersistentModelIndex old(m_wndShellTree->GetSelectedItem());
    // Reselecting the folder already shown returns at once, adding no history and changing no
    // expansion.
    if (old.isValid() && GetItemPath(old) == NormalFolderPath(path))
        return true;
    // The flag only concerns the change made here: a later click in the tree records history.
    m_bPushHistory = push;
    const bool selected = m_wndShellTree->SelectPath(path);
    m_bPushHistory = true;
    if (!selected)
        return false;
    const QModelIndex now = m_wndShellTree->GetSelectedItem();
    // The old folder is collapsed unless the new one is inside it: moving from /a to /a/b keeps /a
    // open.
    if (old.isValid() && !IsSameOrAbove(old, now))
        m_wndShellTree->collapse(old);
    m_wndShellTree->expand(now);
    if (g_pPathBar)
        g_pPathBar->SetPath(GetSelectedPath());
    return true;
}

void CBrowseBar::OnSelChanged(const QModelIndex& current, const QModelIndex& previous)
{
    if (m_bPushHistory && previous.isValid()) {
        const QString left = GetItemPath(previous);
        if (!left.isEmpty())
            g_backList.append(left);
    }
    // Reset after each change, so a suppressed record covers only one change.
    m_bPushHistory = true;
    const QString path = GetItemPath(current);
    if (path.isEmpty() || !g_pFileList)
        return;
    if (g_pPathBar)
        g_pPathBar->SetPath(path);
    g_pFileList->FillFolder(path);
}

bool CBrowseBar::CanGoBack() const
{
    return !g_backList.isEmpty();
}

bool CBrowseBar::CanGoForward() const
{
    return !g_forwardList.isEmpty();
}

void CBrowseBar::GoTo(QStringList& from, QStringList& to)
{
    const QString current = GetSelectedPath();
    // With back [/x, /gone] and /y shown, /gone fails and is dropped, then /x is selected and /y
    // goes to the forward list; if nothing selects, the list ends empty.
    while (!from.isEmpty()) {
        const QString path = NormalFolderPath(from.takeLast());
        // A folder gone since it was visited is dropped, and so is the folder already shown.
        if (path == current || !SelectPath(path, false))
            continue;
        if (!current.isEmpty())
            to.append(current);
        return;
    }
}

void CBrowseBar::GoBack()
{
    GoTo(g_backList, g_forwardList);
}

void CBrowseBar::GoForward()
{
    GoTo(g_forwardList, g_backList);
}

void CBrowseBar::GoUp()
{
    const QModelIndex parent = GetSelectedParent();
    // Nothing happens when the selection has no parent.
    if (parent.isValid())
        SelectFolder(GetItemPath(parent), true);
}
