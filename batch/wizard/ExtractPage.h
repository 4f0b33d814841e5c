#pragma once
// First page of the frame-extraction wizard: every frame of one multi-frame file as a
// 160 x 160 thumbnail with a check box, filled by a loader task; on Next the ticked frames
// become the job's frame list. The page creates the extraction job and makes it the
// application's current batch job; it deletes the job when it goes.
//
// The loader never touches the list: it hands each thumbnail over through its outbox and the
// page takes them in on its own thread. The page stops the loader before it is destroyed.

#include "platform/framework/core/TaskOutbox.h"
#include "platform/framework/core/WindowMessage.h"

#include <QImage>
#include <QString>
#include "batch/wizard/BatchWizardPage.h"

#include <vector>

class CExtractFramesJob;
class QListWidget;
class QListWidgetItem;
class QProgressBar;
class QRadioButton;
class QLineEdit;
class QLabel;

class CExtractPage : public CBatchWizardPage {
    Q_OBJECT
public:
    static constexpr int kThumbWidth = 160;
    static constexpr int kThumbHeight = 160;
    static constexpr UINT kLoadTimer = 801;

    explicit CExtractPage(QWidget* parent = nullptr);
    ~CExtractPage() override;

    bool validatePage() override;

    void OnInitDialog() override;
    void OnSetActive() override;
    void OnTimer(UINT id);
    void OnAllFrames();
    void OnItemDoubleClicked(QListWidgetItem* item);
    // False keeps the wizard on the page.
    bool OnWizardNext();

    CExtractFramesJob* Job() const { return m_pJob; }
    QListWidget* List() const { return m_wndList; }
    // True once the loader's last report has been taken in.
    bool IsLoaded() const { return m_bLoaded; }

    // The multi-frame file; set by the opener before the page opens.
    QString m_strPath;

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // One decoded frame, or (last) the end of the file.
    struct LoadedFrame {
        int index = 0;
        int total = 0;
        QImage thumbnail;
        bool end = false;
    };
    using Outbox = CTaskOutbox<LoadedFrame>;

    static void ExtractFramesLoaderThreadProc(CTaskRun& run, HWND hwnd, Outbox& outbox, const QString& path);
    void TakeLoadedFrames(WPARAM generation);
    void CheckAll();

    CExtractFramesJob* m_pJob;
    bool m_bLoaded = false;
    Outbox m_outbox;
    CBackgroundTask m_loader;

    QListWidget* m_wndList;
    QRadioButton* m_radioAll;
    QProgressBar* m_wndProgress;
    QRadioButton* m_radioRange;
    QLineEdit* m_editRange;
    QRadioButton* m_radioList;
    QLineEdit* m_editList;
    QLabel* m_lblRangeExample;
    QLabel* m_lblListExample;
};
