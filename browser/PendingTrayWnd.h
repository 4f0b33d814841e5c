#pragma once
// The image basket: its list of pictures on the left and three buttons on the right. Remove
// takes the selected pictures out (or, asked first, all of them); Print prints every picture;
// Process opens a menu of the e-mail and batch wizards, which run on every picture in basket
// order. The buttons are enabled exactly while the basket holds a picture (and, for Print and
// the Process menu's entries, while their launcher is plugged in).

#include "platform/framework/core/WindowMessage.h"

#include <QWidget>

class CPendingListCtrl;
class QMenu;
class QPushButton;

enum PendingTrayId {
    IDC_PENDING_LIST = 110,
    IDC_PENDING_REMOVE = 111,
    IDC_PENDING_PRINT = 113,
    IDC_PENDING_PROCESS = 121,
    IDR_PENDING_PROCESS_MENU = 212,
    ID_PROCESS_EMAIL = 32975,
    ID_PROCESS_RESIZE = 33039,
    ID_PROCESS_CONVERT = 32970,
    ID_PROCESS_WATERMARK = 32971,
    ID_PROCESS_ROTATE = 32973,
    ID_PROCESS_AUTO_LEVELS = 32974,
    IDS_REMOVE_ALL_QUESTION = 61205,
    IDS_PROCESS_TIP = 61216,
    IDS_REMOVE_TIP = 61217,
    IDS_PRINT_TIP = 61218,
};

class CPendingTrayWnd : public QWidget {
public:
    CPendingTrayWnd();
    ~CPendingTrayWnd() override;

    // Makes the window a child of parent at rect with its list and buttons; false when one of
    // them cannot be made.
    bool Create(DWORD style, const RECT& rect, QWidget* parent, UINT id);

    CPendingListCtrl* PendingList() const { return m_wndList; }
    QPushButton* RemoveButton() const { return m_btnRemove; }
    QPushButton* PrintButton() const { return m_btnPrint; }
    QPushButton* ProcessButton() const { return m_btnProcess; }
    QMenu* ProcessMenu() const { return m_processMenu; }

    void OnRemove();
    void OnPrint();
    // A command of the Process menu; 0 (no choice) does nothing.
    void OnProcess(UINT command);

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void Layout();
    void UpdateButtons(int itemCount);
    void UpdateProcessMenu();

    QPushButton* m_btnRemove = nullptr;
    QPushButton* m_btnPrint = nullptr;
    QPushButton* m_btnProcess = nullptr;
    QMenu* m_processMenu = nullptr;
    CPendingListCtrl* m_wndList = nullptr;
};
