/*
 * Writes one file as an attachment part of a multipart body: EmitPart opens the file named by the
 * path in content, appends the header block from BuildPartHeader, then streams the file through
 * AppendFileAsBase64. The header gives the file's own name twice, in Content-Type and
 * Content-Disposition, and adds RFC 2047 forms when the name is beyond ASCII.
 */
#include "mail/MimeAttachmentPart.h"

#include "mail/Base64Coder.h"
#include "mail/HeaderText.h"

#include <QFile>
#include <QFileInfo>

namespace {

// A multiple of 3, so every full chunk encodes to 72 characters with no padding.
constexpr qint64 kChunkBytes = 54;

} // namespace

QByteArray CMimeAttachmentPart::BuildPartHeader(const QByteArray& content, const QByteArray&,
                                                int, bool flag) const
{
    // Only the last path component is used, e.g. "/tmp/a b.txt" gives "a b.txt".
    const QByteArray fileName = QFileInfo(QString::fromUtf8(content)).fileName().toUtf8();
    QByteArray type = "Content-Type: " + ContentTypeName();
    if (flag)
        type += "; " + FormatMimeParameter("file", fileName);
    QByteArray disposition = "Content-Disposition: attachment; " + FormatMimeParameter("filename", fileName);
    // Many mail programs read a name beyond ASCII only in its RFC 2047 form.
    if (NeedsExtendedParameter(fileName)) {
        type += "; " + FormatEncodedWordParameter("name", fileName);
        disposition += "; " + FormatEncodedWordParameter("filename", fileName);
    }
    return FoldHeaderLine(type) + "\r\nContent-Transfer-Encoding: base64\r\n" + FoldHeaderLine(disposition)
        + "\r\n\r\n";
}

bool CMimeAttachmentPart::EmitPart(const QByteArray& content, const QByteArray& parameters,
                                   int encoding, bool, QByteArray& body)
{
    if (content.isNull())
        return false;
    QFile file(QString::fromUtf8(content));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The header is appended only once the file has opened, so a failed open leaves body
    // untouched.
    body += BuildPartHeader(content, parameters, encoding, true);
    return AppendFileAsBase64(file, body);
}

bool CMimeAttachmentPart::AppendFileAsBase64(QIODevice& file, QByteArray& body)
{
    CBase64Coder coder;
    char chunk[kChunkBytes];
    bool complete = true;
    // Any read shorter than a chunk, the end of the file included, ends the loop.
    for (;;) {
        const qint64 got = file.read(chunk, kChunkBytes);
        // On a read error the lines already appended stay in body.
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
