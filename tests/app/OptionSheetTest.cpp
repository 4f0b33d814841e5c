#include "app/OptionSheet.h"

#include "app/OptionGeneralPage.h"
#include "app/OptionViewerPage.h"
#include "appcore/Launchers.h"
#include "appcore/ShellIntegration.h"
#include "appcore/ViewerApp.h"
#include "platform/framework/DataExchange.h"
#include "platform/framework/PropertySheet.h"
#include "platform/docking/KitColorButton.h"
#include "platform/shell/DesktopAssoc.h"
#include "support/EventLoopWait.h"
#include "support/TempDir.h"
#include "support/TestInChild.h"
#include "support/Tools.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QTreeWidget>

#include <iostream>
#include <string>

namespace {

void ClearShellEntries()
{
    for (RegHive hive : {RegHive::ClassesRoot, RegHive::CurrentUser})
        QFile::remove(RegistryStore::FilePath(hive));
    QDir(CDesktopAssoc::ApplicationsFolder()).removeRecursively();
    QFile::remove(CDesktopAssoc::MimeAppsListPath());
}

// Each test starts from the record's defaults and an empty registry, and leaves them so.
class OptionSheetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_saved = StoreSettingsRecord(theApp.m_env);
        CEnvManager defaults;
        LoadSettingsRecord(theApp.m_env, StoreSettingsRecord(defaults));
        ClearShellEntries();
    }
    void TearDown() override
    {
        LoadSettingsRecord(theApp.m_env, m_saved);
        ClearShellEntries();
    }

    // A sheet opened (not modally) at `page`, as the openers show it.
    std::unique_ptr<COptionSheet> Open(int page)
    {
        auto sheet = std::make_unique<COptionSheet>(QStringLiteral("Application Options"), nullptr, page);
        sheet->show();
        return sheet;
    }

    template <class T = QWidget>
    static T* Control(COptionSheet& sheet, int page, int id)
    {
        T* control = sheet.GetPage(page)->GetDlgItem<T>(id);
        EXPECT_NE(control, nullptr) << "page " << page << " control " << id;
        return control;
    }

private:
    QByteArray m_saved;
};

struct FlagBinding {
    int page;
    int id;
    BOOL CEnvManager::*field;
};

// Every check box and radio shows its field when its page opens and stores it on OK.
TEST_F(OptionSheetTest, PagesLoadAndStoreTheirFields)
{
    const FlagBinding bindings[] = {
        {COptionSheet::PAGE_GENERAL, 1194, &CEnvManager::m_bStartInLastFolder},
        {COptionSheet::PAGE_GENERAL, 1199, &CEnvManager::m_bAnimateFrames},
        {COptionSheet::PAGE_GENERAL, 1211, &CEnvManager::m_bFullPathInTitle},
        {COptionSheet::PAGE_THUMBNAIL, 1188, &CEnvManager::m_bThumbShadow},
        {COptionSheet::PAGE_THUMBNAIL, 1189, &CEnvManager::m_bThumbBorder},
        {COptionSheet::PAGE_THUMBNAIL, 1190, &CEnvManager::m_bThumbPictureFrame},
        {COptionSheet::PAGE_THUMBNAIL, 1192, &CEnvManager::m_bFolderThumbnails},
        {COptionSheet::PAGE_THUMBNAIL, 1193, &CEnvManager::m_bListTooltips},
        {COptionSheet::PAGE_VIEWER, 1210, &CEnvManager::m_bShowProgress},
        {COptionSheet::PAGE_VIEWER, 1217, &CEnvManager::m_bEscapeClosesViewer},
    };
    for (const FlagBinding& b : bindings) {
        for (BOOL start : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "control " << b.id << " from " << start);
            theApp.m_env.*b.field = start;
            auto sheet = Open(b.page);
            auto* button = Control<QAbstractButton>(*sheet, b.page, b.id);
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->isChecked(), start != 0);
            // A radio is turned off by choosing its partner.
            if (b.id == 1194)
                Control<QAbstractButton>(*sheet, b.page, start ? 1195 : 1194)->click();
            else
                button->click();
            sheet->accept();
            EXPECT_EQ(theApp.m_env.*b.field, start ? 0 : 1);
        }
    }
}

