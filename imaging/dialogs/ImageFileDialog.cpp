#include "imaging/dialogs/ImageFileDialog.h"

#include "imaging/ImageFormats.h"

#include <QFileDialog>

namespace {

QString Ask(QFileDialog& dialog)
{
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

}   // namespace

QString GetOpenImagePath(QWidget* parent)
{
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(ToQtFileDialogFilters(g_szImageFilters[IMAGE_FILTER_OPEN]));
    return Ask(dialog);
}

QString GetSaveImagePath(QWidget* parent, const QString& proposed)
{
    const QStringList filters = ToQtFileDialogFilters(g_szImageFilters[IMAGE_FILTER_SAVE]);
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters(filters);
    if (filters.size() > 1)
        dialog.selectNameFilter(filters[1]);
    dialog.setDefaultSuffix(QStringLiteral("jpg"));
    if (!proposed.isEmpty())
        dialog.selectFile(proposed);
    return Ask(dialog);
}
