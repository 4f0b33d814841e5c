/*
 * Supplies the default questions file operations put to the user, and runs an operation under its
 * progress dialog with a report at the end. UserFileOpQuestions holds one shared set, built from
 * DefaultQuestions on first use; callers may replace its members through the returned reference.
 * RunFileOperation reads askOverwrite from that set when it builds the dialog, so a replacement
 * counts for operations started afterwards. After the dialog returns, a box appears only when a
 * source failed or the user stopped, listing a file-count summary, the stop note and the first
 * error.
 */
#include "platform/fileops/dialogs/FileOpQuestions.h"

#include "platform/framework/PlainMessageBox.h"
#include "res/StringTable.h"

#include <QApplication>
#include <QFileDialog>

namespace {

// The program's own texts for the questions the desktop's file operations would ask, and the
// captions of its boxes: the program's title and "Error".
constexpr UINT IDS_PROGRAM_TITLE = 128;
constexpr UINT IDS_ERROR_CAPTION = 22300;
constexpr UINT IDS_REPLACE_FILE = 61900;
constexpr UINT IDS_DELETE_TO_TRASH = 61901;
constexpr UINT IDS_DELETE_FOR_GOOD = 61902;
constexpr UINT IDS_FILEOP_CANCELLED = 61907;
constexpr UINT IDS_COPY_SUMMARY = 61906;
constexpr UINT IDS_MOVE_SUMMARY = 61908;
constexpr UINT IDS_DELETE_SUMMARY = 61909;

FileOpQuestions DefaultQuestions()
{
    FileOpQuestions q;
    q.chooseFolder = [](QWidget* parent, const QString& title) {
        return QFileDialog::getExistingDirectory(parent, title, QString(), QFileDialog::ShowDirsOnly);
    };
    // No is the default button, so Enter skips rather than replaces; any answer other than Yes or
    // No, such as Cancel or Escape, is taken as Cancel.
    q.askOverwrite = [](QWidget* parent, const QString& target) {
        const auto answer = CPlainMessageBox::Show(parent, QMessageBox::Question, LoadStringRes(IDS_PROGRAM_TITLE),
            LoadStringRes(IDS_REPLACE_FILE, QStringLiteral("Replace %1?")).arg(target),
            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::No);
        return answer == QMessageBox::Yes ? OverwriteAnswer::Replace
               : answer == QMessageBox::No ? OverwriteAnswer::Skip
                                           : OverwriteAnswer::Cancel;
    };
    // The default is No, so a delete needs an explicit Yes; the loaded text takes the entry count
    // as its %1.
    q.confirmDelete = [](QWidget* parent, int count, bool toTrash) {
        const QString text = LoadStringRes(toTrash ? IDS_DELETE_TO_TRASH : IDS_DELETE_FOR_GOOD).arg(count);
        return CPlainMessageBox::Show(parent, QMessageBox::Question, LoadStringRes(IDS_PROGRAM_TITLE), text,
                                      QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
               == QMessageBox::Yes;
    };
    // Reads the keyboard as it is at the moment of the call, not the modifiers of the last event,
    // so it reflects Shift as held when the delete is asked.
    q.shiftHeld = [] { return QApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier); };
    return q;
}

// How many files went and how many stayed where they were, counted file by file (a folder
// stopped half-way is neither done nor left whole).
QString Summary(const FileOpResult& result)
{
    // Picks the text by kind; the fallback takes files done as %1 and FilesLeft as %2. Example: 10
    // files under the sources with 7 done gives "7 files done, 3 files left where they were."
    const UINT id = result.kind == FileOpKind::Copy   ? IDS_COPY_SUMMARY
                    : result.kind == FileOpKind::Move ? IDS_MOVE_SUMMARY
                                                      : IDS_DELETE_SUMMARY;
    return LoadStringRes(id, QStringLiteral("%1 files done, %2 files left where they were."))
        .arg(result.filesDone)
        .arg(result.FilesLeft());
}

}   // namespace

FileOpQuestions& UserFileOpQuestions()
{
    // A function-local static, built once on the first call; every caller shares the same object,
    // so a change made through the reference is seen by later calls.
    static FileOpQuestions questions = DefaultQuestions();
    return questions;
}

void RunFileOperation(QWidget* owner, const QString& title, CFileOperationDlg::Work work)
{
    CFileOperationDlg dialog(title, std::move(work), UserFileOpQuestions().askOverwrite, owner);
    const FileOpResult result = dialog.Run();
    // A clean run ends silently; a run that failed, was stopped, or both, goes on to the box.
    if (result.Succeeded() && !result.cancelled)
        return;
    QStringList lines{Summary(result)};
    if (result.cancelled)
        lines << LoadStringRes(IDS_FILEOP_CANCELLED, QStringLiteral("Stopped."));
    if (!result.error.isEmpty())
        lines << result.error;
    // The caption says Error only when some source failed; a stop without a failure keeps the
    // program title.
    const UINT caption = result.Succeeded() ? IDS_PROGRAM_TITLE : IDS_ERROR_CAPTION;
    CPlainMessageBox box(QMessageBox::Information, LoadStringRes(caption), lines.join(u'\n'), QMessageBox::Ok, owner);
    box.exec();
}

void TransferToChosenFolder(QWidget* owner, const QStringList& paths, bool move)
{
    const QString folder = UserFileOpQuestions().chooseFolder(owner, QStringLiteral("Copy the image to the folder:"));
    // An empty folder means the chooser was cancelled; then nothing runs and no box appears, and
    // an empty selection is dropped the same way.
    if (folder.isEmpty() || paths.isEmpty())
        return;
    // The folder tree's model follows the file system itself, so it needs no refresh.
    RunFileOperation(owner, QStringLiteral("Copy files..."), [paths, folder, move](const FileOpHooks& hooks) {
        // The paths, the folder and the flag are captured by value, so the worker reads its own
        // copies.
        return move ? MoveFiles(paths, folder, hooks) : CopyFiles(paths, folder, hooks);
    });
}
