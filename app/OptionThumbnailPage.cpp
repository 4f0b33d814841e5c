/*
 * Shows six thumbnail switches as check boxes and moves them to and from theApp.m_env through the
 * Bindings table. OnInitDialog copies each environment field into its member and then into its
 * box. OnOK copies each box into its member and then into its field, including the hidden box.
 */
#include "app/OptionThumbnailPage.h"

#include "appcore/ViewerApp.h"
#include "res/StringTable.h"

#include <QCheckBox>
#include <QVBoxLayout>

namespace {

enum {
    IDS_PAGE_THUMBNAIL = 22702,
    IDS_SHADOW = 22720,
    IDS_BORDER = 22721,
    IDS_PICTURE_FRAME = 22722,
    IDS_FOLDER_THUMBS = 22723,
    IDS_TOOLTIPS = 22724,
};

} // namespace

COptionThumbnailPage::COptionThumbnailPage(QWidget* parent)
    : CPropertyPage(IDD, LoadStringRes(IDS_PAGE_THUMBNAIL), parent)
{
    // Pairs each dialog id with its caption id, in check-box order. m_checks and Bindings use the
    // same indexes, so this table and Bindings must change together.
    const struct {
        int id;
        int text;   // 0: no text
    } controls[] = {{IDC_SHADOW, IDS_SHADOW},          {IDC_BORDER, IDS_BORDER},
                    {IDC_PICTURE_FRAME, IDS_PICTURE_FRAME}, {IDC_SHELL_MENU, 0},
                    {IDC_FOLDER_THUMBS, IDS_FOLDER_THUMBS}, {IDC_TOOLTIPS, IDS_TOOLTIPS}};
    auto* layout = new QVBoxLayout(this);
    for (int i = 0; i < 6; ++i) {
        m_checks[i] = new QCheckBox(controls[i].text ? LoadStringRes(controls[i].text) : QString(), this);
        m_checks[i]->setObjectName(DlgItemName(controls[i].id));
        layout->addWidget(m_checks[i]);
    }
    // The shell context menu box is kept in the template but neither shown nor usable.
    m_checks[3]->setEnabled(false);
    // Disabling alone would leave a greyed-out box on the page; hiding it as well takes it off the
    // page. OnOK still writes its unchanged state back to the environment.
    m_checks[3]->setVisible(false);
    layout->addStretch(1);
}

std::vector<COptionThumbnailPage::Binding> COptionThumbnailPage::Bindings()
{
    CEnvManager& env = theApp.m_env;
    return {{m_checks[0], &m_bShadow, &env.m_bThumbShadow},
            {m_checks[1], &m_bBorder, &env.m_bThumbBorder},
            {m_checks[2], &m_bPictureFrame, &env.m_bThumbPictureFrame},
            {m_checks[3], &m_bShellContextMenu, &env.m_bShellContextMenu},
            {m_checks[4], &m_bFolderThumbnails, &env.m_bFolderThumbnails},
            {m_checks[5], &m_bListTooltips, &env.m_bListTooltips}};
}

BOOL COptionThumbnailPage::OnInitDialog()
{
    for (const Binding& b : Bindings()) {
        *b.member = *b.field;
        b.check->setChecked(*b.member != 0);
    }
    return TRUE;
}

void COptionThumbnailPage::OnOK()
{
    for (const Binding& b : Bindings()) {
        *b.member = b.check->isChecked() ? 1 : 0;
        *b.field = *b.member;
    }
}
