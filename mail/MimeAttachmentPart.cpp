#include "mail/MimeAttachmentPart.h"

#include "mail/Base64Coder.h"
#include "mail/HeaderText.h"

#include <QFile>
#include <QFileInfo>

namespace {

constexpr qint64 kChunkBytes = 54;

} // namespace

QByteArray CMimeAttachmentPart::BuildPartHeader(const QByteArray& content, const QByteArray&,
                                                int, bool flag) const
{
    const QByteArray fileName = QFileInfo(QString::fromUtf8(content)).fileName().toUtf8();
    QByteArray header = "Content-Type: " + ContentTypeName();
    if (flag)
        header += "; " + FormatMimeParameter("file", fileName);
    header += "\r\nContent-Transfer-Encoding: base64\r\n"
              "Content-Disposition: attachment; " + FormatMimeParameter("filename", fileName) +
              "\r\n\r\n";
    return header;
}

bool CMimeAttachmentPart::EmitPart(const QByteArray& content, const QByteArray& parameters,
                                   int encoding, bool, QByteArray& body)
{
    if (content.isNull())
        return false;
    QFile file(QString::fromUtf8(content));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    body += BuildPartHeader(content, parameters, encoding, true);
    return AppendFileAsBase64(file, body);
}

bool CMimeAttachmentPart::AppendFileAsBase64(QIODevice& file, QByteArray& body)
{
    CBase64Coder coder;
    char chunk[kChunkBytes];
    bool complete = true;
    for (;;) {
        const qint64 got = file.read(chunk, kChunkBytes);
        if (got < 0) {
            complete = false;
            break;
        }
        body += coder.Encode(reinterpret_cast<const unsigned char*>(chunk), static_cast<int>(got));
        body += "\r\n";
        if (got != kChunkBytes)
            break;
    }
    body += "\r\n";
    return complete;
}
