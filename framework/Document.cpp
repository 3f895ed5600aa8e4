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
        for (;;) {
            const ssize_t n = ::read(m_fd, m_buf.get(), kStreamBuffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                throw std::ios_base::failure("read");
            if (n == 0)
                return traits_type::eof();
            setg(m_buf.get(), m_buf.get(), m_buf.get() + n);
            return traits_type::to_int_type(*gptr());
        }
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

// Writes Serialize's output to an open file and keeps the first error; every
// write may be failed by the test seam, so a save can break off half-way.
class CFdWriteBuf : public std::streambuf {
public:
    CFdWriteBuf(int fd, std::string strPathName)
        : m_fd(fd), m_strPathName(std::move(strPathName)), m_buf(std::make_unique<char[]>(kStreamBuffer)) {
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
        const char* p = pbase();
        std::size_t n = static_cast<std::size_t>(pptr() - pbase());
        setp(m_buf.get(), m_buf.get() + kStreamBuffer);
        while (n > 0 && m_nErr == 0) {
            if ((m_nErr = AfxFileFault(EFileStep::write, m_strPathName)) != 0)
                break;
            const ssize_t w = ::write(m_fd, p, n);
            if (w < 0 && errno == EINTR)
                continue;
            if (w < 0) {
                m_nErr = errno;
                break;
            }
            p += w;
            n -= static_cast<std::size_t>(w);
        }
        return m_nErr == 0;
    }

    int m_fd;
    std::string m_strPathName;
    std::unique_ptr<char[]> m_buf;
    int m_nErr = 0;
};

// The mode a new file gets from open(..., 0666).
mode_t NewFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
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
    auto fail = [&](int nErr, UINT nIDPDefault) {
        const CFileException fe = CFileException::FromErrno(nErr, strFull);
        ReportSaveLoadException(strFull, &fe, true, nIDPDefault);
        return FALSE;
    };
    // Only a regular file is written. The name is looked at first, since a pipe
    // without a reader refuses a non-blocking open with an error that would
    // misname the cause.
    struct stat st {};
    const bool bExists = ::stat(strFull.c_str(), &st) == 0;
    if (bExists && !S_ISREG(st.st_mode))
        return fail(S_ISDIR(st.st_mode) ? EISDIR : EACCES, AFX_IDP_INVALID_FILENAME);
    if (const int nErr = AfxFileFault(EFileStep::open, strFull))
        return fail(nErr, AFX_IDP_INVALID_FILENAME);
    // The file is never written in place: the document goes to a new file in the
    // same folder, which replaces the old one only once it is whole, so a full disk,
    // a kill or a failing close leaves the old file as it was. A link is followed,
    // so the file it names is replaced and the link stays.
    std::string strTarget = strFull;
    mode_t mode = NewFileMode();
    if (bExists) {
        // A file that may not be written is not replaced either.
        const int fd = ::open(strFull.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            return fail(errno, AFX_IDP_INVALID_FILENAME);
        const int nErr = RegularFileError(fd);
        ::close(fd);
        if (nErr != 0)
            return fail(nErr, AFX_IDP_FAILED_TO_SAVE_DOC);
        std::error_code ec;
        const auto real = std::filesystem::canonical(strFull, ec);
        if (!ec)
            strTarget = real.string();
        mode = st.st_mode & 07777;
    }
    const std::filesystem::path target(strTarget);
    std::string strTemp = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkostemp(strTemp.data(), O_CLOEXEC);
    if (fd < 0)
        return fail(errno, AFX_IDP_INVALID_FILENAME);
    int nErr = ::fchmod(fd, mode) != 0 ? errno : 0;
    // The same owner where we may give it.
    if (bExists) {
        [[maybe_unused]] const int nOwner = ::fchown(fd, st.st_uid, st.st_gid);
    }
    if (nErr == 0) {
        CFdWriteBuf buf(fd, strFull);
        std::ostream out(&buf);
        CArchive ar(out, strFull);
        try {
            Serialize(ar);
            out.flush();
        } catch (const std::bad_alloc&) {
            nErr = ENOMEM;
        }
        if (nErr == 0)
            nErr = buf.Error();
        if (nErr == 0 && !out)
            nErr = EIO;
    }
    if (nErr == 0 && ::fsync(fd) != 0)
        nErr = errno;
    // Closing is where a full disk or a network file system reports a failed write.
    if (nErr == 0)
        nErr = AfxFileFault(EFileStep::close, strFull);
    if (::close(fd) != 0 && nErr == 0)
        nErr = errno;
    if (nErr == 0 && ::rename(strTemp.c_str(), strTarget.c_str()) != 0)
        nErr = errno;
    if (nErr != 0) {
        ::unlink(strTemp.c_str());
        return fail(nErr, AFX_IDP_FAILED_TO_SAVE_DOC);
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
