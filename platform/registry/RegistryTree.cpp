/*
 * Reads and writes the .reg text form of a hive. RegValue keeps raw bytes: little-endian for a
 * DWORD, and UTF-16LE with a terminating zero for a string. RegistryTree is a tree of Nodes. Each
 * node keeps its children in a map ordered without regard to case, and its values in a vector in
 * file order, with valueIndex mapping each name to its position. Parse walks the text line by
 * line, creating keys through FindOrCreate and adding values through SetValueIn; it adds to the
 * tree it is called on rather than clearing it. ToText writes the nodes depth-first, in the same
 * form Parse reads.
 */
#include "platform/registry/RegistryTree.h"

#include <QStringTokenizer>
#include <QtEndian>

#include <algorithm>
#include <cstdio>

namespace {

const char kHeader[] = "Windows Registry Editor Version 5.00";
// The registry's own limit on key nesting; it also bounds every walk down the tree.
constexpr qsizetype kMaxKeyDepth = 512;
// Hex data lines are wrapped before this width, as registry exports do.
constexpr qsizetype kLineWidth = 77;

// Empty parts are dropped, so "a\\\\b" and "\\a\\b\\" name the same key as "a\\b".
QStringList SplitKey(const QString& key)
{
    return key.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
}

bool SameNoCase(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The names of a key path's parts, without copying them.
auto KeyParts(QStringView key)
{
    return qTokenize(key, QLatin1Char('\\'), Qt::SkipEmptyParts);
}

// Backslashes are doubled before quotes are escaped, so the backslashes added for quotes are not
// doubled again: a"b\c becomes "a\"b\\c", which ReadQuoted turns back into a"b\c.
void AppendQuoted(QByteArray& out, const QString& text)
{
    QString escaped = text;
    if (escaped.contains(QLatin1Char('\\')) || escaped.contains(QLatin1Char('"'))) {
        escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
        escaped.replace(QLatin1Char('"'), QLatin1String("\\\""));
    }
    out += '"';
    out += escaped.toUtf8();
    out += '"';
}

// A string value goes out quoted only when it reads back the same; otherwise as hex(1).
bool IsPlainString(const RegValue& value)
{
    // Data that FromString would not rebuild exactly must not go out quoted: an odd length, a
    // missing final zero unit, or a control character. An embedded zero counts as a control
    // character, so the data 61 00 00 00 00 00 reads as "a\0" and goes out as hex(1).
    const QByteArray& d = value.data;
    if (value.type != REG_SZ || d.size() < 2 || d.size() % 2 != 0 || d.back() != 0 || d[d.size() - 2] != 0)
        return false;
    const QString text = *value.ToString();
    return std::none_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x20; })
           && QString::fromUtf8(text.toUtf8()) == text;   // lone surrogates do not survive UTF-8
}

// lineStart is where the value's line began, so the name and "=" count toward the first line's
// width. After a break, lineStart is set two characters back, so the two-space indent counts
// toward the new line. The last byte gets no comma, so a break never follows it.
void AppendHex(QByteArray& out, qsizetype lineStart, const QByteArray& bytes)
{
    static const char digits[] = "0123456789abcdef";
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        out += digits[b >> 4];
        out += digits[b & 15];
        if (i + 1 < bytes.size()) {
            out += ',';
            if (out.size() - lineStart >= kLineWidth) {
                out += "\\\n  ";
                lineStart = out.size() - 2;
            }
        }
    }
}

