#pragma once
// The file dialogs for pictures: opening with the open filter ("All Support Image Files"
// first), saving with the save filter, its JPEG entry chosen and "jpg" added to a name
// without an extension. When saving, a proposed name of a type that cannot be written gets the
// chosen entry's extension, and the name's extension follows the entry the user chooses.

#include <QString>

class QWidget;

// The chosen file, or empty when the user cancelled.
QString GetOpenImagePath(QWidget* parent);
// `proposed` fills the name field (and chooses its folder). Replacing a file is asked first.
// The chosen file, or empty when the user cancelled.
QString GetSaveImagePath(QWidget* parent, const QString& proposed);
