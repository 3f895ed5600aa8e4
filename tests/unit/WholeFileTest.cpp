// A file written whole, by the document's save and by an output alike: the file
// replaced keeps its mode and owner, a write that a signal broke off is made
// again, a name that stopped being a file before the rename is left as it is, and
// the leftover of a write that was killed is removed by the next.
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "framework/Document.h"
#include "framework/FileException.h"
#include "framework/FileFaults.h"
#include "framework/MessageBox.h"
#include "framework/OutputFiles.h"
#include "tests/unit/ScratchFolder.h"

namespace fs = std::filesystem;

namespace {

// A document whose stored form is a text of the test's choosing.
class CTextDoc : public CDocument {
public:
    explicit CTextDoc(std::string strText) : m_strText(std::move(strText)) {}
    void Serialize(CArchive& ar) override {
        if (ar.IsStoring())
            ar.GetOutput() << m_strText;
    }

private:
    std::string m_strText;
};

enum class EWriter { save, output };

const char* WriterName(EWriter w) {
    return w == EWriter::save ? "the document's save" : "an output";
}

// Writes text to path the writer's way; false with what the user would be told.
bool WriteWith(EWriter w, const std::string& path, const std::string& text, std::string& strError) {
    if (w == EWriter::save) {
        CRecordingMessageHost messages;
        CMessageHostScope scope(&messages);
        CTextDoc doc(text);
        const bool bSaved = doc.OnSaveDocument(path);
        for (const std::string& t : messages.Texts())
            strError += t;
        return bSaved;
    }
    COutputFiles outputs;
    const bool bWritten = outputs.Claim(path) && outputs.Write(path, text);
    strError = outputs.LastReason();
    return bWritten;
}

// Faults for the scope.
class CFaults {
public:
    explicit CFaults(AfxFileFaultFn fn) : m_prev(AfxSetFileFault(std::move(fn))) {}
    ~CFaults() { AfxSetFileFault(m_prev); }
    CFaults(const CFaults&) = delete;
    CFaults& operator=(const CFaults&) = delete;

private:
    AfxFileFaultFn m_prev;
};

// A set-group-id file in a shared folder (mode 2775) stays one when it is
// replaced, whoever owns it: a change of owner clears the bit, so the mode must
// come after it.
TEST(WholeFileTest, ASetGroupIdFileKeepsItsModeAndOwner) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only the superuser may give a file another owner";
    const struct {
        uid_t nOwner;
        gid_t nGroup;
    } owners[] = {{0, 0}, {1, 1}, {0, 1}};
    for (const EWriter w : {EWriter::save, EWriter::output})
        for (const auto& o : owners) {
            SCOPED_TRACE(std::string(WriterName(w)) + ", owner " + std::to_string(o.nOwner) + ":" +
                         std::to_string(o.nGroup));
            CScratchFolder dir("lobu-whole");
            const std::string path = dir / "shared.csv";
            PutFile(path, "old\n");
            ASSERT_EQ(::chown(path.c_str(), o.nOwner, o.nGroup), 0);
            ASSERT_EQ(::chmod(path.c_str(), 02775), 0);
            std::string strError;
            ASSERT_TRUE(WriteWith(w, path, "new\n", strError)) << strError;
            struct stat st {};
            ASSERT_EQ(::stat(path.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 02775u);
            EXPECT_EQ(st.st_uid, o.nOwner);
            EXPECT_EQ(st.st_gid, o.nGroup);
            EXPECT_EQ(ReadFile(path), "new\n");
            EXPECT_EQ(FolderEntries(dir.Path()), 1u);
        }
}

// A signal that breaks off a write is no failure: the write is made again and
// the file comes out whole. Longer than one block of the save, so that the
// retried write is not the last one.
TEST(WholeFileTest, AnInterruptedWriteIsMadeAgain) {
    std::string text;
    for (int i = 0; i < 40000; ++i)
        text += static_cast<char>('a' + i % 26);
    for (const EWriter w : {EWriter::save, EWriter::output}) {
        SCOPED_TRACE(WriterName(w));
        CScratchFolder dir("lobu-whole");
        const std::string path = dir / "out.lobu";
        PutFile(path, "old\n");
        int nWrites = 0;
        CFaults faults([&](EFileStep step, const std::string&) {
            return step == EFileStep::write && ++nWrites <= 3 ? EINTR : 0;
        });
        std::string strError;
        EXPECT_TRUE(WriteWith(w, path, text, strError)) << strError;
        EXPECT_GT(nWrites, 3);
        const std::string written = ReadFile(path);
        EXPECT_TRUE(written == text) << written.size() << " bytes of " << text.size();
        EXPECT_EQ(FolderEntries(dir.Path()), 1u);
    }
}

// The name is a regular file when the writing starts and something else by the
// time the new file would replace it (made so at the close, the last step
// before the rename): nothing is replaced, the user is told, and no new file is
// left behind.
TEST(WholeFileTest, ANameThatStopsBeingAFileBeforeTheRenameIsLeftAlone) {
    enum class EKind { fifo, link, folder };
    const struct {
        const char* name;
        EKind kind;
        fs::file_type type;
    } kinds[] = {{"a named pipe", EKind::fifo, fs::file_type::fifo},
                 {"a link to another file", EKind::link, fs::file_type::symlink},
                 {"a folder", EKind::folder, fs::file_type::directory}};
    for (const EWriter w : {EWriter::save, EWriter::output})
        for (const auto& k : kinds) {
            SCOPED_TRACE(std::string(WriterName(w)) + ", " + k.name);
            CScratchFolder dir("lobu-whole");
            const std::string path = dir / "out.lobu", other = dir / "other";
            PutFile(path, "old\n");
            PutFile(other, "someone else's\n");
            CFaults faults([&](EFileStep step, const std::string&) {
                if (step == EFileStep::close) {
                    ::unlink(path.c_str());
                    if (k.kind == EKind::fifo)
                        ::mkfifo(path.c_str(), 0600);
                    else if (k.kind == EKind::link)
                        ::symlink(other.c_str(), path.c_str());
                    else
                        ::mkdir(path.c_str(), 0700);
                }
                return 0;
            });
            std::string strError;
            EXPECT_FALSE(WriteWith(w, path, "new\n", strError));
            // As the save refuses such a name at the start, and an output does.
            EXPECT_EQ(strError, w == EWriter::output ? std::string("it is no longer a regular file")
                                                     : CFileException::FromErrno(
                                                           k.kind == EKind::folder ? EISDIR : EACCES, path)
                                                               .GetErrorMessage() +
                                                           "\nIt is no longer a regular file.");
            EXPECT_EQ(fs::symlink_status(path).type(), k.type);
            EXPECT_EQ(ReadFile(other), "someone else's\n");
            EXPECT_EQ(FolderEntries(dir.Path()), 2u);
        }
}

// A name as long as a folder entry may be still takes a new file beside it.
TEST(WholeFileTest, TheLongestNameIsWritten) {
    for (const EWriter w : {EWriter::save, EWriter::output}) {
        SCOPED_TRACE(WriterName(w));
        CScratchFolder dir("lobu-whole");
        const std::string path = dir / std::string(NAME_MAX, 'n');
        PutFile(path, "old\n");
        ASSERT_EQ(ReadFile(path), "old\n");
        std::string strError;
        EXPECT_TRUE(WriteWith(w, path, "new\n", strError)) << strError;
        EXPECT_EQ(ReadFile(path), "new\n");
        EXPECT_EQ(FolderEntries(dir.Path()), 1u);
    }
}

// The new file of a write killed before it ended is removed by the next write of
// the same name; one that a write under way holds, other names, links and
// folders are kept.
TEST(WholeFileTest, AKilledWritesLeftoverIsRemovedByTheNextWrite) {
    for (const EWriter w : {EWriter::save, EWriter::output}) {
        SCOPED_TRACE(WriterName(w));
        CScratchFolder dir("lobu-whole");
        const std::string path = dir / "s.lobu";
        // What the writer names its new files: the target's name, or the runner's stem.
        const std::string stem = w == EWriter::save ? ".s.lobu." : ".lobu-run-";
        PutFile(path, "old\n");
        PutFile(dir / (stem + "Ab3xYz"), "killed\n");
        PutFile(dir / (stem + "Q9q9Q9"), "killed too\n");
        // A write under way holds its file locked.
        PutFile(dir / (stem + "HELD00"), "being written\n");
        const int nHeld = ::open((dir / (stem + "HELD00")).c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(nHeld, 0);
        ASSERT_EQ(::flock(nHeld, LOCK_EX | LOCK_NB), 0);
        const std::vector<std::string> kept = {stem + "short", stem + "toolong1", "s.lobu.Ab3xYz",
                                               stem + "a-b_cd"};
        for (const std::string& name : kept)
            PutFile(dir / name, "other\n");
        ASSERT_EQ(::symlink(path.c_str(), (dir / (stem + "LINK00")).c_str()), 0);
        fs::create_directory(dir / (stem + "DIR000"));
        std::string strError;
        EXPECT_TRUE(WriteWith(w, path, "new\n", strError)) << strError;
        EXPECT_EQ(ReadFile(path), "new\n");
        EXPECT_FALSE(fs::exists(dir / (stem + "Ab3xYz")));
        EXPECT_FALSE(fs::exists(dir / (stem + "Q9q9Q9")));
        EXPECT_EQ(ReadFile(dir / (stem + "HELD00")), "being written\n");
        for (const std::string& name : kept)
            EXPECT_EQ(ReadFile(dir / name), "other\n") << name;
        EXPECT_TRUE(fs::is_symlink(dir / (stem + "LINK00")));
        EXPECT_TRUE(fs::is_directory(dir / (stem + "DIR000")));
        EXPECT_EQ(FolderEntries(dir.Path()), 1u + 1u + kept.size() + 2u);
        ::close(nHeld);
    }
}

} // namespace
