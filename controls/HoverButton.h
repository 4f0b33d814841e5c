#pragma once
// A flat push button or check box with an icon: no border at rest, a raised border while the
// mouse is over it, a sunken one while it is pressed or checked. It can show a second icon at
// rest (given, or a grey or darker copy of the first). Clicks reach the parent through the
// button's clicked signal, after the button has taken the focus and, in check-box mode,
// flipped its checked state.

#include "platform/framework/core/WindowMessage.h"
#include "platform/gdi/Rect.h"

#include <QPixmap>
#include <QPushButton>

class CDC;

// Button type bits of a control's style, and the button messages the control answers.
constexpr DWORD BS_PUSHBUTTON = 0x0;
constexpr DWORD BS_DEFPUSHBUTTON = 0x1;
constexpr DWORD BS_CHECKBOX = 0x2;
constexpr DWORD BS_AUTOCHECKBOX = 0x3;
constexpr DWORD BS_OWNERDRAW = 0xB;
constexpr DWORD BS_TYPEMASK = 0xF;
constexpr UINT BM_GETCHECK = 0x00F0;
constexpr UINT BM_SETCHECK = 0x00F1;
constexpr UINT BM_SETSTYLE = 0x00F4;
constexpr UINT BST_UNCHECKED = 0;
constexpr UINT BST_CHECKED = 1;

// Owner-draw item states.
constexpr UINT ODS_SELECTED = 0x0001;
constexpr UINT ODS_DISABLED = 0x0004;
constexpr UINT ODS_FOCUS = 0x0010;

class CHoverButton : public QPushButton {
public:
    // What SetIcon makes of the icon shown at rest.
    enum OutIcon { OutNone = 0, OutGray = -2, OutDarker = -3 };

    explicit CHoverButton(QWidget* parent = nullptr);
    ~CHoverButton() override;

    // Makes the button a child of parent at rect with the text; the style's button type decides
    // check-box mode and the default-button flag, as when a dialog's control is taken over.
    virtual BOOL Create(const QString& text, DWORD style, const RECT& rect, QWidget* parent, UINT id);
    // Takes the type bits of a button style: a check-box type switches check-box mode on, a
    // default push button sets the default-button flag.
    void PreSubclassWindow(DWORD style);

    // Replaces the icons; `out` may be empty (no rest icon). Answers 1, with every icon cleared,
    // when `in` is empty, else 0.
    int SetIcon(const QPixmap& in, const QPixmap& out);
    int SetIcon(const QPixmap& in, OutIcon out);
    // Icons from the program's resources at the given sizes (0: their own size); `resOut` may be
    // an OutIcon value instead of a resource number.
    int SetIcon(int resIn, int cxIn, int cyIn, int resOut, int cxOut, int cyOut);
    int SetIcon(int resIn, int resOut) { return SetIcon(resIn, 0, 0, resOut, 0, 0); }

    // In check-box mode stores the state (non-zero: checked); does nothing otherwise. Answers 0.
    int SetCheck(int checked, BOOL repaint = TRUE);
    int GetCheck() const { return m_bChecked ? 1 : 0; }
    bool IsCheckBoxMode() const { return m_bCheckBoxMode; }
    bool IsHovered() const { return m_bHover; }
    bool IsDefaultButton() const { return m_bDefault; }
    DWORD InitialButtonType() const { return m_nInitialType; }
    const QPixmap& IconIn() const { return m_iconIn; }
    const QPixmap& IconOut() const { return m_iconOut; }

    // The grey (luminance) and darker (three quarters) copies of an icon; black pixels and the
    // icon's transparency stay as they are.
    static QPixmap CreateGrayscaleIcon(const QPixmap& icon);
    static QPixmap CreateDarkerIcon(const QPixmap& icon);

    // BM_SETCHECK, BM_GETCHECK and BM_SETSTYLE.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void changeEvent(QEvent* e) override;

    // Draws the whole button for the owner-draw item state (ODS_ flags).
    virtual void DrawItem(CDC& dc, const CRect& item, UINT state);
    virtual void DrawBackground(CDC& dc, const CRect& item);
    virtual void DrawBorder(CDC& dc, const CRect& item);
    // Draws the icon and narrows `textRect` to what is left beside it.
    virtual void DrawIcon(CDC& dc, const CRect& item, bool hasText, CRect& textRect);
    virtual void DrawText(CDC& dc, const QString& text, const CRect& textRect);

    void OnClicked();
    void OnSysColorChange();

private:
    void SetHover(bool hover);
    // The mouse is over the button or not, with these mouse buttons held.
    void Hover(bool over, Qt::MouseButtons held);

    bool m_bHover = false;
    bool m_bPressed = false;
    bool m_bFocus = false;
    bool m_bDisabled = false;
    bool m_bDefault = false;
    bool m_bCheckBoxMode = false;
    bool m_bChecked = false;
    DWORD m_nInitialType = BS_PUSHBUTTON;
    // Background and text colours: active (hovered or pressed), focused, at rest.
    COLORREF m_crActiveBack = 0, m_crActiveText = 0;
    COLORREF m_crFocusBack = 0, m_crFocusText = 0;
    COLORREF m_crRestBack = 0, m_crRestText = 0;
    QPixmap m_iconIn;
    QPixmap m_iconOut;
};
