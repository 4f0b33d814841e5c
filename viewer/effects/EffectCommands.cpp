/*
 * Lists each effect command with how its dialog is made, how many of its values are copied, and
 * how the selection outline and the selection are handled, then registers every entry on the image
 * view. RunEffectDialog is the one path for each listed command. It makes the dialog, pauses the
 * outline as asked and runs the dialog modally. On OK it copies the values into EffectParams,
 * handles the selection, restores the view's source and starts the operation with commit. Levels
 * is registered apart from the table.
 */
#include "viewer/effects/EffectCommands.h"

#include "res/StringTable.h"
#include "viewer/effects/BrightnessContrastDlg.h"
#include "viewer/effects/ColorBalanceDlg.h"
#include "viewer/core/EffectParams.h"
#include "viewer/effects/EmbossDlg.h"
#include "viewer/effects/GammaDlg.h"
#include "viewer/effects/HueSaturationDlg.h"
#include "viewer/ImageEditWnd.h"
#include "viewer/effects/ImageSizeDlg.h"
#include "viewer/effects/LevelsDlg.h"
#include "viewer/effects/MotionBlurDlg.h"
#include "viewer/effects/OilPaintDlg.h"
#include "viewer/effects/OneValueEffectDlg.h"
#include "viewer/effects/RadialBlurDlg.h"
#include "viewer/effects/RotateDlg.h"
#include "viewer/effects/SkewDlg.h"
#include "viewer/ViewerCommands.h"

#include <algorithm>
#include <iterator>

namespace {

// For dialogs that need nothing but the view as their parent.
template <class Dialog>
std::unique_ptr<CEffectDialog> Make(CImageEditWnd& view)
{
    return std::make_unique<Dialog>(&view);
}

// The one-value dialog under a title from the string table, or its built-in fallback.
template <UINT Command, UINT TitleId>
std::unique_ptr<CEffectDialog> MakeOneValue(CImageEditWnd& view)
{
    static constexpr const char* kFallbacks[] = {"Frosted Glass", "Pencil Painting", "Dilate",
                                                 "Mosaic",        "Swirl Effect",    "Gaussian Blur"};
    // The titles are six strings in a row; the string after them is a shell verb's.
    static_assert(TitleId >= 61229 && TitleId - 61229 < std::size(kFallbacks), "not a one-value effect's title");
    // TitleId - 61229 picks the fallback in the order of the titles, so 61232 gives "Mosaic".
    const QString title = LoadStringRes(TitleId, QString::fromLatin1(kFallbacks[TitleId - 61229]));
    return std::make_unique<COneValueEffectDlg>(title, Command, &view);
}

std::unique_ptr<CEffectDialog> MakeThreshold(CImageEditWnd& view)
{
    // This title has no string of its own and keeps its spelling.
    return std::make_unique<COneValueEffectDlg>(QStringLiteral("Threashold"), ID_IMAGE_THRESHOLD, &view);
}

// The skew dialog is told the picture's size; make runs only after RunEffectDialog has checked
// HasImage.
std::unique_ptr<CEffectDialog> MakeSkew(CImageEditWnd& view)
{
    auto dlg = std::make_unique<CSkewDlg>(&view);
    const CImageEx* image = view.GetImage();
    dlg->m_nImageWidth = static_cast<int>(image->GetWidth());
    dlg->m_nImageHeight = static_cast<int>(image->GetHeight());
    return dlg;
}

std::unique_ptr<CEffectDialog> MakeImageSize(CImageEditWnd& view)
{
    auto dlg = std::make_unique<CImageSizeDlg>(&view);
    const CImageEx* image = view.GetImage();
    dlg->m_nWidth = static_cast<int>(image->GetWidth());
    dlg->m_nHeight = static_cast<int>(image->GetHeight());
    return dlg;
}

// The colour dialogs copy 4 values, free rotation 5 and the rest 6; the outline and selection
// handling default to Keep.
constexpr EffectDialogCommand kCommands[] = {
    {ID_IMAGE_LIGHT, Make<CBrightnessContrastDlg>, 4},
    {ID_IMAGE_COLOR_BALANCE, Make<CColorBalanceDlg>, 4},
    {ID_IMAGE_HSL, Make<CHueSaturationDlg>, 4},
    {ID_IMAGE_GAMMA, Make<CGammaDlg>, 6},
    {ID_IMAGE_NOISE, Make<COneValueEffectDlg>, 6},
    {ID_IMAGE_OIL_PAINT, Make<COilPaintDlg>, 6},
    {ID_IMAGE_JITTER, MakeOneValue<ID_IMAGE_JITTER, 61229>, 6},
    {ID_IMAGE_ERODE, MakeOneValue<ID_IMAGE_ERODE, 61230>, 6},
    {ID_IMAGE_DILATE, MakeOneValue<ID_IMAGE_DILATE, 61231>, 6},
    {ID_IMAGE_MOSAIC, MakeOneValue<ID_IMAGE_MOSAIC, 61232>, 6},
    {ID_IMAGE_THRESHOLD, MakeThreshold, 6, DialogOutline::Pause, DialogSelection::ClearFirst},
    {ID_IMAGE_SKEW, MakeSkew, 6, DialogOutline::PauseAndErase},
    {ID_IMAGE_SWIRL, MakeOneValue<ID_IMAGE_SWIRL, 61233>, 6},
    {ID_IMAGE_GAUSSIAN_BLUR, MakeOneValue<ID_IMAGE_GAUSSIAN_BLUR, 61234>, 6},
    {ID_IMAGE_MOTION_BLUR, Make<CMotionBlurDlg>, 6},
    {ID_IMAGE_EMBOSS, Make<CEmbossDlg>, 6},
    {ID_IMAGE_RADIAL_BLUR, Make<CRadialBlurDlg>, 6},
    {ID_IMAGE_RESIZE, MakeImageSize, 6},
    {ID_IMAGE_ROTATE_FREE, Make<CRotateDlg>, 5, DialogOutline::Pause, DialogSelection::ClearAfter},
};

}   // namespace

