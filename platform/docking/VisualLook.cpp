/*
 * Gives the application one of five looks by wrapping the Fusion style in a proxy that paints from
 * a per-look colour table. LookColoursOf maps a look to its row, and CLookStyle reads that row on
 * every palette and paint request. polish fills a palette from it and FillBar paints bar
 * gradients. drawPrimitive and drawControl repaint menu bars, toolbars, tool buttons, menus and
 * dock titles, and pass every other element to Fusion. ApplyVisualLook records the chosen look,
 * installs a fresh style and then its palette, and CurrentVisualLook reads the recorded look back.
 */
#include "platform/docking/VisualLook.h"

#include <QApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>
#include <qdrawutil.h>

namespace {

// Rows are indexed by the enum's underlying value, so their order must match VisualLook's
// enumerators and their count must equal kVisualLookCount. Each row fills LookColours' fields in
// declaration order, ending with raisedButtons.
const LookColours kLooks[kVisualLookCount] = {
    // Office 2000: the classic grey face, raised buttons, navy selection.
    {QColor(212, 208, 200), QColor(212, 208, 200), QColor(212, 208, 200), QColor(128, 128, 128),
     QColor(212, 208, 200), QColor(212, 208, 200), QColor(255, 255, 255), QColor(226, 222, 216),
     QColor(10, 36, 106), QColor(166, 202, 240), QColor(255, 255, 255), QColor(10, 36, 106),
     QColor(255, 255, 255), true},
    // Office XP: light bars, white menus, a blue-grey hot box with a navy border.
    {QColor(212, 208, 200), QColor(239, 237, 229), QColor(239, 237, 229), QColor(206, 203, 192),
     QColor(252, 252, 249), QColor(182, 189, 210), QColor(10, 36, 106), QColor(133, 146, 181),
     QColor(212, 208, 200), QColor(212, 208, 200), QColor(0, 0, 0), QColor(182, 189, 210),
     QColor(0, 0, 0), false},
    // Office 2003: blue gradients, an amber hot box.
    {QColor(219, 232, 252), QColor(221, 236, 254), QColor(129, 169, 226), QColor(59, 97, 156),
     QColor(246, 246, 246), QColor(255, 238, 194), QColor(0, 0, 128), QColor(254, 145, 78),
     QColor(227, 239, 255), QColor(135, 173, 228), QColor(0, 0, 0), QColor(255, 238, 194),
     QColor(0, 0, 0), false},
    // Windows XP: the beige face, blue captions and selection.
    {QColor(236, 233, 216), QColor(250, 249, 245), QColor(236, 233, 216), QColor(199, 197, 178),
     QColor(255, 255, 255), QColor(252, 252, 249), QColor(206, 206, 195), QColor(225, 224, 210),
     QColor(61, 149, 255), QColor(0, 84, 227), QColor(255, 255, 255), QColor(49, 106, 197),
     QColor(255, 255, 255), false},
    // Visual Studio 2005: silver gradients, a light blue hot box, blue captions.
    {QColor(238, 238, 238), QColor(250, 250, 253), QColor(196, 195, 209), QColor(170, 170, 186),
     QColor(246, 246, 246), QColor(193, 210, 238), QColor(49, 106, 197), QColor(152, 181, 226),
     QColor(59, 128, 237), QColor(49, 106, 197), QColor(255, 255, 255), QColor(193, 210, 238),
     QColor(0, 0, 0), false},
};

// Only what CurrentVisualLook reports; setting it installs no style, so until ApplyVisualLook runs
// the application keeps whatever style it already had.
VisualLook g_currentLook = VisualLook::Office2003;

} // namespace

const LookColours& LookColoursOf(VisualLook look)
{
    // The look must be one of the five enumerators; Office2003, with value 2, selects the third
    // row.
    return kLooks[static_cast<int>(look)];
}

CLookStyle::CLookStyle(VisualLook look)
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))), m_look(look)
{
    // Names the style by the look's number, so WindowsXP, with value 3, gives lumrix-look-3.
    setObjectName(QStringLiteral("lumrix-look-%1").arg(static_cast<int>(look)));
}

