#pragma once
// A property sheet: pages as tabs over OK and Cancel, with the page rules of CPropertyPage.

#include "platform/framework/PropertyPage.h"

#include <QDialog>

#include <vector>

class QTabWidget;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;

class CPropertySheet : public QDialog {
    Q_OBJECT
public:
    CPropertySheet(const QString& caption, QWidget* parent = nullptr, int selectPage = 0);

    // Pages are shown in the order added; the sheet takes ownership.
    void AddPage(CPropertyPage* page);
    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    CPropertyPage* GetPage(int index) const;
    int GetActiveIndex() const;
    CPropertyPage* GetActivePage() const { return GetPage(GetActiveIndex()); }
    // False when the page being left refuses.
    bool SetActivePage(int index);

    // Runs the sheet modally: IDOK or IDCANCEL.
    int DoModal();

    void accept() override;
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OnTabChanged(int index);

    QTabWidget* m_tabs = nullptr;
    std::vector<CPropertyPage*> m_pages;
    int m_nStartPage = 0;
    int m_nShownPage = -1;
    bool m_bSwitching = false;
};
