#pragma once
// What the four save-option dialogs share: a group of radio buttons, each standing for one
// value of an option, and the OK and Cancel buttons (ids 1 and 2). Opening checks the button
// of the option's value (none when no button has it); OK stores the value of the checked
// button (the option stays as it was when none is checked) and saves the option. Dialogs and controls
// carry their resource ids as object names ("dialog-238", "control-1138"), so a control can
// be found by its id.

#include "platform/framework/DataExchange.h"
#include "platform/wintypes/WinTypes.h"

#include <QDialog>

#include <vector>

class QPushButton;
class QRadioButton;
class QVBoxLayout;

class CImageOptionsDlg : public QDialog {
    Q_OBJECT
public:
    enum { IDOK = 1, IDCANCEL = 2 };

    // One radio button: control id, text (string id) and the option value it stands for.
    struct Choice {
        int id;
        UINT text;
        int value;
    };

    // IDOK after the options were stored and saved, IDCANCEL when the user cancelled.
    int DoModal();

    // The control with this id, or null.
    template <class Control>
    Control* Item(int id) const
    {
        return FindDlgItem<Control>(this, id);
    }

    void accept() override;

protected:
    // Texts more than one dialog uses: the title of the encoding group and the OK button's.
    enum : UINT { IDS_ENCODING = 23801, IDS_OK = 23813 };

    // `value` is the option the buttons choose; `save` writes it to the profile.
    CImageOptionsDlg(QWidget* parent, int idd, UINT caption, UINT group, std::vector<Choice> choices, UINT okText,
                     int& value, void (*save)(bool));

    // Checks the button that stands for `value`; none when no button does.
    void CheckValue(int value);
    // The value of the first checked button in the order of the choices, or `current` when
    // none is checked.
    int CheckedValue(int current) const;
    // Controls a dialog adds between the group and the buttons.
    QVBoxLayout* Body() const { return m_body; }

private:
    int& m_value;
    void (*m_save)(bool);
    std::vector<Choice> m_choices;
    std::vector<QRadioButton*> m_radios;
    QVBoxLayout* m_body = nullptr;
};
