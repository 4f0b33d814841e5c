// The application object's shell members and the helpers of ShellIntegration.h: file-type
// associations and folder verbs kept in the registry store and mirrored on the desktop
// (platform/shell/DesktopAssoc), the wallpaper, and the registry writer.

#include "appcore/ShellIntegration.h"

#include "appcore/ViewerApp.h"
#include "imaging/ImageEx.h"
#include "imaging/ImageFormats.h"
#include "platform/framework/PlainMessageBox.h"
#include "platform/framework/core/Profile.h"
#include "platform/shell/DesktopAssoc.h"
#include "platform/shell/DesktopWallpaper.h"
#include "platform/shell/ShellInfo.h"
#include "res/StringTable.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

// Every row starts with icon index 0 until FindFileAssocIconIndexes fills it in. That function
// walks this table and kGroupIconIds in one pass, so the rows must keep the order in which their
// icon ids appear there. For example, BMP's id 240 is at position 14, so BMP gets 14, GIF 15, and
// so on up to WMF at 28.
FileAssocEntry g_fileAssocEntries[kFileAssocEntryCount] = {
    {0, 240, "BMP", "Windows Bitmap", "bmp"},
    {0, 241, "GIF", "CompuServe GIF", "gif"},
    {0, 242, "ICO", "Icon", "ico"},
    {0, 243, "J2K", "JPEG 2000", "jp2,j2k"},
    {0, 244, "JBG", "JBG", "jbg"},
    {0, 245, "JPEG", "JPEG", "jpg,jpeg,jpe,jif,jfif"},
    {0, 246, "MNG", "MNG", "mng"},
    {0, 247, "PCD", "Kodak Photo CD", "pcd"},
    {0, 248, "PCX", "PCX", "pcx,dcx"},
    {0, 249, "PNG", "Portable Nework Graphics", "png"},
    {0, 250, "PSD", "Adobe Photoshop Image", "psd"},
    {0, 251, "TGA", "Targa", "tga"},
    {0, 252, "TIF", "Tag Image File Format", "tif,tiff"},
    {0, 253, "WBMP", "WBMP", "wbmp"},
    {0, 254, "WMF", "WMF", "wmf,emf"},
};

