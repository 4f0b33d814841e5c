/*
 * Builds a status bar whose panes are labels keyed by indicator id and addressed by index once
 * SetIndicators has laid them out. SetIndicators deletes and rebuilds every pane, so an index from
 * CommandToIndex holds only until the next call. Pane setters quietly ignore an index out of
 * range, and pane getters return an empty text, 0 or -1 for one. A progress bar sits inside a
 * pane's label through a layout; the label's text is stashed in a property while the bar is there
 * and restored when it goes. Key-state panes are refreshed by a timer that runs only while at
 * least one such pane exists.
 */
#include "platform/docking/KitStatusBar.h"

#include "res/StringTable.h"

#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>

namespace {

// Lock-key state is polled at this interval because no change notice is used, so a toggle shows up
// within half a second.
constexpr int kKeyPollMs = 500;

bool IsKeyIndicator(int id)
{
    return id == ID_INDICATOR_CAPS || id == ID_INDICATOR_NUM || id == ID_INDICATOR_SCRL;
}

} // namespace

bool IsLockKeyOn(int indicatorId)
{
    QString led;
    switch (indicatorId) {
    case ID_INDICATOR_CAPS: led = QStringLiteral("capslock"); break;
    case ID_INDICATOR_NUM: led = QStringLiteral("numlock"); break;
    case ID_INDICATOR_SCRL: led = QStringLiteral("scrolllock"); break;
    default: return false;
    }
    const QDir leds(QStringLiteral("/sys/class/leds"));
    // LED directories are named "<device>::capslock" and so on, one per keyboard, and any one of
    // them lit counts as on. A missing directory or unreadable brightness file just yields false.
    for (const QString& name : leds.entryList({QStringLiteral("*::") + led}, QDir::Dirs | QDir::System)) {
        QFile brightness(leds.filePath(name) + QStringLiteral("/brightness"));
        // A brightness of 0 means off; any positive value means on.
        if (brightness.open(QIODevice::ReadOnly) && brightness.readAll().trimmed().toInt() > 0)
            return true;
    }
    return false;
}

CKitStatusBar::CKitStatusBar(QWidget* parent) : QStatusBar(parent)
{
    setObjectName(QStringLiteral("statusbar"));
    setSizeGripEnabled(true);
    m_keyTimer.setInterval(kKeyPollMs);
    connect(&m_keyTimer, &QTimer::timeout, this, &CKitStatusBar::UpdateKeyStates);
}

bool CKitStatusBar::SetIndicators(const QList<int>& ids)
{
    for (Pane& pane : m_panes) {
        // The old panes are deleted first, so their labels do not stay in the bar beside the new
        // ones.
        delete pane.label;
        delete pane.progress;
    }
    m_panes.clear();
    bool stretched = false;
    bool keys = false;
    for (int id : ids) {
        Pane pane;
        pane.id = id;
        pane.label = new QLabel(this);
        // Names follow the pane's index, so the third pane is "pane-2".
        pane.label->setObjectName(QStringLiteral("pane-%1").arg(m_panes.size()));
        pane.label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        pane.label->setContentsMargins(2, 0, 2, 0);
        // Only the first id 0 becomes the stretching prompt pane; a later 0 falls to the other
        // branch as a fixed pane with empty text, 10 pixels wide.
        if (id == 0 && !stretched) {
            // The prompt pane: a normal widget, so showMessage() covers it and nothing else.
            stretched = true;
            pane.label->setFrameStyle(QFrame::NoFrame);
            addWidget(pane.label, 1);
        } else {
            const QString text = id ? LoadStringRes(id) : QString();
            // Fixed to the text's width plus 10 for frame and margins: text 40 pixels wide gives a
            // 50-pixel pane. Key panes keep this width while blank, so their neighbours do not
            // shift when a key toggles.
            pane.label->setFixedWidth(pane.label->fontMetrics().horizontalAdvance(text) + 10);
            if (IsKeyIndicator(id)) {
                keys = true;
                // Key panes start blank and keep their text in a property; UpdateKeyStates copies
                // it in only while the key is on.
                pane.label->setProperty("keyText", text);
                pane.label->setAlignment(Qt::AlignCenter);
            } else {
                pane.label->setText(text);
            }
            addPermanentWidget(pane.label);
        }
        m_panes.append(pane);
    }
    // One refresh straight away makes the key panes right before the first tick; with no key panes
    // the timer is stopped.
    if (keys) {
        UpdateKeyStates();
        m_keyTimer.start();
    } else {
        m_keyTimer.stop();
    }
    return true;
}

