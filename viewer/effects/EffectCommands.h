#pragma once
// The image view's commands that open an effect dialog. The dialog previews on the view and,
// when it ends with OK, has put the picture from before it back into the view's source; the
// command then copies the dialog's values into EffectParams and runs the same operation once
// more with commit: one undo step. Cancel starts nothing (the dialog restored the picture).

#include "platform/wintypes/WinTypes.h"

#include <memory>

class CEffectDialog;
class CImageEditWnd;

// The selection outline while a dialog whose previews replace the picture under it is open:
// Pause stops it and starts it again after Cancel; PauseAndErase also erases it at once and
// starts it again after OK as well.
enum class DialogOutline { Keep, Pause, PauseAndErase };
// The selection after OK: cleared (and the outline erased) before the values are taken, or
// after them without a repaint; either way the operation runs on the whole picture.
enum class DialogSelection { Keep, ClearFirst, ClearAfter };

// One command with a dialog: how its dialog is made over the view (told what it needs of the
// picture) and how many of its six values reach EffectParams after OK; the slots beyond keep
// the values of the previous operation, which the worker does not read for this command.
struct EffectDialogCommand {
    UINT id;
    std::unique_ptr<CEffectDialog> (*make)(CImageEditWnd& view);
    int slotsCopied;
    DialogOutline outline = DialogOutline::Keep;
    DialogSelection selection = DialogSelection::Keep;
};

// Adds the commands to the view's own handlers; without a picture they are off.
void AddEffectDialogCommands(CImageEditWnd& view);
// Runs the command's dialog modally over the view and commits after OK; false when it was
// cancelled or there is no picture.
bool RunEffectDialog(CImageEditWnd& view, const EffectDialogCommand& command);