namespace {

// These are string-table ids for LoadStringRes. The verb texts are loaded with an English
// fallback. The wallpaper messages are loaded without one, and their %1 and %2 are filled in by
// arg().
enum ShellStringId {
    IDS_VERB_EDIT = 61235,
    IDS_VERB_OPEN = 61236,
    IDS_VERB_BROWSE = 61237,
    IDS_WALLPAPER_UNREADABLE = 61250,
    IDS_WALLPAPER_UNWRITABLE = 61251,
    IDS_WALLPAPER_REFUSED = 61252,
    IDS_WALLPAPER_UNSUPPORTED = 61253,
    IDS_WALLPAPER_NOTHING_TO_RESTORE = 61254,
};

// The program's group-icon resources in enumeration order; the file-type rows' icons are
// among them.
constexpr UINT kGroupIconIds[] = {128, 151, 152, 153, 154, 155, 158, 170, 171, 172, 188, 189, 205, 237,
                                  240, 241, 242, 243, 244, 245, 246, 247, 248, 249, 250, 251, 252, 253,
                                  254, 16931, 16995};

// The extension is appended directly, dot included, so every ProgID of the program shares this
// prefix. Comparisons with it go through SameProgId and ignore case.
const QString kProgIdPrefix = QStringLiteral("LumrixViewer 2.0");
// This key lives under the CurrentUser hive. The extension is appended after the trailing
// backslash, for example "...\\FileExts\\.jpg".
const QString kFileExtsKey = QStringLiteral("Software\\Microsoft\\windows\\CurrentVersion\\Explorer\\FileExts\\");
// This holds the default that was there before the program took an extension over, so that
// unregistering can put it back.
const QString kPreviousClass = QStringLiteral("Previous Class");
// While an extension is registered, the per-user "Progid" value is moved to prev_progid and
// deleted. Unregistering moves it back.
const QString kProgid = QStringLiteral("Progid");
const QString kPrevProgid = QStringLiteral("prev_progid");
// The TileWallpaper and WallpaperStyle values are written here under CurrentUser.
const QString kDesktopKey = QStringLiteral("Control Panel\\Desktop");
// This file name is joined to the Windows special folder. Every new wallpaper overwrites the same
// file.
const QString kWallpaperFile = QStringLiteral("lx_paper.bmp");
// Plasma's picture from before the program's first one, which restoring brings back.
const QString kWallpaperSection = QStringLiteral("Wallpaper");
// An empty entry means nothing is remembered. RememberPlasmaPicture writes it only while it is
// empty, and a successful restore empties it.
const QString kPlasmaFormerFile = QStringLiteral("Plasma Former Picture");
const QString kPlasmaFormerFillMode = QStringLiteral("Plasma Former Fill Mode");

// MirrorOnDesktop uses these same texts for the desktop's action names, so the registry and the
// desktop show the same words.
QString EditVerbText() { return LoadStringRes(IDS_VERB_EDIT, QStringLiteral("Edit With Lumrix Viewer")); }
QString OpenVerbText() { return LoadStringRes(IDS_VERB_OPEN, QStringLiteral("Open With Lumrix Viewer")); }
QString BrowseVerbText() { return LoadStringRes(IDS_VERB_BROWSE, QStringLiteral("Browse with Lumrix Viewer")); }

// This is the running binary's path. Verb commands, DefaultIcon and the desktop state all point at
// whichever copy did the registering.
QString ExePath()
{
    return QCoreApplication::applicationFilePath();
}

// The command a verb runs. The program's path is quoted, so that a path with blanks cannot
// be read as another program followed by arguments.
QString VerbCommand(const QString& switches = QString())
{
    // arg() with three arguments replaces %1 to %3 in one pass, so the inserted "%1" stays a
    // literal placeholder for the shell. For example, "/ed" gives "\"exe\" /ed \"%1\"", and no
    // switches gives "\"exe\" \"%1\"".
    return QStringLiteral("\"%1\" %2\"%3\"").arg(ExePath(), switches.isEmpty() ? QString() : switches + QLatin1Char(' '),
                                               QStringLiteral("%1"));
}

// TRUE gives "Directory\\shell\\LumrixViewerBrowse" and FALSE gives
// "Drive\\shell\\LumrixViewerBrowse".
QString BrowseVerbKey(BOOL bFolder)
{
    return (bFolder ? QStringLiteral("Directory") : QStringLiteral("Drive")) + QStringLiteral("\\shell\\LumrixViewerBrowse");
}

// Both a missing value and one that will not read as a string come back empty, so callers treat
// the two cases the same way.
QString StringValue(const RegistryTree& tree, const QString& key, const QString& name)
{
    const RegValue* value = tree.Value(key, name);
    return value ? value->ToString().value_or(QString()) : QString();
}

bool SameProgId(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

const QString kProgramIcon = QStringLiteral("lumrixviewer");

QString ThemeIconSource(const QString& name)
{
    return QStringLiteral(":/res/icons/theme/%1.svg").arg(name);
}

// The program's icon and every file type's, as the desktop's icon theme gets them.
QList<DesktopIcon> ThemeIcons()
{
    // The program's icon goes first under "apps", then each row adds one under "mimetypes":
    // sixteen entries for fifteen rows.
    QList<DesktopIcon> icons{{QStringLiteral("apps"), kProgramIcon, ThemeIconSource(kProgramIcon)}};
    for (const FileAssocEntry& entry : g_fileAssocEntries) {
        const QString name = FileTypeIconName(entry);
        icons.append({QStringLiteral("mimetypes"), name, ThemeIconSource(name)});
    }
    return icons;
}

// The desktop's copy of the associations follows the registry store's.
void MirrorOnDesktop()
{
    // The snapshot is taken after the caller's edits, so the desktop sees the store as it now
    // stands.
    const RegistryTree classes = RegistryStore::Snapshot(RegHive::ClassesRoot);
    DesktopAssocState state;
    state.exePath = ExePath();
    // Only top-level extension keys whose default names this program's ProgID for that same
    // extension count as associated.
    for (const QString& key : classes.SubKeyNames(QString())) {
        if (!key.startsWith(QLatin1Char('.')) || !SameProgId(StringValue(classes, key, QString()), FileTypeProgId(key)))
            continue;
        // An extension with no known type is left out. Two extensions of one type add that type
        // only once.
        const QString type = CDesktopAssoc::MimeTypeForExtension(key);
        if (!type.isEmpty() && !state.openMimeTypes.contains(type))
            state.openMimeTypes << type;
    }
    // The folder and drive flags simply follow whether the browse keys exist.
    state.folderVerb = classes.KeyExists(BrowseVerbKey(TRUE));
    state.driveVerb = classes.KeyExists(BrowseVerbKey(FALSE));
    state.openName = OpenVerbText();
    state.editName = EditVerbText();
    state.browseName = BrowseVerbText();
    state.iconName = kProgramIcon;
    state.icons = ThemeIcons();
    // The whole state is written each time. That is why every register, unregister and verb change
    // ends with a call to this function.
    CDesktopAssoc::Write(state);
}

// Copies a file whole through a temporary file; on failure `error` says what went wrong, and
// the target is as it was.
bool CopyWhole(const QString& from, const QString& to, QString* error)
{
    // The source is read first, so an unreadable picture fails before the target is touched.
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly)) {
        *error = LoadStringRes(IDS_WALLPAPER_UNREADABLE).arg(from, source.errorString());
        return false;
    }
    // QSaveFile writes to a temporary file and replaces the target only on commit(). Every early
    // return leaves the temporary file uncommitted, and it is discarded.
    QSaveFile target(to);
    const auto failed = [&] {
        *error = LoadStringRes(IDS_WALLPAPER_UNWRITABLE).arg(to, target.errorString());
        return false;
    };
    if (!target.open(QIODevice::WriteOnly))
        return failed();
    char buffer[65536];
    // The loop stops when read() returns 0 at the end of the file or -1 on an error. A short write
    // counts as a failure.
    for (qint64 n; (n = source.read(buffer, sizeof buffer)) > 0;) {
        if (target.write(buffer, n) != n)
            return failed();
    }
    // A read error ends the loop just as the end of the file does. Without this check, a truncated
    // copy would be committed.
    if (source.error() != QFileDevice::NoError) {
        *error = LoadStringRes(IDS_WALLPAPER_UNREADABLE).arg(from, source.errorString());
        return false;
    }
    // failed() records the error and yields false, so a failed commit reports a message as well.
    return target.commit() || failed();
}

