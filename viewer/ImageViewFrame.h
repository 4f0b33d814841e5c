#pragma once
// What the image view asks of the frame around it. The viewer frame implements it; the view
// finds it among its parent widgets, so a view can also live in a stand-in frame.

#include "platform/wintypes/WinTypes.h"

#include <QPoint>
#include <QString>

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
    // The zoom box's selected row, or -1 when the toolbar has no zoom box.
    virtual int GetZoomComboRow() const = 0;
    virtual int GetCurrentIndex() const = 0;
    virtual void SetFrameTitle(const QString& title) = 0;
    // Runs one of the frame's commands (previous, next, full screen) as if chosen.
    virtual void SendFrameCommand(UINT id) = 0;
    // Shows the first pop-up of a menu resource at a screen point with the frame's commands.
    virtual void ShowContextMenu(int menuId, const QPoint& screenPos) = 0;
};
