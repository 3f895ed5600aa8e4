// A folder of a test's own under /tmp, removed with all it holds (even what the
// test made unwritable), and the few file helpers the file tests share.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

class CScratchFolder {
public:
    explicit CScratchFolder(const char* pszStem = "lobu-test") {
        std::string templ = std::string("/tmp/") + pszStem + "-XXXXXX";
        if (::mkdtemp(templ.data()) == nullptr)
            throw std::filesystem::filesystem_error("no scratch folder", templ,
                                                    std::error_code(errno, std::generic_category()));
        m_path = templ;
    }
    ~CScratchFolder() {
        std::error_code ec;
        std::filesystem::permissions(m_path, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(m_path, ec);
    }
    CScratchFolder(const CScratchFolder&) = delete;
    CScratchFolder& operator=(const CScratchFolder&) = delete;

    std::string operator/(const std::string& name) const { return (m_path / name).string(); }
    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

inline void PutFile(const std::string& path, const std::string& text) {
    std::ofstream(path) << text;
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// How many entries a folder holds: a failed write must leave no temporary file.
inline std::size_t FolderEntries(const std::filesystem::path& folder) {
    return static_cast<std::size_t>(
        std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()));
}
