#include "viewer/core/PictureDocument.h"

#include "imaging/ImageFormats.h"
#include "imaging/LevelsTable.h"
#include "platform/framework/core/BackgroundTask.h"
#include "viewer/core/ImageCommands.h"

#include <QFileInfo>

#include <algorithm>
#include <utility>

CPictureDocument::CPictureDocument()
{
    m_current.image = std::make_shared<CImageEx>();
}

CPictureDocument::~CPictureDocument()
{
    m_worker.Stop();
    m_decode.Stop();
}

// --- The file and its pictures ------------------------------------------------------------

bool CPictureDocument::StartLoad(const QString& path, int frame, int preset, QSize client)
{
    // Loading replaces every picture, so nothing may be running on them; a decode still
    // going belongs to the file replaced.
    StopOperation();
    m_decode.Stop();
    if (frame == -1) {
        m_nFrameCount = 1;
        m_nFrame = 0;
    } else {
        m_nFrame = std::clamp(frame, 0, std::max(0, m_nFrameCount - 1));
    }
    ClearUndo();
    // The file is the one open from now on, as saved, with no picture until the worker's.
    m_strLoadFailure.clear();
    m_strFullPictureFailure.clear();
    m_reduced = {};
    m_current = {std::make_shared<CImageEx>(), m_nNextState++};
    m_nSavedState = m_current.state;
    m_backup = {};
    m_strPath = path;
    if (m_decode.Start(m_target, {path, frame == -1 ? -1 : m_nFrame, preset, client}))
        return true;
    m_strLoadFailure = ThreadStartFailureText() + u'\n' + QFileInfo(m_strPath).fileName();
    return false;
}

bool CPictureDocument::OnPictureReduced(WPARAM generation)
{
    if (!IsLoading() || generation != m_decode.Generation())
        return false;
    m_reduced = m_decode.TakeReduced();
    return m_reduced.image != nullptr;
}

bool CPictureDocument::OnPictureDecoded(WPARAM generation)
{
    return IsLoading() && generation == m_decode.Generation() && FinishLoad();
}

bool CPictureDocument::WaitForFullPicture()
{
    return m_reduced.image && IsLoading() && FinishLoad();
}

bool CPictureDocument::FinishLoad()
{
    const bool changed = TakeDecodedPicture();
    // An operation started while the file loaded runs on its picture, or goes when none came.
    if (std::optional<OperationRequest> waiting = std::exchange(m_waiting, std::nullopt); waiting && HasImage())
        RunOperation(std::move(*waiting));
    return changed;
}

bool CPictureDocument::TakeDecodedPicture()
{
    DecodedPicture decoded = m_decode.TakeResult();
    if (decoded.image) {
        // The state set when the load started stays, so nothing counts as changed.
        m_current.image = std::move(decoded.image);
        m_reduced = {};
        if (decoded.frames > 0)
            m_nFrameCount = decoded.frames;
        return true;
    }
    // The reduced picture stays, with the commands off, and the reason is told once; with
    // none, the file's name and the reason take the picture's place.
    const QString name = QFileInfo(m_strPath).fileName();
    const QString failure = decoded.error.isEmpty() ? name : FailureText(decoded.error) + u'\n' + name;
    if (m_reduced.image) {
        m_strFullPictureFailure = failure;
        return false;
    }
    m_strLoadFailure = failure;
    return true;
}

QString CPictureDocument::FailureText(const QString& kitError)
{
    // Memory running out is told in the program's own words, as when a worker cannot start.
    return kitError == QLatin1String(kOutOfMemory) ? ThreadStartFailureText() : kitError;
}

QString CPictureDocument::TakeFullPictureFailure()
{
    return std::exchange(m_strFullPictureFailure, {});
}

CSize CPictureDocument::PictureSize() const
{
    if (!HasImage() && m_reduced.image)
        return {m_reduced.fullWidth, m_reduced.fullHeight};
    const CImageEx* image = m_current.image.get();
    return {image ? static_cast<LONG>(image->GetWidth()) : 0, image ? static_cast<LONG>(image->GetHeight()) : 0};
}

// --- Operations ---------------------------------------------------------------------------

bool CPictureDocument::StartOperation(const OperationStart& start, EffectParamBlock& params)
{
    StopOperation();
    OperationRequest request{start, params, nullptr};
    if ((start.command == ID_IMAGE_LEVELS || start.command == ID_IMAGE_AUTO_LEVELS || start.command == ID_IMAGE_OLD_PHOTO)
        && static_cast<int>(params.p[2]) == 1) {
        request.ownedTable.reset(params.table);
        params.table = nullptr;
    }
    // Until the decode reports there is no picture to work on, or only the reduced one.
    if (!IsLoading())
        return RunOperation(std::move(request));
    m_waiting = std::move(request);
    return true;
}

