#pragma once
// The sheet every batch wizard runs in: the job its pages fill and run, the framework's wizard
// buttons, which a page chooses when it becomes active; and the integer exchange of an edit
// box with its range check.

#include <QWizard>

class CBatchJob;
class QLineEdit;

// Wizard buttons a page asks for.
enum : unsigned { PSWIZB_BACK = 0x1, PSWIZB_NEXT = 0x2, PSWIZB_FINISH = 0x4 };

class CBatchWizardSheet : public QWizard {
    Q_OBJECT
public:
    explicit CBatchWizardSheet(QWidget* parent = nullptr);

    // The job the pages fill and run: the launcher's, or the one a page brings along.
    CBatchJob* Job() const { return m_pJob; }
    void SetJob(CBatchJob* job) { m_pJob = job; }

    // Shows Back, Next and Finish as `buttons` asks (Cancel always).
    void SetWizardButtons(unsigned buttons);

private:
    CBatchJob* m_pJob = nullptr;

    // Lets the page just shown ask for its buttons.
    void OnPageShown(int id);
};

// Reads an integer from `edit` into `value` and checks it against min..max. On failure shows
// the framework's validation message and returns false; `value` then keeps the number read
// when it was one (out of range) and its old value when it was not.
bool ExchangeInt(QWidget* owner, QLineEdit* edit, int& value, int minimum, int maximum);
