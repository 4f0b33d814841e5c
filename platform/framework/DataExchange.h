#pragma once
// Dialog data exchange: a dialog's members move into its controls (UpdateData(false)) and
// back with validation (UpdateData(true)). Controls are found by their resource id, which
// they carry as object name "control-<id>". A value that cannot be read or lies outside its
// range is told to the user in a message box, the focus goes to its control, and the
// exchange stops there: members read before it keep their new values, later ones their old.
//
//     bool CMyDlg::DoDataExchange(CDataExchange* pDX)
//     {
//         DDX_Check(pDX, IDC_PREVIEW, m_bPreview);
//         DDX_Text(pDX, IDC_SIZE, m_nSize);
//         DDV_MinMaxInt(pDX, m_nSize, 1, 8);
//         return !pDX->Failed();
//     }

#include "platform/wintypes/WinTypes.h"

#include <QSpinBox>
#include <QString>
#include <QWidget>

// The object name of the control with resource id `id`.
QString DlgItemName(int id);
// The object name of the dialog or page made from the template with resource id `id`.
QString DialogName(int id);

// An edit with its up-down as one spin box of range minimum..maximum: the box carries the
// up-down's id and its inner edit the edit's, so both are found by id as in the template.
QSpinBox* CreateSpinEdit(QWidget* parent, int spinId, int editId, int minimum, int maximum);

// The dialog's control with this id, or null.
template <class Control>
Control* FindDlgItem(const QWidget* dialog, int id)
{
    return dialog ? dialog->findChild<Control*>(DlgItemName(id)) : nullptr;
}

class CDataExchange {
public:
    CDataExchange(QWidget* dialog, bool saveAndValidate) : m_pDlgWnd(dialog), m_bSaveAndValidate(saveAndValidate) {}

    // Shows `message`, puts the focus on the last control exchanged and stops the exchange.
    void Fail(const QString& message);
    bool Failed() const { return m_bFailed; }
    // True when the next exchange or validation has to run.
    bool Active() const { return !m_bFailed; }

    QWidget* m_pDlgWnd;
    bool m_bSaveAndValidate;
    QWidget* m_pLastControl = nullptr;

private:
    bool m_bFailed = false;
};

// A check box and a BOOL (0 or 1; a third state reads as 2).
void DDX_Check(CDataExchange* pDX, int id, BOOL& value);
// An edit box and a number; a text that is no number of the type fails.
void DDX_Text(CDataExchange* pDX, int id, int& value);
void DDX_Text(CDataExchange* pDX, int id, UINT& value);
void DDX_Text(CDataExchange* pDX, int id, float& value);
void DDX_Text(CDataExchange* pDX, int id, QString& value);
// Range checks of the value just read; they do nothing while the members go to the controls.
void DDV_MinMaxInt(CDataExchange* pDX, int value, int minimum, int maximum);
void DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT minimum, UINT maximum);
void DDV_MinMaxFloat(CDataExchange* pDX, float value, float minimum, float maximum);
