#pragma once
// The work of the upper floors that the lower ones start: the two kinds of top-level frame,
// the application's own dialogs, and what the browser's file list and image basket hand to the
// viewer, batch, print and mail libraries. The program plugs these in at start-up; null
// leaves the command that needs one disabled (or, for a frame, makes its opening fail).

#include "platform/wintypes/WinTypes.h"

#include <QString>
#include <QStringList>

#include <map>
#include <vector>

class CFileItem;
class QWidget;

// The pages of the options sheet, in their order.
enum OptionsPage { OPTIONS_GENERAL = 0, OPTIONS_THUMBNAIL = 1, OPTIONS_VIEWER = 2, OPTIONS_FILE_TYPES = 3 };

struct Launchers {
    // --- Frames and start-up -------------------------------------------------------------
    // Builds, loads and opens the browser main window; `startFolder` empty means the
    // start-folder rule. Null when the frame cannot be created.
    QWidget* (*createBrowser)(const QString& startFolder) = nullptr;
    // The one way a viewer frame is made: builds it on `paths` with `current` shown, makes it
    // m_pViewerFrame and the main window, hides the window that was the main window (the
    // browser; none at start-up) and shows the viewer. An open viewer takes the new list
    // instead. Null on failure, with the browser left as it was.
    QWidget* (*createViewer)(const QStringList& paths, int current) = nullptr;
    // Removes every file-type association (the "u" switch).
    void (*unregisterFileTypes)() = nullptr;

    // --- The application's dialogs -------------------------------------------------------
    // The options sheet under `parent` showing `firstPage` (an OptionsPage) first: IDOK or
    // IDCANCEL.
    int (*showOptions)(QWidget* parent, int firstPage) = nullptr;
    void (*showAbout)(QWidget* parent) = nullptr;
    void (*showDonation)(QWidget* parent) = nullptr;
    // Whether the donation reminder shows at start-up.
    bool (*donationAtStartup)() = nullptr;

    // --- The browser's file list and image basket -----------------------------------------
    // The print dialog on the records, then the run; returns when it has ended.
    void (*printImages)(const std::vector<CFileItem*>& items, QWidget* parent) = nullptr;
    // The send-pictures wizard on pictures by their full paths.
    void (*openEmailWizard)(const QStringList& paths, QWidget* parent) = nullptr;
    // The in-place transform job of `code` on the files, run modally in the batch progress
    // dialog as the application's current job.
    void (*transformFiles)(int code, const QString& title, const QStringList& paths, QWidget* parent) = nullptr;
    // The slide show over the list's records (kept by pointer).
    void (*slideShow)(const std::vector<CFileItem*>* items) = nullptr;
    // The slide-show settings dialog; true when it ended with its play button.
    bool (*slideShowSettings)(QWidget* parent) = nullptr;
    // The properties dialog of one record.
    void (*showProperties)(CFileItem* item, QWidget* parent) = nullptr;
    // The frame-extraction wizard on one file.
    void (*extractFrames)(const QString& path, QWidget* parent) = nullptr;
    // The picture of a file on the clipboard as a device-independent bitmap; what went wrong
    // (the picture could not be read, or the clipboard refused it), empty when it is there.
    QString (*copyPicture)(const QString& path) = nullptr;
    // The batch wizards of the image basket's Process menu by their command, on pictures by
    // their full paths; each runs modally and leaves no current job behind.
    using BatchWizard = void (*)(const QStringList& paths, QWidget* parent);
    std::map<UINT, BatchWizard> batchWizards;

    BatchWizard FindBatchWizard(UINT command) const
    {
        const auto found = batchWizards.find(command);
        return found == batchWizards.end() ? nullptr : found->second;
    }
};

extern Launchers g_launchers;

// Runs the options sheet through its launcher: IDCANCEL when none is plugged in.
int ShowOptions(QWidget* parent, int firstPage);
