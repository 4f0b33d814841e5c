/*
 * Dock widget that carries a command id, takes its object name from it, and reports a settable
 * initial size as its size hint.
 */
#include "platform/docking/DockPane.h"

CDockPane::CDockPane(int id, const QString& title, QWidget* parent)
    : QDockWidget(title, parent), m_id(id)
{
    // QMainWindow's saved layouts match dock widgets by object name, for example "pane-7".
    setObjectName(QStringLiteral("pane-%1").arg(id));
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                QDockWidget::DockWidgetFloatable);
}

QSize CDockPane::sizeHint() const
{
    return m_initialSize;
}
