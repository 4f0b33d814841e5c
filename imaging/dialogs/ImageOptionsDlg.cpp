/*
 * Builds a save-options dialog from a list of choices: one radio button per choice in a group box,
 * an optional body a subclass fills, then OK and Cancel. The dialog holds a reference to the
 * caller's option variable. The constructor checks the button matching it, and accept copies the
 * checked button's value back before calling the save function, so Cancel leaves the variable
 * untouched.
 */
#include "imaging/dialogs/ImageOptionsDlg.h"

#include "platform/framework/DataExchange.h"
#include "res/StringTable.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

constexpr UINT IDS_CANCEL = 23807;

} // namespace

CImageOptionsDlg::CImageOptionsDlg(QWidget* parent, int idd, UINT caption, UINT group, std::vector<Choice> choices,
                                   UINT okText, int& value, void (*save)(bool))
    : QDialog(parent), m_value(value), m_save(save), m_choices(std::move(choices))
{
    // Dialog and controls are named after their resource ids, so Item and other lookups by id can
    // find them.
    setObjectName(DialogName(idd));
    setWindowTitle(LoadStringRes(caption));

    auto* box = new QGroupBox(LoadStringRes(group), this);
    auto* radios = new QVBoxLayout(box);
    // m_radios is filled in the same order as m_choices, so one index reaches both a button and
    // its value in CheckValue and CheckedValue.
    for (const Choice& c : m_choices) {
        auto* radio = new QRadioButton(LoadStringRes(c.text), box);
        radio->setObjectName(DlgItemName(c.id));
        radios->addWidget(radio);
        m_radios.push_back(radio);
    }

    auto* ok = new QPushButton(LoadStringRes(okText), this);
    ok->setObjectName(DlgItemName(IDOK));
    ok->setDefault(true);
    auto* cancel = new QPushButton(LoadStringRes(IDS_CANCEL), this);
    cancel->setObjectName(DlgItemName(IDCANCEL));
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(ok, QDialogButtonBox::AcceptRole);
    buttons->addButton(cancel, QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(box);
    m_body = new QVBoxLayout;
    layout->addLayout(m_body);
    layout->addWidget(buttons);
    CheckValue(m_value);
}

void CImageOptionsDlg::accept()
{
    // The variable is set before m_save runs, so the save writes the new value; with no button
    // checked it keeps its old one.
    m_value = CheckedValue(m_value);
    m_save(true);
    QDialog::accept();
}

int CImageOptionsDlg::DoModal()
{
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CImageOptionsDlg::CheckValue(int value)
{
    // Exclusive buttons cannot all be cleared; the group is made free for a moment.
    for (QRadioButton* radio : m_radios)
        radio->setAutoExclusive(false);
    for (std::size_t i = 0; i < m_radios.size(); ++i)
        m_radios[i]->setChecked(m_choices[i].value == value);
    for (QRadioButton* radio : m_radios)
        radio->setAutoExclusive(true);
}

int CImageOptionsDlg::CheckedValue(int current) const
{
    for (std::size_t i = 0; i < m_radios.size(); ++i)
        if (m_radios[i]->isChecked())
            return m_choices[i].value;
    return current;
}
