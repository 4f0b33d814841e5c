/*
 * Assembles the options sheet from its general, thumbnail, viewer and file-type pages and runs it
 * modally through Run.
 */
#include "app/OptionSheet.h"

#include "app/OptionFileAssocPage.h"
#include "app/OptionGeneralPage.h"
#include "app/OptionThumbnailPage.h"
#include "app/OptionViewerPage.h"
#include "res/StringTable.h"

namespace {

enum { IDS_OPTIONS_CAPTION = 22700 };

} // namespace

COptionSheet::COptionSheet(const QString& caption, QWidget* parent, int selectPage)
    : CPropertySheet(caption, parent, selectPage),
      m_pageGeneral(new COptionGeneralPage),
      m_pageThumbnail(new COptionThumbnailPage),
      m_pageViewer(new COptionViewerPage),
      m_pageFileAssoc(new COptionFileAssocPage)
{
    setObjectName(QStringLiteral("COptionSheet"));
    AddPage(m_pageGeneral);
    AddPage(m_pageThumbnail);
    AddPage(m_pageViewer);
    AddPage(m_pageFileAssoc);
}

int COptionSheet::Run(QWidget* parent, int firstPage)
{
    // The caption comes from the string table, with the English text as the fallback. The sheet
    // lives on the stack, so it is destroyed once DoModal has returned its result.
    COptionSheet sheet(LoadStringRes(IDS_OPTIONS_CAPTION, QStringLiteral("Application Options")), parent, firstPage);
    return sheet.DoModal();
}
