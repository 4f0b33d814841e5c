/*
 * A tool button that paints its current color as a swatch and, when clicked, pops up a menu
 * holding a palette grid with optional automatic and other buttons. Each popup is built afresh by
 * BuildMenu, run with exec and then freed. Every choice closes the menu and goes through Choose,
 * which stores the color, repaints and emits colorChanged; a cancelled other-color dialog changes
 * nothing.
 */
#include "platform/docking/KitColorButton.h"

#include "platform/gdi/GdiColor.h"

#include <QColorDialog>
#include <QGridLayout>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace {

// The kit's standard palette, 0x00BBGGRR.
const QList<COLORREF> kStandardColors = {
    0x000000, 0x003399, 0x003333, 0x003300, 0x663300, 0x800000, 0x993333, 0x333333,
    0x000080, 0x0066FF, 0x008080, 0x008000, 0x808000, 0xFF0000, 0x996666, 0x808080,
    0x0000FF, 0x0099FF, 0x00CC99, 0x669933, 0xCCCC33, 0xFF6633, 0x800080, 0x999999,
    0xFF00FF, 0x00CCFF, 0x00FFFF, 0x00FF00, 0xFFFF00, 0xFFCC00, 0x663399, 0xC0C0C0,
    0xCC99FF, 0x99CCFF, 0x99FFFF, 0xCCFFCC, 0xFFFFCC, 0xFFCC99, 0xFF99CC, 0xFFFFFF,
};

} // namespace

CKitColorButton::CKitColorButton(QWidget* parent) : QToolButton(parent), m_palette(kStandardColors)
{
    setMinimumSize(60, 22);
    // Building the menu per click picks up any label, palette or column change made since the last
    // one.
    connect(this, &QToolButton::clicked, this, [this] {
        QMenu* menu = BuildMenu();
        // The menu opens at the button's bottom-left corner; deleteLater leaves the freeing to the
        // event loop after exec returns.
        menu->exec(mapToGlobal(QPoint(0, height())));
        menu->deleteLater();
    });
}

void CKitColorButton::SetColor(COLORREF color)
{
    m_color = color;
    update();
}

void CKitColorButton::EnableAutomaticButton(const QString& label, COLORREF automatic)
{
    m_automaticLabel = label;
    m_automatic = automatic;
    // An empty label turns the automatic button off; the color is stored either way.
    m_hasAutomatic = !label.isEmpty();
}

void CKitColorButton::EnableOtherButton(const QString& label)
{
    // An empty label leaves the other button out of the menu.
    m_otherLabel = label;
}

void CKitColorButton::SetColumnsNumber(int columns)
{
    // Zero or negative counts become one column, which keeps the divisions in BuildMenu away from
    // zero.
    m_columns = columns > 0 ? columns : 1;
}

QMenu* CKitColorButton::BuildMenu()
{
    auto* menu = new QMenu(this);
    // The whole panel goes into the menu as one QWidgetAction at the end.
    auto* panel = new QWidget(menu);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(4, 4, 4, 4);
    if (m_hasAutomatic) {
        auto* automatic = new QPushButton(m_automaticLabel, panel);
        automatic->setObjectName(QStringLiteral("automatic"));
        connect(automatic, &QPushButton::clicked, this, [this, menu] {
            // The menu is closed before the color is chosen, for each of the menu's buttons.
            menu->close();
            Choose(m_automatic);
        });
        layout->addWidget(automatic);
    }
    auto* grid = new QGridLayout;
    grid->setSpacing(2);
    for (int i = 0; i < m_palette.size(); ++i) {
        const COLORREF color = m_palette[i];
        auto* cell = new QPushButton(panel);
        cell->setObjectName(QStringLiteral("color-%1").arg(i));
        cell->setFixedSize(16, 16);
        // The cell is filled through a style sheet with the color's #rrggbb name.
        cell->setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid gray;").arg(ToQColor(color).name()));
        connect(cell, &QPushButton::clicked, this, [this, menu, color] {
            menu->close();
            Choose(color);
        });
        // Cells fill row by row: with 8 columns, index 19 goes to row 2, column 3.
        grid->addWidget(cell, i / m_columns, i % m_columns);
    }
    layout->addLayout(grid);
    if (!m_otherLabel.isEmpty()) {
        auto* other = new QPushButton(m_otherLabel, panel);
        other->setObjectName(QStringLiteral("other"));
        connect(other, &QPushButton::clicked, this, [this, menu] {
            menu->close();
            // The dialog starts from the current color; on cancel nothing is chosen.
            COLORREF color = m_color;
            if (ChooseOther(color))
                Choose(color);
        });
        layout->addWidget(other);
    }
    auto* action = new QWidgetAction(menu);
    action->setDefaultWidget(panel);
    menu->addAction(action);
    return menu;
}

bool CKitColorButton::ChooseOther(COLORREF& color)
{
    const QColor chosen = QColorDialog::getColor(ToQColor(color), this);
    // An invalid color means the dialog was cancelled, and `color` is left untouched.
    if (!chosen.isValid())
        return false;
    color = FromQColor(chosen);
    return true;
}

void CKitColorButton::Choose(COLORREF color)
{
    SetColor(color);
    emit colorChanged(color);
}

void CKitColorButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    // Text and icon are cleared so the style draws only the button itself, under the swatch.
    option.text.clear();
    option.icon = QIcon();
    painter.drawComplexControl(QStyle::CC_ToolButton, option);
    // Inset 6 left, 5 top and bottom, 18 right: a 60x22 button gets a 36x12 swatch at (6, 5).
    const QRect swatch = rect().adjusted(6, 5, -18, -5);
    painter.fillRect(swatch, ToQColor(m_color));
    painter.setPen(palette().color(QPalette::WindowText));
    // One pixel less each way keeps the one-pixel outline inside the swatch.
    painter.drawRect(swatch.adjusted(0, 0, -1, -1));
}