// Writes the picture as the wallpaper file: a BMP is copied, any other picture is loaded and
// saved as BMP. Either way the file is replaced only once the new one is whole.
bool WriteWallpaperFile(const QString& path, const QString& target, QString* error)
{
    // The format is judged from the file name only. A BMP is copied byte for byte.
    if (GetImageFormatFromFileName(path) == CXIMAGE_FORMAT_BMP)
        return CopyWhole(path, target, error);
    CImageEx image;
    // Any other picture is decoded by its extension and then encoded again as BMP. The library's
    // last error becomes the message's detail.
    if (!image.LoadByExtension(path)) {
        *error = LoadStringRes(IDS_WALLPAPER_UNREADABLE).arg(path, QString::fromUtf8(image.GetLastError()));
        return false;
    }
    // Save takes a narrow path, so the target is converted with the local file-name encoding.
    if (!image.Save(QFile::encodeName(target).toStdString(), CXIMAGE_FORMAT_BMP)) {
        *error = LoadStringRes(IDS_WALLPAPER_UNWRITABLE).arg(target, QString::fromUtf8(image.GetLastError()));
        return false;
    }
    return true;
}

// Plasma cannot go back to a default of its own, so the picture it showed before the
// program's first one is kept until it is restored.
void RememberPlasmaPicture(const QString& ours)
{
    // This only acts on KDE, and only while nothing is remembered. Repeated sets therefore keep
    // the picture from before the first one.
    if (CDesktopWallpaper::CurrentDesktop() != DesktopKind::Kde
        || !GetProfileString(kWallpaperSection, kPlasmaFormerFile).isEmpty())
        return;
    const PlasmaPicture former = CDesktopWallpaper::PlasmaCurrentPicture();
    // If Plasma reports no picture, or already shows the program's file, there is nothing to
    // remember. Remembering the program's own file would make a restore bring it back.
    if (former.file.isEmpty() || former.file == ours)
        return;
    WriteProfileString(kWallpaperSection, kPlasmaFormerFile, former.file);
    WriteProfileString(kWallpaperSection, kPlasmaFormerFillMode, former.fillMode);
}

