#pragma once

#include "platform/framework/core/WindowMessage.h"

#include <QWizardPage>

class QLabel;

// Last page: sends as soon as it opens, through the chosen account one second later (timer
// 588) or at once through the system's mail client, and shows how it went.
class CEmailSendPage : public QWizardPage {
    Q_OBJECT
public:
    static constexpr UINT kSendTimer = 588;

    explicit CEmailSendPage(QWidget* parent = nullptr);

    void initializePage() override;
    bool isComplete() const override;
    bool IsSending() const { return m_bSending; }
    QString StatusText() const;

    void OnSetActive();
    void OnTimer(UINT id);
    LRESULT OnSendFinished(WPARAM wParam, LPARAM lParam);
    // Recipients the server refused while it took the others, shown when the send ends.
    void SetSendWarning(const QString& text) { m_strWarning = text; }

protected:
    bool event(QEvent* event) override;

private:
    void SetSending(bool sending);
    void SendThroughMailClient();

    QLabel* m_wndStatus;
    bool m_bSending = false;
    QString m_strWarning;
};
