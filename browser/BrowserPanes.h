#pragma once
// What the browser's panes need of one another. A pane reaches another only through the
// process-wide pointers below, each typed as the narrow interface its users need, so no pane
// includes another pane's header; the main window builds the panes and wires their signals.

#include "platform/wintypes/WinTypes.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <vector>

class CFileItem;

// The browser's resource id; its string is the program's title.
constexpr UINT IDR_MAINFRAME = 128;

// The Browse pane as the main window, the address bar and the file list use it: every folder
// change of the browser passes through it, and it keeps the back and forward history.
class IFolderNavigator {
public:
    virtual ~IFolderNavigator() = default;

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

// The address bar as the Browse pane uses it: shows the folder selected.
class IFolderDisplay {
public:
    virtual void SetPath(const QString& folder) = 0;

protected:
    ~IFolderDisplay() = default;
};

// The browser's file list as the Browse pane fills it and the thumbnail-size slider resizes
// its thumbnails.
class IFolderList {
public:
    virtual void FillFolder(const QString& folder) = 0;
    virtual void SetThumbnailSize(int width, int height, BOOL rebuild) = 0;

protected:
    ~IFolderList() = default;
};

// The image basket's list as the file list and its panel use it.
class IImageBasket {
public:
    // Appends copies of the records in their order; paths already in the basket are left out.
    virtual void AddItemCopies(const std::vector<const CFileItem*>& records) = 0;
    // Every record at `oldPath` takes the new path and its display name `newName`.
    virtual void RenamePath(const QString& oldPath, const QString& newPath, const QString& newName) = 0;

protected:
    ~IImageBasket() = default;
};

// The Image Basket pane as the file list's add-to-basket uses it.
class IImageBasketPane {
public:
    // The basket's list; null before the pane is created.
    virtual IImageBasket* GetPendingList() const = 0;

protected:
    ~IImageBasketPane() = default;
};

// The Preview pane as the file-list panel uses it.
class IPicturePreview {
public:
    // Shows the picture at `path`; an empty path clears the preview.
    virtual void ShowImage(const QString& path) = 0;

protected:
    ~IPicturePreview() = default;
};

// A process-wide pointer to a pane through one of its interfaces; it reads null once the pane
// has been destroyed.
template <class Interface>
class CPanePointer {
public:
    template <class Pane>
    CPanePointer& operator=(Pane* pane)
    {
        m_pane = pane;
        m_alive = pane;
        return *this;
    }
    Interface* get() const { return m_alive ? m_pane : nullptr; }
    Interface* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }

private:
    Interface* m_pane = nullptr;
    QPointer<QObject> m_alive;
};

// The Browse pane once it exists.
extern CPanePointer<IFolderNavigator> g_pBrowseBar;
// The address bar once it is created.
extern CPanePointer<IFolderDisplay> g_pPathBar;
// The browser's file list once created.
extern CPanePointer<IFolderList> g_pFileList;
// The Image Basket pane, set by the main window.
extern CPanePointer<IImageBasketPane> g_pImageBasketBar;
// The basket's list once created; the file-list panel renames basket entries through it.
extern CPanePointer<IImageBasket> g_pPendingList;
// The Preview pane once created.
extern CPanePointer<IPicturePreview> g_pPreviewBar;
