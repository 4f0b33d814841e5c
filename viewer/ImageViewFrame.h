#pragma once
// What the image view asks of the frame around it. The viewer frame implements it; the view
// finds it among its parent widgets, so a view can also live in a stand-in frame.

#include "platform/wintypes/WinTypes.h"

#include <QPoint>
#include <QString>

#include <memory>

class CFileItem;

class IImageViewFrame {
public:
    virtual ~IImageViewFrame() = default;

    virtual void SetPaneText(int pane, const QString& text) = 0;
    // Enables the pane's progress bar (total 100) when it is off, then sets its position.
    virtual void SetProgressPane(int pane, int percent) = 0;
    virtual void ShowProgressPane(bool on) = 0;
    virtual bool IsFullScreen() const = 0;
    // Selects that row of g_zoomPresets in the zoom box without sending a command.
    virtual void SelectZoomItem(int row) = 0;
    // Shows a zoom no row holds: the box has no row selected and shows `text`.
    virtual void ShowZoomText(const QString& text) = 0;
    // The zoom box's selected row, or -1 when the toolbar has no zoom box.
    virtual int GetZoomComboRow() const = 0;
    virtual void SetFrameTitle(const QString& title) = 0;
    // Runs one of the frame's commands (previous, next, full screen) as if chosen.
    virtual void SendFrameCommand(UINT id) = 0;
    // Shows the first pop-up of a menu resource at a screen point with the frame's commands.
    virtual void ShowContextMenu(int menuId, const QPoint& screenPos) = 0;

    // The pictures the viewer steps through.
    virtual int GetCount() const = 0;
    virtual int GetCurrentIndex() const = 0;
    // The full path of entry n; empty outside the list.
    virtual QString PathAt(int n) const = 0;
    // Shows entry n, loaded on the view's worker; false when the user kept unsaved changes.
    virtual bool ShowImageAt(int n) = 0;
    // Puts an entry before entry n; the index keeps naming the entry shown.
    virtual void InsertEntry(int n, std::unique_ptr<CFileItem> item) = 0;
    // Removes entry n; the index is kept inside the list.
    virtual void RemoveEntry(int n) = 0;

    // Closes the viewer and gives the program back to the browser.
    virtual void CloseToBrowser() = 0;
    // Ends the program: the viewer and the browser behind it close.
    virtual void ExitProgram() = 0;
};
