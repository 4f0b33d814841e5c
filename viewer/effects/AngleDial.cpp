/*
 * Builds the two controls the angle dialogs share and adds them to a box layout. One is a fixed
 * square dial created as a direct child of the dialog under the given id. The other is a row
 * holding a label, a narrow line edit and an optional unit label.
 */
#include "viewer/effects/AngleDial.h"

#include "controls/FlatSliderCtrl.h"
#include "platform/framework/DataExchange.h"
#include "platform/framework/WindowStyles.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace {

constexpr int kDialSize = 90;

} // namespace

CFlatSliderCtrl* AddAngleDial(QWidget* dialog, QBoxLayout* layout, int staticId, const QString& label)
{
    if (!label.isEmpty())
        layout->addWidget(new QLabel(label, dialog));
    auto* dial = new CFlatSliderCtrl;
    dial->Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(0, 0, kDialSize, kDialSize), dialog,
                 static_cast<UINT>(staticId));
    // The object name is made from the id, which gives the control the id the dialog's data
    // exchange uses.
    dial->setObjectName(DlgItemName(staticId));
    dial->setFixedSize(kDialSize, kDialSize);
    dial->SetMode(CFlatSliderCtrl::ModeDial);
    layout->addWidget(dial, 0, Qt::AlignHCenter);
    return dial;
}

QLineEdit* AddNumberEdit(QWidget* dialog, QBoxLayout* layout, int id, const QString& label, const QString& unit)
{
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(label, dialog));
    auto* edit = new QLineEdit(dialog);
    edit->setObjectName(DlgItemName(id));
    edit->setMaximumWidth(72);
    row->addWidget(edit);
    if (!unit.isEmpty())
        row->addWidget(new QLabel(unit, dialog));
    row->addStretch(1);
    layout->addLayout(row);
    return edit;
}
