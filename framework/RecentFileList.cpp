/*
 * Holds a fixed number of slots, newest name first and empty strings where nothing is stored. Add
 * resolves its argument once and then the filled slots in turn, so a match depends on the file
 * system at that moment. Neither adding nor removing changes the slot count.
 */
#include "framework/RecentFileList.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

CRecentFileList::CRecentFileList(int nSize) : m_arrNames(static_cast<std::size_t>(nSize > 0 ? nSize : 0)) {}

std::string CRecentFileList::CanonicalPath(const std::string& strPathName) {
    if (strPathName.empty())
        return {};
    std::error_code ec;
    fs::path p = fs::canonical(strPathName, ec);
    if (ec) {
        // A stale or not yet written entry still compares by its absolute form.
        p = fs::absolute(strPathName, ec);
        if (ec)
            p = fs::path(strPathName);
        p = p.lexically_normal();
    }
    return p.string();
}

bool CRecentFileList::IsSamePath(const std::string& a, const std::string& b) {
    return CanonicalPath(a) == CanonicalPath(b);
}

void CRecentFileList::Add(const std::string& strPathName) {
    if (m_arrNames.empty() || strPathName.empty())
        return;
    // Taken before the shift: the argument may refer to one of these slots, which the moves below
    // overwrite.
    const std::string strCanonical = CanonicalPath(strPathName);
    // Without a match the last slot is the one given up. With four slots and a match at 2, entry 1
    // moves to 2, 0 to 1, and 3 stays.
    std::size_t nFound = m_arrNames.size() - 1;
    for (std::size_t i = 0; i < m_arrNames.size(); ++i) {
        if (!m_arrNames[i].empty() && CanonicalPath(m_arrNames[i]) == strCanonical) {
            nFound = i;
            break;
        }
    }
    for (std::size_t i = nFound; i > 0; --i)
        m_arrNames[i] = std::move(m_arrNames[i - 1]);
    m_arrNames[0] = strCanonical;
}

void CRecentFileList::Remove(int nIndex) {
    if (nIndex < 0 || nIndex >= GetSize())
        return;
    m_arrNames.erase(m_arrNames.begin() + nIndex);
    m_arrNames.emplace_back();
}

void CRecentFileList::SetEntries(const std::vector<std::string>& entries) {
    for (std::size_t i = 0; i < m_arrNames.size(); ++i)
        m_arrNames[i] = i < entries.size() ? entries[i] : std::string();
}
