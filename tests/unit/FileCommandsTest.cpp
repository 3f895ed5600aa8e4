// The document's file commands without windows: Save and Save As, the mend that
// keeps Save from emptying a file with content unasked, and the file-error texts.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include "framework/AfxIds.h"
#include "framework/DocTemplate.h"
#include "framework/Document.h"
#include "framework/FileDialog.h"
#include "framework/FileException.h"
#include "framework/FileFaults.h"
#include "framework/MessageBox.h"
#include "tests/unit/ScratchFolder.h"

namespace fs = std::filesystem;

namespace {

// Creates or truncates the file. The temporary stream closes at the end of the statement, so the
// content is there for the next line of a test, and empty content leaves a file of zero bytes.
void Write(const std::string& path, const std::string& content) {
    std::ofstream(path) << content;
}

// One row of the mapping: the errno, whether the folder of the path exists, and the expected cause
// code.
struct CauseCase {
    int nErrno;
    bool bParentExists;
    int cause;
};

// "ENOENT", or "ENOENT_NoFolder" where the file's folder is missing too.
std::string CauseCaseName(const CauseCase& c) {
    // The result becomes part of a test name, which must be unique in its suite; the suffix keeps
    // the two ENOENT rows apart.
    return std::string(strerrorname_np(c.nErrno)) + (c.bParentExists ? "" : "_NoFolder");
}

// GoogleTest finds this by argument lookup and prints it in a failure in place of the raw bytes of
// the row.
void PrintTo(const CauseCase& c, std::ostream* os) {
    *os << CauseCaseName(c) << " gives cause " << c.cause;
}

class ErrnoToCauseTest : public testing::TestWithParam<CauseCase> {};

TEST_P(ErrnoToCauseTest, MapsToTheCauseCode) {
    const CauseCase& c = GetParam();
    // ENOENT alone does not tell a missing file from a missing folder, so the path decides: /tmp
    // exists and gives fileNotFound, while the second folder must not exist on the test machine
    // and gives badPath.
    const std::string path = c.bParentExists ? "/tmp/lobu-none" : "/tmp/lobu-no-such-folder/x";
    EXPECT_EQ(CFileException::OsErrorToCause(c.nErrno, path), c.cause);
}

INSTANTIATE_TEST_SUITE_P(Rows, ErrnoToCauseTest,
                         testing::Values(CauseCase{ENOENT, true, CFileException::fileNotFound},
                                         CauseCase{ENOENT, false, CFileException::badPath},
                                         CauseCase{ENOTDIR, true, CFileException::badPath},
                                         CauseCase{ENAMETOOLONG, true, CFileException::badPath},
                                         CauseCase{EACCES, true, CFileException::accessDenied},
                                         CauseCase{EROFS, true, CFileException::accessDenied},
                                         CauseCase{EISDIR, true, CFileException::accessDenied},
                                         CauseCase{EMFILE, true, CFileException::tooManyOpenFiles},
                                         CauseCase{ENFILE, true, CFileException::tooManyOpenFiles},
                                         CauseCase{ENOSPC, true, CFileException::diskFull},
                                         CauseCase{EDQUOT, true, CFileException::diskFull},
                                         CauseCase{EFBIG, true, CFileException::fileTooLarge},
                                         CauseCase{EIO, true, CFileException::hardIO},
                                         CauseCase{ETXTBSY, true, CFileException::sharingViolation},
                                         CauseCase{ENOLCK, true, CFileException::lockViolation},
                                         CauseCase{EBADF, true, CFileException::invalidFile},
                                         CauseCase{ESPIPE, true, CFileException::badSeek},
                                         CauseCase{EPROTO, true, CFileException::genericException}),
                         [](const testing::TestParamInfo<CauseCase>& i) { return CauseCaseName(i.param); });

TEST(FileExceptionTest, TextIsTheCauseStringWithThePath) {
    EXPECT_EQ(CFileException(CFileException::fileNotFound, ENOENT, "/a/b").GetErrorMessage(),
              "/a/b was not found.");
    EXPECT_EQ(CFileException(CFileException::diskFull, ENOSPC, "/x").GetErrorMessage(),
              "Disk full while accessing /x.");
    EXPECT_EQ(CFileException::FromErrno(EFBIG, "/z").GetErrorMessage(),
              "/z would be larger than the file size limit allows.");
    EXPECT_EQ(CFileException(CFileException::endOfFile, 0, "/y").GetErrorMessage(),
              "An attempt was made to access /y past its end.");
}

class FileCommandsTest : public testing::Test {
protected:
    FileCommandsTest() : m_msgScope(&m_messages), m_fileScope(&m_files) {
        m_pDoc = m_template.AddDocument(std::make_unique<CDocument>());
        m_template.SetDefaultTitle(m_pDoc);
    }
    CRecordingMessageHost m_messages;
    CScriptedFileDialogHost m_files;
    CMessageHostScope m_msgScope;
    CFileDialogHostScope m_fileScope;
    CDocTemplate m_template{129};
    CDocument* m_pDoc = nullptr;
    CScratchFolder m_dir{"lobu-files"};
};

TEST_F(FileCommandsTest, SaveAsProposesTheTitleAndWritesNothing) {
    EXPECT_EQ(m_pDoc->GetTitle(), "Lobu1");
    const std::string path = m_dir / "one";
    // Each answer is the path one file dialog returns; an empty string plays the user cancelling.
    m_files.answers = {path};
    // True means that the command was handled, not that a file was saved: the cancelled Save As
    // below returns true as well.
    EXPECT_TRUE(m_pDoc->OnCmdMsg(ID_FILE_SAVE, nullptr));
    ASSERT_EQ(m_files.seen.size(), 1u);
    EXPECT_EQ(m_files.seen[0].proposed, "Lobu1");
    // file_size throws for a missing file, so this also shows that the save created it.
    EXPECT_EQ(fs::file_size(path), 0u);
    EXPECT_EQ(m_pDoc->GetPathName(), path);
    EXPECT_EQ(m_pDoc->GetTitle(), "one");
    // Save again: its own empty file, no dialog.
    EXPECT_TRUE(m_pDoc->OnCmdMsg(ID_FILE_SAVE, nullptr));
    EXPECT_EQ(m_files.seen.size(), 1u);
    // Save As always asks, proposing the path.
    m_files.answers = {""};
    EXPECT_TRUE(m_pDoc->OnCmdMsg(ID_FILE_SAVE_AS, nullptr));
    ASSERT_EQ(m_files.seen.size(), 2u);
    EXPECT_EQ(m_files.seen[1].proposed, path);
    EXPECT_TRUE(m_messages.messages.empty());
}

TEST_F(FileCommandsTest, SaveOfAFileWithContentGoesThroughSaveAs) {
    const std::string path = m_dir / "precious";
    Write(path, "data that must stay");
    ASSERT_TRUE(m_pDoc->OnOpenDocument(path));
    m_pDoc->SetPathName(path);
    m_files.answers = {""};
    EXPECT_FALSE(m_pDoc->DoFileSave());
    EXPECT_EQ(m_files.seen.size(), 1u);
    EXPECT_EQ(ReadFile(path), "data that must stay");
    // Someone else emptied it meanwhile: then it is ours to write without asking.
    Write(path, "");
    EXPECT_TRUE(m_pDoc->DoFileSave());
    EXPECT_EQ(m_files.seen.size(), 1u);
}

TEST_F(FileCommandsTest, SaveOfAVanishedFileAsksAgain) {
    const std::string path = m_dir / "gone";
    m_files.answers = {path};
    ASSERT_TRUE(m_pDoc->DoFileSave());
    // The document keeps its path name, but with the file gone the next Save opens the second
    // dialog and does not recreate it silently.
    fs::remove(path);
    m_files.answers = {""};
    EXPECT_FALSE(m_pDoc->DoFileSave());
    EXPECT_EQ(m_files.seen.size(), 2u);
}

TEST_F(FileCommandsTest, FailedSaveLeavesNoNewFileAndKeepsTheName) {
    // The folder "missing" is never made, so the error is ENOENT with no parent folder and the
    // message speaks of an invalid path, not of a file that was not found.
    const std::string path = m_dir / "missing/x";
    m_files.answers = {path};
    EXPECT_FALSE(m_pDoc->DoFileSave());
    ASSERT_EQ(m_messages.messages.size(), 1u);
    EXPECT_EQ(m_messages.messages[0].text, path + " contains an invalid path.");
    // Title and path change only after a save that worked, so the document is still the untitled
    // one here.
    EXPECT_EQ(m_pDoc->GetTitle(), "Lobu1");
    EXPECT_TRUE(m_pDoc->GetPathName().empty());
    EXPECT_FALSE(fs::exists(path));
}

// The new file cannot be renamed into place (a folder took the name while the
// document was written): the save fails, the document keeps its name, and nothing
// is left behind.
TEST_F(FileCommandsTest, SaveWhoseRenameFailsFailsAndLeavesNothing) {
    const std::string path = m_dir / "taken";
    const AfxFileFaultFn previous = AfxSetFileFault([&](EFileStep step, const std::string&) {
        if (step == EFileStep::close) {
            fs::create_directory(path);
            Write(path + "/inside", "kept");
        }
        return 0;
    });
    m_files.answers = {path};
    const bool bSaved = m_pDoc->DoFileSave();
    AfxSetFileFault(previous);
    EXPECT_FALSE(bSaved);
    EXPECT_EQ(m_messages.messages.size(), 1u);
    EXPECT_TRUE(m_pDoc->GetPathName().empty());
    EXPECT_EQ(ReadFile(path + "/inside"), "kept");
    // The folder the save went to holds the folder alone: no temporary file.
    EXPECT_EQ(std::distance(fs::directory_iterator(fs::path(path).parent_path()), fs::directory_iterator()),
              1);
}

TEST_F(FileCommandsTest, OpenOfAMissingFileSaysSo) {
    const std::string path = m_dir / "nothing";
    EXPECT_FALSE(m_pDoc->OnOpenDocument(path));
    ASSERT_EQ(m_messages.messages.size(), 1u);
    EXPECT_EQ(m_messages.messages[0].text, path + " was not found.");
}

// A socket cannot be opened as a file at all (ENXIO): it is no document, and saying
// so is the truth; a hardware error would send the user looking for a broken disk.
TEST_F(FileCommandsTest, SocketIsNoDocument) {
    const std::string path = m_dir / "socket";
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof addr.sun_path);
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
    EXPECT_FALSE(m_pDoc->OnOpenDocument(path));
    m_files.answers = {path};
    EXPECT_FALSE(m_pDoc->DoFileSave());
    ::close(fd);
    // The save says which, as an output's refusal does.
    ASSERT_EQ(m_messages.Texts(),
              (std::vector<std::string>{"Access to " + path + " was denied.",
                                        "Access to " + path + " was denied.\nIt is a socket, not a file."}));
    EXPECT_TRUE(fs::is_socket(path));
}

