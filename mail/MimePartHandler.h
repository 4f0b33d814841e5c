#pragma once

#include <QByteArray>

enum MimePartType { MimePartText = 0, MimePartAttachment = 1 };

// Writes the parts of one type into a multipart body.
class CMimePartHandler {
public:
    explicit CMimePartHandler(int type) : m_nType(type) {}
    virtual ~CMimePartHandler() = default;

    // Appends the part's header lines and content to body; false when it has no content.
    virtual bool EmitPart(const QByteArray& content, const QByteArray& parameters, int encoding,
                          bool isPath, QByteArray& body) = 0;
    virtual QByteArray ContentTypeName() const = 0;
    // The part's header block, including the empty line that ends it.
    virtual QByteArray BuildPartHeader(const QByteArray& content, const QByteArray& parameters,
                                       int encoding, bool flag) const = 0;

    bool HasType(int type) const { return type == m_nType; }

protected:
    int m_nType;
};
