#pragma once

#include "platform/framework/PropertyPage.h"

class QTreeWidget;

// File associations (dialog 221): the fifteen file-type rows with a check box each, checked
// when the row's extensions are all registered to the program. OK registers the checked rows
// and unregisters the others.
class COptionFileAssocPage : public CPropertyPage {
    Q_OBJECT
public:
    enum { IDD = 221, IDC_TYPE_LIST = 1212, IDC_SELECT_ALL = 1213, IDC_SELECT_NONE = 1214 };

    explicit COptionFileAssocPage(QWidget* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override;

    QTreeWidget* m_wndList = nullptr;

private:
    void CheckAll(bool on);
};
