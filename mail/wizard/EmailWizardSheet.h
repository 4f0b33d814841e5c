#pragma once

#include <QWizard>

// The wizard's sheet: the three pages with the framework's wizard buttons. While a send runs
// it cannot be closed, because the send keeps the interface's events flowing while it waits.
class CEmailWizardSheet : public QWizard {
    Q_OBJECT
public:
    explicit CEmailWizardSheet(QWidget* parent = nullptr);

    void reject() override;
};
