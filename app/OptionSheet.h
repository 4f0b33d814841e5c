#pragma once

#include "appcore/Launchers.h"
#include "platform/framework/PropertySheet.h"

class COptionGeneralPage;
class COptionThumbnailPage;
class COptionViewerPage;
class COptionFileAssocPage;

// The program's options: general, thumbnail, viewer and file-type pages, in that order.
class COptionSheet : public CPropertySheet {
    Q_OBJECT
public:
    enum Page {
        PAGE_GENERAL = OPTIONS_GENERAL,
        PAGE_THUMBNAIL = OPTIONS_THUMBNAIL,
        PAGE_VIEWER = OPTIONS_VIEWER,
        PAGE_FILE_TYPES = OPTIONS_FILE_TYPES
    };

    COptionSheet(const QString& caption, QWidget* parent = nullptr, int selectPage = 0);

    // Runs the sheet modally under `parent` with the caption "Application Options", showing
    // `firstPage` first: IDOK or IDCANCEL.
    static int Run(QWidget* parent, int firstPage);

    COptionGeneralPage* m_pageGeneral;
    COptionThumbnailPage* m_pageThumbnail;
    COptionViewerPage* m_pageViewer;
    COptionFileAssocPage* m_pageFileAssoc;
};
