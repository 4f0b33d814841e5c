#pragma once

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

// The About box (dialog 100): product name, version, banner, the program's web address as a
// link, and the credits in a read-only text box.
class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    enum { IDD = 100, IDC_LINK = 1041, IDC_CREDITS = 1162 };

    explicit CAboutDlg(QWidget* parent);

    // Four blocks separated by an empty line: programming, design, the acknowledgement of the
    // image libraries, and the TIFF library's notice.
    static QString BuildCredits();

    QString m_strCredits;

private:
    QPlainTextEdit* m_credits = nullptr;
    QPushButton* m_link = nullptr;
};
