#include "framework/Document.h"
#include "framework/Exceptions.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <istream>
#include <memory>
#include <new>
#include <ostream>
#include <streambuf>

#include "framework/AfxIds.h"
#include "framework/DocTemplate.h"
#include "framework/FileDialog.h"
#include "framework/FileException.h"
#include "framework/FileFaults.h"
#include "framework/MessageBox.h"
#include "framework/OutputFiles.h"
#include "framework/StringTable.h"
#include "framework/View.h"
#include "platform/FileStream.h"
#include "platform/Files.h"
#include "platform/WholeFile.h"

namespace {

const AfxMapEntry<CDocument> kDocumentEntries[] = {
    AfxOnCommand(ID_FILE_CLOSE, &CDocument::OnFileClose),
    AfxOnCommand(ID_FILE_SAVE, &CDocument::OnFileSave),
    AfxOnCommand(ID_FILE_SAVE_AS, &CDocument::OnFileSaveAs),
};

// The full path of a name as the user gave it.
std::string FullPath(const std::string& strPathName) {
    std::error_code ec;
    const auto p = std::filesystem::absolute(strPathName, ec);
    return ec ? strPathName : p.lexically_normal().string();
}

// The error to report for what is no regular file: a folder or a pipe, device
// or socket is no document.
int NotFileError(EFileKind kind) {
    return kind == EFileKind::folder ? EISDIR : EACCES;
}

// 0 for a regular file; otherwise the error to report.
int RegularFileError(const SFileFacts& facts) {
    if (facts.nError != 0)
        return facts.nError;
    return facts.kind == EFileKind::regular ? 0 : NotFileError(facts.kind);
}

bool FileExists(const std::string& strPathName) {
    return FileFacts(strPathName, ELinks::keep).nError == 0;
}

constexpr std::size_t kStreamBuffer = 16 * 1024;

// Writes Serialize's output into a file written whole and keeps the first error;
// every write may be failed by the test seam, so a save can break off half-way.
class CWholeFileBuf : public std::streambuf {
public:
    explicit CWholeFileBuf(CWholeFile& file) : m_file(file), m_buf(std::make_unique<char[]>(kStreamBuffer)) {
        setp(m_buf.get(), m_buf.get() + kStreamBuffer);
    }
    int Error() const { return m_nErr; }

protected:
    int_type overflow(int_type c) override {
        if (!Drain())
            return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    int sync() override { return Drain() ? 0 : -1; }

private:
    bool Drain() {
        const std::size_t n = static_cast<std::size_t>(pptr() - pbase());
        if (m_nErr == 0 && n > 0)
            m_nErr = m_file.Write(pbase(), n);
        setp(m_buf.get(), m_buf.get() + kStreamBuffer);
        return m_nErr == 0;
    }

    CWholeFile& m_file;
    std::unique_ptr<char[]> m_buf;
    int m_nErr = 0;
};

// A save that cannot go on: the error, and the message for an error without a cause of its own.
struct SSaveFailure {
    SSaveFailure() = default;
    SSaveFailure(int nError, UINT nIDP, std::string strWhy = {})
        : nErr(nError), nIDPDefault(nIDP), strReason(std::move(strWhy)) {}
    int nErr = 0;
    UINT nIDPDefault = 0;
    // What is wrong, where the error number alone would not say it.
    std::string strReason;
};

// Where a save goes: the file it replaces, links followed, and what the new file keeps of it.
struct SSaveTarget {
    std::string strTarget;
    SFileKeep keep;
};

// Only a regular file or a new name is saved to, and a file that may not be
// written is not replaced either. The name is looked at before anything is
// opened, since a pipe without a reader refuses a non-blocking open with an
// error that would misname the cause.
SSaveFailure CheckSaveTarget(const std::string& strFull, SSaveTarget& target) {
    const SFileFacts st = FileFacts(strFull);
    const bool bExists = st.nError == 0;
    if (bExists && st.kind != EFileKind::regular)
        return {NotFileError(st.kind), AFX_IDP_INVALID_FILENAME,
                WhyNotWritten(strFull, NotFileError(st.kind))};
    // A link to nothing is refused as an output refuses it, not replaced by the file.
    if (st.nError == ENOENT && FileFacts(strFull, ELinks::keep).nError == 0)
        return {EACCES, AFX_IDP_INVALID_FILENAME, "it is a link to nothing"};
    if (const int nErr = AfxFileFault(EFileStep::open, strFull))
        return {nErr, AFX_IDP_INVALID_FILENAME};
    target = {strFull, {NewFileMode(), false, 0, 0}};
    if (!bExists)
        return {};
    SFileFacts opened;
    if (const int nErr = OpenForWriting(strFull, opened))
        return {nErr, AFX_IDP_INVALID_FILENAME};
    if (const int nErr = RegularFileError(opened))
        return {nErr, AFX_IDP_FAILED_TO_SAVE_DOC};
    // A link is followed: the file it names is replaced and the link stays.
    std::error_code ec;
    const auto real = std::filesystem::canonical(strFull, ec);
    if (!ec)
        target.strTarget = real.string();
    target.keep = {st.nMode, true, st.nOwner, st.nGroup};
    return {};
}

// Lets the document write itself into the new file: 0 or the first error.
int WriteDocument(CDocument& doc, CWholeFile& file, const std::string& strFull) {
    CWholeFileBuf buf(file);
    std::ostream out(&buf);
    CArchive ar(out, strFull);
    try {
        doc.Serialize(ar);
        out.flush();
    } catch (const std::bad_alloc&) {
        return ENOMEM;
    }
    if (buf.Error() != 0)
        return buf.Error();
    return out ? 0 : EIO;
}

// Puts the new file in the target's place: 0 or the error to report. What took
// the name meanwhile and is no file is refused as it would have been at the start.
SSaveFailure ReplaceTarget(CWholeFile& file, const SFileKeep& keep) {
    const int nErr = file.Commit(keep);
    if (nErr != kNotRegularFile)
        return {nErr, AFX_IDP_FAILED_TO_SAVE_DOC};
    return {NotFileError(FileKindOf(file.FoundMode())), AFX_IDP_FAILED_TO_SAVE_DOC,
            "it is no longer a regular file"};
}

} // namespace

const AFX_MSGMAP CDocument::messageMap = {&CCmdTarget::messageMap, AfxEntriesOf<kDocumentEntries>()};

CDocument::~CDocument() {
    for (CView* pView : m_viewList)
        pView->m_pDocument = nullptr;
}

void CDocument::SetTitle(const std::string& strTitle) {
    m_strTitle = strTitle;
    OnTitleChanged();
}

void CDocument::OnTitleChanged() {
    if (m_pDocTemplate)
        m_pDocTemplate->UpdateFrameTitles(this);
}

void CDocument::SetPathName(const std::string& strPathName, bool bAddToMRU) {
    m_strPathName = FullPath(strPathName);
    SetTitle(std::filesystem::path(m_strPathName).filename().string());
    if (bAddToMRU && m_pDocTemplate)
        m_pDocTemplate->AddToRecentFileList(m_strPathName);
}

void CDocument::AddView(CView* pView) {
    if (pView->m_pDocument == this)
        return;
    if (pView->m_pDocument)
        pView->m_pDocument->RemoveView(pView);
    m_viewList.push_back(pView);
    pView->m_pDocument = this;
}

void CDocument::RemoveView(CView* pView) {
    const std::size_t nViews = m_viewList.size();
    m_viewList.erase(std::remove(m_viewList.begin(), m_viewList.end(), pView), m_viewList.end());
    if (pView->m_pDocument == this)
        pView->m_pDocument = nullptr;
    if (m_viewList.size() != nViews)
        OnViewRemoved();
}

void CDocument::UpdateAllViews(CView* pSender, LPARAM lHint, void* pHint) {
    // No copy of the list: this runs after a command has changed the document,
    // where an allocation that fails could no longer be undone. By index, since
    // a view's update only invalidates it and leaves the list alone.
    for (std::size_t i = 0; i < m_viewList.size(); ++i)
        if (m_viewList[i] != pSender)
            m_viewList[i]->OnUpdate(pSender, lHint, pHint);
}

BOOL CDocument::OnNewDocument() {
    DeleteContents();
    m_strPathName.clear();
    SetModifiedFlag(false);
    return TRUE;
}

void CDocument::Serialize(CArchive&) {}

bool CDocument::HoldsStoredForm(const std::string&) const {
    return false;
}

std::string CDocument::GetSaveAsName() const {
    return m_strPathName.empty() ? m_strTitle : m_strPathName;
}

BOOL CDocument::OnOpenDocument(const std::string& strPathName) {
    const std::string strFull = FullPath(strPathName);
    // The reader does not wait on a named pipe until a writer comes.
    int nErr = AfxFileFault(EFileStep::open, strFull);
    // A socket refuses open() with an error of its own (ENXIO) that would read as a
    // hardware fault: what is no regular file is refused as such before opening.
    if (nErr == 0 && FileFacts(strFull).kind == EFileKind::socket)
        nErr = EACCES;
    CFileReader file;
    if (nErr == 0)
        nErr = file.Open(strFull);
    if (nErr == 0)
        nErr = RegularFileError(file.Facts());
    if (nErr != 0) {
        file.Close();
        const CFileException fe = CFileException::FromErrno(nErr, strFull);
        ReportSaveLoadException(strFull, &fe, false, AFX_IDP_FAILED_TO_OPEN_DOC);
        return FALSE;
    }
    DeleteContents();
    CFileReadBuf buf(file);
    std::istream in(&buf);
    CArchive ar(in, strFull);
    // A file that is not what it claims to be is refused: the user learns where.
    std::string strRefusal;
    try {
        Serialize(ar);
    } catch (const CArchiveException& e) {
        strRefusal = e.what();
    } catch (const std::bad_alloc&) {
        strRefusal = AfxLoadString(AFX_IDS_MEMORY_EXCEPTION);
    } catch (const CUserException&) {
        // Stopped by the user, who needs no telling.
        return FALSE;
    }
    file.Close();
    if (!strRefusal.empty()) {
        AfxMessageBox(strRefusal, MB_ICONEXCLAMATION);
        return FALSE;
    }
    SetModifiedFlag(false);
    return TRUE;
}

BOOL CDocument::OnSaveDocument(const std::string& strPathName) {
    const std::string strFull = FullPath(strPathName);
    // The file is never written in place: the document goes to a new file in the
    // same folder, which replaces the old one only once it is whole, so a full disk,
    // a kill or a failing close leaves the old file as it was.
    SSaveTarget target;
    SSaveFailure failure = CheckSaveTarget(strFull, target);
    if (failure.nErr == 0) {
        CWholeFile file(target.strTarget, AfxWholeFileFault(strFull));
        failure = {file.Open(), AFX_IDP_INVALID_FILENAME};
        if (failure.nErr == 0)
            failure = {WriteDocument(*this, file, strFull), AFX_IDP_FAILED_TO_SAVE_DOC};
        if (failure.nErr == 0)
            failure = ReplaceTarget(file, target.keep);
    }
    if (failure.nErr != 0) {
        CFileException fe = CFileException::FromErrno(failure.nErr, strFull);
        fe.m_strReason = failure.strReason.empty() ? WhyNotWritten(strFull, failure.nErr) : failure.strReason;
        ReportSaveLoadException(strFull, &fe, true, failure.nIDPDefault);
        return FALSE;
    }
    SetModifiedFlag(false);
    return TRUE;
}

void CDocument::ReportSaveLoadException(const std::string&, const CFileException* pError, bool,
                                        UINT nIDPDefault) {
    std::string text = pError && pError->m_cause != CFileException::none ? pError->GetErrorMessage()
                                                                         : AfxLoadString(nIDPDefault);
    // "Access ... was denied" covers many causes: the next line says which, as an
    // export's refusal says it.
    // (A plain "Permission denied" would only say it again.)
    if (pError && pError->m_cause == CFileException::accessDenied && !pError->m_strReason.empty() &&
        pError->m_strReason != std::strerror(EACCES) && pError->m_strReason != std::strerror(EPERM)) {
        std::string reason = pError->m_strReason;
        reason[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(reason[0])));
        text += "\n" + reason + ".";
    }
    AfxMessageBox(text, MB_ICONEXCLAMATION);
}

