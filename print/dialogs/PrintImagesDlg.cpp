/*
 * Builds and runs the print-settings dialog. It covers the printer with its status and paper, the
 * page range and copies, a choice between one picture per page and index sheets laid out on a
 * rows-by-columns grid, and three text blocks (caption, header, footer) that share one set of
 * editing controls. m_pBlock points at the block being edited, and the text, use, font and
 * alignment handlers write through it. m_filling is raised around programmatic changes to the
 * controls so their change signals do not run the handlers again. paintEvent draws a live preview
 * into the preview frame's area, and accept copies the controls into the members that RunSettings
 * hands to the print worker.
 */
#include "print/dialogs/PrintImagesDlg.h"

#include "imaging/ImageEx.h"
#include "platform/docking/MenuResource.h"
#include "platform/framework/DataExchange.h"
#include "platform/gdi/Font.h"
#include "platform/gdi/PaintDC.h"
#include "print/PrintPreview.h"
#include "print/PrinterStatus.h"
#include "print/dialogs/PrintImages.h"
#include "res/StringTable.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPaintEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTextCursor>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

enum : int {
    IDC_PRINTER = 1045, IDC_PROPERTIES = 1046, IDC_STATUS = 1047, IDC_PAPER = 1049, IDC_ALL_PAGES = 1050,
    IDC_PAGE_RANGE = 1051, IDC_FROM_PAGE = 1052, IDC_TO_PAGE = 1053, IDC_COPIES = 1055, IDC_COPIES_SPIN = 1056,
    IDC_POSITION = 1057, IDC_ONE_PER_PAGE = 1058, IDC_INDEX_SHEET = 1059, IDC_COLUMNS = 1060, IDC_ROWS = 1061,
    IDC_CAPTION = 1063, IDC_HEADER = 1064, IDC_FOOTER = 1065, IDC_USE_TEXT = 1066, IDC_TEXT = 1067,
    IDC_INSERT = 1068, IDC_FONT = 1069, IDC_FIRST = 1071, IDC_PREVIOUS = 1072, IDC_NEXT = 1073, IDC_LAST = 1074,
    IDC_PAGE_TEXT = 1075, IDC_DEFAULT = 1076, IDC_PREVIEW = 1077, IDC_COLUMNS_LABEL = 1104,
    IDC_ROWS_LABEL = 1105, IDC_STRETCH = 1106, IDC_MARGINS = 1107, IDC_ALIGNMENT = 1113,
};

enum : UINT {
    IDS_ROWS = 61213, IDS_COLUMNS = 61214, IDS_PAGE_OF = 61215,
    IDS_CAPTION = 24100, IDS_PROPERTIES, IDS_STATUS, IDS_ALL = IDS_PAPER + 1, IDS_RANGE, IDS_TO, IDS_COPIES,
    IDS_POSITION, IDS_POSITION_FIRST, IDS_ONE_PER_PAGE = IDS_POSITION_FIRST + 9, IDS_INDEX_SHEET, IDS_STRETCH,
    IDS_BLOCK_CAPTION, IDS_BLOCK_HEADER, IDS_BLOCK_FOOTER, IDS_USE_TEXT, IDS_INSERT, IDS_FONT, IDS_ALIGN_LEFT,
    IDS_ALIGN_CENTRE, IDS_ALIGN_RIGHT, IDS_PRINT, IDS_CANCEL, IDS_DEFAULT, IDS_MARGINS, IDS_NAV_FIRST,
    IDS_NAV_PREVIOUS, IDS_NAV_NEXT, IDS_NAV_LAST, IDS_PDF_FILE_TITLE = 24139, IDS_PDF_FILTER = 24141,
};

constexpr int IDR_FIELDS_CAPTION = 178;
constexpr int IDR_FIELDS_PAGE = 177;
constexpr int kMaxCopies = 999;
constexpr int kMaxGrid = 20;

// The text each insert-menu command puts into a block.
QString FieldOfCommand(int command)
{
    switch (command) {
    case 32893: return QStringLiteral("<PageNumber>");
    case 32894: return QStringLiteral("<PageCount>");
    case 32896: return QStringLiteral("<FileName>");
    case 32897: return QStringLiteral("<FileTitle>");
    case 32898: return QStringLiteral("<FileDate>");
    case 32899: return QStringLiteral("<ImageBpp>");
    case 32900: return QStringLiteral("<ImageWidth>");
    case 32901: return QStringLiteral("<ImageHeight>");
    case 32902: return QStringLiteral("<ImageType>");
    default: return {};
    }
}

// The loaded string is used as a printf-style format taking one int, for example the slider value
// for a rows or columns label.
QString FormatRes(UINT id, int a)
{
    return QString::asprintf(LoadStringRes(id).toUtf8().constData(), a);
}

