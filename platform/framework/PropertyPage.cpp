#include "platform/framework/PropertyPage.h"

#include "res/StringTable.h"

#include <QLineEdit>
#include <QMessageBox>

namespace {

enum FrameworkStringId {
    AFX_IDP_PARSE_INT = 61712,
    AFX_IDP_PARSE_INT_RANGE = 61713,
};

} // namespace

CPropertyPage::CPropertyPage(UINT templateId, const QString& caption, QWidget* parent)
    : QWidget(parent), m_nIDTemplate(templateId), m_strCaption(caption)
{
    setObjectName(QStringLiteral("dialog-%1").arg(templateId));
}

QString CPropertyPage::ControlName(int id)
{
    return QStringLiteral("control-%1").arg(id);
}

void CPropertyPage::EnsureInitialized()
{
    if (m_bInitialized)
        return;
    m_bInitialized = true;
    OnInitDialog();
}

BOOL CPropertyPage::OnApply()
{
    OnOK();
    return TRUE;
}

bool CPropertyPage::ValidateIntRange(QLineEdit* edit, int min, int max, int& value)
{
    bool ok = false;
    const qlonglong number = edit->text().trimmed().toLongLong(&ok);
    QString message;
    if (!ok)
        message = LoadStringRes(AFX_IDP_PARSE_INT, QStringLiteral("Please enter an integer."));
    else if (number < min || number > max)
        message = LoadStringRes(AFX_IDP_PARSE_INT_RANGE, QStringLiteral("Please enter an integer between %1 and %2."))
                      .arg(min)
                      .arg(max);
    if (message.isEmpty()) {
        value = static_cast<int>(number);
        return true;
    }
    QMessageBox box(QMessageBox::Warning, LoadStringRes(57344, QStringLiteral("Lumrix Viewer")), message, QMessageBox::Ok,
                    this);
    box.exec();
    edit->setFocus();
    edit->selectAll();
    return false;
}
