#pragma once
// The print dialog: printer and its page setup, copies, page range, one picture per page (at
// its own size or stretched, at one of nine places) or index sheets of rows by columns, and the
// caption, header and footer texts with their fields. A preview draws the current page on the
// chosen printer's paper. The dialog keeps the settings the print run reads after it closed.
// Controls carry their resource ids as object names ("control-1045").

#include "platform/framework/DataExchange.h"
#include "print/PrintJob.h"
#include "print/dialogs/Printers.h"

#include <QDialog>

#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;

class CPrintImagesDlg : public QDialog {
    Q_OBJECT
public:
    enum { IDD = 157, IDOK = 1, IDCANCEL = 2 };

    explicit CPrintImagesDlg(QWidget* parent = nullptr);
    ~CPrintImagesDlg() override;

    int DoModal();
    // Frees the printer list and every picture of the print cache.
    void FreePrintCache();

    template <class Control>
    Control* Item(int id) const
    {
        return FindDlgItem<Control>(this, id);
    }

    // Paper and printable area of the chosen printer in pixels of a device of this resolution.
    void ComputePageMetrics(int printer, int dpiX, int dpiY);
    // Everything the print run needs, copied out of the dialog.
    PrintRunSettings RunSettings() const;
    // The rectangle the preview is drawn in.
    QRect PreviewFrame() const;

    // Reads the controls into the members (save) or fills the controls from them.
    bool UpdateData(bool save = true);

    void OnPrinterChanged(int index);
    void OnProperties();
    void OnAllPages();
    void OnPageRange();
    void OnOnePerPage();
    void OnIndexSheet();
    void OnSliderMoved(QSlider* slider);
    void OnPageEdited();
    void OnNavigate(int button);
    void OnTextBlock(PrintTextBlock* block);
    void OnUseText();
    void OnTextChanged();
    void OnInsertField(int command);
    void OnAlignment(int entry);
    void OnFont();
    void accept() override;

    QStringList m_paths;   // full paths of the pictures, copied from the file records
    unsigned m_nFromPage = 1;
    unsigned m_nToPage = 1;
    unsigned m_nCopies = 1;
    BYTE m_bOnePerPage = 1;
    BOOL m_bStretch = FALSE;
    BYTE m_bAllPages = 1;
    PrintTextBlock m_caption;
    PrintTextBlock m_header;
    PrintTextBlock m_footer;
    PrintTextBlock* m_pBlock = &m_caption;
    int m_nPageCount = 1;
    int m_nPosition = 0;
    int m_nRows = 3;
    int m_nColumns = 3;
    int m_nPrinter = -1;
    std::vector<CPrinterInfo> m_printers;
    const CPrinterInfo* m_pPrinterInfo = nullptr;
    SIZE m_sizePaper{0, 0};
    SIZE m_sizePrintable{0, 0};
    PrintMargins m_margins;          // inches
    PrintPageMetrics m_metrics;      // margins in pixels of the last device
    int m_nCurrentPicture = 0;       // 0-based, one picture per page
    int m_nCurrentSheet = 1;         // 1-based, index sheets
    QString m_strPageText;

protected:
    bool OnInitDialog();
    void paintEvent(QPaintEvent* e) override;

private:
    void BuildControls();
    void UpdatePageCount();
    // Sliders for index sheets, stretch and position for one picture per page.
    void EnableLayoutControls();
    void UpdateNavigation();
    int LastPage() const;
    void SetInsertMenu(int menuId);
    void SetPageText(int page, int count);
    void Repaint();
    void ComputeScreenMetrics();

    QComboBox* m_printerCombo;
    QLineEdit* m_status;
    QLineEdit* m_paper;
    QRadioButton* m_all;
    QRadioButton* m_range;
    QLineEdit* m_from;
    QLineEdit* m_to;
    QSpinBox* m_copies;
    QComboBox* m_position;
    QRadioButton* m_onePerPage;
    QRadioButton* m_index;
    QCheckBox* m_stretch;
    QSlider* m_columnSlider;
    QSlider* m_rowSlider;
    QLabel* m_columnLabel;
    QLabel* m_rowLabel;
    QRadioButton* m_blockRadios[3];
    QCheckBox* m_useText;
    QPlainTextEdit* m_text;
    QPushButton* m_insert;
    QPushButton* m_font;
    QComboBox* m_alignment;
    QWidget* m_frame;
    QPushButton* m_nav[4];
    QLineEdit* m_pageText;
    QPushButton* m_ok;
    bool m_filling = false;
};