// A REG_DWORD whose data is not 4 bytes long falls through to hex(4). Any type other than
// REG_BINARY is written as its number in lowercase hex, so type 7 becomes "hex(7):".
void AppendValue(QByteArray& out, const QString& name, const RegValue& value)
{
    const qsizetype lineStart = out.size();
    if (name.isEmpty())
        out += '@';
    else
        AppendQuoted(out, name);
    out += '=';
    if (IsPlainString(value)) {
        AppendQuoted(out, *value.ToString());
    } else if (value.type == REG_DWORD && value.data.size() == 4) {
        char digits[16];
        // Eight zero-padded lowercase digits: 1 becomes "dword:00000001".
        std::snprintf(digits, sizeof digits, "dword:%08x", static_cast<unsigned>(*value.ToDword()));
        out += digits;
    } else {
        out += value.type == REG_BINARY ? QByteArray("hex:") : "hex(" + QByteArray::number(value.type, 16) + "):";
        AppendHex(out, lineStart, value.data);
    }
    out += '\n';
}

// Reads a quoted name or text at `pos` (on the opening quote); moves `pos` past the closing one.
std::optional<QString> ReadQuoted(QStringView line, qsizetype& pos)
{
    if (pos >= line.size() || line[pos] != QLatin1Char('"'))
        return std::nullopt;
    const qsizetype start = ++pos;
    bool escaped = false;
    for (; pos < line.size() && line[pos] != QLatin1Char('"'); ++pos) {
        if (line[pos] == QLatin1Char('\\') && pos + 1 < line.size()) {
            escaped = true;
            ++pos;
        }
    }
    if (pos >= line.size())
        return std::nullopt;
    // pos++ leaves pos just past the closing quote, where the caller looks for "=" or for trailing
    // text.
    QString text = line.mid(start, pos++ - start).toString();
    if (escaped) {
        qsizetype to = 0;
        for (qsizetype from = 0; from < text.size(); ++from, ++to) {
            if (text[from] == QLatin1Char('\\'))
                ++from;
            text[to] = text[from];
        }
        text.truncate(to);
    }
    return text;
}

// Each comma-separated part must be one or two hex digits. Blank text gives no bytes, but an empty
// part, as in "01,,02" or a trailing comma, fails the whole value.
std::optional<QByteArray> ReadHexBytes(QStringView text)
{
    QByteArray bytes;
    text = text.trimmed();
    if (text.isEmpty())
        return bytes;
    bytes.reserve(text.size() / 3 + 1);
    for (QStringView part : text.split(QLatin1Char(','))) {
        part = part.trimmed();
        bool ok = false;
        const uint b = part.toUInt(&ok, 16);
        if (!ok || part.size() > 2)
            return std::nullopt;
        bytes += static_cast<char>(b);
    }
    return bytes;
}

// Mirrors AppendValue's three forms. A quoted string may have only blanks after its closing quote.
// A dword may have at most 8 digits.
std::optional<RegValue> ReadData(QStringView text)
{
    if (text.startsWith(QLatin1Char('"'))) {
        qsizetype pos = 0;
        const auto s = ReadQuoted(text, pos);
        if (!s || !text.mid(pos).trimmed().isEmpty())
            return std::nullopt;
        return RegValue::FromString(*s);
    }
    if (text.startsWith(QLatin1String("dword:"))) {
        const QStringView digits = text.mid(6).trimmed();
        bool ok = false;
        const uint v = digits.toUInt(&ok, 16);
        if (!ok || digits.size() > 8)
            return std::nullopt;
        return RegValue::FromDword(v);
    }
    DWORD type = REG_BINARY;
    qsizetype dataStart = 0;
    if (text.startsWith(QLatin1String("hex:"))) {
        dataStart = 4;
    } else if (text.startsWith(QLatin1String("hex("))) {
        const qsizetype close = text.indexOf(QLatin1String("):"));
        bool ok = false;
        // "close > 4" requires at least one digit, so "hex():" fails, and so does "hex(7" with no
        // "):" at all, since indexOf then gives -1.
        type = close > 4 ? text.mid(4, close - 4).toUInt(&ok, 16) : 0;
        if (!ok)
            return std::nullopt;
        dataStart = close + 2;
    } else {
        return std::nullopt;
    }
    const auto bytes = ReadHexBytes(text.mid(dataStart));
    if (!bytes)
        return std::nullopt;
    return RegValue{type, *bytes};
}

