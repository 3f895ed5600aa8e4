#include "framework/Document.h"
#include "framework/Exceptions.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <istream>
#include <memory>
#include <new>
#include <ostream>
#include <streambuf>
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
#include "platform/Interrupted.h"
#include "platform/WholeFile.h"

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

constexpr std::size_t kStreamBuffer = 16 * 1024;

// Reads an open file for Serialize; a read error makes the stream bad.
class CFdReadBuf : public std::streambuf {
public:
    explicit CFdReadBuf(int fd) : m_fd(fd), m_buf(std::make_unique<char[]>(kStreamBuffer)) {}

protected:
    int_type underflow() override {
        const ssize_t n = RetryInterrupted([&] { return ::read(m_fd, m_buf.get(), kStreamBuffer); });
        if (n < 0)
            throw std::ios_base::failure("read");
        if (n == 0)
            return traits_type::eof();
        setg(m_buf.get(), m_buf.get(), m_buf.get() + n);
        return traits_type::to_int_type(*gptr());
    }
    // Only back to a position: a reader that looked at the start reads it again.
    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode) override {
        if (dir != std::ios_base::beg || ::lseek(m_fd, off, SEEK_SET) < 0)
            return pos_type(off_type(-1));
        setg(m_buf.get(), m_buf.get(), m_buf.get());
        return pos_type(off);
    }
    pos_type seekpos(pos_type pos, std::ios_base::openmode which) override {
        return seekoff(off_type(pos), std::ios_base::beg, which);
    }

private:
    int m_fd;
    std::unique_ptr<char[]> m_buf;
};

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
    int nErr = 0;
    UINT nIDPDefault = 0;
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
    struct stat st {};
    const bool bExists = ::stat(strFull.c_str(), &st) == 0;
    if (bExists && !S_ISREG(st.st_mode))
        return {S_ISDIR(st.st_mode) ? EISDIR : EACCES, AFX_IDP_INVALID_FILENAME};
    if (const int nErr = AfxFileFault(EFileStep::open, strFull))
        return {nErr, AFX_IDP_INVALID_FILENAME};
    target = {strFull, {NewFileMode(), false, 0, 0}};
    if (!bExists)
        return {};
    const int fd = ::open(strFull.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return {errno, AFX_IDP_INVALID_FILENAME};
    const int nErr = RegularFileError(fd);
    ::close(fd);
    if (nErr != 0)
        return {nErr, AFX_IDP_FAILED_TO_SAVE_DOC};
    // A link is followed: the file it names is replaced and the link stays.
    std::error_code ec;
    const auto real = std::filesystem::canonical(strFull, ec);
    if (!ec)
        target.strTarget = real.string();
    target.keep = {static_cast<mode_t>(st.st_mode & 07777), true, st.st_uid, st.st_gid};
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
int ReplaceTarget(CWholeFile& file, const SFileKeep& keep) {
    const int nErr = file.Commit(keep);
    if (nErr != kNotRegularFile)
        return nErr;
    return S_ISDIR(file.FoundMode()) ? EISDIR : EACCES;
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
    CFdReadBuf buf(fd);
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
        ::close(fd);
        return FALSE;
    }
    ::close(fd);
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
            failure = {ReplaceTarget(file, target.keep), AFX_IDP_FAILED_TO_SAVE_DOC};
    }
    if (failure.nErr != 0) {
        const CFileException fe = CFileException::FromErrno(failure.nErr, strFull);
        ReportSaveLoadException(strFull, &fe, true, failure.nIDPDefault);
        return FALSE;
    }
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
        strNewName = GetSaveAsName();
        if (!AfxDoPromptFileName(strNewName, AFX_IDS_SAVEFILE, false, GetSaveAsFilters()))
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
    if (bFromDialog)
        AfxNoteSavedFile(FullPath(strNewName));
    if (bReplace)
        SetPathName(strNewName);
    return TRUE;
}

BOOL CDocument::DoFileSave() {
    struct stat st {};
    const bool bOwnFile = !m_strPathName.empty() && ::stat(m_strPathName.c_str(), &st) == 0 &&
                          S_ISREG(st.st_mode) && ::access(m_strPathName.c_str(), W_OK) == 0 &&
                          (st.st_size == 0 || HoldsStoredForm(m_strPathName));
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