QPalette CLookStyle::standardPalette() const
{
    QPalette palette = QProxyStyle::standardPalette();
    // Starts from Fusion's palette and overwrites the listed roles with this look's colours, so
    // any role polish leaves alone keeps Fusion's value.
    const_cast<CLookStyle*>(this)->polish(palette);
    return palette;
}

void CLookStyle::polish(QPalette& palette)
{
    const LookColours& c = LookColoursOf(m_look);
    palette.setColor(QPalette::Window, c.face);
    palette.setColor(QPalette::Button, c.face);
    // The bevel shades are derived from the face rather than stored: lighter(150) and lighter(115)
    // brighten it by half and by 15 percent, and darker(130) and darker(160) dim it, so each
    // look's 3-D edges follow its own face colour.
    palette.setColor(QPalette::Light, c.face.lighter(150));
    palette.setColor(QPalette::Midlight, c.face.lighter(115));
    palette.setColor(QPalette::Mid, c.face.darker(130));
    palette.setColor(QPalette::Dark, c.face.darker(160));
    palette.setColor(QPalette::Shadow, QColor(64, 64, 64));
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::AlternateBase, c.menuBack);
    palette.setColor(QPalette::Text, Qt::black);
    palette.setColor(QPalette::WindowText, Qt::black);
    palette.setColor(QPalette::ButtonText, Qt::black);
    palette.setColor(QPalette::ToolTipBase, QColor(255, 255, 225));
    palette.setColor(QPalette::ToolTipText, Qt::black);
    palette.setColor(QPalette::Highlight, c.highlight);
    palette.setColor(QPalette::HighlightedText, c.highlightText);
    // Disabled text uses one grey in every look, and only these three roles get a disabled value
    // here.
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(141, 141, 141));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(141, 141, 141));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(141, 141, 141));
}

void CLookStyle::FillBar(QPainter* painter, const QRect& rect, Qt::Orientation orientation) const
{
    const LookColours& c = LookColoursOf(m_look);
    // A horizontal bar shades from top to bottom and a vertical bar from left to right, both going
    // from barTop to barBottom.
    QLinearGradient gradient(rect.topLeft(),
                             orientation == Qt::Horizontal ? rect.bottomLeft() : rect.topRight());
    gradient.setColorAt(0, c.barTop);
    gradient.setColorAt(1, c.barBottom);
    painter->fillRect(rect, gradient);
}

void CLookStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                               QPainter* painter, const QWidget* widget) const
{
    const LookColours& c = LookColoursOf(m_look);
    switch (element) {
    case PE_PanelMenuBar:
        FillBar(painter, option->rect, Qt::Horizontal);
        return;
    case PE_PanelButtonTool: {
        const bool hot = option->state & State_MouseOver;
        const bool down = option->state & (State_Sunken | State_On);
        // A disabled button, or one that is neither hovered nor pressed or checked, draws no
        // panel, so the bar gradient beneath it shows through.
        if (!(option->state & State_Enabled) || (!hot && !down))
            return;
        // A one-pixel pen outline spans the width plus one, so the rectangle is shrunk by a pixel
        // on the right and bottom to keep the border inside the option's rectangle.
        const QRect r = option->rect.adjusted(0, 0, -1, -1);
        if (c.raisedButtons) {
            // Looks with raisedButtons draw a one-pixel shaded panel, sunken while pressed and
            // raised while only hovered.
            qDrawShadePanel(painter, option->rect, option->palette, down, 1);
            return;
        }
        painter->save();
        painter->setPen(c.hotBorder);
        // Flat looks fill with pressedFill when the button is pressed or checked and with hotFill
        // otherwise, inside a hotBorder outline.
        painter->setBrush(down ? c.pressedFill : c.hotFill);
        painter->drawRect(r);
        painter->restore();
        return;
    }
    case PE_FrameMenu:
        painter->save();
        painter->setPen(c.barLine);
        painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
        painter->restore();
        return;
    case PE_PanelMenu:
        painter->fillRect(option->rect, c.menuBack);
        return;
    default:
        break;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void CLookStyle::drawControl(ControlElement element, const QStyleOption* option,
                             QPainter* painter, const QWidget* widget) const
{
    const LookColours& c = LookColoursOf(m_look);
    switch (element) {
    case CE_ToolBar: {
        const auto* bar = qstyleoption_cast<const QStyleOptionToolBar*>(option);
        const Qt::Orientation orientation =
            bar && bar->state & State_Horizontal ? Qt::Horizontal : Qt::Vertical;
        FillBar(painter, option->rect, orientation);
        painter->save();
        painter->setPen(c.barLine);
        // The separating line sits on the bottom edge of a horizontal bar and on the right edge of
        // a vertical one.
        if (orientation == Qt::Horizontal)
            painter->drawLine(option->rect.bottomLeft(), option->rect.bottomRight());
        else
            painter->drawLine(option->rect.topRight(), option->rect.bottomRight());
        painter->restore();
        return;
    }
    case CE_MenuBarEmptyArea:
        FillBar(painter, option->rect, Qt::Horizontal);
        return;
    case CE_MenuBarItem: {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (!item)
            break;
        // The bar gradient goes under every item first, so items blend with the empty area painted
        // for CE_MenuBarEmptyArea.
        FillBar(painter, option->rect, Qt::Horizontal);
        const bool active = option->state & (State_Selected | State_Sunken);
        if (active && option->state & State_Enabled) {
            QStyleOption button(*option);
            // An active item is drawn as a tool button: a sunken item becomes a pressed one and a
            // merely selected item a hovered one. Menu items therefore share the tool buttons' hot
            // and pressed look, raised edges included.
            button.state = (option->state & State_Sunken) ? (State_Enabled | State_Sunken)
                                                         : (State_Enabled | State_MouseOver);
            drawPrimitive(PE_PanelButtonTool, &button, painter, widget);
        }
        QStyleOptionMenuItem text(*item);
        text.state &= ~(State_Selected | State_Sunken);
        // The text is forced black whatever the palette holds, and it greys out only through the
        // enabled flag passed below.
        text.palette.setColor(QPalette::ButtonText, Qt::black);
        drawItemText(painter, item->rect, Qt::AlignCenter | Qt::TextShowMnemonic, text.palette,
                     item->state & State_Enabled, item->text, QPalette::ButtonText);
        return;
    }
    case CE_DockWidgetTitle: {
        const auto* dock = qstyleoption_cast<const QStyleOptionDockWidget*>(option);
        if (!dock)
            break;
        QLinearGradient gradient(option->rect.topLeft(), option->rect.bottomLeft());
        gradient.setColorAt(0, c.captionTop);
        gradient.setColorAt(1, c.captionBottom);
        painter->fillRect(option->rect, gradient);
        // The text starts 4 pixels in and stops 36 pixels short of the right edge. A 200-pixel
        // title bar leaves 160 pixels, and a longer title is cut with an ellipsis to fit.
        const QRect textRect = option->rect.adjusted(4, 0, -36, 0);
        const QString title =
            option->fontMetrics.elidedText(dock->title, Qt::ElideRight, textRect.width());
        painter->save();
        painter->setPen(c.captionText);
        painter->drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextShowMnemonic, title);
        painter->restore();
        return;
    }
    default:
        break;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

void ApplyVisualLook(VisualLook look)
{
    g_currentLook = look;
    // A new style is created on each call, and QApplication::setStyle takes ownership of it.
    auto* style = new CLookStyle(look);
    QApplication::setStyle(style);
    // Sets the application palette explicitly from the new style's standardPalette, which is
    // Fusion's palette overwritten by polish.
    QApplication::setPalette(style->standardPalette());
}

VisualLook CurrentVisualLook()
{
    return g_currentLook;
}
