/*
 * Checks a list of recently used files that keeps a fixed number of slots, newest first. Adding a
 * path resolves links and relative parts, drops an entry naming the same file and puts the path on
 * top, while entries set from the settings keep their spelling. The fixture makes real files and a
 * link for this, since links can only be resolved on disk.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "framework/RecentFileList.h"

namespace fs = std::filesystem;

namespace {

// A scratch folder with a few real files and a symbolic link to one of them.
class RecentFileListTest : public testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() /
                ("lobu-mru-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir / "sub");
        for (const char* n : {"a", "b", "c", "d", "e"})
            std::ofstream(m_dir / n).put('x');
        fs::create_symlink(m_dir / "a", m_dir / "link-to-a");
        // The temporary folder may itself lie behind a link. Resolving it makes the paths from P
        // equal to the canonical ones the list returns; it must come after the folder is created,
        // as canonical fails on a missing path.
        m_dir = fs::canonical(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    std::string P(const char* name) const { return (m_dir / name).string(); }

    std::vector<std::string> Entries(const CRecentFileList& list) const {
        std::vector<std::string> v;
        for (int i = 0; i < list.GetSize(); ++i)
            v.push_back(list[i]);
        return v;
    }

    fs::path m_dir;
};

TEST_F(RecentFileListTest, MostRecentFirstAndAtMostFour) {
    CRecentFileList list(4);
    for (const char* n : {"a", "b", "c", "d", "e"})
        list.Add(P(n));
    EXPECT_EQ(Entries(list), (std::vector<std::string>{P("e"), P("d"), P("c"), P("b")}));
}

TEST_F(RecentFileListTest, ReopenedPathMovesToTopWithoutDuplicate) {
    struct Case {
        const char* again;
        std::vector<const char*> expected;
    };
    const Case cases[] = {
        {"a", {"a", "d", "c", "b"}},         {"c", {"c", "d", "b", "a"}},
        {"d", {"d", "c", "b", "a"}},         {"sub/../b", {"b", "d", "c", "a"}},
        {"link-to-a", {"a", "d", "c", "b"}}, {"./c", {"c", "d", "b", "a"}},
    };
    for (const Case& c : cases) {
        CRecentFileList list(4);
        for (const char* n : {"a", "b", "c", "d"})
            list.Add(P(n));
        // The list holds d, c, b, a by now, so adding "link-to-a" must lift a to the top without a
        // fifth entry pushing one out.
        list.Add(P(c.again));
        std::vector<std::string> expected;
        for (const char* n : c.expected)
            expected.push_back(P(n));
        EXPECT_EQ(Entries(list), expected) << c.again;
    }
}

TEST_F(RecentFileListTest, StoredEntriesCompareCanonically) {
    // Entries read from the settings may name a file through a link or a relative part.
    CRecentFileList list(4);
    list.SetEntries({P("link-to-a"), P("sub/../b"), "", P("gone")});
    // The link names a, so that entry goes and the plain path comes first. "sub/../b" keeps its
    // spelling until b itself is added.
    list.Add(P("a"));
    EXPECT_EQ(Entries(list), (std::vector<std::string>{P("a"), P("sub/../b"), "", P("gone")}));
    list.Add(P("b"));
    EXPECT_EQ(Entries(list), (std::vector<std::string>{P("b"), P("a"), "", P("gone")}));
    // Neither sub/x nor gone exists, so the match rests on the path's text alone.
    list.Add(P("sub/x/../../gone"));
    EXPECT_EQ(Entries(list), (std::vector<std::string>{P("gone"), P("b"), P("a"), ""}));
}

TEST_F(RecentFileListTest, ReadEntriesKeptAsReadAndTrimmed) {
    CRecentFileList list(4);
    // The fifth entry is dropped, and the empty one keeps its slot.
    list.SetEntries({"/x/1", "", "/x/3", "/x/4", "/x/5"});
    EXPECT_EQ(Entries(list), (std::vector<std::string>{"/x/1", "", "/x/3", "/x/4"}));
    list.SetEntries({"/y"});
    EXPECT_EQ(Entries(list), (std::vector<std::string>{"/y", "", "", ""}));
}

TEST_F(RecentFileListTest, RemoveClosesTheGap) {
    CRecentFileList list(4);
    for (const char* n : {"a", "b", "c"})
        list.Add(P(n));
    list.Remove(1);
    EXPECT_EQ(Entries(list), (std::vector<std::string>{P("c"), P("a"), "", ""}));
    // An index past the end changes nothing.
    list.Remove(7);
    EXPECT_EQ(Entries(list), (std::vector<std::string>{P("c"), P("a"), "", ""}));
}

TEST(RecentFilePathTest, MissingFileTakesItsAbsoluteNormalForm) {
    const fs::path cwd = fs::current_path();
    EXPECT_EQ(CRecentFileList::CanonicalPath("no-such-dir/../no-such-file"), (cwd / "no-such-file").string());
    EXPECT_EQ(CRecentFileList::CanonicalPath("/no/such//dir/./f"), "/no/such/dir/f");
    EXPECT_TRUE(CRecentFileList::IsSamePath("/no/such/f", "/no/such/dir/../f"));
    // Names differing only in case count as two files.
    EXPECT_FALSE(CRecentFileList::IsSamePath("/no/such/f", "/no/such/F"));
    EXPECT_EQ(CRecentFileList::CanonicalPath(""), "");
}

TEST(RecentFilePathTest, EmptyNameIsNotAdded) {
    CRecentFileList list(4);
    list.Add("");
    EXPECT_EQ(list[0], "");
}

} // namespace