// The hidden shell-menu box cannot be changed, and OK keeps its field as it was.
TEST_F(OptionSheetTest, HiddenShellMenuBoxKeepsItsField)
{
    theApp.m_env.m_bShellContextMenu = 1;
    auto sheet = Open(COptionSheet::PAGE_THUMBNAIL);
    auto* box = Control<QCheckBox>(*sheet, COptionSheet::PAGE_THUMBNAIL, 1191);
    EXPECT_FALSE(box->isEnabled());
    EXPECT_FALSE(box->isVisibleTo(sheet.get()));
    sheet->accept();
    EXPECT_EQ(theApp.m_env.m_bShellContextMenu, 1);
}

// Only the pages that were shown take part in OK: a file-type page never opened changes no
// association.
TEST_F(OptionSheetTest, PagesNeverShownStoreNothing)
{
    theApp.RegisterFileType(".png", "PNG", 23);
    theApp.m_env.m_bThumbShadow = 0;
    auto sheet = Open(COptionSheet::PAGE_GENERAL);
    Control<QAbstractButton>(*sheet, COptionSheet::PAGE_GENERAL, 1211)->click();
    sheet->accept();
    EXPECT_TRUE(theApp.IsFileTypeRegistered(".png"));
    EXPECT_FALSE(sheet->GetPage(COptionSheet::PAGE_FILE_TYPES)->IsInitialized());
    EXPECT_EQ(theApp.m_env.m_bThumbShadow, 0);
}

TEST_F(OptionSheetTest, StartFolderControlsFollowTheRadios)
{
    theApp.m_env.m_bStartInLastFolder = 0;
    theApp.m_env.m_strStartFolder = QStringLiteral("/srv/photos");
    auto sheet = Open(COptionSheet::PAGE_GENERAL);
    auto* edit = Control<QLineEdit>(*sheet, COptionSheet::PAGE_GENERAL, 1016);
    auto* browse = Control<QPushButton>(*sheet, COptionSheet::PAGE_GENERAL, 1198);
    EXPECT_EQ(edit->text(), "/srv/photos");
    EXPECT_TRUE(edit->isEnabled() && browse->isEnabled());
    Control<QRadioButton>(*sheet, COptionSheet::PAGE_GENERAL, 1194)->click();
    EXPECT_FALSE(edit->isEnabled() || browse->isEnabled());
    // Typed text is never stored: the folder changes only through the button.
    Control<QRadioButton>(*sheet, COptionSheet::PAGE_GENERAL, 1195)->click();
    edit->setText("/typed");
    sheet->accept();
    EXPECT_EQ(theApp.m_env.m_strStartFolder, "/srv/photos");
    EXPECT_EQ(theApp.m_env.m_bStartInLastFolder, 0);
}

class ChoosingGeneralPage : public COptionGeneralPage {
protected:
    QString BrowseForFolder(const QString&) override { return QStringLiteral("/media/camera"); }
};

// A folder chosen with "..." is kept at once, even when the sheet is then cancelled.
TEST_F(OptionSheetTest, ChosenStartFolderSurvivesCancel)
{
    theApp.m_env.m_bStartInLastFolder = 0;
    CPropertySheet sheet(QStringLiteral("Application Options"));
    sheet.AddPage(new ChoosingGeneralPage);
    sheet.show();
    sheet.GetPage(0)->GetDlgItem<QPushButton>(COptionGeneralPage::IDC_BROWSE_FOLDER)->click();
    EXPECT_EQ(sheet.GetPage(0)->GetDlgItem<QLineEdit>(COptionGeneralPage::IDC_START_FOLDER)->text(), "/media/camera");
    sheet.reject();
    EXPECT_EQ(theApp.m_env.m_strStartFolder, "/media/camera");
}

