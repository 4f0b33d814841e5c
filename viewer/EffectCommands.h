#pragma once
// The image view's commands that open an effect dialog. The dialog previews on the view and,
// when it ends with OK, has put the picture from before it back into the view's source; the
// command then copies the dialog's values into EffectParams and runs the same operation once
// more with commit: one undo step. Cancel starts nothing (the dialog restored the picture).

#include "platform/wintypes/WinTypes.h"

#include <memory>

class CEffectDialog;
class CImageEditWnd;

// One command with a dialog: how its dialog is made over the view (told what it needs of the
// picture) and how many of its six values reach EffectParams after OK; the slots beyond keep
// the values of the previous operation, which the worker does not read for this command.
struct EffectDialogCommand {
    UINT id;
    std::unique_ptr<CEffectDialog> (*make)(CImageEditWnd& view);
    int slotsCopied;
};

// Adds the commands to the view's own handlers; without a picture they are off.
void AddEffectDialogCommands(CImageEditWnd& view);
// Runs the command's dialog modally over the view and commits after OK; false when it was
// cancelled or there is no picture.
bool RunEffectDialog(CImageEditWnd& view, const EffectDialogCommand& command);
// The command for `id`, or null.
const EffectDialogCommand* FindEffectDialogCommand(UINT id);
