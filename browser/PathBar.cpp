/*
 * Keeps an editable drop-down of recently visited folders, newest first, at most kHistorySize of
 * them. Create loads the history from the profile, and the destructor stores it back as a count
 * followed by the strings. A typed path is taken on Enter and a chosen entry on activation; both
 * select the folder through g_pBrowseBar. SetPath lets the tree report where it went. m_history
 * and the drop-down are kept in the same order, so item i is history entry i.
 */
#include "browser/PathBar.h"

#include "browser/ShellTree.h"
#include "platform/docking/VisualLook.h"
#include "platform/framework/DataExchange.h"
#include "platform/framework/PlainMessageBox.h"
#include "platform/framework/WindowStyles.h"
#include "platform/framework/core/Archive.h"
#include "platform/framework/core/Profile.h"
#include "platform/gdi/PaintDC.h"
#include "platform/shell/ShellInfo.h"
#include "res/StringTable.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QScopedValueRollback>


namespace {

const QString kHistorySection = QStringLiteral("Recent Visited Path");
const QString kHistoryEntry = QStringLiteral("Visited Path");
constexpr UINT IDS_ENTER_VALID_PATH = 22410;

} // namespace

CPathBar::CPathBar() : m_wndCombo(new QComboBox(this))
{
    m_wndCombo->setObjectName(DlgItemName(IDC_PATH_COMBO));
    m_wndCombo->setEditable(true);
    // NoInsert keeps the drop-down from adding typed text itself, so entries come only from Create
    // and Record; with no completer, typing never fills in history entries.
    m_wndCombo->setInsertPolicy(QComboBox::NoInsert);
    m_wndCombo->setCompleter(nullptr);
    m_wndCombo->setMaxVisibleItems(kHistorySize);
    m_wndCombo->setGeometry(0, 0, 100, 200);
    // The filter catches Enter and focus loss before the drop-down acts on them.
    m_wndCombo->installEventFilter(this);
    connect(m_wndCombo, &QComboBox::activated, this, &CPathBar::OnSelChange);
}

CPathBar::~CPathBar()
{
    // Saved on destruction, so this run's history is what the next Create loads.
    WriteProfileBinary(kHistorySection, kHistoryEntry, SaveHistory(m_history));
    m_history.clear();
}

BOOL CPathBar::Create(DWORD style, const RECT& rect, QWidget* parent, UINT id)
{
    setObjectName(DlgItemName(id));
    PlaceChildWindow(this, style, rect, parent);
    const std::optional<QByteArray> stored = GetProfileBinary(kHistorySection, kHistoryEntry);
    const QStringList loaded = stored ? LoadHistory(*stored) : QStringList();
    // Folders deleted since the last run are left out, and so is anything but a folder path.
    for (const QString& folder : loaded)
        if (m_history.size() < kHistorySize && NormalFolderPath(folder) == folder && IsExistingFolder(folder)
            && !m_history.contains(folder))
            m_history.append(folder);
    for (int i = 0; i < m_history.size(); ++i)
        InsertItem(i, m_history[i]);
    // No entry is selected at start, so the text stays empty until a path is set.
    m_wndCombo->setCurrentIndex(-1);
    g_pPathBar = this;
    return TRUE;
}

QByteArray CPathBar::SaveHistory(const QStringList& history)
{
    QByteArray bytes;
    CArchive archive = CArchive::ForStoring(bytes);
    // Layout: a count, then each folder string; LoadHistory reads them back in the same order.
    archive.WriteCount(DWORD(history.size()));
    for (const QString& folder : history)
        archive << folder;
    return bytes;
}

QStringList CPathBar::LoadHistory(const QByteArray& stored)
{
    QStringList history;
    if (stored.isEmpty())
        return history;
    // Any archive error, such as a count larger than the strings stored, discards the whole
    // history instead of keeping part of it.
    try {
        CArchive archive = CArchive::ForLoading(stored);
        const DWORD count = archive.ReadCount();
        for (DWORD i = 0; i < count; ++i) {
            QString folder;
            archive >> folder;
            history.append(folder);
        }
    } catch (const CArchiveException&) {
        return QStringList();
    }
    return history;
}

BOOL CPathBar::IsInHistory(const QString& folder) const
{
    // Compared after normalising, since entries are kept in normal form.
    return m_history.contains(NormalFolderPath(folder));
}