bool RunEffectDialog(CImageEditWnd& view, const EffectDialogCommand& command)
{
    if (!view.HasImage())
        return false;
    const std::unique_ptr<CEffectDialog> dlg = command.make(view);
    // The timer stops before DoModal, so the outline is not drawn over the previews; PauseAndErase
    // also repaints to remove the outline already drawn.
    if (command.outline != DialogOutline::Keep) {
        KillTimer(&view, SELECTION_OUTLINE_TIMER);
        if (command.outline == DialogOutline::PauseAndErase)
            view.viewport()->update();
    }
    const bool ok = dlg->DoModal() == CEffectDialog::IDOK;
    if (ok) {
        if (command.selection == DialogSelection::ClearFirst)
            view.ClearSelection(true);
        // Only the first slotsCopied values move: brightness-contrast copies 4, so p4 and p5 keep
        // whatever the previous operation left.
        std::copy_n(dlg->m_params, command.slotsCopied, EffectParams.p);
        if (command.selection == DialogSelection::ClearAfter)
            view.ClearSelection(false);
        // The dialog's OK gave the source the selection of that moment; it goes with it.
        if (command.selection != DialogSelection::Keep)
            view.RestoreFromBackup(false);
        // The operation run is the dialog's m_nEffectCommand rather than command.id.
        view.StartOperation(dlg->m_nEffectCommand, true, true);
    }
    // The outline runs exactly while there is a selection.
    const bool restart = command.outline == DialogOutline::PauseAndErase || (command.outline == DialogOutline::Pause && !ok);
    if (restart && !view.GetSelection().empty())
        SetTimer(&view, SELECTION_OUTLINE_TIMER, kSelectionOutlineMs);
    return ok;
}

void AddEffectDialogCommands(CImageEditWnd& view)
{
    for (const EffectDialogCommand& command : kCommands) {
        // The handlers hold references to the view and to the table entry. The entry has static
        // storage, but the view must outlive its handlers.
        view.AddCommand(command.id, [&view, &command] { RunEffectDialog(view, command); });
        // A command is enabled only while the view has a picture, the same check RunEffectDialog
        // makes.
        view.AddUpdateHandler(command.id, [&view](CCmdUI* ui) { ui->Enable(view.HasImage()); });
    }
    // Levels commit a table of their own rather than the dialog's six values.
    view.AddCommand(ID_IMAGE_LEVELS, [&view] { RunLevelsCommand(view); });
    view.AddUpdateHandler(ID_IMAGE_LEVELS, [&view](CCmdUI* ui) { ui->Enable(view.HasImage()); });
}
