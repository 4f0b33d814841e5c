#include "browser/PanePlaceholder.h"

#include <QDir>

CPanePlaceholder::CPanePlaceholder(const QString& text, QWidget* parent)
    : QLabel(text, parent), m_text(text)
{
    setAlignment(Qt::AlignCenter);
    setWordWrap(true);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    setForegroundRole(QPalette::Mid);
    setMinimumSize(40, 40);
}

void CPanePlaceholder::SelectFolder(const QString& path, bool)
{
    m_path = path;
    setText(m_text + QStringLiteral("\n\n") + QDir::toNativeSeparators(path));
}

bool CPanePlaceholder::CanGoUp() const
{
    return !m_path.isEmpty() && !QDir(m_path).isRoot();
}

void CPanePlaceholder::GoUp()
{
    if (CanGoUp())
        SelectFolder(QFileInfo(m_path).absolutePath(), true);
}