// The verb boxes follow the registry and OK sets or removes the verbs: 1214 folders, 1215
// drives (whatever its label says).
TEST_F(OptionSheetTest, VerbBoxesFollowAndSetTheRegistry)
{
    const struct {
        int id;
        BOOL folder;
    } cases[] = {{1214, TRUE}, {1215, FALSE}};
    for (const auto& c : cases) {
        auto sheet = Open(COptionSheet::PAGE_GENERAL);
        auto* box = Control<QCheckBox>(*sheet, COptionSheet::PAGE_GENERAL, c.id);
        EXPECT_FALSE(box->isChecked());
        box->click();
        sheet->accept();
        EXPECT_TRUE(theApp.HasBrowseWithVerb(c.folder));
        EXPECT_FALSE(theApp.HasBrowseWithVerb(!c.folder));

        sheet = Open(COptionSheet::PAGE_GENERAL);
        box = Control<QCheckBox>(*sheet, COptionSheet::PAGE_GENERAL, c.id);
        EXPECT_TRUE(box->isChecked());
        box->click();
        sheet->accept();
        EXPECT_FALSE(theApp.HasBrowseWithVerb(c.folder));
    }
}

// The interval is taken from 0 to 600 only, though the spin runs to 6000.
TEST_F(OptionSheetTest, IntervalRange)
{
    const struct {
        int value;
        bool accepted;
    } cases[] = {{0, true}, {600, true}, {601, false}, {6000, false}};
    for (const auto& c : cases) {
        theApp.m_env.m_nAutoBrowseSeconds = 2;
        auto sheet = Open(COptionSheet::PAGE_VIEWER);
        auto* spin = Control<QSpinBox>(*sheet, COptionSheet::PAGE_VIEWER, 1197);
        EXPECT_EQ(spin->maximum(), 6000);
        EXPECT_EQ(Control<QLineEdit>(*sheet, COptionSheet::PAGE_VIEWER, 1208)->text(), "2");
        spin->setValue(c.value);
        QString message;
        QTimer::singleShot(0, [&message] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                message = box->text();
                box->button(QMessageBox::Ok)->click();
            }
        });
        sheet->accept();
        EXPECT_EQ(sheet->result() == QDialog::Accepted, c.accepted) << c.value;
        EXPECT_EQ(theApp.m_env.m_nAutoBrowseSeconds, c.accepted ? DWORD(c.value) : 2u) << c.value;
        EXPECT_EQ(message.isEmpty(), c.accepted) << c.value;
        if (!c.accepted) {
            EXPECT_TRUE(message.contains("600")) << message.toStdString();
            EXPECT_TRUE(sheet->isVisible());
        }
    }
}

TEST_F(OptionSheetTest, BackgroundColourFromThePalette)
{
    theApp.m_env.m_crViewerBackground = RGB(10, 20, 30);
    auto sheet = Open(COptionSheet::PAGE_VIEWER);
    auto* button = Control<CKitColorButton>(*sheet, COptionSheet::PAGE_VIEWER, 1079);
    EXPECT_EQ(button->GetColor(), RGB(10, 20, 30));
    EXPECT_EQ(button->GetColumnsNumber(), 10);

    // The drop-down is the button's child and goes with it.
    QMenu* menu = button->BuildMenu();
    menu->findChild<QPushButton*>("color-13")->click();
    const COLORREF picked = button->GetPaletteColors().at(13);
    EXPECT_EQ(button->GetColor(), picked);
    sheet->accept();
    EXPECT_EQ(theApp.m_env.m_crViewerBackground, picked);

    // "Default" is the automatic colour, black.
    sheet = Open(COptionSheet::PAGE_VIEWER);
    button = Control<CKitColorButton>(*sheet, COptionSheet::PAGE_VIEWER, 1079);
    menu = button->BuildMenu();
    auto* automatic = menu->findChild<QPushButton*>("automatic");
    ASSERT_NE(automatic, nullptr);
    EXPECT_EQ(automatic->text(), "Default");
    EXPECT_EQ(menu->findChild<QPushButton*>("other")->text(), "More...");
    automatic->click();
    sheet->accept();
    EXPECT_EQ(theApp.m_env.m_crViewerBackground, 0u);
}

