#pragma once
// The client of a docking pane around one child window: holds the child one pixel in from the
// edges and draws a line in that pixel. A flat border (the Browse and Preview panes) keeps the
// child one pixel in from every side and draws a button-shadow rectangle; a sunken one (the
// Image Basket pane) fills with the button face, keeps the child one pixel in from the top and
// left only and draws the dark-shadow edge above and left of it.

#include <QWidget>

class CPaneBorder : public QWidget {
    Q_OBJECT
public:
    enum Style { Flat, Sunken };
    CPaneBorder(Style style, QWidget* parent);

    // Places `child` inside the border; it is resized with the border.
    void SetChild(QWidget* child);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    Style m_style;
};
