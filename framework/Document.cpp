#include "framework/Document.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "framework/AfxIds.h"
#include "framework/DocTemplate.h"
#include "framework/FileDialog.h"
#include "framework/FileException.h"
#include "framework/FileFaults.h"
#include "framework/MessageBox.h"
#include "framework/StringTable.h"
#include "framework/View.h"

namespace {

const AFX_MSGMAP_ENTRY kDocumentEntries[] = {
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

// 0 for an open regular file; otherwise the error to report: a folder or a
// pipe, device or socket is no document.
int RegularFileError(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return errno;
    if (S_ISREG(st.st_mode))
        return 0;
    return S_ISDIR(st.st_mode) ? EISDIR : EACCES;
}

bool FileExists(const std::string& strPathName) {
    struct stat st {};
    return ::lstat(strPathName.c_str(), &st) == 0;
}

} // namespace

const AFX_MSGMAP CDocument::messageMap = {&CCmdTarget::messageMap, kDocumentEntries};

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
    m_viewList.erase(std::remove(m_viewList.begin(), m_viewList.end(), pView), m_viewList.end());
    if (pView->m_pDocument == this)
        pView->m_pDocument = nullptr;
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

BOOL CDocument::OnOpenDocument(const std::string& strPathName) {
    const std::string strFull = FullPath(strPathName);
    // Without O_NONBLOCK a named pipe would hold us in open() until a writer came.
    int nErr = AfxFileFault(EFileStep::open, strFull);
    // A socket refuses open() with an error of its own (ENXIO) that would read as a
    // hardware fault: what is no regular file is refused as such before opening.
    struct stat st {};
    if (nErr == 0 && ::stat(strFull.c_str(), &st) == 0 && S_ISSOCK(st.st_mode))
        nErr = EACCES;
    const int fd = nErr != 0 ? -1 : ::open(strFull.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0 && nErr == 0)
        nErr = errno;
    if (fd >= 0)
        nErr = RegularFileError(fd);
    if (nErr != 0) {
        if (fd >= 0)
            ::close(fd);
        const CFileException fe = CFileException::FromErrno(nErr, strFull);
        ReportSaveLoadException(strFull, &fe, false, AFX_IDP_FAILED_TO_OPEN_DOC);
        return FALSE;
    }
    DeleteContents();
    CArchive ar(CArchive::load);
    Serialize(ar);
    ::close(fd);
    SetModifiedFlag(false);
    return TRUE;
}

BOOL CDocument::OnSaveDocument(const std::string& strPathName) {
    const std::string strFull = FullPath(strPathName);
    auto fail = [&](int nErr, UINT nIDPDefault) {
        const CFileException fe = CFileException::FromErrno(nErr, strFull);
        ReportSaveLoadException(strFull, &fe, true, nIDPDefault);
        return FALSE;
    };
    // Only a regular file is written. The name is looked at first, since a pipe
    // without a reader refuses a non-blocking open with an error that would
    // misname the cause; the open descriptor is checked again before emptying.
    struct stat st {};
    if (::stat(strFull.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return fail(S_ISDIR(st.st_mode) ? EISDIR : EACCES, AFX_IDP_INVALID_FILENAME);
    if (const int nErr = AfxFileFault(EFileStep::open, strFull))
        return fail(nErr, AFX_IDP_INVALID_FILENAME);
    // Opening the file itself asks the file system whether it may be written.
    const int fd = ::open(strFull.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0)
        return fail(errno, AFX_IDP_INVALID_FILENAME);
    int nErr = RegularFileError(fd);
    struct stat stOld {};
    if (nErr == 0 && ::fstat(fd, &stOld) != 0)
        nErr = errno;
    // A file with content is replaced only by a complete one: the new content goes
    // to a file beside it, renamed over it at the end, so a save that fails leaves
    // what was there as it was.
    std::string strReal;
    std::string strTemp;
    int fdOut = fd;
    if (nErr == 0 && stOld.st_size > 0) {
        std::error_code ec;
        const std::filesystem::path real = std::filesystem::canonical(strFull, ec); // through links
        if (ec)
            nErr = ec.value();
        strReal = real.string();
        strTemp = (real.parent_path() / ("." + real.filename().string() + ".XXXXXX")).string();
        if (nErr == 0 && (fdOut = ::mkostemp(strTemp.data(), O_CLOEXEC)) < 0)
            nErr = errno;
        if (nErr == 0) {
            // The same permissions, and the same owner where we may give it.
            if (::fchmod(fdOut, stOld.st_mode & 07777) != 0)
                nErr = errno;
            [[maybe_unused]] const int nOwner = ::fchown(fdOut, stOld.st_uid, stOld.st_gid);
        }
    }
    if (nErr != 0) {
        if (fdOut >= 0 && fdOut != fd) {
            ::close(fdOut);
            ::unlink(strTemp.c_str());
        }
        ::close(fd);
        return fail(nErr, AFX_IDP_FAILED_TO_SAVE_DOC);
    }
    CArchive ar(CArchive::store);
    Serialize(ar);
    // Closing is where a full disk or a network file system reports a failed write.
    nErr = AfxFileFault(EFileStep::close, strFull);
    if (fdOut != fd) {
        if (::close(fdOut) != 0 && nErr == 0)
            nErr = errno;
        if (nErr == 0 && ::rename(strTemp.c_str(), strReal.c_str()) != 0)
            nErr = errno;
        if (nErr != 0)
            ::unlink(strTemp.c_str());
    }
    if (::close(fd) != 0 && nErr == 0)
        nErr = errno;
    if (nErr != 0)
        return fail(nErr, AFX_IDP_FAILED_TO_SAVE_DOC);
    SetModifiedFlag(false);
    return TRUE;
}

void CDocument::ReportSaveLoadException(const std::string&, const CFileException* pError, bool,
                                        UINT nIDPDefault) {
    const std::string text = pError && pError->m_cause != CFileException::none ? pError->GetErrorMessage()
                                                                               : AfxLoadString(nIDPDefault);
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
        strNewName = m_strPathName.empty() ? m_strTitle : m_strPathName;
        if (!AfxDoPromptFileName(strNewName, AFX_IDS_SAVEFILE, false))
            return FALSE;
    }
    const bool bExisted = FileExists(strNewName);
    if (!OnSaveDocument(strNewName)) {
        // A file this attempt created is taken away again; one that was there
        // before is left alone, since it may still be someone's data.
        if (bFromDialog && !bExisted)
            ::unlink(FullPath(strNewName).c_str());
        return FALSE;
    }
    if (bReplace)
        SetPathName(strNewName);
    return TRUE;
}

BOOL CDocument::DoFileSave() {
    struct stat st {};
    const bool bOwnEmptyFile = !m_strPathName.empty() && ::stat(m_strPathName.c_str(), &st) == 0 &&
                               S_ISREG(st.st_mode) && st.st_size == 0 &&
                               ::access(m_strPathName.c_str(), W_OK) == 0;
    return bOwnEmptyFile ? DoSave(m_strPathName) : DoSave({});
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