// The file-type page shows what the registry holds; unchecking every row and pressing OK
// gives the former handlers back and leaves other programs' types alone.
TEST_F(OptionSheetTest, FileTypePage)
{
    ApplyFileAssocEntry(0, TRUE);   // BMP
    RegistryStore::SetValue(RegHive::ClassesRoot, ".jpg", "", RegValue::FromString("jpegfile"));
    ApplyFileAssocEntry(5, TRUE);   // JPEG
    RegistryStore::SetValue(RegHive::ClassesRoot, ".png", "", RegValue::FromString("pngfile"));

    auto sheet = Open(COptionSheet::PAGE_FILE_TYPES);
    EXPECT_EQ(sheet->GetActiveIndex(), COptionSheet::PAGE_FILE_TYPES);
    auto* list = Control<QTreeWidget>(*sheet, COptionSheet::PAGE_FILE_TYPES, 1212);
    ASSERT_EQ(list->topLevelItemCount(), kFileAssocEntryCount);
    EXPECT_EQ(list->headerItem()->text(0), "Format");
    EXPECT_EQ(list->headerItem()->text(1), "Description");
    EXPECT_EQ(list->headerItem()->text(2), "Extensions");
    for (int row = 0; row < kFileAssocEntryCount; ++row) {
        const QTreeWidgetItem* item = list->topLevelItem(row);
        EXPECT_EQ(item->text(0), g_fileAssocEntries[row].szName);
        EXPECT_EQ(item->text(2), g_fileAssocEntries[row].szExtensions);
        EXPECT_EQ(item->checkState(0) == Qt::Checked, row == 0 || row == 5) << row;
    }

    Control<QPushButton>(*sheet, COptionSheet::PAGE_FILE_TYPES, 1214)->click();
    sheet->accept();
    EXPECT_EQ(RegistryStore::QueryValue(RegHive::ClassesRoot, ".jpg", "")->ToString(), "jpegfile");
    EXPECT_EQ(RegistryStore::QueryValue(RegHive::ClassesRoot, ".png", "")->ToString(), "pngfile");
    EXPECT_EQ(RegistryStore::QueryValue(RegHive::ClassesRoot, ".bmp", "")->ToString(), "");
    for (int row = 0; row < kFileAssocEntryCount; ++row)
        EXPECT_FALSE(IsFileAssocEntryRegistered(row));

    // "全部选择" and OK register all fifteen rows.
    sheet = Open(COptionSheet::PAGE_FILE_TYPES);
    Control<QPushButton>(*sheet, COptionSheet::PAGE_FILE_TYPES, 1213)->click();
    sheet->accept();
    for (int row = 0; row < kFileAssocEntryCount; ++row)
        EXPECT_TRUE(IsFileAssocEntryRegistered(row)) << row;
}

// What a desktop program prints, with the test's private configuration and data folders.
QString Output(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(10000)) << program.toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

QString XdgMimeDefault(const QString& type)
{
    return Output("xdg-mime", {"query", "default", type}).trimmed();
}

// gio's answer for a type: its first line names the default, the rest the applications
// offered.
QStringList GioMime(const QString& type)
{
    return Output("gio", {"mime", type}).split('\n', Qt::SkipEmptyParts);
}

// Ticks or unticks one row of the file-type page and presses OK.
void SetFileTypeRow(const std::function<std::unique_ptr<COptionSheet>()>& open, int row, bool on)
{
    auto sheet = open();
    auto* list = sheet->GetPage(COptionSheet::PAGE_FILE_TYPES)->GetDlgItem<QTreeWidget>(1212);
    ASSERT_NE(list, nullptr);
    list->topLevelItem(row)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
    sheet->accept();
}

