/*
 * Extends the shared options dialog with a quality slider (0 to 100) and a read-only box echoing
 * its position, both placed in the base's body between the encoding group and the buttons. The
 * quality has its own field in the save options, set in accept just before the base stores the
 * encoding and saves.
 */
#include "imaging/dialogs/JpegOptionsDlg.h"

#include "imaging/ImageSaveOptions.h"
#include "platform/framework/DataExchange.h"
#include "res/StringTable.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QVBoxLayout>

namespace {

enum : UINT {
    IDS_JPEG_CAPTION = 23800,
    IDS_JPEG_BASELINE = 23802,
    IDS_JPEG_PROGRESSIVE = 23803,
    IDS_JPEG_OPTIMIZED = 23804,
    IDS_JPEG_QUALITY = 23805,
    IDS_JPEG_DEFAULT = 23806,
};

} // namespace

CJpegOptionsDlg::CJpegOptionsDlg(QWidget* parent)
    : CImageOptionsDlg(parent, IDD, IDS_JPEG_CAPTION, IDS_ENCODING,
                       {{IDC_BASELINE, IDS_JPEG_BASELINE, ImageSaveOptions::JpegBaseline},
                        {IDC_PROGRESSIVE, IDS_JPEG_PROGRESSIVE, ImageSaveOptions::JpegProgressive},
                        {IDC_OPTIMIZED, IDS_JPEG_OPTIMIZED, ImageSaveOptions::JpegOptimized}},
                       IDS_JPEG_DEFAULT, g_imageSaveOptions.nJpegOption, LoadSaveJpegOptions)
{
    m_sliderQuality = new QSlider(Qt::Horizontal, this);
    m_sliderQuality->setObjectName(DlgItemName(IDC_QUALITY));
    m_sliderQuality->setRange(0, 100);
    m_strQuality = new QLineEdit(this);
    m_strQuality->setObjectName(DlgItemName(IDC_QUALITY_TEXT));
    m_strQuality->setReadOnly(true);
    m_strQuality->setMaximumWidth(48);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(LoadStringRes(IDS_JPEG_QUALITY), this));
    row->addWidget(m_sliderQuality, 1);
    row->addWidget(m_strQuality);
    Body()->addLayout(row);

    // The progressive bit wins over the optimised one; neither is baseline.
    const int encoding = g_imageSaveOptions.nJpegOption;
    // The base constructor has already checked a button by exact value; this recheck maps a stored
    // value carrying both the progressive and optimised bits onto a single button, progressive
    // first.
    CheckValue((encoding & ImageSaveOptions::JpegProgressive)  ? ImageSaveOptions::JpegProgressive
               : (encoding & ImageSaveOptions::JpegOptimized) ? ImageSaveOptions::JpegOptimized
                                                               : ImageSaveOptions::JpegBaseline);
    // QSlider clamps to its 0..100 range, so an out-of-range stored quality shows, and is saved on
    // OK, as the nearest end.
    m_sliderQuality->setValue(g_imageSaveOptions.nJpegQuality);
    // Called by hand because the connection below does not exist yet when setValue changes the
    // slider.
    OnHScroll();
    connect(m_sliderQuality, &QSlider::valueChanged, this, &CJpegOptionsDlg::OnHScroll);
}

void CJpegOptionsDlg::OnHScroll()
{
    m_strQuality->setText(QString::number(m_sliderQuality->value()));
}

void CJpegOptionsDlg::accept()
{
    g_imageSaveOptions.nJpegQuality = m_sliderQuality->value();
    CImageOptionsDlg::accept();
}
