/*
 * Moves values between dialog controls and variables and checks them. Each DDX function finds the
 * control by id, records it as the last control, and either fills it (m_bSaveAndValidate false) or
 * reads it back into the variable; each DDV function checks a value just read. A failed parse or
 * range check goes through Fail, which marks the exchange failed, shows a warning and puts focus
 * back on the last control. Every function returns at once while Active is false.
 */
#include "platform/framework/DataExchange.h"

#include "platform/framework/PlainMessageBox.h"
#include "res/StringTable.h"

#include <QAbstractButton>
#include <QLineEdit>

#include <limits>

namespace {

enum : UINT {
    IDS_PARSE_INT = 61712,
    IDS_PARSE_REAL = 61713,
    IDS_PARSE_INT_RANGE = 61714,
    IDS_PARSE_REAL_RANGE = 61715,
    IDS_PARSE_UINT = 61719,
};

// The control is recorded even when not found, so a later Fail focuses nothing rather than an
// earlier control.
QLineEdit* PrepareEdit(CDataExchange* pDX, int id)
{
    auto* edit = FindDlgItem<QLineEdit>(pDX->m_pDlgWnd, id);
    pDX->m_pLastControl = edit;
    return edit;
}

// Reads the edit's text into `value` with `parse`, or shows `error` and fails.
template <class T, class Parse>
void ExchangeNumber(CDataExchange* pDX, int id, T& value, Parse parse, const QString& shown, UINT error)
{
    if (!pDX->Active())
        return;
    QLineEdit* edit = PrepareEdit(pDX, id);
    if (!edit)
        return;
    // Loading: the shown text is written and the variable is left as it is.
    if (!pDX->m_bSaveAndValidate) {
        edit->setText(shown);
        return;
    }
    bool ok = false;
    // Spaces around the text are trimmed before parsing, so " 12 " reads as 12; a failed parse
    // leaves the variable unchanged.
    const T read = parse(edit->text().trimmed(), &ok);
    // Fail returns void, so this one statement both reports the error and ends the read.
    if (!ok)
        return pDX->Fail(LoadStringRes(error));
    value = read;
}

void FailRange(CDataExchange* pDX, UINT text, const QString& minimum, const QString& maximum)
{
    pDX->Fail(LoadStringRes(text).arg(minimum, maximum));
}

QString FloatText(float value)
{
    // digits10 for float is 6, so 0.1f shows as 0.1 rather than a longer expansion.
    return QString::number(value, 'g', std::numeric_limits<float>::digits10);
}

}   // namespace

QString DlgItemName(int id)
{
    // Controls are named from their ids; id 1000 gives "control-1000".
    return QStringLiteral("control-%1").arg(id);
}

QString DialogName(int id)
{
    return QStringLiteral("dialog-%1").arg(id);
}

QSpinBox* CreateSpinEdit(QWidget* parent, int spinId, int editId, int minimum, int maximum)
{
    auto* spin = new QSpinBox(parent);
    spin->setObjectName(DlgItemName(spinId));
    spin->setRange(minimum, maximum);
    // The spin box's inner line edit is named with the edit id, so a lookup of editId finds the
    // line edit that holds the typed number.
    spin->findChild<QLineEdit*>()->setObjectName(DlgItemName(editId));
    return spin;
}

void CDataExchange::Fail(const QString& message)
{
    m_bFailed = true;
    CPlainMessageBox::Show(m_pDlgWnd, QMessageBox::Warning, CPlainMessageBox::AppTitle(), message);
    if (m_pLastControl) {
        m_pLastControl->setFocus();
        // A line edit also has its text selected, so typing replaces the refused entry.
        if (auto* edit = qobject_cast<QLineEdit*>(m_pLastControl))
            edit->selectAll();
    }
}

void DDX_Check(CDataExchange* pDX, int id, BOOL& value)
{
    if (!pDX->Active())
        return;
    auto* box = FindDlgItem<QAbstractButton>(pDX->m_pDlgWnd, id);
    pDX->m_pLastControl = box;
    if (!box)
        return;
    // Saving stores TRUE or FALSE only; loading checks the box for any nonzero value.
    if (pDX->m_bSaveAndValidate)
        value = box->isChecked() ? TRUE : FALSE;
    else
        box->setChecked(value != FALSE);
}

void DDX_Text(CDataExchange* pDX, int id, int& value)
{
    ExchangeNumber(pDX, id, value, [](const QString& t, bool* ok) { return t.toInt(ok); }, QString::number(value),
                   IDS_PARSE_INT);
}

void DDX_Text(CDataExchange* pDX, int id, UINT& value)
{
    // toUInt refuses a leading minus, so "-1" fails with the unsigned message instead of wrapping.
    ExchangeNumber(pDX, id, value, [](const QString& t, bool* ok) { return t.toUInt(ok); }, QString::number(value),
                   IDS_PARSE_UINT);
}

void DDX_Text(CDataExchange* pDX, int id, float& value)
{
    ExchangeNumber(pDX, id, value, [](const QString& t, bool* ok) { return t.toFloat(ok); }, FloatText(value),
                   IDS_PARSE_REAL);
}

void DDX_Text(CDataExchange* pDX, int id, QString& value)
{
    if (!pDX->Active())
        return;
    QLineEdit* edit = PrepareEdit(pDX, id);
    if (!edit)
        return;
    if (pDX->m_bSaveAndValidate)
        value = edit->text();
    else
        edit->setText(value);
}

void DDV_MinMaxInt(CDataExchange* pDX, int value, int minimum, int maximum)
{
    // Checked only when saving; both ends are inclusive, so a range of 1 to 10 accepts 1 and 10.
    if (pDX->m_bSaveAndValidate && pDX->Active() && (value < minimum || value > maximum))
        FailRange(pDX, IDS_PARSE_INT_RANGE, QString::number(minimum), QString::number(maximum));
}

void DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT minimum, UINT maximum)
{
    if (pDX->m_bSaveAndValidate && pDX->Active() && (value < minimum || value > maximum))
        FailRange(pDX, IDS_PARSE_INT_RANGE, QString::number(minimum), QString::number(maximum));
}

void DDV_MinMaxFloat(CDataExchange* pDX, float value, float minimum, float maximum)
{
    // Written so that a typed "nan", which lies in no range, is refused too.
    if (pDX->m_bSaveAndValidate && pDX->Active() && !(value >= minimum && value <= maximum))
        FailRange(pDX, IDS_PARSE_REAL_RANGE, FloatText(minimum), FloatText(maximum));
}
