/*
 * Builds the properties dialog for one file record and fills it with six read-only text fields, a
 * large icon and a two-column detail list. The constructor lays out the widgets and then calls
 * OnInitDialog. That method copies the record into the m_str members and fills the list, either
 * from the JPEG's camera data through ExifRows or from the record's dimensions and depth. It ends
 * with UpdateControls, which pushes the members into the fields. With a null record the list gets
 * its columns but no rows, and every field stays empty.
 */
#include "appcore/FilePropertiesDlg.h"

#include "imaging/ImageFormats.h"
#include "platform/framework/DataExchange.h"
#include "platform/framework/ListCtrl.h"
#include "platform/framework/WindowStyles.h"
#include "platform/kit/ExifInfo.h"
#include "platform/shell/ShellInfo.h"
#include "records/FileItem.h"
#include "res/StringTable.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <cmath>

namespace {

// String-table identifiers for the caption, the field labels, the details heading and the button
// text, all loaded through LoadStringRes.
enum {
    IDS_PROPERTIES_CAPTION = 22800,
    IDS_LABEL_NAME = 22801,
    IDS_LABEL_TYPE = 22802,
    IDS_LABEL_LOCATION = 22803,
    IDS_LABEL_SIZE = 22804,
    IDS_LABEL_CREATED = 22805,
    IDS_LABEL_MODIFIED = 22806,
    IDS_LABEL_DETAILS = 22807,
    IDS_PROPERTIES_OK = 22808,
};

// Maps the camera's white-balance code to a name; every code other than 1, 2 and 3 shows as
// "Cloudy".
QString WhiteBalanceText(int value)
{
    switch (value) {
    case 1: return QStringLiteral("Sunny");
    case 2: return QStringLiteral("Fluorescent");
    case 3: return QStringLiteral("Incandescent");
    default: return QStringLiteral("Cloudy");
    }
}

// Codes 2, 3 and 5 get names; any other non-zero code still adds a Metering Mode row, but with an
// empty value.
QString MeteringText(int value)
{
    switch (value) {
    case 2: return QStringLiteral("Center weight");
    case 3: return QStringLiteral("Spot");
    case 5: return QStringLiteral("Matrix");
    default: return QString();
    }
}

// Codes 1 to 4 get names, with 1 and 3 sharing one; any other code gives an empty value.
QString ExposureProgramText(int value)
{
    switch (value) {
    case 1:
    case 3: return QStringLiteral("Aperture Priority (semi-auto)");
    case 2: return QStringLiteral("Program (auto)");
    case 4: return QStringLiteral("Shutter Priority (semi-auto)");
    default: return QString();
    }
}

} // namespace

