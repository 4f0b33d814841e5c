/*
 * Turns menu and toolbar resource text into item trees and button lists, reading the files from
 * the Qt resource system. Both parsers trim each line, skip blank and '#' lines, and give an
 * empty, invalid result at the first malformed line instead of a partial one. Menu parsing keeps a
 * stack of open lists, so POPUP and END nest; the helpers then index or search the parsed tree.
 */
#include "platform/docking/MenuResource.h"

#include <QFile>
#include <QStringList>

namespace {

QString ReadResourceText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

bool ParseId(const QString& text, int& id)
{
    bool ok = false;
    id = text.toInt(&ok);
    // Accepts ids 1 to 65535; 0, negatives and non-numbers fail.
    return ok && id > 0 && id <= 0xFFFF;
}

} // namespace

MenuResource ParseMenuResource(const QString& text)
{
    MenuResource result;
    // Stack of the lists being filled: the top level first, then each open popup.
    QList<QList<MenuItem>*> open{&result.items};
    const QStringList lines = text.split(u'\n');
    for (QString line : lines) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        // Each new entry goes into the innermost open popup.
        QList<MenuItem>& into = *open.back();
        if (line == u"SEPARATOR") {
            into.append(MenuItem{MenuItem::Separator, 0, {}, {}});
            continue;
        }
        if (line == u"END") {
            // An END with no popup open makes the whole resource invalid.
            if (open.size() == 1)
                return {};
            open.removeLast();
            continue;
        }
        const qsizetype tab = line.indexOf(u'\t');
        if (tab < 0)
            return {};
        // The head ends at the first tab; any later tab stays in the text, so an accelerator
        // column after it is kept.
        const QString head = line.left(tab);
        const QString itemText = line.mid(tab + 1).trimmed();
        if (head == u"POPUP") {
            into.append(MenuItem{MenuItem::Popup, 0, itemText, {}});
            // The pointer to the new popup's list stays valid, because its parent list gets no
            // more entries until END pops it.
            open.append(&into.back().items);
            continue;
        }
        int id = 0;
        if (!ParseId(head, id))
            return {};
        into.append(MenuItem{MenuItem::Command, id, itemText, {}});
    }
    // A popup left unclosed makes the resource invalid.
    if (open.size() != 1)
        return {};
    result.valid = true;
    return result;
}

MenuResource LoadMenuResource(int id)
{
    const QString text = ReadResourceText(QStringLiteral(":/res/menus/%1.menu").arg(id));
    // A missing or empty file is invalid without parsing.
    return text.isEmpty() ? MenuResource{} : ParseMenuResource(text);
}

std::optional<MenuItem> SubMenu(const MenuResource& menu, int index)
{
    if (index < 0 || index >= menu.items.size() || menu.items[index].kind != MenuItem::Popup)
        return std::nullopt;
    // Returns a copy of the popup item with its whole subtree.
    return menu.items[index];
}

bool MenuContainsCommand(const QList<MenuItem>& items, int id)
{
    for (const MenuItem& item : items) {
        if (item.kind == MenuItem::Command && item.id == id)
            return true;
        // Searches popups depth first, so commands at any depth are found.
        if (item.kind == MenuItem::Popup && MenuContainsCommand(item.items, id))
            return true;
    }
    return false;
}

ToolbarResource ParseToolbarResource(const QString& text)
{
    ToolbarResource result;
    for (QString line : text.split(u'\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line == u"SEPARATOR") {
            result.buttons.append(ToolbarButtonDef{0, {}});
            continue;
        }
        // With SkipEmptyParts, several tabs between fields count as one.
        const QStringList fields = line.split(u'\t', Qt::SkipEmptyParts);
        if (fields.first() == u"SIZE") {
            if (fields.size() != 3)
                return {};
            result.buttonWidth = fields[1].toInt();
            result.buttonHeight = fields[2].toInt();
            // A SIZE line overrides the 16x15 default; a zero, negative or non-numeric size makes
            // the resource invalid.
            if (result.buttonWidth <= 0 || result.buttonHeight <= 0)
                return {};
            continue;
        }
        int id = 0;
        if (fields.size() != 2 || !ParseId(fields[0], id))
            return {};
        result.buttons.append(ToolbarButtonDef{id, fields[1]});
    }
    result.valid = true;
    return result;
}

ToolbarResource LoadToolbarResource(int id)
{
    const QString text = ReadResourceText(QStringLiteral(":/res/toolbars/%1.toolbar").arg(id));
    return text.isEmpty() ? ToolbarResource{} : ParseToolbarResource(text);
}
