#pragma once

#include "mail/MimePartHandler.h"

class QIODevice;

// A file attached as "application/octet-stream" in Base64, under its own file name.
class CMimeAttachmentPart : public CMimePartHandler {
public:
    CMimeAttachmentPart() : CMimePartHandler(MimePartAttachment) {}

    // content is the file's path; false (and nothing appended) when the file cannot be opened.
    bool EmitPart(const QByteArray& content, const QByteArray& parameters, int encoding,
                  bool isPath, QByteArray& body) override;
    QByteArray ContentTypeName() const override { return "application/octet-stream"; }
    // content is the path; flag adds the "file=" parameter to the content type.
    QByteArray BuildPartHeader(const QByteArray& content, const QByteArray& parameters,
                               int encoding, bool flag) const override;

    // Appends the file in lines of 72 Base64 characters (54 bytes each), then an empty line;
    // false when reading failed part way.
    bool AppendFileAsBase64(QIODevice& file, QByteArray& body);
};