// The user already opens JPEG pictures with another program. Ticking JPEG makes the desktop
// (the real xdg-mime and gio) open them with this one and offer its edit entry; unticking
// gives the former program back. The page shows what the desktop answers, so a type the user
// gave to another program since shows unticked.
TEST_F(OptionSheetTest, FileTypePageChangesWhatTheDesktopOpens)
{
    ASSERT_TRUE(lxtest::ToolInstalled("xdg-mime", "xdg-utils"));
    ASSERT_TRUE(lxtest::ToolInstalled("gio", "libglib2.0-bin"));
    const int jpegRow = 5;
    const int pngRow = 9;
    QDir().mkpath(CDesktopAssoc::ApplicationsFolder());
    lxtest::WriteFile((CDesktopAssoc::ApplicationsFolder() + "/photos.desktop").toStdString(),
                      "[Desktop Entry]\nType=Application\nName=Photos\nExec=/bin/true %f\nMimeType=image/jpeg;\n");
    lxtest::WriteFile(CDesktopAssoc::MimeAppsListPath().toStdString(),
                      "[Default Applications]\nimage/jpeg=photos.desktop;\n\n[Added Associations]\n"
                      "image/jpeg=photos.desktop;\n");
    ASSERT_EQ(XdgMimeDefault("image/jpeg"), "photos.desktop");
    const auto open = [this] { return Open(COptionSheet::PAGE_FILE_TYPES); };

    SetFileTypeRow(open, jpegRow, true);
    SetFileTypeRow(open, pngRow, true);
    EXPECT_EQ(XdgMimeDefault("image/jpeg"), "lumrixviewer.desktop");
    const QStringList jpeg = GioMime("image/jpeg");
    ASSERT_FALSE(jpeg.isEmpty());
    EXPECT_TRUE(jpeg.first().endsWith(": lumrixviewer.desktop")) << jpeg.join('\n').toStdString();
    EXPECT_TRUE(jpeg.contains("\tphotos.desktop")) << jpeg.join('\n').toStdString();
    EXPECT_TRUE(GioMime("image/png").contains("\tlumrixviewer-edit.desktop")) << GioMime("image/png").join('\n').toStdString();
    EXPECT_TRUE(IsFileAssocEntryInEffect(jpegRow));

    // The user makes the other program the default again through the desktop.
    ASSERT_TRUE(lxtest::RunsCleanly("xdg-mime default photos.desktop image/jpeg"));
    {
        auto sheet = open();
        auto* list = sheet->GetPage(COptionSheet::PAGE_FILE_TYPES)->GetDlgItem<QTreeWidget>(1212);
        EXPECT_EQ(list->topLevelItem(jpegRow)->checkState(0), Qt::Unchecked);
        EXPECT_EQ(list->topLevelItem(pngRow)->checkState(0), Qt::Checked);
        sheet->reject();
    }
    SetFileTypeRow(open, jpegRow, true);
    EXPECT_EQ(XdgMimeDefault("image/jpeg"), "lumrixviewer.desktop");

    SetFileTypeRow(open, jpegRow, false);
    EXPECT_EQ(XdgMimeDefault("image/jpeg"), "photos.desktop");
    EXPECT_TRUE(GioMime("image/jpeg").value(0).endsWith(": photos.desktop")) << GioMime("image/jpeg").join('\n').toStdString();
    EXPECT_EQ(XdgMimeDefault("image/png"), "lumrixviewer.desktop");
}

QWidget* PlainBrowser(const QString&)
{
    return new QWidget;
}

