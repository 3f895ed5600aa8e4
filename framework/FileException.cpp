/*
 * Sorts errno values into the framework's cause codes and builds the message from the cause and
 * path. Several errno values share one cause, and those not listed become genericException.
 */
#include "framework/FileException.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "framework/AfxIds.h"
#include "framework/StringTable.h"

namespace {

// Whether the folder that would hold the file exists.
bool ParentFolderExists(const std::string& strFileName) {
    // With an error code passed, a failed check yields false instead of throwing.
    std::error_code ec;
    std::filesystem::path parent = std::filesystem::path(strFileName).parent_path();
    // A bare name such as "a.txt" has no parent part and lies in the current folder.
    if (parent.empty())
        parent = ".";
    return std::filesystem::is_directory(parent, ec);
}

} // namespace

int CFileException::OsErrorToCause(int nErrno, const std::string& strFileName) {
    switch (nErrno) {
    case 0:
        return none;
    case ENOENT:
        // The disk is looked at now, not when the operation failed: for "/data/x.txt" the cause is
        // fileNotFound if "/data" is a folder at this moment, else badPath.
        return ParentFolderExists(strFileName) ? fileNotFound : badPath;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
    case EINVAL:
        return badPath;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EEXIST:
        return accessDenied;
    case EMFILE:
    case ENFILE:
        return tooManyOpenFiles;
    case ENOSPC:
    case EDQUOT:
        return diskFull;
    case EFBIG:
        return fileTooLarge;
    case EIO:
    case ENXIO:
    case ENODEV:
        return hardIO;
    case ETXTBSY:
    case EBUSY:
        return sharingViolation;
    case ENOLCK:
    case EDEADLK:
    case EAGAIN:
        return lockViolation;
    case EBADF:
        return invalidFile;
    case ESPIPE:
        return badSeek;
    case EMLINK:
        return directoryFull;
    default:
        return genericException;
    }
}

std::string CFileException::GetErrorMessage() const {
    // The cause is an offset into consecutive strings, so diskFull (13) selects 61869; enum values
    // and string numbers must move together.
    return AfxFormatString1(AFX_IDP_FILE_NONE + static_cast<UINT>(m_cause), m_strFileName);
}
