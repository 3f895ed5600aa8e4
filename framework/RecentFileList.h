// The recently opened or saved files, most recent first, as the settings keep them.
#pragma once

#include <string>
#include <vector>

class CRecentFileList {
public:
    explicit CRecentFileList(int nSize = 4);

    int GetSize() const { return static_cast<int>(m_arrNames.size()); }
    // The entry at nIndex; an empty string for an empty slot.
    const std::string& operator[](int nIndex) const {
        return m_arrNames.at(static_cast<std::size_t>(nIndex));
    }

    // Puts the file at the top: an entry naming the same file leaves its place, the
    // ones above it move down, and when none matched the last one falls off.
    void Add(const std::string& strPathName);
    void Remove(int nIndex);

    // Fills the slots in order from what the settings held; entries beyond the list's
    // size are dropped, missing ones stay empty.
    void SetEntries(const std::vector<std::string>& entries);

    // Whether two names denote the same file: symbolic links and "." / ".." resolved,
    // a name that does not exist (yet) taken as its absolute normal form.
    static bool IsSamePath(const std::string& a, const std::string& b);
    static std::string CanonicalPath(const std::string& strPathName);

private:
    std::vector<std::string> m_arrNames;
};
