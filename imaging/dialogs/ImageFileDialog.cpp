#include "imaging/dialogs/ImageFileDialog.h"

#include "imaging/ImageFormats.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// The extensions of a dialog filter, lower case: "JPEG Files(*.jpg,*.jpeg) (*.jpg *.jpeg)"
// gives jpg and jpeg, the first being the one a new name takes.
QStringList FilterExtensions(const QString& filter)
{
    static const QRegularExpression pattern(QStringLiteral("\\*\\.(\\w+)"));
    QStringList extensions;
    for (const QRegularExpressionMatch& match : pattern.globalMatch(filter))
        if (!extensions.contains(match.captured(1).toLower()))
            extensions << match.captured(1).toLower();
    return extensions;
}

// `path` with its extension made one of the filter's, unless it is one already.
QString WithFilterExtension(const QString& path, const QString& filter)
{
    const QStringList extensions = FilterExtensions(filter);
    const QFileInfo file(path);
    if (extensions.isEmpty() || extensions.contains(file.suffix().toLower()))
        return path;
    const QString name = file.fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString base = dot > 0 ? name.left(dot) : name;
    return file.dir().filePath(base + u'.' + extensions.first());
}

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
    // A name of a type that cannot be written takes the chosen type's extension, and the name
    // follows the type the user chooses.
    if (!proposed.isEmpty())
        dialog.selectFile(CanSaveImageFormat(proposed) ? proposed : WithFilterExtension(proposed, dialog.selectedNameFilter()));
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& filter) {
        const QString name = dialog.selectedFiles().value(0);
        if (!name.isEmpty() && !QFileInfo(name).isDir())
            dialog.selectFile(WithFilterExtension(name, filter));
    });
    return Ask(dialog);
}