// A save that cannot be made says what is wrong after "Access to ... was denied.",
// as an export says it: a read-only mount (a tmpfs of the test's own), a named pipe,
// a device node made here, a link to nothing.
TEST_F(FileCommandsTest, ADeniedSaveSaysWhy) {
    const std::string ro = m_dir / "ro";
    fs::create_directory(ro);
    const bool bMounted = ::mount("lobu-test", ro.c_str(), "tmpfs", MS_RDONLY, "size=64k") == 0;
    ASSERT_EQ(::mkfifo((m_dir / "pipe").c_str(), 0600), 0);
    const bool bDevice = ::mknod((m_dir / "null").c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
    ASSERT_EQ(::symlink((m_dir / "nowhere/x").c_str(), (m_dir / "dangling").c_str()), 0);
    struct Case {
        std::string path, why;
        bool bThere;
    };
    for (const Case& c : {Case{ro + "/x.lobu", "Read-only file system", bMounted},
                          Case{m_dir / "pipe", "It is a pipe, not a file", true},
                          Case{m_dir / "null", "It is a device, not a file", bDevice},
                          Case{m_dir / "dangling", "It is a link to nothing", true}}) {
        if (!c.bThere) {
            std::printf("skipped: %s (mounts or device nodes are not permitted here)\n", c.path.c_str());
            continue;
        }
        m_messages.messages.clear();
        EXPECT_FALSE(m_pDoc->DoSave(c.path));
        EXPECT_EQ(m_messages.Texts(),
                  std::vector<std::string>{"Access to " + c.path + " was denied.\n" + c.why + "."});
    }
    EXPECT_TRUE(fs::is_fifo(m_dir / "pipe"));
    EXPECT_TRUE(fs::is_symlink(m_dir / "dangling"));
    if (bMounted)
        ::umount2(ro.c_str(), MNT_DETACH);
}

// Save As proposes the document's own folder where it takes saves, before the last
// folder saved to; the last one only where the own folder is gone, then the default.
TEST(FileDialogTest, SaveAsProposesTheOwnFolderBeforeTheLastSavedTo) {
    CScratchFolder own("lobu-own"), last("lobu-last"), fallback("lobu-default");
    AfxSetDefaultSaveFolder(fallback.Path().string());
    EXPECT_EQ(AfxProposeSaveFolder(own.Path().string()), own.Path().string());
    AfxNoteSavedFile(last / "saved.lobu");
    EXPECT_EQ(AfxProposeSaveFolder(own.Path().string()), own.Path().string());
    EXPECT_EQ(AfxProposeSaveFolder(own / "gone"), last.Path().string());
    AfxSetDefaultSaveFolder(fallback.Path().string());
    EXPECT_EQ(AfxProposeSaveFolder(own / "gone"), fallback.Path().string());
    AfxSetDefaultSaveFolder({});
}

TEST(DocTemplateTest, CountsAndFindsDocuments) {
    CScratchFolder dir("lobu-files");
    CDocTemplate tmpl(129);
    CDocument* pA = tmpl.AddDocument(std::make_unique<CDocument>());
    tmpl.SetDefaultTitle(pA);
    ++tmpl.m_nUntitledCount;
    CDocument* pB = tmpl.AddDocument(std::make_unique<CDocument>());
    tmpl.SetDefaultTitle(pB);
    EXPECT_EQ(pA->GetTitle(), "Lobu1");
    EXPECT_EQ(pB->GetTitle(), "Lobu2");

    const std::string path = dir / "f";
    Write(path, "");
    fs::create_symlink(path, dir / "l");
    pA->SetPathName(path, false);
    EXPECT_EQ(tmpl.FindDocumentByPath(dir / "l"), pA);
    EXPECT_EQ(tmpl.FindDocumentByPath(dir / "./f"), pA);
    EXPECT_EQ(tmpl.FindDocumentByPath(dir / "F"), nullptr);

    pA->OnCloseDocument();
    EXPECT_EQ(tmpl.GetDocuments().size(), 1u);
    EXPECT_EQ(tmpl.GetDocuments()[0], pB);
}

} // namespace
