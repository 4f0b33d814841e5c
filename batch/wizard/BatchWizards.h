#pragma once
// Launchers of the batch wizards. Each builds the wizard sheet with its pages, makes the job
// the application's current batch job for as long as the sheet runs, and deletes the job
// afterwards. The run itself happens inside the sheet, on the output page's Finish.

#include <QString>
#include <QStringList>

class QWidget;

// Format conversion and resizing of `paths` (the basket's convert and resize commands).
void OpenConvertWizard(const QStringList& paths, QWidget* parent = nullptr);
// Automatic levels on `paths`, saved like a conversion.
void OpenAutoLevelsWizard(const QStringList& paths, QWidget* parent = nullptr);
// Each picture of `paths` turned by its own angle on its own background, or all alike.
void OpenRotateWizard(const QStringList& paths, QWidget* parent = nullptr);
// A text and picture watermark drawn onto each picture of `paths`.
void OpenWatermarkWizard(const QStringList& paths, QWidget* parent = nullptr);
// Chosen frames of the multi-frame file `path` as separate pictures.
void OpenExtractFramesWizard(const QString& path, QWidget* parent = nullptr);
