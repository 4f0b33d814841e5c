#pragma once

#include <QMessageBox>

// The program's message box. Its text is always plain: a server's reply, a file name or a
// system error shown in it is never read as markup, so text from outside cannot put a link
// or a picture into a dialog.
class CPlainMessageBox : public QMessageBox {
    Q_OBJECT
public:
    CPlainMessageBox(Icon icon, const QString& caption, const QString& text,
                     StandardButtons buttons = Ok, QWidget* parent = nullptr);

    // Shows a modal box and returns the button chosen.
    static StandardButton Show(QWidget* parent, Icon icon, const QString& caption, const QString& text,
                               StandardButtons buttons = Ok, StandardButton defaultButton = NoButton);
    // The program's name, the caption of a box that has no window title to take.
    static QString AppTitle();
    // Tells that a worker could not start (ThreadStartFailureText), captioned with the window's
    // title, or the program's name without one.
    static void ShowThreadStartFailure(QWidget* parent);
};