// One program on the store folder LUMRIX_INSTANCE_STORE, run by TwoProgramsOnOneStore in a
// child process: it starts, says so, waits for a line on its input, then (when
// LUMRIX_INSTANCE_CLICK names "<page> <control>") clicks that box in the options sheet and the
// sheet's OK button, and ends.
TEST(ProgramInstance, StartsChangesAnOptionAndEnds)
{
    const QByteArray store = qgetenv("LUMRIX_INSTANCE_STORE");
    if (store.isEmpty())
        GTEST_SKIP() << "runs in the children of TwoProgramsOnOneStore";
    qputenv("LUMRIX_CONFIG_DIR", store);
    g_launchers = {};
    g_launchers.createBrowser = &PlainBrowser;
    ASSERT_TRUE(theApp.InitInstance({}));
    std::cout << "program started" << std::endl;
    std::string go;
    std::getline(std::cin, go);
    const QList<QByteArray> click = qgetenv("LUMRIX_INSTANCE_CLICK").split(' ');
    if (click.size() == 2) {
        COptionSheet sheet(QStringLiteral("Application Options"), nullptr, click[0].toInt());
        sheet.show();
        auto* box = sheet.GetPage(click[0].toInt())->GetDlgItem<QAbstractButton>(click[1].toInt());
        ASSERT_NE(box, nullptr);
        box->click();
        FindDlgItem<QPushButton>(&sheet, IDOK)->click();
        ASSERT_EQ(sheet.result(), QDialog::Accepted);
    }
    delete theApp.MainWindow();
    theApp.ExitInstance();
}

// A program of this test's own, started in a child process on `store`.
class ProgramInChild {
public:
    ProgramInChild(const QString& store, const QString& click) : m_child(QStringLiteral("ProgramInstance.*"), Environment(store, click)) {}

    testing::AssertionResult WaitStarted() { return m_child.WaitForLine("program started", std::chrono::seconds(30)); }
    testing::AssertionResult End()
    {
        m_child.Tell("go");
        m_child.CloseInput();
        return m_child.WaitEnded(std::chrono::seconds(30));
    }

private:
    static QProcessEnvironment Environment(const QString& store, const QString& click)
    {
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("LUMRIX_INSTANCE_STORE"), store);
        environment.insert(QStringLiteral("LUMRIX_INSTANCE_CLICK"), click);
        return environment;
    }

    lxtest::TestInChild m_child;
};

CEnvManager StoredRecord(const QString& store)
{
    RegistryTree hive;
    hive.Parse(QByteArray::fromStdString(lxtest::ReadFile((store + "/HKEY_CURRENT_USER.reg").toStdString())),
               QStringLiteral("HKEY_CURRENT_USER"));
    CEnvManager record;
    if (const RegValue* value = hive.Value(QStringLiteral("Software\\Lumrix Viewer\\App Settings"), QStringLiteral("Settings")))
        LoadSettingsRecord(record, value->data);
    return record;
}

struct TwoProgramsCase {
    const char* name;
    const char* firstClick;    // "<page> <control>" the program that ends first clicks, or ""
    const char* secondClick;   // the same for the one that ends last
};

class TwoProgramsOnOneStore : public testing::TestWithParam<TwoProgramsCase> {};

// Two programs start on one store; each may change an option with the sheet's OK before it
// ends. Whatever order they end in, the store keeps every option either of them changed.
TEST_P(TwoProgramsOnOneStore, EachKeepsTheOthersChange)
{
    const TwoProgramsCase& c = GetParam();
    lxtest::TempDir dir;
    const QString store = QString::fromStdString(dir.path().string());
    ProgramInChild first(store, c.firstClick);
    ProgramInChild second(store, c.secondClick);
    ASSERT_TRUE(first.WaitStarted());
    ASSERT_TRUE(second.WaitStarted());
    ASSERT_TRUE(first.End());
    ASSERT_TRUE(second.End());

    const CEnvManager stored = StoredRecord(store);
    const bool shadowClicked = QByteArray(c.firstClick) == "1 1188" || QByteArray(c.secondClick) == "1 1188";
    const bool progressClicked = QByteArray(c.firstClick) == "2 1210" || QByteArray(c.secondClick) == "2 1210";
    EXPECT_EQ(stored.m_bThumbShadow, shadowClicked ? 0 : 1);
    EXPECT_EQ(stored.m_bShowProgress, progressClicked ? 0 : 1);
}

const TwoProgramsCase kTwoProgramsCases[] = {
    {"OneChangesAndEndsThenTheOtherEnds", "1 1188", ""},
    {"BothChangeAndEndInTurn", "2 1210", "1 1188"},
};

INSTANTIATE_TEST_SUITE_P(Table, TwoProgramsOnOneStore, testing::ValuesIn(kTwoProgramsCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