// A UTF-16LE byte-order mark selects UTF-16, and an odd trailing byte is dropped by the division.
// A UTF-8 mark is skipped. Anything else is read as UTF-8.
QString DecodeText(const QByteArray& text)
{
    if (text.startsWith("\xFF\xFE"))
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(text.constData() + 2), (text.size() - 2) / 2);
    if (text.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(text.mid(3));
    return QString::fromUtf8(text);
}

} // namespace

RegValue RegValue::FromDword(DWORD value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian<quint32>(value, bytes.data());
    return {REG_DWORD, bytes};
}

// Each QChar becomes two bytes, low byte first, followed by a zero unit: "ab" becomes 61 00 62 00
// 00 00.
RegValue RegValue::FromString(const QString& text)
{
    QByteArray bytes;
    bytes.reserve((text.size() + 1) * 2);
    for (QChar c : text + QChar(0)) {
        bytes += static_cast<char>(c.unicode() & 0xFF);
        bytes += static_cast<char>(c.unicode() >> 8);
    }
    return {REG_SZ, bytes};
}

RegValue RegValue::FromBinary(const QByteArray& bytes)
{
    return {REG_BINARY, bytes};
}

std::optional<DWORD> RegValue::ToDword() const
{
    if (type != REG_DWORD || data.size() != 4)
        return std::nullopt;
    return qFromLittleEndian<quint32>(data.constData());
}

// Bytes are paired into UTF-16 units and an odd last byte is ignored. Only one trailing zero is
// removed, so extra zeros stay part of the text.
std::optional<QString> RegValue::ToString() const
{
    if (type != REG_SZ)
        return std::nullopt;
    QString text;
    for (qsizetype i = 0; i + 1 < data.size(); i += 2) {
        const char16_t c = static_cast<unsigned char>(data[i]) | (static_cast<unsigned char>(data[i + 1]) << 8);
        text += QChar(c);
    }
    // The terminating zero is not part of the text.
    if (text.endsWith(QChar(0)))
        text.chop(1);
    return text;
}

// Only characters below 0x20 are refused. The empty name stays valid because it names the default
// value.
bool IsValidRegistryName(const QString& name)
{
    return std::none_of(name.begin(), name.end(), [](QChar c) { return c.unicode() < 0x20; });
}

// Because of this ordering, "Software" and "SOFTWARE" are one child, and the map keeps the
// spelling that was inserted first.
bool RegistryTree::NameLess::operator()(QStringView a, QStringView b) const
{
    return a.compare(b, Qt::CaseInsensitive) < 0;
}

// Serves both overloads of Find. An empty key, or one made only of backslashes, yields the root
// itself.
template <class N>
N* RegistryTree::FindIn(N& root, QStringView key)
{
    N* node = &root;
    for (QStringView part : KeyParts(key)) {
        const auto it = node->children.find(part);
        if (it == node->children.end())
            return nullptr;
        node = &it->second;
    }
    return node;
}

const RegistryTree::Node* RegistryTree::Find(QStringView key) const
{
    return FindIn(m_root, key);
}

RegistryTree::Node* RegistryTree::Find(QStringView key)
{
    return FindIn(m_root, key);
}

RegistryTree::Node* RegistryTree::FindOrCreate(QStringView key)
{
    Node* node = &m_root;
    for (QStringView part : KeyParts(key)) {
        // lower_bound gives the first child not less than part. If part is not less than that
        // child either, the two are equal apart from case and the child is reused. Otherwise
        // emplace_hint inserts at that spot without a second search.
        auto it = node->children.lower_bound(part);
        if (it == node->children.end() || NameLess()(part, it->first))
            it = node->children.emplace_hint(it, part.toString(), Node());
        node = &it->second;
    }
    return node;
}

bool RegistryTree::KeyExists(const QString& key) const
{
    return Find(key) != nullptr;
}

void RegistryTree::CreateKey(const QString& key)
{
    FindOrCreate(key);
}

