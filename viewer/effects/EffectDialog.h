#pragma once
// The base of the viewer's effect dialogs. A dialog has no preview of its own: while it is
// open the image view shows the effect on the whole picture, computed by the view's worker
// from the picture saved when the dialog opened. The base keeps that protocol:
//  - opening saves the view's picture as the backup every preview starts from;
//  - a change arrives through PreviewChange (OnParamChanged, then UpdatePreview) with the
//    scroll code of its slider message; a drag (SB_THUMBTRACK) waits until 500 ms after the
//    last move (timer 800), any other code previews at once;
//  - a preview copies the six values into EffectParams and starts the view's operation
//    without commit, unless they equal, bit for bit, the values last sent;
//  - "预览" off shows the saved picture, on shows the current values again; "默认" shows
//    the saved picture and lets the subclass reset its controls (OnDefaults);
//  - OK puts the saved picture back into the view's source and ends the dialog: the command
//    handler then runs the same operation once more with commit, one undo step;
//  - Cancel waits for the worker and leaves the picture exactly as it was at opening.
//
// A subclass sets m_nEffectCommand (and m_bPreviewOnShow when its first values already
// change the picture) in its constructor, places its controls in Body(), sets up controls and
// m_params in OnInitDialog after calling the base, exchanges its members in DoDataExchange
// after calling the base, and reports a change by writing m_params and calling
// PreviewChange(code). Slider messages arrive in OnHScroll. The table slot of EffectParams is not touched here: a dialog that previews
// through a table puts it there itself before UpdatePreview.

#include "platform/framework/DataExchange.h"
#include "platform/framework/core/WindowMessage.h"

#include <QDialog>

class CImageEditWnd;
class CSliderCtrl;
class QCheckBox;
class QPushButton;
class QVBoxLayout;

class CEffectDialog : public QDialog {
    Q_OBJECT
public:
    enum { IDOK = 1, IDCANCEL = 2, IDC_DEFAULT = 1076, IDC_PREVIEW = 1136 };
    static constexpr UINT kDebounceTimer = 800;
    static constexpr UINT kDebounceMs = 500;

    // `idd` is the dialog's template id (object name "dialog-<idd>"); the parent is the view.
    CEffectDialog(int idd, QWidget* parent);

    // Runs the dialog; IDOK or IDCANCEL.
    int DoModal();
    // Members to controls (false) or controls to members with validation (true); false when
    // a value was refused (the user has been told).
    bool UpdateData(bool saveAndValidate = true);

    // Starts a preview of m_params unless it is off, there is no view, the values were
    // refused or they are the ones last sent. The result means nothing to callers.
    bool UpdatePreview();
    // The same with m_params as they stand, the controls not read again. The debounce ends
    // this way: the values were checked when they changed, and a value typed since that was
    // refused has already been told once.
    bool PreviewValues();
    // Kills a pending debounce; SB_THUMBTRACK arms it again (500 ms) and answers true, any
    // other code answers false: the caller previews at once.
    virtual bool OnParamChanged(int scrollCode);
    // A change the user made with the scroll code it came with: previewed after the debounce
    // for a drag, at once otherwise.
    void PreviewChange(int scrollCode);
    // An operation of the view finished.
    virtual void OnOperationDone() {}
    // "默认" has put the saved picture back; the subclass resets its controls and m_params.
    virtual void OnDefaults() {}

    // OK, Cancel (also Escape and closing) and the end of the dialog.
    void accept() override;
    void reject() override;
    void done(int result) override;

    // The view the dialog previews on (g_hwndImageView), or null.
    static CImageEditWnd* ImageView();

    BOOL m_bPreview = TRUE;
    BYTE m_bPreviewOnShow = FALSE;
    int m_nEffectCommand = -1;
    float m_params[6] = {};
    float m_lastParams[6] = {};

protected:
    virtual void DoDataExchange(CDataExchange* pDX);
    // Runs before the dialog is first shown.
    virtual bool OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    // WM_HSCROLL from a slider or dial of the dialog: its code, the position it carries and
    // the control.
    virtual void OnHScroll(UINT code, UINT pos, QObject* control);

    void OnTimer(UINT id);
    void OnPreviewCheck();
    void OnDefaultButton();
    void OnShowWindow();
    LRESULT OnOperationMessage(WPARAM wParam, LPARAM lParam);

    // Writes a change stamp (the tick count) into a slot the operation does not read, so the
    // next preview runs although the values it reads are the ones last shown.
    void StampChange(int slot);

    // The members into the controls without running the subclass's edit handlers, which
    // answer what the user types: a value the dialog derives and shows is not read back and
    // rounded again, and a drag previews once, after the debounce.
    void ShowValues();
    bool IsShowingValues() const { return m_bShowingValues; }

    // Where a subclass places its controls, left of the buttons.
    QVBoxLayout* Body() const { return m_body; }
    // Adds a row to Body(): `label` (its mnemonic moves to the slider), the trackbar with
    // id `id`, and `trailing` (a second label, an edit box) when given.
    CSliderCtrl* AddSliderRow(UINT id, const QString& label, QWidget* trailing = nullptr);

    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;

    // The view shows the picture it was just given.
    static void RefreshView(CImageEditWnd* view);

private:

    bool m_bInitialized = false;
    bool m_bShowingValues = false;
    QVBoxLayout* m_body = nullptr;
    QPushButton* m_btnDefault = nullptr;
    QCheckBox* m_checkPreview = nullptr;
};
