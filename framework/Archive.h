// What a document's Serialize sees of the file being read or written: a stream
// and the file's full path, for messages.
#pragma once

#include <istream>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>

class CArchive {
public:
    enum Mode { load = 1, store = 0 };
    // Without a file: loading reads an empty one, storing writes nowhere.
    explicit CArchive(Mode nMode) : m_nMode(nMode), m_pIn(&m_own), m_pOut(&m_own) {}
    CArchive(std::istream& in, std::string strPathName)
        : m_nMode(load), m_pIn(&in), m_pOut(&m_own), m_strPathName(std::move(strPathName)) {}
    CArchive(std::ostream& out, std::string strPathName)
        : m_nMode(store), m_pIn(&m_own), m_pOut(&out), m_strPathName(std::move(strPathName)) {}
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    bool IsStoring() const { return m_nMode == store; }
    std::istream& GetInput() { return *m_pIn; }
    std::ostream& GetOutput() { return *m_pOut; }
    const std::string& GetPathName() const { return m_strPathName; }

private:
    Mode m_nMode;
    std::stringstream m_own;
    std::istream* m_pIn;
    std::ostream* m_pOut;
    std::string m_strPathName;
};

// A file that cannot be read as the document it claims to be; the text, meant for
// the user, names the file and the place.
class CArchiveException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