// The user's words for a desktop that did not take the change.
QString WallpaperOutcomeText(const WallpaperOutcome& outcome)
{
    // This is only called for an outcome that is not ok. A Failed outcome names the command and
    // its output. Any other kind means nothing to restore on KDE and an unsupported desktop
    // elsewhere.
    if (outcome.kind == WallpaperOutcome::Failed)
        return LoadStringRes(IDS_WALLPAPER_REFUSED).arg(outcome.command, outcome.output);
    return LoadStringRes(CDesktopWallpaper::CurrentDesktop() == DesktopKind::Kde ? IDS_WALLPAPER_NOTHING_TO_RESTORE
                                                                                  : IDS_WALLPAPER_UNSUPPORTED);
}

} // namespace

QString FileTypeProgId(const QString& extension)
{
    return kProgIdPrefix + extension;
}

// A row out of range gives an empty list. For example, "jpg,jpeg" gives ".jpg" and ".jpeg".
QStringList FileAssocEntryExtensions(int row)
{
    QStringList extensions;
    if (row < 0 || row >= kFileAssocEntryCount)
        return extensions;
    for (const QString& token : QString::fromLatin1(g_fileAssocEntries[row].szExtensions).split(QLatin1Char(',')))
        extensions << QLatin1Char('.') + token.trimmed();
    return extensions;
}

// For example, the row named "JPEG" gives "lumrixviewer-jpeg".
QString FileTypeIconName(const FileAssocEntry& entry)
{
    return kProgramIcon + QLatin1Char('-') + QString::fromLatin1(entry.szName).toLower();
}

// The index is a position in kGroupIconIds, and it maps to the row that has the icon id found
// there. Index 19 holds id 245, which is JPEG's. Indexes 0 to 13, 29 and 30 belong to no row and
// come back empty.
QString FileTypeIconNameAt(int iconIndex)
{
    if (iconIndex < 0 || iconIndex >= static_cast<int>(std::size(kGroupIconIds)))
        return QString();
    for (const FileAssocEntry& entry : g_fileAssocEntries) {
        if (entry.nIconId == kGroupIconIds[iconIndex])
            return FileTypeIconName(entry);
    }
    return QString();
}

QIcon FileTypeIcon(int iconIndex)
{
    const QString name = FileTypeIconNameAt(iconIndex);
    // An index that belongs to no row gets a null QIcon.
    return name.isEmpty() ? QIcon() : QIcon(ThemeIconSource(name));
}

// This is a single merge pass. The row advances only when its id matches. If a row's id is not
// found in order, that row and all later rows keep their old index.
void FindFileAssocIconIndexes()
{
    int row = 0;
    int position = 0;
    // The position counts every group icon, whether matched or not, so it stays an index into
    // kGroupIconIds.
    for (UINT id : kGroupIconIds) {
        if (row >= kFileAssocEntryCount)
            break;
        if (id == g_fileAssocEntries[row].nIconId)
            g_fileAssocEntries[row++].nIconIndex = position;
        ++position;
    }
}

BOOL IsFileAssocEntryRegistered(int row)
{
    const QStringList extensions = FileAssocEntryExtensions(row);
    for (const QString& extension : extensions) {
        if (!theApp.IsFileTypeRegistered(extension))
            return FALSE;
    }
    // A bad row has no extensions, so the loop would pass without checking anything. The empty
    // case is therefore answered FALSE here.
    return extensions.isEmpty() ? FALSE : TRUE;
}

