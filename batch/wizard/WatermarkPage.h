#pragma once
// First page of the watermark wizard. It creates the watermark job and makes it the
// application's current batch job, edits the process-wide watermark settings (text, font,
// colours, shadow, box behind the text, picture mark, their corners and offsets) with a live
// preview on a sample picture, on which the text and the mark can be dragged into place. Next
// stores the settings in the profile and copies them into the job.

#include "batch/wizard/BatchWizardPage.h"
#include "imaging/ImageEx.h"
#include "platform/framework/core/WindowMessage.h"
#include "platform/gdi/Rect.h"

#include <array>

class CColorPickButton;
class CHoverButton;
class CWatermarkJob;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSlider;
class QSpinBox;

class CWatermarkPage : public CBatchWizardPage {
    Q_OBJECT
public:
    enum {
        IDD = 107,
        IDC_TEXT_COLOR = 1062,
        IDC_FONT = 1063,
        IDC_MARK_FILE = 1064,
        IDC_IMAGE_OPACITY = 1065,
        IDC_IMAGE_OPACITY_TEXT = 1066,
        IDC_TEXT = 1067,
        IDC_BROWSE_MARK = 1068,
        IDC_HAS_SHADOW = 1069,
        IDC_SHADOW_X = 1070,
        IDC_SHADOW_X_SPIN = 1071,
        IDC_SHADOW_Y = 1072,
        IDC_SHADOW_Y_SPIN = 1073,
        IDC_SHADOW_COLOR_LABEL = 1074,
        IDC_PREVIEW = 1075,
        IDC_SHADOW_COLOR = 1076,
        IDC_HAS_BACKGROUND = 1077,
        IDC_OPACITY = 1078,
        IDC_BACK_COLOR = 1079,
        IDC_OPACITY_TEXT = 1080,
        IDC_OPACITY_LABEL = 1082,
        IDC_SHADOW_X_LABEL = 1083,
        IDC_SHADOW_Y_LABEL = 1084,
        IDC_HAS_IMAGE = 1085,
        IDC_HAS_TEXT = 1086,
        IDC_IMAGE_OPACITY_LABEL = 1088,
        IDC_TEXT_X = 1089,
        IDC_TEXT_X_SPIN = 1090,
        IDC_TEXT_Y = 1093,
        IDC_TEXT_Y_SPIN = 1094,
        IDC_IMAGE_X = 1095,
        IDC_IMAGE_X_SPIN = 1096,
        IDC_IMAGE_Y = 1097,
        IDC_IMAGE_Y_SPIN = 1098,
        IDC_IMAGE_X_LABEL = 1099,
        IDC_IMAGE_Y_LABEL = 1100,
        IDC_SHOW_SAMPLE = 1101,
        IDC_TEXT_TOP = 1104,
        IDC_TEXT_BOTTOM = 1105,
        IDC_TEXT_LEFT = 1106,
        IDC_TEXT_RIGHT = 1107,
        IDC_IMAGE_TOP = 1108,
        IDC_IMAGE_BOTTOM = 1109,
        IDC_IMAGE_LEFT = 1110,
        IDC_MARK_FILE_LABEL = 1111,
        IDC_IMAGE_RIGHT = 1112,
    };
    // What a press in the preview drags.
    enum DragMode { DragNone = 0, DragText = 1, DragMark = 2 };

    explicit CWatermarkPage(QWidget* parent = nullptr);
    ~CWatermarkPage() override;

    bool validatePage() override;

    void OnInitDialog() override;
    void OnSetActive() override;
    bool OnWizardNext();

    void OnHasText();
    void OnTextChange();
    void OnHasShadow();
    void OnHasBackground();
    void OnHasImage();
    void OnColor(int id);
    void OnOffsetChange(int id);
    void OnImageOpacity(int position);
    void OnOpacity(int position);
    void OnFont();
    void OnBrowseMark();
    void OnShowSample();
    // A corner button: its alignment, and it alone of its group of four drawn pressed.
    void OnPosition(int id);

    CWatermarkJob* Job() const { return m_pJob; }
    // The preview's rectangle in page coordinates.
    CRect PreviewRect() const;
    // The canvas the preview shows, with the watermark drawn, before it is stretched.
    CImageEx PreviewCanvas() const;

    // Page values, as the controls were last read or written.
    QString m_strText;
    QString m_strMarkFile;
    int m_nShadowOffsetX = 0;
    int m_nShadowOffsetY = 0;
    int m_nTextPosX = 0;
    int m_nTextPosY = 0;
    int m_nImagePosX = 0;
    int m_nImagePosY = 0;
    BOOL m_bShowSample = 0;

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

    void OnLButtonDown(CPoint point);
    void OnMouseMove(CPoint point);
    void OnLButtonUp();

private:
    bool UpdateData(bool save = true);
    void EnableItems(std::initializer_list<int> ids, bool enable);
    void EnableTextGroup(bool enable);
    void EnableShadowGroup(bool enable);
    void EnableBackgroundGroup(bool enable);
    void EnableImageGroup(bool enable);
    void InvalidatePreview();
    // Where the text or the mark of `size` lies in the preview, in page coordinates.
    CRect PlacedBox(SIZE size, int horzAlign, int vertAlign, int offsetX, int offsetY) const;
    CHoverButton* PositionButton(int id, int icon);

    CWatermarkJob* m_pJob;
    CImageEx m_imgSample;
    int m_nDragMode = DragNone;
    CPoint m_ptLast;
    BOOL m_bInitialized = 0;
    // Set while the page values go into the controls, whose change handlers then stay still.
    bool m_bWriting = false;

    QCheckBox* m_chkText;
    QPlainTextEdit* m_editText;
    CColorPickButton* m_btnTextColor;
    CHoverButton* m_btnFont;
    std::array<CHoverButton*, 4> m_btnTextPos{};
    QCheckBox* m_chkBackground;
    QSlider* m_sliderOpacity;
    QLabel* m_lblOpacity;
    CColorPickButton* m_btnBackColor;
    QCheckBox* m_chkShadow;
    CColorPickButton* m_btnShadowColor;
    QCheckBox* m_chkImage;
    QLineEdit* m_editMark;
    CHoverButton* m_btnBrowse;
    QSlider* m_sliderImageOpacity;
    QLabel* m_lblImageOpacity;
    std::array<CHoverButton*, 4> m_btnImagePos{};
    QWidget* m_wndPreviewPlace;
    QCheckBox* m_chkShowSample;
};