bool CPictureDocument::RunOperation(OperationRequest request)
{
    const OperationStart& start = request.start;
    // The source carries the selection, which the operations honour.
    if (!m_source.image || !m_source.image->IsValid() || (start.commit && !start.sourcePrepared))
        SetSource(m_current);
    if (start.commit) {
        m_undoBeforeRun = m_undo;
        PushUndo(start.sourcePrepared);
    } else {
        RestoreFromBackup(false);
    }
    m_bRunCommitted = start.commit;
    // The hooks are set here, on the interface thread, before the worker reads them.
    CImageEx& source = *m_source.image;
    const int step = ProgressStepFor(start.command);
    source.nProgressStep = static_cast<std::int16_t>(step > 0 ? step : 10);
    source.pfnProgress = start.reportProgress && step > 0 ? ImageOperationProgress : nullptr;
    const bool ownsTable = request.ownedTable != nullptr;
    if (ownsTable)
        request.params.table = request.ownedTable.release();
    if (m_worker.Start(m_target, start.command, request.params, ownsTable, m_source.image))
        return true;
    TakeBackRun();
    return false;
}

bool CPictureDocument::StopOperation()
{
    if (m_waiting) {
        m_waiting.reset();
        return true;
    }
    if (!m_worker.IsRunning())
        return false;
    m_worker.Stop();
    if (m_bRunCommitted)
        TakeBackRun();
    return true;
}

bool CPictureDocument::FinishRun()
{
    std::unique_ptr<CImageEx> result = m_worker.TakeResult();
    if (!result) {
        TakeBackRun();
        return false;
    }
    // A preview shows a picture of the state it started from: it changes nothing saved.
    const std::uint64_t state = m_bRunCommitted ? m_nNextState++ : m_source.state;
    m_current = {std::shared_ptr<CImageEx>(std::move(result)), state};
    m_undoBeforeRun.reset();
    return true;
}

void CPictureDocument::TakeBackRun()
{
    if (m_sourceOrigin.image)
        m_current = m_sourceOrigin;
    if (m_undoBeforeRun)
        m_undo = *m_undoBeforeRun;
    m_undoBeforeRun.reset();
}

// --- Backup and undo -----------------------------------------------------------------------

void CPictureDocument::SaveBackup()
{
    WaitForFullPicture();
    m_backup = m_current;
}

void CPictureDocument::RestoreFromBackup(bool alsoCurrent)
{
    if (!m_backup.image)
        return;
    SetSource(m_backup);
    if (alsoCurrent)
        m_current = m_source;
}

void CPictureDocument::ForgetSource()
{
    m_source = {};
}

void CPictureDocument::SetSource(const PictureSnapshot& from)
{
    m_source = {SourceWithSelection(from), from.state};
    m_sourceOrigin = from;
}

std::shared_ptr<CImageEx> CPictureDocument::SourceWithSelection(const PictureSnapshot& from) const
{
    if (m_selection.size() < 3 || !from.image)
        return from.image;
    auto image = std::make_shared<CImageEx>();
    image->Copy(*from.image);
    image->SelectionDelete();
    // The kit counts rows from the bottom.
    const LONG h = static_cast<LONG>(from.image->GetHeight());
    image->SelectionAddRect(RECT{m_selection[0].x, h - m_selection[0].y, m_selection[2].x, h - m_selection[2].y});
    return image;
}

bool CPictureDocument::PushUndo(bool fromSource)
{
    return m_undo.Push(HasImage() ? (fromSource ? m_source : m_current) : PictureSnapshot{});
}

void CPictureDocument::ClearUndo()
{
    m_undo.Clear();
    m_selection.clear();
    m_source = {};
    m_sourceOrigin = {};
}

// --- Saving --------------------------------------------------------------------------------

void CPictureDocument::SetModified(bool modified)
{
    // State 0 belongs to no picture.
    m_nSavedState = modified ? 0 : m_current.state;
}

void CPictureDocument::DiscardChanges()
{
    SetModified(false);
    m_undo.Clear();
}

bool CPictureDocument::NeedsSaveAs() const
{
    const int format = GetSaveFormatFromFileName(m_strPath);
    const bool multiFrame = m_nFrameCount > 1 && (format == CXIMAGE_FORMAT_GIF || format == CXIMAGE_FORMAT_TIF);
    return m_strPath.isEmpty() || !CanSaveImageFormat(m_strPath) || multiFrame;
}
