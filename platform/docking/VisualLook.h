#pragma once

#include <QColor>
#include <QProxyStyle>

// The five visual looks a frame can wear. Each is a Qt style over Fusion with its own palette
// and its own painting of menu bars, toolbars, tool buttons and docking-pane captions.
enum class VisualLook { Office2000, OfficeXP, Office2003, WindowsXP, VisualStudio2005 };

inline constexpr int kVisualLookCount = 5;

struct LookColours {
    QColor face;                      // window and dialog face
    QColor barTop, barBottom;         // toolbar and menu-bar background, top to bottom
    QColor barLine;                   // line under a bar
    QColor menuBack;                  // popup menu background
    QColor hotFill, hotBorder;        // hovered tool button or menu-bar item
    QColor pressedFill;               // pressed or checked tool button
    QColor captionTop, captionBottom; // docking-pane caption background
    QColor captionText;
    QColor highlight, highlightText;  // selection in menus, lists and trees
    bool raisedButtons;               // hovered buttons get 3-D edges instead of a flat fill
};

const LookColours& LookColoursOf(VisualLook look);

class CLookStyle : public QProxyStyle {
    Q_OBJECT
public:
    explicit CLookStyle(VisualLook look);

    VisualLook Look() const { return m_look; }

    void polish(QPalette& palette) override;
    using QProxyStyle::polish;
    QPalette standardPalette() const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;

private:
    void FillBar(QPainter* painter, const QRect& rect, Qt::Orientation orientation) const;

    VisualLook m_look;
};

// Puts a look on the whole application: the program shows one top-level frame at a time, and
// dialogs opened from it should wear the same look.
void ApplyVisualLook(VisualLook look);
VisualLook CurrentVisualLook();
