#pragma once
// The kit's colour button: shows a colour and drops down a palette laid out in a chosen number
// of columns, with an optional automatic entry at the top and an optional entry at the bottom
// that opens the full colour dialog.

#include "platform/wintypes/WinTypes.h"

#include <QList>
#include <QToolButton>

class QMenu;

class CKitColorButton : public QToolButton {
    Q_OBJECT
public:
    explicit CKitColorButton(QWidget* parent = nullptr);

    // The colour shown. Choosing the automatic entry gives the automatic colour itself, never a
    // stand-in value that a reader could take for a real colour.
    COLORREF GetColor() const { return m_color; }
    void SetColor(COLORREF color);

    void EnableAutomaticButton(const QString& label, COLORREF automatic);
    void EnableOtherButton(const QString& label);
    void SetColumnsNumber(int columns);
    int GetColumnsNumber() const { return m_columns; }
    // The palette: the kit's forty standard colours.
    const QList<COLORREF>& GetPaletteColors() const { return m_palette; }

    // The drop-down, built afresh from the settings above each time it opens.
    QMenu* BuildMenu();

signals:
    void colorChanged(COLORREF color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Choose(COLORREF color);
    // The full colour dialog; false when cancelled.
    bool ChooseOther(COLORREF& color);

    COLORREF m_color = 0;
    QList<COLORREF> m_palette;
    int m_columns = 8;
    QString m_automaticLabel;
    COLORREF m_automatic = 0;
    bool m_hasAutomatic = false;
    QString m_otherLabel;
};
