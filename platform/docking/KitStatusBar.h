#pragma once

#include <QList>
#include <QStatusBar>
#include <QTimer>

class QLabel;
class QProgressBar;

// Indicator ids of the key-state panes; their texts come from the string table.
inline constexpr int ID_INDICATOR_CAPS = 59137;
inline constexpr int ID_INDICATOR_NUM = 59138;
inline constexpr int ID_INDICATOR_SCRL = 59139;

// A status bar of panes named by indicator ids. Id 0 is the separator: the first such pane
// stretches and shows menu and toolbar prompts. Other panes start with the string of their id
// as text and that text's width; the key-state panes show their text only while the key is on.
class CKitStatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit CKitStatusBar(QWidget* parent);

    bool SetIndicators(const QList<int>& ids);
    int PaneCount() const { return static_cast<int>(m_panes.size()); }
    int CommandToIndex(int id) const;

    void SetPaneText(int index, const QString& text);
    QString PaneText(int index) const;
    void SetPaneWidth(int index, int width);
    int PaneWidth(int index) const;
    // Plain panes have no sunken frame.
    void SetPaneStyle(int index, bool plain);

    // A progress bar in a pane; total -1 removes it and gives the pane its text back.
    void EnablePaneProgressBar(int index, long total, bool showText);
    void SetPaneProgress(int index, long position);
    bool HasPaneProgressBar(int index) const;
    long PaneProgress(int index) const;

private:
    struct Pane {
        int id = 0;
        QLabel* label = nullptr;
        QProgressBar* progress = nullptr;
    };

    void UpdateKeyStates();

    QList<Pane> m_panes;
    QTimer m_keyTimer;
};

// Whether a lock key is on, as the keyboard's indicator lights say (Linux input LEDs); false
// when the system does not tell.
bool IsLockKeyOn(int indicatorId);
