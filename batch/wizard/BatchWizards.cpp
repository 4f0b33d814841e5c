#include "batch/wizard/BatchWizards.h"

#include "appcore/ViewerApp.h"
#include "batch/AutoLevelsJob.h"
#include "batch/ConvertJob.h"
#include "batch/ExtractFramesJob.h"
#include "batch/RotateJob.h"
#include "batch/WatermarkJob.h"
#include "batch/wizard/BatchRotatePage.h"
#include "batch/wizard/BatchWizardSheet.h"
#include "batch/wizard/ExtractPage.h"
#include "batch/wizard/FormatSizePage.h"
#include "batch/wizard/OutputOptionPage.h"
#include "batch/wizard/WatermarkPage.h"

#include <memory>

namespace {

// Runs the wizard on `job`, which is the application's current batch job while it runs.
void RunWizard(CBatchWizardSheet& sheet, CBatchJob* job)
{
    sheet.SetJob(job);
    theApp.m_pCurrentJob = job;
    sheet.exec();
    theApp.m_pCurrentJob = nullptr;
}

// The convert-style wizards: the launcher owns the job, the two pages fill and run it.
void RunJobWizard(std::unique_ptr<CBatchJob> job, const QStringList& paths, QWidget* parent)
{
    job->m_sources = paths;
    CBatchWizardSheet sheet(parent);
    sheet.addPage(new CFormatSizePage(&sheet));
    sheet.addPage(new COutputOptionPage(&sheet));
    RunWizard(sheet, job.get());
}

} // namespace

void OpenConvertWizard(const QStringList& paths, QWidget* parent)
{
    RunJobWizard(std::make_unique<CConvertJob>(), paths, parent);
}

void OpenAutoLevelsWizard(const QStringList& paths, QWidget* parent)
{
    RunJobWizard(std::make_unique<CAutoLevelsJob>(), paths, parent);
}

void OpenRotateWizard(const QStringList& paths, QWidget* parent)
{
    CBatchWizardSheet sheet(parent);
    // The rotation page creates the job and deletes it when the sheet goes.
    auto* rotate = new CBatchRotatePage(&sheet);
    CRotateJob* job = rotate->Job();
    job->m_sources = paths;
    for (const QString& path : paths) {
        RotateItem item;
        item.strPath = path;
        job->m_items.push_back(item);
    }
    sheet.addPage(rotate);
    sheet.addPage(new CFormatSizePage(&sheet));
    sheet.addPage(new COutputOptionPage(&sheet));
    RunWizard(sheet, job);
}

void OpenWatermarkWizard(const QStringList& paths, QWidget* parent)
{
    CBatchWizardSheet sheet(parent);
    // The watermark page creates the job and deletes it when the sheet goes.
    auto* watermark = new CWatermarkPage(&sheet);
    watermark->Job()->m_sources = paths;
    sheet.addPage(watermark);
    sheet.addPage(new CFormatSizePage(&sheet));
    sheet.addPage(new COutputOptionPage(&sheet));
    RunWizard(sheet, watermark->Job());
}

void OpenExtractFramesWizard(const QString& path, QWidget* parent)
{
    CBatchWizardSheet sheet(parent);
    // The extraction page creates the job and deletes it when the sheet goes.
    auto* extract = new CExtractPage(&sheet);
    extract->m_strPath = path;
    sheet.addPage(extract);
    sheet.addPage(new CFormatSizePage(&sheet));
    sheet.addPage(new COutputOptionPage(&sheet));
    RunWizard(sheet, extract->Job());
}