void CPathBar::SetPath(const QString& folder)
{
    const QString path = NormalFolderPath(folder);
    if (path.isEmpty())
        return;
    // A new folder goes to the top of the history; a known one is only shown, without moving up.
    if (!IsInHistory(path)) {
        Record(path);
        return;
    }
    // The entry's item shows the text with the folder's icon.
    const int item = m_wndCombo->findText(path, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (item >= 0)
        m_wndCombo->setCurrentIndex(item);
    m_wndCombo->setEditText(path);
}

void CPathBar::Record(const QString& folder)
{
    // When the history is full, the oldest entry (the last) is dropped from both the list and the
    // drop-down before the new one goes in at index 0.
    if (m_history.size() >= kHistorySize) {
        const int item = m_wndCombo->findText(m_history.takeLast(), Qt::MatchFixedString | Qt::MatchCaseSensitive);
        if (item >= 0)
            m_wndCombo->removeItem(item);
    }
    m_history.prepend(folder);
    InsertItem(0, folder);
    m_wndCombo->setCurrentIndex(0);
}

void CPathBar::InsertItem(int index, const QString& folder)
{
    const int icon = GetShellIconIndex(folder);
    m_wndCombo->insertItem(index, QIcon(CShellIconRegistry::Instance().GetIcon(icon, CShellIconRegistry::kSmall)), folder);
}

bool CPathBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_wndCombo)
        return QWidget::eventFilter(watched, event);
    // Enter is consumed so that the drop-down does not act on it; OnEndEdit does the browsing.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            OnEndEdit();
            return true;
        }
    } else if (event->type() == QEvent::FocusOut) {
        // Leaving the text (Tab, a click elsewhere) ends the edit without browsing, although
        // the drop-down would activate an entry matching the text. The drop-down hands its
        // keys and focus to its text field directly, so they are caught here.
        const QScopedValueRollback leaving(m_bLeavingEdit, true);
        // The focus-out is delivered while m_bLeavingEdit is true, so OnSelChange ignores any
        // activation it raises; the flag is restored on return.
        static_cast<QObject*>(watched)->event(event);
        return true;
    }
    return false;
}

void CPathBar::OnEndEdit()
{
    // Blanks belong to the name ("a " is not "a"); only the line break a paste may leave is cut.
    QString typed = m_wndCombo->currentText();
    if (typed.endsWith(QLatin1Char('\n')))
        typed.chop(typed.endsWith(QStringLiteral("\r\n")) ? 2 : 1);
    const QString folder = NormalFolderPath(typed);
    // The folder is selected only if it exists; otherwise the test below shows the warning.
    if (IsExistingFolder(folder) && g_pBrowseBar)
        g_pBrowseBar->SelectFolder(folder, true);
    // Recorded only once the tree shows it: a path the tree refuses is no place visited.
    if (!g_pBrowseBar || folder.isEmpty() || g_pBrowseBar->GetSelectedPath() != folder) {
        CPlainMessageBox::Show(this, QMessageBox::Warning, LoadStringRes(IDR_MAINFRAME), LoadStringRes(IDS_ENTER_VALID_PATH), QMessageBox::Ok);
        return;
    }
    if (!IsInHistory(folder))
        Record(folder);
}

void CPathBar::OnSelChange(int index)
{
    // Index -1 means no entry.
    if (m_bLeavingEdit || index < 0 || !g_pBrowseBar)
        return;
    g_pBrowseBar->SelectFolder(m_wndCombo->itemText(index), true);
}

void CPathBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // 10 pixels from each side and 5 from the top, at the drop-down's preferred height; the width
    // never goes below 0.
    m_wndCombo->setGeometry(10, 5, std::max(0, width() - 20), m_wndCombo->sizeHint().height());
}

void CPathBar::paintEvent(QPaintEvent* event)
{
    const LookColours& colours = LookColoursOf(CurrentVisualLook());
    {
        // The painter is closed before CPaintDC draws on the same widget.
        QPainter painter(this);
        // Left-to-right gradient: barTop over the first quarter, then fading to barBottom at the
        // right edge.
        QLinearGradient gradient(0, 0, width(), 0);
        gradient.setColorAt(0.0, colours.barTop);
        gradient.setColorAt(0.25, colours.barTop);
        gradient.setColorAt(1.0, colours.barBottom);
        painter.fillRect(rect(), gradient);
    }
    CPaintDC dc(this, event->region());
    CRect client(0, 0, width(), height());
    // Edges are drawn on the left and right sides only.
    dc.DrawEdge(&client, BDR_OUTER | BDR_INNER, BF_LEFT | BF_RIGHT);
}