// Erasing from the parent's map drops the key with all its subkeys. The root cannot be deleted: an
// empty path returns false.
bool RegistryTree::DeleteKey(const QString& key)
{
    QStringList parts = SplitKey(key);
    if (parts.isEmpty())
        return false;
    const QString last = parts.takeLast();
    Node* parent = Find(parts.join(QLatin1Char('\\')));
    if (!parent)
        return false;
    return parent->children.erase(last) > 0;
}

QStringList RegistryTree::SubKeyNames(const QString& key) const
{
    QStringList names;
    if (const Node* node = Find(key)) {
        for (const auto& entry : node->children)
            names += entry.first;
    }
    return names;
}

const RegValue* RegistryTree::Value(const QString& key, const QString& name) const
{
    const Node* node = Find(key);
    if (!node)
        return nullptr;
    const auto it = node->valueIndex.find(name);
    return it == node->valueIndex.end() ? nullptr : &node->values[it->second].second;
}

void RegistryTree::SetValueIn(Node& node, const QString& name, const RegValue& value)
{
    // try_emplace with the current size both looks the name up and reserves the next index for a
    // new value. An existing value is replaced where it stands, so its place in the file is kept.
    const auto [it, added] = node.valueIndex.try_emplace(name, node.values.size());
    if (added)
        node.values.emplace_back(name, value);
    else
        node.values[it->second].second = value;
}

void RegistryTree::SetValue(const QString& key, const QString& name, const RegValue& value)
{
    SetValueIn(*FindOrCreate(key), name, value);
}

bool RegistryTree::DeleteValue(const QString& key, const QString& name)
{
    Node* node = Find(key);
    if (!node)
        return false;
    const auto it = node->valueIndex.find(name);
    if (it == node->valueIndex.end())
        return false;
    // Erasing shifts every later value down one place, so the index is rebuilt from the vector
    // rather than patched.
    node->values.erase(node->values.begin() + static_cast<std::ptrdiff_t>(it->second));
    node->valueIndex.clear();
    for (size_t i = 0; i < node->values.size(); ++i)
        node->valueIndex.emplace(node->values[i].first, i);
    return true;
}

QStringList RegistryTree::ValueNames(const QString& key) const
{
    QStringList names;
    if (const Node* node = Find(key)) {
        for (const auto& value : node->values)
            names += value.first;
    }
    return names;
}

// Each key gets its own section even when it has no values, so empty keys survive a write and a
// read. Its children follow in case-insensitive order.
void RegistryTree::WriteNode(const Node& node, const QString& path, QByteArray& out)
{
    out += '\n';
    out += '[' + path.toUtf8() + "]\n";
    for (const auto& [name, value] : node.values)
        AppendValue(out, name, value);
    for (const auto& [name, child] : node.children)
        WriteNode(child, path + QLatin1Char('\\') + name, out);
}

QByteArray RegistryTree::ToText(const QString& hiveName) const
{
    QByteArray out = QByteArray(kHeader) + '\n';
    // The bare hive section is written only when the root holds values; keys below it carry the
    // hive name in their own paths.
    if (!m_root.values.empty()) {
        out += "\n[" + hiveName.toUtf8() + "]\n";
        for (const auto& [name, value] : m_root.values)
            AppendValue(out, name, value);
    }
    for (const auto& [name, child] : m_root.children)
        WriteNode(child, hiveName + QLatin1Char('\\') + name, out);
    return out;
}

