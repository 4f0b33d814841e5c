#pragma once

#include "browser/BrowserPanes.h"

#include <QStringList>
#include <QWidget>

class QComboBox;

// Child id of the drop-down inside the address bar.
constexpr int IDC_PATH_COMBO = 130;

// The address bar above the browser's file list: an editable drop-down showing the current
// folder, with the last ten folders recorded, newest at the top. Return in the text, or
// picking an entry, browses there through the Browse pane; a typed text that names no
// existing folder gets "Please enter a valid path". The history is read from
// "Recent Visited Path"/"Visited Path" when the bar is created (a value that cannot be read
// gives an empty history) and written there when it is destroyed.
//
// The file-list panel creates it: `auto* bar = new CPathBar; bar->Create(WS_CHILD | WS_VISIBLE,
// rect, panel, 125)`; the Browse pane calls SetPath through g_pPathBar.
class CPathBar : public QWidget, public IFolderDisplay {
    Q_OBJECT
public:
    static constexpr int kHistorySize = 10;

    CPathBar();
    ~CPathBar() override;

    // Makes the bar a child of `parent` at `rect` and loads the history; false when it cannot
    // be created.
    BOOL Create(DWORD style, const RECT& rect, QWidget* parent, UINT id);

    // Shows the folder as the text; a folder not yet in the history is recorded.
    void SetPath(const QString& folder) override;
    BOOL IsInHistory(const QString& folder) const;
    // The history, newest first.
    const QStringList& History() const { return m_history; }
    QComboBox* Combo() const { return m_wndCombo; }

    // The stored form of a history: an element count, then each folder as an archived string.
    static QByteArray SaveHistory(const QStringList& history);
    // The folders of a stored history; empty for a value that cannot be read.
    static QStringList LoadHistory(const QByteArray& stored);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void Record(const QString& folder);
    void InsertItem(int index, const QString& folder);
    void OnEndEdit();
    void OnSelChange(int index);

    QComboBox* m_wndCombo;
    QStringList m_history;
    bool m_bLeavingEdit = false;
};
