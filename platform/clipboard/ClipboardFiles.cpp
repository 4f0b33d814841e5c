/*
 * Writes and reads file lists through Qt's mime data, with the drop effect stored both as the
 * private 4-byte value and as the first line of the file manager format. Writing goes through
 * CreateFileListMimeData, and reading through ReadFileList, which GetFilesFromClipboard feeds from
 * the clipboard.
 */
#include "platform/clipboard/ClipboardFiles.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

#include <cstring>

namespace {

const QString kGnomeCopiedFiles = QStringLiteral("x-special/gnome-copied-files");

// Little-endian: 2 gives the bytes 02 00 00 00.
QByteArray DwordBytes(DWORD value)
{
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes;
}

QClipboard* Clipboard()
{
    // Null when the application object is missing or is not a QGuiApplication, since only that
    // kind has a clipboard.
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
}

} // namespace

QString DropEffectMimeType()
{
    // Qt's name for a registered Windows clipboard format, so the format keeps its name there.
    return QStringLiteral("application/x-qt-windows-mime;value=\"%1\"").arg(kDropEffectFormatName);
}

QMimeData* CreateFileListMimeData(const QStringList& paths, BOOL bCopy)
{
    const DWORD effect = bCopy ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
    QList<QUrl> urls;
    QByteArray gnome = effect == DROPEFFECT_COPY ? "copy" : "cut";
    for (const QString& path : paths) {
        const QUrl url = QUrl::fromLocalFile(path);
        urls << url;
        gnome += '\n' + url.toEncoded();
    }
    auto* data = new QMimeData;
    data->setUrls(urls);
    data->setData(kGnomeCopiedFiles, gnome);
    data->setData(DropEffectMimeType(), DwordBytes(effect));
    return data;
}

BOOL PutFilesOnClipboard(const QStringList& paths, BOOL bCopy)
{
    QClipboard* clipboard = Clipboard();
    if (!clipboard)
        return FALSE;
    // The clipboard takes ownership of the new object.
    clipboard->setMimeData(CreateFileListMimeData(paths, bCopy));
    return TRUE;
}

BOOL PutFilesOnClipboard(const char* list, int size, BOOL bCopy)
{
    QStringList paths;
    const char* end = list + (size > 0 ? size : 0);
    // Stops at an empty string or after size bytes. For a, NUL, b, NUL, NUL with size 5 it takes a
    // and b, and a last path without its NUL ends at size.
    for (const char* p = list; p < end && *p;) {
        const char* stop = static_cast<const char*>(std::memchr(p, '\0', end - p));
        const char* last = stop ? stop : end;
        paths << QString::fromUtf8(p, last - p);
        p = last + 1;
    }
    return PutFilesOnClipboard(paths, bCopy);
}

bool ReadFileList(const QMimeData* data, ClipboardFileList& list)
{
    // Cleared first, so every false return leaves no paths and DROPEFFECT_NONE.
    list = {};
    if (!data)
        return false;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile())
            list.paths << url.toLocalFile();
    }
    const QByteArray effect = data->data(DropEffectMimeType());
    if (effect.size() >= 4) {
        DWORD value = 0;
        for (int i = 0; i < 4; ++i)
            value |= static_cast<DWORD>(static_cast<unsigned char>(effect[i])) << (8 * i);
        list.dropEffect = value;
    } else if (data->hasFormat(kGnomeCopiedFiles)) {
        const QByteArray gnome = data->data(kGnomeCopiedFiles);
        list.dropEffect = gnome.startsWith("cut") ? DROPEFFECT_MOVE : DROPEFFECT_COPY;
    }
    return !list.paths.isEmpty();
}

bool GetFilesFromClipboard(ClipboardFileList& list)
{
    QClipboard* clipboard = Clipboard();
    if (!clipboard) {
        list = {};
        return false;
    }
    return ReadFileList(clipboard->mimeData(), list);
}
