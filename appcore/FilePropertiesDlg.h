#pragma once

#include "platform/wintypes/WinTypes.h"

#include <QDialog>
#include <QString>

class CFileItem;
class CListCtrl;
class QLabel;
class QLineEdit;
struct ExifInfo;

// The properties of one browsed file (dialog 220): name, type, location, size, times, its
// icon, and a detail list: a JPEG's camera data, or else the picture's dimensions and depth.
class CFilePropertiesDlg : public QDialog {
    Q_OBJECT
public:
    enum {
        IDD = 220,
        IDC_NAME = 1129,
        IDC_ICON = 1200,
        IDC_TYPE = 1201,
        IDC_LOCATION = 1202,
        IDC_SIZE = 1203,
        IDC_CREATED = 1204,
        IDC_MODIFIED = 1205,
        IDC_DETAILS = 1207,
    };

    // The record is borrowed and may be null.
    CFilePropertiesDlg(const CFileItem* item, QWidget* parent);

    // Sets up the list and fills every field; run by the constructor.
    BOOL OnInitDialog();

    // The size text: "%.2f MB", "%.2f KB" or "%d Bytes".
    static QString SizeText(std::int64_t bytes);
    // The detail rows of a JPEG's camera data, in order, as name and value.
    static QList<QPair<QString, QString>> ExifRows(const ExifInfo& info);

    QLabel* m_wndIcon = nullptr;
    CListCtrl* m_wndDetails = nullptr;
    QString m_strCreated;
    QString m_strName;
    QString m_strType;
    QString m_strLocation;
    QString m_strModified;
    QString m_strSize;
    const CFileItem* m_pItem;

private:
    void AddRow(const QString& name, const QString& value);
    // Shows the members in the read-only fields.
    void UpdateControls();

    QLineEdit* m_fields[6] = {};
};
