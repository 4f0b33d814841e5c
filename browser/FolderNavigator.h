#pragma once

#include <QString>

// What the browser main window needs of its Browse pane: every folder change passes through
// it, and it keeps the back and forward history.
class CFolderNavigator {
public:
    virtual ~CFolderNavigator() = default;

    // Selects a folder; `push` records the folder left in the back history.
    virtual void SelectFolder(const QString& path, bool push) = 0;
    virtual QString GetSelectedPath() const = 0;

    virtual bool CanGoBack() const = 0;
    virtual bool CanGoForward() const = 0;
    virtual bool CanGoUp() const = 0;
    virtual void GoBack() = 0;
    virtual void GoForward() = 0;
    virtual void GoUp() = 0;
};
