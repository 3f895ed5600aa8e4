// A failed file operation: its cause code, the system's error number and the
// file's full path. The text shown is string 61856 plus the cause, %1 the path.
#pragma once

#include <string>

#include "framework/AfxTypes.h"

class CFileException {
public:
    enum {
        none = 0,
        genericException = 1,
        fileNotFound = 2,
        badPath = 3,
        tooManyOpenFiles = 4,
        accessDenied = 5,
        invalidFile = 6,
        removeCurrentDir = 7,
        directoryFull = 8,
        badSeek = 9,
        hardIO = 10,
        sharingViolation = 11,
        lockViolation = 12,
        diskFull = 13,
        endOfFile = 14,
        // Beyond the causes above: the process's file size limit (ulimit -f) was met.
        fileTooLarge = 15,
    };

    CFileException() = default;
    CFileException(int cause, int nOsError, std::string strFileName)
        : m_cause(cause), m_lOsError(nOsError), m_strFileName(std::move(strFileName)) {}

    // The cause for an errno value met while working on strFileName. A missing
    // folder on the way to the file is a bad path, a missing file is not found.
    static int OsErrorToCause(int nErrno, const std::string& strFileName);
    static CFileException FromErrno(int nErrno, const std::string& strFileName) {
        return CFileException(OsErrorToCause(nErrno, strFileName), nErrno, strFileName);
    }

    std::string GetErrorMessage() const;

    int m_cause = none;
    int m_lOsError = 0;
    std::string m_strFileName;
    // What is wrong in the words an output's refusal uses, where it is known.
    std::string m_strReason;
};