BOOL IsFileAssocEntryInEffect(int row)
{
    if (!IsFileAssocEntryRegistered(row))
        return FALSE;
    for (const QString& extension : FileAssocEntryExtensions(row)) {
        const QString type = CDesktopAssoc::MimeTypeForExtension(extension);
        // A type with no known mime type does not count against the row. Only a known type whose
        // default is another desktop entry does.
        if (!type.isEmpty() && CDesktopAssoc::DefaultApplication(type) != CDesktopAssoc::kOpenDesktopId)
            return FALSE;
    }
    return TRUE;
}

void ApplyFileAssocEntry(int row, BOOL bRegister)
{
    if (row < 0 || row >= kFileAssocEntryCount)
        return;
    const FileAssocEntry& entry = g_fileAssocEntries[row];
    for (const QString& extension : FileAssocEntryExtensions(row)) {
        if (bRegister)
            theApp.RegisterFileType(extension, QString::fromLatin1(entry.szDescription), entry.nIconIndex);
        else
            theApp.UnregisterFileType(extension, QString::fromLatin1(entry.szDescription), FALSE);
    }
}

void UnregisterAllFileTypes()
{
    // Every extension of every row is unregistered separately, and each call mirrors the result on
    // the desktop.
    for (int row = 0; row < kFileAssocEntryCount; ++row)
        ApplyFileAssocEntry(row, FALSE);
}

bool WriteRegString(RegHive root, const QString& key, const QString& name, const QString& text)
{
    // errno is cleared first so that an error left over from an earlier call cannot reach the box.
    errno = 0;
    if (!RegistryStore::KeyExists(root, key) && !RegistryStore::CreateKey(root, key)) {
        // The store does not always leave a system error behind; the box must still show.
        if (errno == 0)
            errno = EIO;
        ShowRegistryError(QStringLiteral("SetRegString"));
        return false;
    }
    // Stored with the text's length, without the terminating NUL.
    RegValue value = RegValue::FromString(text);
    // FromString ends the data with a NUL that takes two bytes, and chop(2) drops it.
    value.data.chop(2);
    errno = 0;
    if (!RegistryStore::SetValue(root, key, name, value)) {
        if (errno == 0)
            errno = EIO;
        ShowRegistryError(QStringLiteral("SetRegString"));
        return false;
    }
    return true;
}

void ShowRegistryError(const QString& routine)
{
    // errno is read before the box is built, since building it may change errno.
    const int error = errno;
    if (error == 0)
        return;
    CPlainMessageBox box(QMessageBox::NoIcon, QStringLiteral("Utility Class Error in %1 (%2)").arg(routine).arg(error),
                    QString::fromLocal8Bit(std::strerror(error)), QMessageBox::Ok);
    box.exec();
}

