/*
 * Builds the Preview pane. Create puts a CImagePreviewWnd inside a flat CPaneBorder, makes the
 * border the pane's widget and publishes the pane through g_pPreviewBar; ShowImage forwards paths
 * to the preview.
 */
#include "browser/PreviewBar.h"

#include "appcore/ViewerApp.h"
#include "browser/PaneBorder.h"
#include "controls/ImagePreviewWnd.h"
#include "platform/framework/DataExchange.h"
#include "platform/framework/WindowStyles.h"

CPreviewBar::CPreviewBar(int id, const QString& title, QWidget* parent) : CDockPane(id, title, parent) {}

CPreviewBar::~CPreviewBar()
{
    if (m_wndPreview)
        m_wndPreview->StopAnimation();
}

bool CPreviewBar::Create()
{
    auto* border = new CPaneBorder(CPaneBorder::Flat, this);
    // On a failed Create, the unique_ptr frees the preview and the border is deleted by hand.
    auto preview = std::make_unique<CImagePreviewWnd>();
    if (!preview->Create(WS_CHILD | WS_VISIBLE, RECT{1, 1, 100, 100}, border, IDC_PREVIEW_WND)) {
        delete border;
        return false;
    }
    m_wndPreview = preview.release();
    m_wndPreview->setObjectName(DlgItemName(IDC_PREVIEW_WND));
    // The query reads the app setting each time it is called.
    m_wndPreview->SetAnimateQuery([] { return theApp.m_env.m_bAnimateFrames != 0; });
    border->SetChild(m_wndPreview);
    setWidget(border);
    g_pPreviewBar = this;
    return true;
}

void CPreviewBar::ShowImage(const QString& path)
{
    if (m_wndPreview)
        m_wndPreview->LoadFile(path);
}