int CKitStatusBar::CommandToIndex(int id) const
{
    // Returns the first pane with that id, or -1 when none has it.
    for (int i = 0; i < m_panes.size(); ++i)
        if (m_panes[i].id == id)
            return i;
    return -1;
}

void CKitStatusBar::SetPaneText(int index, const QString& text)
{
    if (index < 0 || index >= m_panes.size())
        return;
    m_panes[index].label->setText(text);
    // repaint() paints at once instead of at the next event-loop pass, so the text shows even
    // during long work that blocks the loop.
    m_panes[index].label->repaint();
}

QString CKitStatusBar::PaneText(int index) const
{
    return index >= 0 && index < m_panes.size() ? m_panes[index].label->text() : QString();
}

void CKitStatusBar::SetPaneWidth(int index, int width)
{
    if (index < 0 || index >= m_panes.size())
        return;
    // The width is that of the text area, as the framework counts it; the frame and margins
    // come on top.
    m_panes[index].label->setFixedWidth(width + 6);
}

int CKitStatusBar::PaneWidth(int index) const
{
    // The inverse of SetPaneWidth: a width set to 100 reads back as 100.
    return index >= 0 && index < m_panes.size() ? m_panes[index].label->width() - 6 : 0;
}

void CKitStatusBar::SetPaneStyle(int index, bool plain)
{
    if (index < 0 || index >= m_panes.size())
        return;
    m_panes[index].label->setFrameStyle(plain ? QFrame::NoFrame : (QFrame::Panel | QFrame::Sunken));
}

void CKitStatusBar::EnablePaneProgressBar(int index, long total, bool showText)
{
    if (index < 0 || index >= m_panes.size())
        return;
    Pane& pane = m_panes[index];
    // Any negative total, not just -1, removes the bar.
    if (total < 0) {
        delete pane.label->layout();
        delete pane.progress;
        pane.progress = nullptr;
        // Gives back the text saved when the bar was added.
        pane.label->setText(pane.label->property("savedText").toString());
        return;
    }
    // Only the first call builds the bar and saves the text; a repeat call keeps the same bar and
    // just resets its range and position.
    if (!pane.progress) {
        pane.label->setProperty("savedText", pane.label->text());
        pane.label->clear();
        pane.progress = new QProgressBar(pane.label);
        // In a layout, the bar follows the pane's size.
        auto* layout = new QHBoxLayout(pane.label);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(pane.progress);
    }
    // Positions count from 0 to total: total 200 at position 50 fills a quarter.
    pane.progress->setRange(0, static_cast<int>(total));
    pane.progress->setValue(0);
    pane.progress->setTextVisible(showText);
}

void CKitStatusBar::SetPaneProgress(int index, long position)
{
    if (index >= 0 && index < m_panes.size() && m_panes[index].progress)
        m_panes[index].progress->setValue(static_cast<int>(position));
}

bool CKitStatusBar::HasPaneProgressBar(int index) const
{
    return index >= 0 && index < m_panes.size() && m_panes[index].progress;
}

long CKitStatusBar::PaneProgress(int index) const
{
    // -1 marks a pane without a bar, which a real position of 0 or more can never be.
    return HasPaneProgressBar(index) ? m_panes[index].progress->value() : -1;
}

void CKitStatusBar::UpdateKeyStates()
{
    // Key panes are blanked while their key is off.
    for (Pane& pane : m_panes)
        if (IsKeyIndicator(pane.id))
            pane.label->setText(IsLockKeyOn(pane.id) ? pane.label->property("keyText").toString()
                                                     : QString());
}