BOOL CViewerApp::RegisterFileType(const QString& extension, const QString& description, int iconIndex)
{
    const QString progId = FileTypeProgId(extension);
    RegistryStore::Edit(RegHive::ClassesRoot, [&](RegistryTree& tree) {
        // The former default is saved only when it is not already ours. Registering again
        // therefore leaves the saved Previous Class alone.
        const QString former = StringValue(tree, extension, QString());
        if (!SameProgId(former, progId)) {
            if (!former.isEmpty())
                tree.SetValue(extension, kPreviousClass, RegValue::FromString(former));
            tree.SetValue(extension, QString(), RegValue::FromString(progId));
        }
        return true;
    });

    const QString fileExts = kFileExtsKey + extension;
    RegistryStore::Edit(RegHive::CurrentUser, [&](RegistryTree& tree) {
        const RegValue* current = tree.Value(fileExts, QString());
        // When there is no per-user default yet, there is no former choice to save.
        if (!current) {
            tree.SetValue(fileExts, QString(), RegValue::FromString(progId));
            return true;
        }
        const bool alreadyOurs = SameProgId(current->ToString().value_or(QString()), progId);
        if (!alreadyOurs) {
            const QString former = current->ToString().value_or(QString());
            if (!former.isEmpty())
                tree.SetValue(fileExts, kPreviousClass, RegValue::FromString(former));
            tree.SetValue(fileExts, QString(), RegValue::FromString(progId));
        }
        // Registering again must not overwrite the saved former "Progid" with nothing.
        if (!alreadyOurs || tree.Value(fileExts, kProgid)) {
            // On the first take-over, prev_progid gets the current Progid (empty when there is
            // none) and Progid is deleted.
            tree.SetValue(fileExts, kPrevProgid, RegValue::FromString(StringValue(tree, fileExts, kProgid)));
            tree.DeleteValue(fileExts, kProgid);
        }
        return true;
    });

    RegistryStore::Edit(RegHive::ClassesRoot, [&](RegistryTree& tree) {
        tree.SetValue(progId, QString(), RegValue::FromString(description));
        // For example, icon index 19 gives "exe,19", which FileTypeIconNameAt maps back to the
        // JPEG icon.
        tree.SetValue(progId + QStringLiteral("\\DefaultIcon"), QString(),
                      RegValue::FromString(QStringLiteral("%1,%2").arg(ExePath()).arg(iconIndex)));
        const QString edit = progId + QStringLiteral("\\shell\\LumrixViewerOpen");
        tree.SetValue(edit, QString(), RegValue::FromString(EditVerbText()));
        // The edit verb is stored under "LumrixViewerOpen" and runs with the /ed switch. The open
        // verb below runs with no switch.
        tree.SetValue(edit + QStringLiteral("\\command"), QString(), RegValue::FromString(VerbCommand(QStringLiteral("/ed"))));
        const QString open = progId + QStringLiteral("\\shell\\open");
        tree.SetValue(open, QString(), RegValue::FromString(OpenVerbText()));
        tree.SetValue(open + QStringLiteral("\\command"), QString(), RegValue::FromString(VerbCommand()));
        return true;
    });
    MirrorOnDesktop();
    // TRUE is returned whatever the three edits did.
    return TRUE;
}

BOOL CViewerApp::UnregisterFileType(const QString& extension, const QString& /*description*/, BOOL bDeleteProgId)
{
    const QString progId = FileTypeProgId(extension);
    RegistryStore::Edit(RegHive::ClassesRoot, [&](RegistryTree& tree) {
        bool changed = false;
        if (tree.KeyExists(extension)) {
            const RegValue* previous = tree.Value(extension, kPreviousClass);
            // With no Previous Class, the default is only emptied, not deleted, and only when it
            // names this program.
            if (!previous) {
                if (SameProgId(StringValue(tree, extension, QString()), progId)) {
                    tree.SetValue(extension, QString(), RegValue::FromString(QString()));
                    changed = true;
                }
            } else if (const QString former = previous->ToString().value_or(QString()); !former.isEmpty()) {
                tree.SetValue(extension, QString(), RegValue::FromString(former));
                tree.DeleteValue(extension, kPreviousClass);
                changed = true;
            }
        }
        if (bDeleteProgId)
            changed = tree.DeleteKey(progId) || changed;
        return changed;
    });

    // Only a key this program took over is handed back; another program's choice of an
    // extension never registered here stays as it is.
    const QString fileExts = kFileExtsKey + extension;
    RegistryStore::Edit(RegHive::CurrentUser, [&](RegistryTree& tree) {
        if (!SameProgId(StringValue(tree, fileExts, QString()), progId))
            return false;
        const QString formerProgid = StringValue(tree, fileExts, kPrevProgid);
        // Progid is restored only when a non-empty one was parked. The default takes Previous
        // Class, or empty when there is none.
        if (!formerProgid.isEmpty())
            tree.SetValue(fileExts, kProgid, RegValue::FromString(formerProgid));
        tree.SetValue(fileExts, QString(), RegValue::FromString(StringValue(tree, fileExts, kPreviousClass)));
        tree.DeleteValue(fileExts, kPrevProgid);
        tree.DeleteValue(fileExts, kPreviousClass);
        return true;
    });
    MirrorOnDesktop();
    return TRUE;
}

BOOL CViewerApp::IsFileTypeRegistered(const QString& extension)
{
    const std::optional<RegValue> value = RegistryStore::QueryValue(RegHive::ClassesRoot, extension, QString());
    // A missing value reads as empty and never matches the ProgID.
    const QString current = value ? value->ToString().value_or(QString()) : QString();
    return SameProgId(current, FileTypeProgId(extension)) ? TRUE : FALSE;
}

