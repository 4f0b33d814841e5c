#pragma once

#include "browser/FolderNavigator.h"

#include <QLabel>

// Stands in a pane, or in the client area, until its own window is built: shows what it
// stands for. As the Browse pane it remembers the selected folder, with no history.
class CPanePlaceholder : public QLabel, public CFolderNavigator {
    Q_OBJECT
public:
    CPanePlaceholder(const QString& text, QWidget* parent);

    void SelectFolder(const QString& path, bool push) override;
    QString GetSelectedPath() const override { return m_path; }
    bool CanGoBack() const override { return false; }
    bool CanGoForward() const override { return false; }
    bool CanGoUp() const override;
    void GoBack() override {}
    void GoForward() override {}
    void GoUp() override;

private:
    QString m_text;
    QString m_path;
};