// Returns current when the text is not an unsigned number, so an empty edit keeps the stored page,
// while "7" gives 7.
unsigned ReadPage(const QLineEdit* edit, unsigned current)
{
    bool ok = false;
    const unsigned value = edit->text().toUInt(&ok);
    return ok ? value : current;
}

} // namespace

// Only builds the controls; their values are filled in by OnInitDialog, which DoModal runs before
// exec.
CPrintImagesDlg::CPrintImagesDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(DialogName(IDD));
    setWindowTitle(LoadStringRes(IDS_CAPTION));
    setFont(QFont(QStringLiteral("宋体"), 9));
    BuildControls();
}

CPrintImagesDlg::~CPrintImagesDlg() = default;

void CPrintImagesDlg::BuildControls()
{
    // Returns the widget so it can be named inline, as is done for the preview frame.
    auto name = [](QWidget* w, int id) { w->setObjectName(DlgItemName(id)); return w; };
    auto label = [this](UINT text) { return new QLabel(LoadStringRes(text), this); };

    m_printerCombo = new QComboBox(this);
    name(m_printerCombo, IDC_PRINTER);
    auto* properties = new QPushButton(LoadStringRes(IDS_PROPERTIES), this);
    name(properties, IDC_PROPERTIES);
    m_status = new QLineEdit(this);
    m_paper = new QLineEdit(this);
    // Status and paper are display fields that OnPrinterChanged fills.
    for (auto [edit, id] : {std::pair{m_status, IDC_STATUS}, std::pair{m_paper, IDC_PAPER}}) {
        edit->setReadOnly(true);
        name(edit, id);
    }
    auto* printerBox = new QGroupBox(this);
    auto* printerGrid = new QGridLayout(printerBox);
    printerGrid->addWidget(m_printerCombo, 0, 0, 1, 2);
    printerGrid->addWidget(properties, 0, 2);
    printerGrid->addWidget(label(IDS_STATUS), 1, 0);
    printerGrid->addWidget(m_status, 1, 1, 1, 2);
    printerGrid->addWidget(label(IDS_PAPER), 2, 0);
    printerGrid->addWidget(m_paper, 2, 1, 1, 2);

    m_all = new QRadioButton(LoadStringRes(IDS_ALL), this);
    m_range = new QRadioButton(LoadStringRes(IDS_RANGE), this);
    name(m_all, IDC_ALL_PAGES);
    name(m_range, IDC_PAGE_RANGE);
    m_from = new QLineEdit(this);
    m_to = new QLineEdit(this);
    for (auto [edit, id] : {std::pair{m_from, IDC_FROM_PAGE}, std::pair{m_to, IDC_TO_PAGE}}) {
        // The validator only limits typing to 0..99999; UpdateData clamps the pair against the
        // page count when it reads them back.
        edit->setValidator(new QIntValidator(0, 99999, edit));
        edit->setMaximumWidth(56);
        name(edit, id);
    }
    // Qt's spin box is the copies edit and its arrows in one; the edit keeps its own id.
    m_copies = CreateSpinEdit(this, IDC_COPIES_SPIN, IDC_COPIES, 1, kMaxCopies);
    auto* rangeBox = new QGroupBox(this);
    auto* rangeGrid = new QGridLayout(rangeBox);
    rangeGrid->addWidget(m_all, 0, 0, 1, 4);
    rangeGrid->addWidget(m_range, 1, 0);
    rangeGrid->addWidget(m_from, 1, 1);
    rangeGrid->addWidget(label(IDS_TO), 1, 2);
    rangeGrid->addWidget(m_to, 1, 3);
    rangeGrid->addWidget(label(IDS_COPIES), 2, 0);
    rangeGrid->addWidget(m_copies, 2, 1, 1, 3);

    m_onePerPage = new QRadioButton(LoadStringRes(IDS_ONE_PER_PAGE), this);
    m_index = new QRadioButton(LoadStringRes(IDS_INDEX_SHEET), this);
    name(m_onePerPage, IDC_ONE_PER_PAGE);
    name(m_index, IDC_INDEX_SHEET);
    m_stretch = new QCheckBox(LoadStringRes(IDS_STRETCH), this);
    name(m_stretch, IDC_STRETCH);
    m_position = new QComboBox(this);
    name(m_position, IDC_POSITION);
    // Nine entries from consecutive string ids; accept stores the chosen index as m_nPosition.
    for (UINT i = 0; i < 9; ++i)
        m_position->addItem(LoadStringRes(IDS_POSITION_FIRST + i));
    // Placeholder text, replaced with formatted counts in OnInitDialog.
    m_columnLabel = new QLabel(QStringLiteral("%d Columns"), this);
    m_rowLabel = new QLabel(QStringLiteral("%d Rows"), this);
    name(m_columnLabel, IDC_COLUMNS_LABEL);
    name(m_rowLabel, IDC_ROWS_LABEL);
    m_columnSlider = new QSlider(Qt::Horizontal, this);
    m_rowSlider = new QSlider(Qt::Horizontal, this);
    name(m_columnSlider, IDC_COLUMNS);
    name(m_rowSlider, IDC_ROWS);
    auto* layoutBox = new QGroupBox(this);
    auto* layoutGrid = new QGridLayout(layoutBox);
    layoutGrid->addWidget(m_onePerPage, 0, 0, 1, 2);
    layoutGrid->addWidget(m_stretch, 1, 0, 1, 2);
    layoutGrid->addWidget(label(IDS_POSITION), 2, 0);
    layoutGrid->addWidget(m_position, 2, 1);
    layoutGrid->addWidget(m_index, 3, 0, 1, 2);
    layoutGrid->addWidget(m_columnLabel, 4, 0);
    layoutGrid->addWidget(m_columnSlider, 4, 1);
    layoutGrid->addWidget(m_rowLabel, 5, 0);
    layoutGrid->addWidget(m_rowSlider, 5, 1);

    auto* textBox = new QGroupBox(this);
    auto* textGrid = new QGridLayout(textBox);
    const std::pair<int, UINT> blocks[] = {{IDC_CAPTION, IDS_BLOCK_CAPTION}, {IDC_HEADER, IDS_BLOCK_HEADER},
                                           {IDC_FOOTER, IDS_BLOCK_FOOTER}};
    // The order caption, header, footer matches blockOf below, and index 0 (caption) is the one
    // checked in OnInitDialog.
    for (int i = 0; i < 3; ++i) {
        m_blockRadios[i] = new QRadioButton(LoadStringRes(blocks[i].second), this);
        name(m_blockRadios[i], blocks[i].first);
        textGrid->addWidget(m_blockRadios[i], 0, i);
    }
    m_useText = new QCheckBox(LoadStringRes(IDS_USE_TEXT), this);
    name(m_useText, IDC_USE_TEXT);
    m_text = new QPlainTextEdit(this);
    name(m_text, IDC_TEXT);
    m_text->setMaximumHeight(64);
    m_insert = new QPushButton(LoadStringRes(IDS_INSERT), this);
    m_font = new QPushButton(LoadStringRes(IDS_FONT), this);
    m_alignment = new QComboBox(this);
    name(m_insert, IDC_INSERT);
    name(m_font, IDC_FONT);
    name(m_alignment, IDC_ALIGNMENT);
    for (UINT text : {IDS_ALIGN_LEFT, IDS_ALIGN_CENTRE, IDS_ALIGN_RIGHT})
        m_alignment->addItem(LoadStringRes(text));
    textGrid->addWidget(m_useText, 1, 0, 1, 3);
    textGrid->addWidget(m_text, 2, 0, 1, 3);
    textGrid->addWidget(m_insert, 3, 0);
    textGrid->addWidget(m_font, 3, 1);
    textGrid->addWidget(m_alignment, 3, 2);

    auto* left = new QVBoxLayout;
    for (QWidget* box : {static_cast<QWidget*>(printerBox), static_cast<QWidget*>(rangeBox),
                         static_cast<QWidget*>(layoutBox), static_cast<QWidget*>(textBox)})
        left->addWidget(box);

    // The frame only gives the preview its place; the dialog paints the page there.
    m_frame = name(new QWidget(this), IDC_PREVIEW);
    m_frame->setMinimumSize(300, 400);
    QSizePolicy keep = m_frame->sizePolicy();
    // Keeping the size while hidden leaves the frame's area in the layout; the dialog paints the
    // preview into that area.
    keep.setRetainSizeWhenHidden(true);
    keep.setHorizontalPolicy(QSizePolicy::Expanding);
    keep.setVerticalPolicy(QSizePolicy::Expanding);
    m_frame->setSizePolicy(keep);
    m_frame->hide();
    const std::pair<int, UINT> navs[] = {{IDC_FIRST, IDS_NAV_FIRST}, {IDC_PREVIOUS, IDS_NAV_PREVIOUS},
                                         {IDC_NEXT, IDS_NAV_NEXT}, {IDC_LAST, IDS_NAV_LAST}};
    m_pageText = new QLineEdit(this);
    m_pageText->setReadOnly(true);
    m_pageText->setAlignment(Qt::AlignCenter);
    name(m_pageText, IDC_PAGE_TEXT);
    auto* navRow = new QHBoxLayout;
    for (int i = 0; i < 4; ++i) {
        m_nav[i] = new QPushButton(LoadStringRes(navs[i].second), this);
        m_nav[i]->setAutoDefault(false);
        m_nav[i]->setMaximumWidth(32);
        name(m_nav[i], navs[i].first);
        connect(m_nav[i], &QPushButton::clicked, this, [this, i] { OnNavigate(i); });
        // The page text goes between Previous and Next, so the row reads First, Previous, text,
        // Next, Last, while i stays the 0..3 index that OnNavigate switches on.
        if (i == 2)
            navRow->addWidget(m_pageText, 1);
        navRow->addWidget(m_nav[i]);
    }
    auto* right = new QVBoxLayout;
    right->addWidget(m_frame, 1);
    right->addLayout(navRow);

    m_ok = new QPushButton(LoadStringRes(IDS_PRINT), this);
    m_ok->setDefault(true);
    auto* cancel = new QPushButton(LoadStringRes(IDS_CANCEL), this);
    auto* defaults = new QPushButton(LoadStringRes(IDS_DEFAULT), this);
    auto* margins = new QPushButton(LoadStringRes(IDS_MARGINS), this);
    // The margins button is created and named but kept hidden.
    margins->hide();
    name(m_ok, IDOK);
    name(cancel, IDCANCEL);
    name(defaults, IDC_DEFAULT);
    name(margins, IDC_MARGINS);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(defaults);
    buttons->addWidget(margins);
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);

    auto* columns = new QHBoxLayout;
    columns->addLayout(left);
    columns->addLayout(right, 1);
    auto* top = new QVBoxLayout(this);
    top->addLayout(columns, 1);
    top->addLayout(buttons);

    // The m_filling guard stops OnInitDialog's filling of the combo from running OnPrinterChanged
    // for each printer added.
    connect(m_printerCombo, &QComboBox::currentIndexChanged, this, [this](int i) { if (!m_filling) OnPrinterChanged(i); });
    connect(properties, &QPushButton::clicked, this, &CPrintImagesDlg::OnProperties);
    connect(m_all, &QRadioButton::clicked, this, &CPrintImagesDlg::OnAllPages);
    connect(m_range, &QRadioButton::clicked, this, &CPrintImagesDlg::OnPageRange);
    connect(m_onePerPage, &QRadioButton::clicked, this, &CPrintImagesDlg::OnOnePerPage);
    connect(m_index, &QRadioButton::clicked, this, &CPrintImagesDlg::OnIndexSheet);
    for (QLineEdit* edit : {m_from, m_to})
        connect(edit, &QLineEdit::textEdited, this, &CPrintImagesDlg::OnPageEdited);
    for (QSlider* slider : {m_columnSlider, m_rowSlider})
        connect(slider, &QSlider::valueChanged, this, [this, slider] { if (!m_filling) OnSliderMoved(slider); });
    PrintTextBlock* const blockOf[] = {&m_caption, &m_header, &m_footer};
    for (int i = 0; i < 3; ++i)
        connect(m_blockRadios[i], &QRadioButton::clicked, this, [this, block = blockOf[i]] { OnTextBlock(block); });
    connect(m_useText, &QCheckBox::clicked, this, &CPrintImagesDlg::OnUseText);
    // Guarded because UpdateData(false) calls setPlainText, which would otherwise write the same
    // text back into the block.
    connect(m_text, &QPlainTextEdit::textChanged, this, [this] { if (!m_filling) OnTextChanged(); });
    connect(m_font, &QPushButton::clicked, this, &CPrintImagesDlg::OnFont);
    // activated fires only on a user's choice, not on setCurrentIndex, so filling the controls
    // does not change the block's alignment.
    connect(m_alignment, &QComboBox::activated, this, &CPrintImagesDlg::OnAlignment);
    connect(m_position, &QComboBox::activated, this, &CPrintImagesDlg::Repaint);
    // Copies and stretch are kept as they change, so refilling the controls (a block or a
    // printer chosen) never throws away what was just typed.
    connect(m_copies, &QSpinBox::valueChanged, this, [this](int copies) {
        if (!m_filling)
            m_nCopies = static_cast<unsigned>(copies);
    });
    connect(m_stretch, &QCheckBox::clicked, this, [this](bool checked) {
        m_bStretch = checked;
        Repaint();
    });
    connect(m_ok, &QPushButton::clicked, this, &CPrintImagesDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Fills the controls before the dialog runs and turns exec's result into IDOK or IDCANCEL.
int CPrintImagesDlg::DoModal()
{
    OnInitDialog();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

bool CPrintImagesDlg::OnInitDialog()
{
    // Editing starts on the caption block, with the caption's field menu.
    m_pBlock = &m_caption;
    SetInsertMenu(IDR_FIELDS_CAPTION);
    m_alignment->setCurrentIndex(1);
    m_nCurrentPicture = 0;

    m_printers = EnumPrinters();
    m_filling = true;
    for (const CPrinterInfo& printer : m_printers)
        m_printerCombo->addItem(printer.name);
    // The combo first has no selection. The default printer is then selected with the guard up,
    // and OnPrinterChanged is called once directly. With no default printer the selection stays at
    // -1 and the status and paper fields stay empty.
    m_printerCombo->setCurrentIndex(-1);
    m_filling = false;
    const int chosen = DefaultPrinterIndex(m_printers);
    if (chosen >= 0) {
        m_filling = true;
        m_printerCombo->setCurrentIndex(chosen);
        m_filling = false;
        OnPrinterChanged(chosen);
    }

    m_position->setCurrentIndex(0);
    m_filling = true;
    // Both sliders run from 1 to 20 and start at 3, giving a 3-by-3 index sheet.
    for (QSlider* slider : {m_columnSlider, m_rowSlider}) {
        slider->setRange(1, kMaxGrid);
        slider->setValue(3);
    }
    m_filling = false;
    m_rowLabel->setText(FormatRes(IDS_ROWS, 3));
    m_columnLabel->setText(FormatRes(IDS_COLUMNS, 3));

    // These handlers set m_bAllPages and m_bOnePerPage and enable the matching controls. The
    // radios are checked afterwards to match.
    OnAllPages();
    OnOnePerPage();
    m_all->setChecked(true);
    m_onePerPage->setChecked(true);
    m_blockRadios[0]->setChecked(true);
    // Enables the text controls to match the use check box and stores its state in the caption
    // block.
    OnUseText();

    ComputeScreenMetrics();
    UpdateNavigation();
    // Starts the page text at page 1 of the picture count.
    SetPageText(1, static_cast<int>(m_paths.size()));
    UpdateData(false);
    return true;
}

// Clears both the printer list and m_pPrinterInfo, which points into it, together with the shared
// print cache. PrintImages calls this only after the worker has been joined.
void CPrintImagesDlg::FreePrintCache()
{
    m_printers.clear();
    m_pPrinterInfo = nullptr;
    PrintCache().Clear();
}

// An index outside the printer list, such as -1 when no printer is chosen, gives a zero paper size
// and portrait orientation.
void CPrintImagesDlg::ComputePageMetrics(int printer, int dpiX, int dpiY)
{
    SIZE tenths{0, 0};
    bool portrait = true;
    if (printer >= 0 && printer < static_cast<int>(m_printers.size())) {
        tenths = PrinterPaperTenthsMm(m_printers[printer]);
        portrait = m_printers[printer].orientation == QPageLayout::Portrait;
    }
    m_metrics = ::ComputePageMetrics(tenths, portrait, dpiX, dpiY, m_margins);
    m_sizePaper = m_metrics.paper;
    m_sizePrintable = m_metrics.printable;
}

void CPrintImagesDlg::ComputeScreenMetrics()
{
    ComputePageMetrics(m_printerCombo->currentIndex(), logicalDpiX(), logicalDpiY());
}

// Copies the stored members, not the controls, so it reflects the controls only after
// UpdateData(true) or accept. paintEvent overrides the layout fields with live control values.
PrintRunSettings CPrintImagesDlg::RunSettings() const
{
    PrintRunSettings s;
    s.paths = m_paths;
    s.fromPage = static_cast<int>(m_nFromPage);
    s.toPage = static_cast<int>(m_nToPage);
    s.copies = static_cast<int>(m_nCopies);
    s.onePerPage = m_bOnePerPage != 0;
    s.stretch = m_bStretch != 0;
    s.position = m_nPosition;
    s.rows = m_nRows;
    s.columns = m_nColumns;
    s.caption = m_caption;
    s.header = m_header;
    s.footer = m_footer;
    s.margins = m_margins;
    return s;
}

// The frame's rectangle in dialog coordinates, which is where paintEvent draws and what Repaint
// invalidates.
QRect CPrintImagesDlg::PreviewFrame() const
{
    return QRect(m_frame->mapTo(this, QPoint(0, 0)), m_frame->size());
}

// In one-per-page mode the last page is the picture count, and for index sheets it is the sheet
// count. Both are at least 1, so with no pictures it is 1.
int CPrintImagesDlg::LastPage() const
{
    return m_bOnePerPage ? std::max(1, static_cast<int>(m_paths.size())) : std::max(1, m_nPageCount);
}

// With save true, the controls are read into the members; with save false, the members are written
// into the controls. m_filling is up throughout, so the guarded signals raised by the writes do
// not reach the handlers.
bool CPrintImagesDlg::UpdateData(bool save)
{
    m_filling = true;
    if (save) {
        // The controls cannot hold values outside their ranges: the page numbers are brought
        // inside 1..last page as they are read, the copies box allows 1..999 only.
        const PrintPageRange range = ClampPageRange(
            {static_cast<int>(ReadPage(m_from, m_nFromPage)), static_cast<int>(ReadPage(m_to, m_nToPage))}, LastPage());
        m_nFromPage = static_cast<unsigned>(range.from);
        m_nToPage = static_cast<unsigned>(range.to);
        m_nCopies = static_cast<unsigned>(m_copies->value());
        m_bOnePerPage = m_onePerPage->isChecked() ? 1 : 0;
        m_bStretch = m_stretch->isChecked();
        m_pBlock->use = m_useText->isChecked();
        m_pBlock->text = m_text->toPlainText();
    } else {
        m_from->setText(QString::number(m_nFromPage));
        m_to->setText(QString::number(m_nToPage));
        m_copies->setValue(static_cast<int>(std::clamp(m_nCopies, 1u, static_cast<unsigned>(kMaxCopies))));
        m_onePerPage->setChecked(m_bOnePerPage != 0);
        m_index->setChecked(m_bOnePerPage == 0);
        m_stretch->setChecked(m_bStretch);
        m_useText->setChecked(m_pBlock->use);
        // The text is replaced only when it differs, since setPlainText also resets the caret and
        // the undo history.
        if (m_text->toPlainText() != m_pBlock->text)
            m_text->setPlainText(m_pBlock->text);
        m_pageText->setText(m_strPageText);
    }
    m_filling = false;
    return true;
}

// Ignores indices outside the list. A new printer's own copy count replaces the stored one, and
// the page metrics are recomputed for its paper before the controls and preview are refreshed.
void CPrintImagesDlg::OnPrinterChanged(int index)
{
    if (index < 0 || index >= static_cast<int>(m_printers.size()))
        return;
    const CPrinterInfo& printer = m_printers[index];
    m_status->setText(GetPrinterStatusText(printer.status));
    m_paper->setText(PrinterPaperName(printer));
    m_nCopies = static_cast<unsigned>(printer.copies);
    ComputeScreenMetrics();
    UpdateData(false);
    Repaint();
}

// Reads the controls first, so the copies just typed reach the properties dialog through the
// printer entry. That entry in m_printers is edited in place, and the dialog refreshes only when
// EditPrinterProperties reports a change.
void CPrintImagesDlg::OnProperties()
{
    const int index = m_printerCombo->currentIndex();
    if (index < 0)
        return;
    UpdateData(true);
    CPrinterInfo& printer = m_printers[index];
    printer.copies = static_cast<int>(m_nCopies);
    if (EditPrinterProperties(printer, this))
        OnPrinterChanged(index);
}

// With all pages chosen, the range edits are disabled; accept then prints from 1 to the last page.
void CPrintImagesDlg::OnAllPages()
{
    m_bAllPages = 1;
    m_from->setEnabled(false);
    m_to->setEnabled(false);
}

void CPrintImagesDlg::OnPageRange()
{
    m_bAllPages = 0;
    m_from->setEnabled(true);
    m_to->setEnabled(true);
}

void CPrintImagesDlg::OnOnePerPage()
{
    m_bOnePerPage = 1;
    EnableLayoutControls();
}

void CPrintImagesDlg::OnIndexSheet()
{
    m_bOnePerPage = 0;
    EnableLayoutControls();
}

// Index sheets use the row and column sliders, while one picture per page uses stretch and
// position. Each group is enabled only in its own mode, and the page count follows the mode.
void CPrintImagesDlg::EnableLayoutControls()
{
    const bool sheets = m_bOnePerPage == 0;
    for (QWidget* w : std::initializer_list<QWidget*>{m_rowSlider, m_columnSlider, m_rowLabel, m_columnLabel})
        w->setEnabled(sheets);
    m_stretch->setEnabled(!sheets);
    m_position->setEnabled(!sheets);
    UpdatePageCount();
    Repaint();
}

// In one-per-page mode the text shows the current picture's number (counted from 1) out of the
// picture count. For index sheets, the sheet count is recomputed from the grid and the current
// sheet is held within it. Either way, the stored range is then clamped to the new last page.
void CPrintImagesDlg::UpdatePageCount()
{
    const int pictures = static_cast<int>(m_paths.size());
    if (m_bOnePerPage) {
        SetPageText(m_nCurrentPicture + 1, pictures);
    } else {
        m_nRows = m_rowSlider->value();
        m_nColumns = m_columnSlider->value();
        m_nPageCount = IndexSheetCount(pictures, m_nRows, m_nColumns);
        m_nCurrentSheet = std::min(m_nCurrentSheet, m_nPageCount);
        SetPageText(m_nCurrentSheet, m_nPageCount);
    }
    const PrintPageRange range = ClampPageRange({static_cast<int>(m_nFromPage), static_cast<int>(m_nToPage)}, LastPage());
    m_nFromPage = static_cast<unsigned>(range.from);
    m_nToPage = static_cast<unsigned>(range.to);
    UpdateNavigation();
    UpdateData(false);
}

// The changed slider's own label is updated before the sheet count is recomputed.
void CPrintImagesDlg::OnSliderMoved(QSlider* slider)
{
    QLabel* text = slider == m_rowSlider ? m_rowLabel : m_columnLabel;
    text->setText(FormatRes(slider == m_rowSlider ? IDS_ROWS : IDS_COLUMNS, slider->value()));
    UpdatePageCount();
    Repaint();
}

// Writes the numbers back as UpdateData(true) stored them, so any change made by the clamp shows
// in the edits at once.
void CPrintImagesDlg::OnPageEdited()
{
    UpdateData(true);
    m_filling = true;
    m_from->setText(QString::number(m_nFromPage));
    m_to->setText(QString::number(m_nToPage));
    m_filling = false;
}

// Buttons 0 to 3 go to the first, previous, next and last positions. Pictures are counted from 0
// and sheets from 1. For example, with 5 pictures and the fifth shown (place 4), Next leaves place
// at 4.
void CPrintImagesDlg::OnNavigate(int button)
{
    const bool onePerPage = m_bOnePerPage != 0;
    const int first = onePerPage ? 0 : 1;
    const int last = onePerPage ? std::max(0, static_cast<int>(m_paths.size()) - 1) : m_nPageCount;
    int& place = onePerPage ? m_nCurrentPicture : m_nCurrentSheet;
    switch (button) {
    case 0: place = first; break;
    case 1: place = std::max(first, place - 1); break;
    case 2: place = std::min(last, place + 1); break;
    default: place = last; break;
    }
    UpdatePageCount();
    Repaint();
}

// Uses the same bounds as OnNavigate, so with a single picture all four buttons are disabled.
void CPrintImagesDlg::UpdateNavigation()
{
    const bool onePerPage = m_bOnePerPage != 0;
    const int place = onePerPage ? m_nCurrentPicture : m_nCurrentSheet;
    const int first = onePerPage ? 0 : 1;
    const int last = onePerPage ? std::max(0, static_cast<int>(m_paths.size()) - 1) : m_nPageCount;
    m_nav[0]->setEnabled(place > first);
    m_nav[1]->setEnabled(place > first);
    m_nav[2]->setEnabled(place < last);
    m_nav[3]->setEnabled(place < last);
}

// The text is kept in m_strPageText so that UpdateData(false) can put it back.
void CPrintImagesDlg::SetPageText(int page, int count)
{
    m_strPageText = QString::asprintf(LoadStringRes(IDS_PAGE_OF).toUtf8().constData(), page, count);
    m_pageText->setText(m_strPageText);
}

// Rebuilds the insert menu from a menu resource's first submenu, keeping its separators. Each
// action passes its resource id to OnInsertField. When the submenu cannot be found, the menu is
// left empty. The previous menu is deleted before the new one is attached.
void CPrintImagesDlg::SetInsertMenu(int menuId)
{
    const std::optional<MenuItem> popup = SubMenu(LoadMenuResource(menuId), 0);
    auto* menu = new QMenu(m_insert);
    if (popup) {
        for (const MenuItem& item : popup->items) {
            if (item.kind == MenuItem::Separator) {
                menu->addSeparator();
                continue;
            }
            QAction* action = menu->addAction(item.text);
            action->setObjectName(DlgItemName(item.id));
            connect(action, &QAction::triggered, this, [this, id = item.id] { OnInsertField(id); });
        }
    }
    delete m_insert->menu();
    m_insert->setMenu(menu);
}

// The caption has its own field menu, while the header and footer share the page menu.
// UpdateData(false) shows the block's text and use flag, and OnUseText then enables the controls
// to match.
void CPrintImagesDlg::OnTextBlock(PrintTextBlock* block)
{
    m_pBlock = block;
    SetInsertMenu(block == &m_caption ? IDR_FIELDS_CAPTION : IDR_FIELDS_PAGE);
    UpdateData(false);
    OnUseText();
}

// The check box state is written into the current block before the text controls are enabled or
// disabled.
void CPrintImagesDlg::OnUseText()
{
    const bool use = m_useText->isChecked();
    m_pBlock->use = use;
    for (QWidget* w : {static_cast<QWidget*>(m_insert), static_cast<QWidget*>(m_alignment),
                       static_cast<QWidget*>(m_font), static_cast<QWidget*>(m_text)})
        w->setEnabled(use);
    Repaint();
}

void CPrintImagesDlg::OnTextChanged()
{
    m_pBlock->text = m_text->toPlainText();
    Repaint();
}

void CPrintImagesDlg::OnInsertField(int command)
{
    // The field goes at the end of the text, wherever the caret is, as one step the user can
    // undo; typing goes on behind it, as in any text box.
    QTextCursor end = m_text->textCursor();
    end.movePosition(QTextCursor::End);
    end.beginEditBlock();
    // The insertion emits textChanged, which stores the new text in the current block through
    // OnTextChanged.
    end.insertText(FieldOfCommand(command));
    end.endEditBlock();
    m_text->setTextCursor(end);
    m_text->setFocus();
}

void CPrintImagesDlg::OnAlignment(int entry)
{
    // Entries 0 and 1 map to themselves, and any other entry becomes 2.
    m_pBlock->alignment = entry == 0 ? 0 : entry == 1 ? 1 : 2;
    Repaint();
}

void CPrintImagesDlg::OnFont()
{
    bool ok = false;
    // The font dialog opens on the block's current font; if it is cancelled, the block keeps its
    // font.
    const QFont chosen = QFontDialog::getFont(&ok, LogFontToQFont(m_pBlock->font), this);
    if (!ok)
        return;
    m_pBlock->font = QFontToLogFont(chosen, m_pBlock->font);
    Repaint();
}

// Copies the controls into the members that RunSettings reads. m_pPrinterInfo points into
// m_printers, so the list must stay intact until the worker is done.
void CPrintImagesDlg::accept()
{
    UpdateData(true);
    m_nPrinter = m_printerCombo->currentIndex();
    m_nRows = m_rowSlider->value();
    m_nColumns = m_columnSlider->value();
    m_pPrinterInfo = m_nPrinter >= 0 ? &m_printers[m_nPrinter] : nullptr;
    m_nPosition = m_position->currentIndex();
    // With all pages chosen, the range becomes 1 to LastPage, for example 1 to 12 for twelve
    // pictures printed one per page.
    if (m_bAllPages) {
        m_nFromPage = 1;
        m_nToPage = static_cast<unsigned>(LastPage());
    }
    if (m_nPrinter >= 0 && m_printers[m_nPrinter].pdf && m_printers[m_nPrinter].outputFile.isEmpty()) {
        const QString file = QFileDialog::getSaveFileName(this, LoadStringRes(IDS_PDF_FILE_TITLE), QString(),
                                                          LoadStringRes(IDS_PDF_FILTER));
        // If the file choice is cancelled, accept returns without setting the run flag, and the
        // dialog stays open.
        if (file.isEmpty())
            return;
        m_printers[m_nPrinter].outputFile = file;
    }
    // The run flag is set before the dialog closes, so the worker starts with it already raised.
    g_bPrintRun = true;
    QDialog::accept();
}

void CPrintImagesDlg::Repaint()
{
    // Invalidates only the preview area, so a change to the settings does not repaint the rest of
    // the dialog.
    update(PreviewFrame());
}

void CPrintImagesDlg::paintEvent(QPaintEvent* e)
{
    QDialog::paintEvent(e);
    const QRect frame = PreviewFrame();
    // Paints that do not reach the preview area skip the preview, which is costly to draw.
    if (!e->rect().intersects(frame))
        return;
    // The preview follows the controls as they stand, before OK takes them over.
    PrintRunSettings s = RunSettings();
    s.onePerPage = m_onePerPage->isChecked();
    s.stretch = m_stretch->isChecked();
    s.position = std::max(0, m_position->currentIndex());
    s.rows = m_rowSlider->value();
    s.columns = m_columnSlider->value();
    PrintPreviewPage page;
    page.metrics = m_metrics;
    // In one-per-page mode the page is the current picture counted from 1, and for index sheets it
    // is the current sheet.
    page.page = s.onePerPage ? m_nCurrentPicture + 1 : m_nCurrentSheet;
    page.pageCount = s.onePerPage ? static_cast<int>(m_paths.size()) : m_nPageCount;
    CPaintDC dc(this, e->region());
    const RECT rect{frame.left(), frame.top(), frame.right() + 1, frame.bottom() + 1};
    const bool valid = DrawPrintPreview(dc, rect, s, page);
    // Print is enabled only while the preview can be drawn from the current settings.
    m_ok->setEnabled(valid);
}
