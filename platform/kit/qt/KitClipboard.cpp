/*
 * Puts a picture on the Qt clipboard both as a BMP file under kClipboardDibType and as a Qt image,
 * then reads it back to confirm that the BMP format was taken.
 */
#include "platform/kit/qt/KitClipboard.h"

#include "platform/kit/qt/KitDraw.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

bool SetClipboardDib(const CxImage& image)
{
    std::vector<BYTE> file;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard || !image.IsValid() || !image.Encode(file, CXIMAGE_FORMAT_BMP))
        return false;
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(kClipboardDibType),
                  QByteArray(reinterpret_cast<const char*>(file.data()), static_cast<qsizetype>(file.size())));
    data->setImageData(MakeBitmap(image));
    // The clipboard takes ownership of the mime data.
    clipboard->setMimeData(data);
    const QMimeData* placed = clipboard->mimeData();
    return placed && placed->hasFormat(QString::fromLatin1(kClipboardDibType));
}
