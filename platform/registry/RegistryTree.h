#pragma once
// One hive of the registry in memory: a tree of keys, each with typed values, and its text
// form, the .reg export format ("Windows Registry Editor Version 5.00", "[HKEY_...\Key]",
// "name"="text", "name"=dword:0000002a, "name"=hex:01,02, "name"=hex(N):..., @ for the
// default value), so that any tool can read and edit the store files.
//
// Key and value names are compared without regard to case and keep the case they were first
// written with. Key paths are backslash-separated and relative to the hive root.
// A plain value type: copy it freely; not shared between threads.

#include "platform/wintypes/WinTypes.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <map>
#include <optional>
#include <vector>

constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;

// A value as the registry keeps it: its type and its bytes. Strings are UTF-16LE with a
// terminating zero, DWORDs 4 bytes little-endian; other types keep their bytes untouched.
struct RegValue {
    DWORD type = REG_NONE;
    QByteArray data;

    static RegValue FromDword(DWORD value);
    static RegValue FromString(const QString& text);
    static RegValue FromBinary(const QByteArray& bytes);

    // The value when it has that type, else nothing.
    std::optional<DWORD> ToDword() const;
    std::optional<QString> ToString() const;

    friend bool operator==(const RegValue&, const RegValue&) = default;
};

class RegistryTree {
public:
    // Reads .reg text of the hive named `hiveName` ("HKEY_CURRENT_USER"). Whatever can be read
    // is kept; each line that cannot is skipped and described in `errors`. True when every
    // line was read. An empty text is an empty hive.
    bool Parse(const QByteArray& text, const QString& hiveName, QStringList* errors = nullptr);
    // The .reg text of the whole hive, keys in name order, values in the order first written.
    QByteArray ToText(const QString& hiveName) const;

    bool KeyExists(const QString& key) const;
    // Creates the key and its missing parents.
    void CreateKey(const QString& key);
    // Removes the key with everything below it; false when it did not exist.
    bool DeleteKey(const QString& key);
    QStringList SubKeyNames(const QString& key) const;

    // Null when the key or the value does not exist. "" names the key's default value.
    const RegValue* Value(const QString& key, const QString& name) const;
    // Creates the key when needed; replaces a value of the same name, whatever its type.
    void SetValue(const QString& key, const QString& name, const RegValue& value);
    bool DeleteValue(const QString& key, const QString& name);
    QStringList ValueNames(const QString& key) const;

    friend bool operator==(const RegistryTree&, const RegistryTree&) = default;

private:
    struct NameLess {
        using is_transparent = void;   // finds take a part of a key path as it is
        bool operator()(QStringView a, QStringView b) const;
    };
    struct Node {
        // By name, ignoring case, each under the spelling it was first written with. A tree
        // rather than a sorted array: a store's keys arrive in any order, and inserting each
        // into an array would cost time in the square of their number.
        std::map<QString, Node, NameLess> children;
        std::vector<std::pair<QString, RegValue>> values;
        std::map<QString, size_t, NameLess> valueIndex;   // position in `values` by name, ignoring case
        friend bool operator==(const Node&, const Node&) = default;
    };

    static void SetValueIn(Node& node, const QString& name, const RegValue& value);

    template <class N>
    static N* FindIn(N& root, QStringView key);
    const Node* Find(QStringView key) const;
    Node* Find(QStringView key);
    Node* FindOrCreate(QStringView key);
    static void WriteNode(const Node& node, const QString& path, QByteArray& out);

    Node m_root;
};

// Key and value names the text form can hold: no control characters (line breaks would end
// the line), no empty key path parts.
bool IsValidRegistryName(const QString& name);
