/*
 * Declares the thumbnail options page. Its six BOOL members mirror the check boxes and the
 * environment fields that Binding pairs them with.
 */
#pragma once

#include "platform/framework/PropertyPage.h"

#include <vector>

class QCheckBox;

// Thumbnail options (dialog 217): shadow, border, picture frame, shell context menu (hidden),
// folder thumbnails and list tooltips.
class COptionThumbnailPage : public CPropertyPage {
    Q_OBJECT
public:
    enum {
        IDD = 217,
        IDC_SHADOW = 1188,
        IDC_BORDER = 1189,
        IDC_PICTURE_FRAME = 1190,
        IDC_SHELL_MENU = 1191,
        IDC_FOLDER_THUMBS = 1192,
        IDC_TOOLTIPS = 1193,
    };

    explicit COptionThumbnailPage(QWidget* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override;

    BOOL m_bShadow = 0;
    BOOL m_bBorder = 0;
    BOOL m_bPictureFrame = 0;
    BOOL m_bShellContextMenu = 0;
    BOOL m_bFolderThumbnails = 0;
    BOOL m_bListTooltips = 0;

private:
    // One row of the copy table: the check box, the page's member and the environment field that
    // member mirrors. Bindings builds the rows afresh on each call.
    struct Binding {
        QCheckBox* check;
        BOOL* member;
        BOOL* field;
    };
    std::vector<Binding> Bindings();

    QCheckBox* m_checks[6] = {};
};
