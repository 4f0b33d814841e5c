#pragma once
// Controls the angle dialogs share: a labelled angle dial standing where the dialog's static
// frame for it stands (it carries that static's id), and a labelled number edit.

#include <QString>

class CFlatSliderCtrl;
class QBoxLayout;
class QLineEdit;
class QWidget;

// The rotation and radial blur take a typed angle outside one turn as it stands, up to this
// many degrees either way: their parameters carry hundredths of a degree as an int.
constexpr float kMaxTypedAngle = 100000;

// The dial, already in dial mode, as a direct child of the dialog: it reports to its parent.
CFlatSliderCtrl* AddAngleDial(QWidget* dialog, QBoxLayout* layout, int staticId, const QString& label);
// A row of label, edit and (when given) unit text.
QLineEdit* AddNumberEdit(QWidget* dialog, QBoxLayout* layout, int id, const QString& label,
                         const QString& unit = QString());