CFilePropertiesDlg::CFilePropertiesDlg(const CFileItem* item, QWidget* parent) : QDialog(parent), m_pItem(item)
{
    setObjectName(DialogName(IDD));
    setWindowTitle(LoadStringRes(IDS_PROPERTIES_CAPTION));
    auto named = [](QWidget* w, int id) { w->setObjectName(DlgItemName(id)); };

    m_wndIcon = new QLabel(this);
    m_wndIcon->setFixedSize(32, 32);
    named(m_wndIcon, IDC_ICON);
    // This table's order fixes the index of each m_fields entry, and UpdateControls depends on it:
    // index 0 is the created time, then name, type, location, modified and size. Changing one
    // order without the other puts text in the wrong field.
    const struct {
        int id;
        int label;
    } fields[] = {{IDC_CREATED, IDS_LABEL_CREATED}, {IDC_NAME, IDS_LABEL_NAME},       {IDC_TYPE, IDS_LABEL_TYPE},
                  {IDC_LOCATION, IDS_LABEL_LOCATION}, {IDC_MODIFIED, IDS_LABEL_MODIFIED}, {IDC_SIZE, IDS_LABEL_SIZE}};
    auto* form = new QFormLayout;
    // Indexed directly by control identifier, so its length must cover the largest one used; only
    // the six field slots are ever set.
    QLineEdit* byId[IDC_DETAILS + 1] = {};
    for (int i = 0; i < 6; ++i) {
        m_fields[i] = new QLineEdit(this);
        m_fields[i]->setReadOnly(true);
        m_fields[i]->setFrame(false);
        named(m_fields[i], fields[i].id);
        byId[fields[i].id] = m_fields[i];
    }
    // Shown top to bottom as a file's facts are usually read.
    for (int id : {IDC_NAME, IDC_TYPE, IDC_LOCATION, IDC_SIZE, IDC_CREATED, IDC_MODIFIED}) {
        // The inner search finds each identifier's label in the table, so the on-screen row order
        // does not depend on the m_fields order.
        for (const auto& f : fields) {
            if (f.id == id)
                form->addRow(LoadStringRes(f.label), byId[id]);
        }
    }

    m_wndDetails = new CListCtrl;
    m_wndDetails->Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 360, 200), this, IDC_DETAILS);
    named(m_wndDetails, IDC_DETAILS);
    m_wndDetails->setMinimumSize(360, 200);

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(LoadStringRes(IDS_PROPERTIES_OK), QDialogButtonBox::AcceptRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* top = new QHBoxLayout;
    top->addWidget(m_wndIcon, 0, Qt::AlignTop);
    top->addLayout(form, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(new QLabel(LoadStringRes(IDS_LABEL_DETAILS), this));
    layout->addWidget(m_wndDetails, 1);
    layout->addWidget(buttons);
    // Runs last, once every widget exists, because it fills both the list and the fields.
    OnInitDialog();
}

QString CFilePropertiesDlg::SizeText(std::int64_t bytes)
{
    return FileSizeText(bytes, "MB");
}

void CFilePropertiesDlg::AddRow(const QString& name, const QString& value)
{
    // Appends at the end, and the row index that InsertItem returns is where the value goes in
    // column 1.
    const int row = m_wndDetails->InsertItem(m_wndDetails->GetItemCount(), name);
    m_wndDetails->SetItemText(row, 1, value);
}

QList<QPair<QString, QString>> CFilePropertiesDlg::ExifRows(const ExifInfo& info)
{
    QList<QPair<QString, QString>> rows;
    auto add = [&rows](const char* name, const QString& value) { rows.append({QString::fromLatin1(name), value}); };
    if (!info.cameraMake.empty())
        add("Camera Make", QString::fromStdString(info.cameraMake));
    if (!info.cameraModel.empty())
        add("Camera Model", QString::fromStdString(info.cameraModel));
    if (!info.dateTime.empty())
        add("Camera Date", QString::fromStdString(info.dateTime));
    // Dimensions and Flash are always added; every other row appears only for a non-zero or
    // non-empty value.
    add("Dimensions", QString::asprintf("%d x %d", info.width, info.height));
    if (info.resolutionUnit != 0 && info.xResolution != 0)
        add("X Resolution (dpi)", QString::asprintf("%0.1f", double(info.xResolution / info.resolutionUnit)));
    if (info.resolutionUnit != 0 && info.yResolution != 0)
        add("Y Resolution (dpi)", QString::asprintf("%0.1f", double(info.yResolution / info.resolutionUnit)));
    if (info.orientation > 1)
        add("Orientation", QString::asprintf("%d", info.orientation));
    add("Flash", info.flashUsed ? QStringLiteral("Used") : QStringLiteral("Not Used"));
    if (info.focalLength != 0)
        add("Focal Length", QString::asprintf("%.1f mm", double(info.focalLength)));
    if (info.ccdWidth != 0)
        add("CCD Width", QString::asprintf("%.2f mm", double(info.ccdWidth)));
    // Example: 0.004 s gives "0.004 s (1/250)"; a time above half a second shows only the seconds.
    if (info.exposureTime != 0) {
        QString text = QString::asprintf("%0.3f s", double(info.exposureTime));
        if (info.exposureTime <= 0.5f)
            text += QString::asprintf(" (1/%d)", static_cast<int>(std::lround(1.0 / double(info.exposureTime))));
        add("Exposure Time", text);
    }
    if (info.brightness != 0)
        add("Brightness", QString::asprintf("%0.3f", double(info.brightness)));
    if (info.apertureFNumber != 0)
        add("Aperture", QString::asprintf("f/%0.1f", double(info.apertureFNumber)));
    // A negative distance stands for focus at infinity and shows as "Infinite".
    if (info.distance != 0)
        add("Distance", info.distance < 0 ? QStringLiteral("Infinite") : QString::asprintf("%0.2f m", double(info.distance)));
    if (info.isoEquivalent != 0)
        add("ISO", QString::asprintf("%2d", info.isoEquivalent));
    if (info.whiteBalance != 0)
        add("White Balance", WhiteBalanceText(info.whiteBalance));
    if (info.meteringMode != 0)
        add("Metering Mode", MeteringText(info.meteringMode));
    if (info.exposureProgram != 0)
        add("Exposure", ExposureProgramText(info.exposureProgram));
    return rows;
}

BOOL CFilePropertiesDlg::OnInitDialog()
{
    m_wndDetails->SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    m_wndDetails->InsertColumn(0, QStringLiteral("Name"), LVCFMT_LEFT, 150);
    m_wndDetails->InsertColumn(1, QStringLiteral("Value"), LVCFMT_LEFT, 200);
    if (!m_pItem) {
        UpdateControls();
        return TRUE;
    }

    // Looks the record's icon index up in the shell icon registry at its large size for the 32 by
    // 32 label.
    m_wndIcon->setPixmap(CShellIconRegistry::Instance().GetIcon(m_pItem->m_nIcon, CShellIconRegistry::kLarge));
    m_strName = m_pItem->m_strName;
    m_strType = m_pItem->m_strType;
    m_strLocation = m_pItem->m_strPath;
    m_strCreated = m_pItem->m_strCreated;
    m_strModified = m_pItem->m_strModified;
    m_strSize = SizeText(m_pItem->m_nSize);

    // Only ReadExifInfo fills this; the record's path is encoded with the file-name encoding
    // before it becomes a filesystem path.
    ExifInfo exif;
    // A JPEG that is gone or unreadable, or has no camera data, shows the record's facts.
    if (m_pItem->m_nFormat == CXIMAGE_FORMAT_JPG
        && ReadExifInfo(std::filesystem::path(QFile::encodeName(m_pItem->m_strPath).toStdString()), exif)) {
        for (const auto& [name, value] : ExifRows(exif))
            AddRow(name, value);
    } else {
        // This pair of rows also serves every format other than JPEG.
        AddRow(QStringLiteral("Dimensions"), QString::asprintf("%d x %d", m_pItem->m_nWidth, m_pItem->m_nHeight));
        AddRow(QStringLiteral("Color Depth"), QString::asprintf("%d", int(m_pItem->m_nBpp)));
    }
    UpdateControls();
    return TRUE;
}

void CFilePropertiesDlg::UpdateControls()
{
    // Same order as the constructor's fields table, since index i pairs a member with m_fields[i].
    const QString* values[] = {&m_strCreated, &m_strName, &m_strType, &m_strLocation, &m_strModified, &m_strSize};
    for (int i = 0; i < 6; ++i)
        m_fields[i]->setText(*values[i]);
}
