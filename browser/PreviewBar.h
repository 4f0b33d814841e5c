#pragma once
// The "Preview" pane: a frame around the picture preview window, which shows the file the
// browser list has selected.

#include "browser/BrowserPanes.h"
#include "platform/docking/DockPane.h"

class CImagePreviewWnd;

// Child id of the preview window inside the pane.
constexpr int IDC_PREVIEW_WND = 119;

class CPreviewBar : public CDockPane, public IPicturePreview {
    Q_OBJECT
public:
    CPreviewBar(int id, const QString& title, QWidget* parent);
    // Ends the preview's loading and animation first.
    ~CPreviewBar() override;

    // Makes the preview window; false when it cannot be made.
    bool Create();

    void ShowImage(const QString& path) override;
    CImagePreviewWnd* PreviewWnd() const { return m_wndPreview; }

private:
    CImagePreviewWnd* m_wndPreview = nullptr;
};
