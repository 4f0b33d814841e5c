#pragma once

#include <QWizard>

// The wizard's sheet: the three pages with the framework's wizard buttons. Cancel during a
// send stops it and closes the sheet once the send has let go, since the send keeps the
// interface's events flowing while it waits.
class CEmailWizardSheet : public QWizard {
    Q_OBJECT
public:
    explicit CEmailWizardSheet(QWidget* parent = nullptr);

    void reject() override;
};
