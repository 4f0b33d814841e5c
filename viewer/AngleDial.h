#pragma once
// Controls the angle dialogs share: a labelled angle dial standing where the dialog's static
// frame for it stands (it carries that static's id), and a labelled number edit.

#include <QString>

class CFlatSliderCtrl;
class QBoxLayout;
class QLineEdit;
class QWidget;

// The dial, already in dial mode, as a direct child of the dialog: it reports to its parent.
CFlatSliderCtrl* AddAngleDial(QWidget* dialog, QBoxLayout* layout, int staticId, const QString& label);
// A row of label, edit and (when given) unit text.
QLineEdit* AddNumberEdit(QWidget* dialog, QBoxLayout* layout, int id, const QString& label,
                         const QString& unit = QString());