BOOL CViewerApp::SetBrowseWithVerb(BOOL bFolder, BOOL bOn)
{
    const QString key = BrowseVerbKey(bFolder);
    RegistryStore::Edit(RegHive::ClassesRoot, [&](RegistryTree& tree) {
        if (!bOn)
            return tree.DeleteKey(key);
        tree.SetValue(key, QString(), RegValue::FromString(BrowseVerbText()));
        // The browse command takes no switch, just like the open verb.
        tree.SetValue(key + QStringLiteral("\\command"), QString(), RegValue::FromString(VerbCommand()));
        return true;
    });
    MirrorOnDesktop();
    return TRUE;
}

BOOL CViewerApp::HasBrowseWithVerb(BOOL bFolder)
{
    return RegistryStore::KeyExists(RegHive::ClassesRoot, BrowseVerbKey(bFolder)) ? TRUE : FALSE;
}

BOOL CViewerApp::SetRegValue(RegHive root, const QString& key, const QString& text, const QString& valueName)
{
    // A null name stands for the key's default value.
    return RegistryStore::SetValue(root, key, valueName.isNull() ? QString() : valueName, RegValue::FromString(text))
               ? TRUE
               : FALSE;
}

BOOL CViewerApp::SetWallpaper(const QString& path, int style, BOOL bRestore)
{
    // The message is cleared first, so ShowWallpaperError never shows a message from an earlier
    // call.
    m_strWallpaperError.clear();
    WallpaperOutcome outcome;
    // An empty path is treated as a restore, whatever bRestore says.
    if (bRestore || path.isEmpty()) {
        const PlasmaPicture former{GetProfileString(kWallpaperSection, kPlasmaFormerFile),
                                   GetProfileString(kWallpaperSection, kPlasmaFormerFillMode)};
        outcome = CDesktopWallpaper::Restore(former);
        // Only the remembered file is emptied, so the next set remembers afresh. The fill mode
        // entry is left as it was.
        if (outcome.ok() && !former.file.isEmpty())
            WriteProfileString(kWallpaperSection, kPlasmaFormerFile, QString());
    } else {
        const QString folder = GetSpecialFolderPath(CSIDL_WINDOWS);
        // The result of mkpath is not checked. If the folder is missing, the write below fails and
        // reports it.
        QDir().mkpath(folder);
        const QString target = QDir(folder).filePath(kWallpaperFile);
        // A picture that cannot be written leaves the wallpaper file, the stored style and the
        // desktop as they were: the desktop is never pointed at a file that is not whole.
        if (!WriteWallpaperFile(path, target, &m_strWallpaperError))
            return FALSE;
        // For example, tile gives "1" and "1", center gives "0" and "1", and any other style gives
        // "0" and "2".
        const char* tile = style == WALLPAPER_TILE ? "1" : "0";
        const char* wallpaperStyle = style == WALLPAPER_TILE || style == WALLPAPER_CENTER ? "1" : "2";
        // These results are not checked here. Each failed write shows its own box.
        WriteRegString(RegHive::CurrentUser, kDesktopKey, QStringLiteral("TileWallpaper"), QString::fromLatin1(tile));
        WriteRegString(RegHive::CurrentUser, kDesktopKey, QStringLiteral("WallpaperStyle"), QString::fromLatin1(wallpaperStyle));
        // This runs before Apply, so the picture Plasma showed is read before the program's
        // picture replaces it.
        RememberPlasmaPicture(target);
        outcome = CDesktopWallpaper::Apply(target, style);
    }
    if (!outcome.ok())
        m_strWallpaperError = WallpaperOutcomeText(outcome);
    // After a success, m_strWallpaperError stays empty.
    return outcome.ok() ? TRUE : FALSE;
}

void CViewerApp::ShowWallpaperError(QWidget* owner) const
{
    // This shows whatever the last SetWallpaper call left behind, which is empty when that call
    // succeeded.
    CPlainMessageBox::Show(owner, QMessageBox::Warning, LoadStringRes(IDS_APP_TITLE), m_strWallpaperError);
}