bool RegistryTree::Parse(const QByteArray& bytes, const QString& hiveName, QStringList* errors)
{
    const QString decoded = DecodeText(bytes);
    const QList<QStringView> lines = QStringView(decoded).split(QLatin1Char('\n'));
    bool clean = true;
    // A failure is recorded and parsing goes on, so every readable value is still kept. Errors are
    // numbered from 1 by the first line of their entry.
    auto fail = [&](qsizetype lineNo, const QString& why) {
        clean = false;
        if (errors)
            errors->append(QStringLiteral("line %1: %2").arg(lineNo + 1).arg(why));
    };

    bool sawHeader = false;
    Node* section = nullptr;   // the key the following values belong to
    auto lineAt = [&](qsizetype i) {
        QStringView line = lines[i];
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        return line;
    };
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const qsizetype first = i;
        const QStringView trimmed = lineAt(i).trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char(';')))
            continue;
        // The first line that is neither blank nor a comment must be the header; otherwise it is
        // flagged and then handled as an ordinary line.
        if (!sawHeader) {
            sawHeader = true;
            if (trimmed == QLatin1String(kHeader))
                continue;
            fail(first, QStringLiteral("missing header"));
        }
        if (trimmed.startsWith(QLatin1Char('['))) {
            // Cleared first, so values under a bad section line are reported instead of landing in
            // the previous key.
            section = nullptr;
            if (!trimmed.endsWith(QLatin1Char(']'))) {
                fail(first, QStringLiteral("unterminated key"));
                continue;
            }
            const QStringView path = trimmed.mid(1, trimmed.size() - 2);
            if (path.count(QLatin1Char('\\')) > kMaxKeyDepth) {
                fail(first, QStringLiteral("key nested deeper than %1 levels").arg(kMaxKeyDepth));
                continue;
            }
            // With hive name HKEY_CURRENT_USER, "[hkey_current_user]" selects the root and
            // "[HKEY_CURRENT_USER\Software]" selects "Software". "[HKEY_CURRENT_USERX]" fails,
            // because the character just after the hive name must be a backslash.
            if (SameNoCase(path, hiveName)) {
                section = &m_root;
            } else if (path.size() > hiveName.size() && path[hiveName.size()] == QLatin1Char('\\')
                       && SameNoCase(path.left(hiveName.size()), hiveName)) {
                // Only a section line adds keys, so the node stays put while its values are read.
                section = FindOrCreate(path.mid(hiveName.size() + 1));
            } else {
                fail(first, QStringLiteral("key outside %1").arg(hiveName));
            }
            continue;
        }
        QString name;
        qsizetype pos = 0;
        if (trimmed.startsWith(QLatin1Char('@'))) {
            pos = 1;
        } else if (const auto quoted = ReadQuoted(trimmed, pos)) {
            name = *quoted;
        } else {
            fail(first, QStringLiteral("unreadable line"));
            continue;
        }
        while (pos < trimmed.size() && trimmed[pos].isSpace())
            ++pos;
        if (pos >= trimmed.size() || trimmed[pos] != QLatin1Char('=')) {
            fail(first, QStringLiteral("missing '='"));
            continue;
        }
        QStringView data = trimmed.mid(pos + 1).trimmed();
        // Hex data goes on over the following lines while a line ends in a backslash.
        QString joined;
        // The continuation lines are consumed here by advancing i, so the loop does not read them
        // again as entries of their own.
        if (data.startsWith(QLatin1String("hex")) && data.endsWith(QLatin1Char('\\'))) {
            joined = data.toString();
            while (joined.endsWith(QLatin1Char('\\')) && i + 1 < lines.size()) {
                joined.chop(1);
                joined += lineAt(++i).trimmed();
            }
            data = joined;
        }
        // Checked only after joining, so the continuation lines of a value without a key are
        // skipped rather than each reported as unreadable.
        if (!section) {
            fail(first, QStringLiteral("value outside a readable key"));
            continue;
        }
        // Every line of a whole file ends in a line break; a value on the last line without one
        // was cut short, however well its data reads.
        if (i + 1 == lines.size()) {
            // Text that ends in a line break splits into a final empty element, so a value found
            // on the last element had no line break after it.
            fail(first, QStringLiteral("value cut short"));
            continue;
        }
        const auto value = ReadData(data);
        if (!value) {
            fail(first, QStringLiteral("unreadable value data"));
            continue;
        }
        // A name seen twice in one section keeps its first position and takes the later data.
        SetValueIn(*section, name, *value);
    }
    return clean;
}
