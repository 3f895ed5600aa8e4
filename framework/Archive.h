// What a document's Serialize sees of the file being read or written.
#pragma once

class CArchive {
public:
    enum Mode { load = 1, store = 0 };
    explicit CArchive(Mode nMode) : m_nMode(nMode) {}
    bool IsStoring() const { return m_nMode == store; }
    bool IsLoading() const { return m_nMode == load; }

private:
    Mode m_nMode;
};