void CDocument::OnCloseDocument() {
    CDocTemplate* pTemplate = m_pDocTemplate;
    if (!pTemplate)
        return;
    pTemplate->CloseDocumentFrames(this);
    // Last: this deletes the document.
    pTemplate->RemoveDocument(this);
}

BOOL CDocument::DoSave(const std::string& strPathName, bool bReplace) {
    std::string strNewName = strPathName;
    const bool bFromDialog = strNewName.empty();
    if (bFromDialog) {
        // The document's path, or its title with no extension added.
        strNewName = GetSaveAsName();
        if (!AfxDoPromptFileName(strNewName, AFX_IDS_SAVEFILE, false, GetSaveAsFilters()))
            return FALSE;
    }
    const bool bExisted = FileExists(strNewName);
    if (!OnSaveDocument(strNewName)) {
        // A file this attempt created is taken away again; one that was there
        // before is left alone, since it may still be someone's data.
        if (bFromDialog && !bExisted)
            RemoveFile(FullPath(strNewName));
        return FALSE;
    }
    if (bFromDialog)
        AfxNoteSavedFile(FullPath(strNewName));
    if (bReplace)
        SetPathName(strNewName);
    return TRUE;
}

BOOL CDocument::DoFileSave() {
    bool bOwnFile = false;
    if (!m_strPathName.empty()) {
        const SFileFacts st = FileFacts(m_strPathName);
        bOwnFile = st.kind == EFileKind::regular && MayWrite(m_strPathName) == 0 &&
                   (st.nSize == 0 || HoldsStoredForm(m_strPathName));
    }
    return bOwnFile ? DoSave(m_strPathName) : DoSave({});
}

void CDocument::OnFileClose() {
    // Documents here are never modified, so there is nothing to ask.
    OnCloseDocument();
}

void CDocument::OnFileSave() {
    DoFileSave();
}

void CDocument::OnFileSaveAs() {
    DoSave({});
}
