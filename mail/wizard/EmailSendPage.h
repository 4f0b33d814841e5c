#pragma once

#include "platform/framework/core/WindowMessage.h"

#include <QWizardPage>

class CSmtpClient;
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
    // The client of the SMTP send that is running, which Cancel stops; null when none runs.
    void SetActiveClient(CSmtpClient* client) { m_pClient = client; }
    // Stops the send at once where it can and closes the wizard when it has ended.
    void CancelSend();

protected:
    bool event(QEvent* event) override;

private:
    void SetSending(bool sending);
    void SendThroughMailClient();
    // Ends the send: with an error text, shows it; closes the wizard after a Cancel instead.
    void EndSending(const QString& error);

    QLabel* m_wndStatus;
    bool m_bSending = false;
    bool m_bCloseWhenDone = false;
    CSmtpClient* m_pClient = nullptr;
    QString m_strWarning;
};
