#pragma once
// First page of the batch rotation wizard. It creates the rotation job and makes it the
// application's current batch job; the launcher adds one item per picture. The page steps
// through the pictures, shows each in a preview in rotation mode (whose handle can be dragged)
// and sets each picture's angle and background colour, or, ticked "same for all", one set of
// values taken at the moment of ticking for every picture.

#include "batch/wizard/BatchWizardPage.h"
#include "controls/ColorPickButton.h"
#include "platform/framework/core/WindowMessage.h"

class CImagePreviewWnd;
class CRotateJob;
struct RotateItem;
class QCheckBox;
class QDoubleSpinBox;
class QLineEdit;
class QPushButton;

class CBatchRotatePage : public CBatchWizardPage {
    Q_OBJECT
public:
    enum {
        IDD = 180,
        IDC_FIRST = 1071,
        IDC_PREVIOUS = 1072,
        IDC_NEXT = 1073,
        IDC_LAST = 1074,
        IDC_POSITION = 1075,
        IDC_PREVIEW_PLACE = 1077,
        IDC_COLOR = 1079,
        IDC_ANGLE = 1098,
        IDC_SAME_FOR_ALL = 1120,
        IDC_ANGLE_SPIN = 1122,
        IDC_90_CW = 1123,
        IDC_180_CW = 1124,
        IDC_90_CCW = 1125,
        IDC_180_CCW = 1126,
        IDC_KEEP_SIZE = 1127,
        IDC_PREVIEW = 67,
    };

    explicit CBatchRotatePage(QWidget* parent = nullptr);
    ~CBatchRotatePage() override;

    void OnInitDialog() override;
    void OnSetActive() override;

    void OnFirst();
    void OnPrevious();
    void OnNext();
    void OnLast();
    // A quick angle button: 90, 180, -90 or -180 degrees for the shown picture.
    void OnQuickAngle(float degrees);
    void OnAngleChange();
    void OnColor();
    void OnSameForAll();
    void OnKeepSize();
    LRESULT OnPreviewAngle(WPARAM wParam, LPARAM lParam);

    CRotateJob* Job() const { return m_pJob; }
    CImagePreviewWnd* Preview() const { return m_wndPreview; }

    // Page values, as the controls were last read or written.
    float m_fAngle = 0;
    QString m_strPosition;
    BOOL m_bKeepSize = 0;
    BOOL m_bSameForAll = 0;

protected:
    bool event(QEvent* e) override;

private:
    // Moves the page values into the controls, or back (false when a value cannot be read).
    bool UpdateData(bool save = true);
    void Refresh();
    // The shown picture's item, or null when the index lies outside the items.
    RotateItem* ShownItem() const;
    // Where an edit of the angle, colour or canvas size goes: the values shared by every
    // picture while they are used, else the shown picture's own; so what the preview shows
    // is what the run writes.
    RotateItem* EditedValues() const;

    CRotateJob* m_pJob;
    int m_nIndex = 0;
    // Set while Refresh writes the controls, so that their change handlers leave the shown
    // picture's own values alone.
    bool m_bRefreshing = false;
    // Colour notices the refresh has caused and the colour handler has not seen yet; they set
    // the preview's background only.
    int m_nRefreshColorNotices = 0;

    CImagePreviewWnd* m_wndPreview = nullptr;
    QWidget* m_wndPreviewPlace;
    QPushButton* m_btnFirst;
    QPushButton* m_btnPrevious;
    QPushButton* m_btnNext;
    QPushButton* m_btnLast;
    QLineEdit* m_editPosition;
    QCheckBox* m_chkSameForAll;
    QDoubleSpinBox* m_spinAngle;
    QCheckBox* m_chkKeepSize;
    CColorPickButton* m_wndColor;
};
