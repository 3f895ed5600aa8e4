// A run's outputs are written whole or not at all: an output that stopped being a
// regular file while the run went on is left as it is now, and a temporary file
// that cannot be put in place is a failure, with the old file kept.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "framework/FileFaults.h"
#include "framework/OutputFiles.h"
#include "tests/unit/ScratchFolder.h"

namespace fs = std::filesystem;

namespace {

// Between the claim and the writing, the output is replaced by something that is
// no regular file: the writing fails and what stands there now stays as it is.
TEST(OutputFilesTest, AnOutputThatIsNoLongerAFileIsLeftAlone) {
    enum class Kind { fifo, link, folder };
    const struct {
        const char* name;
        Kind kind;
    } rows[] = {
        {"a named pipe", Kind::fifo}, {"a link to another file", Kind::link}, {"a folder", Kind::folder}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        CScratchFolder dir("lobu-outputs");
        const std::string out = dir / "out.csv", other = dir / "other";
        PutFile(out, "old\n");
        PutFile(other, "someone else's\n");
        COutputFiles outputs;
        ASSERT_TRUE(outputs.Claim(out)) << outputs.LastError();
        ASSERT_EQ(::unlink(out.c_str()), 0);
        switch (r.kind) {
        case Kind::fifo:
            ASSERT_EQ(::mkfifo(out.c_str(), 0600), 0);
            break;
        case Kind::link:
            ASSERT_EQ(::symlink(other.c_str(), out.c_str()), 0);
            break;
        case Kind::folder:
            ASSERT_EQ(::mkdir(out.c_str(), 0700), 0);
            break;
        }
        EXPECT_FALSE(outputs.Write(out, "new\n"));
        EXPECT_EQ(outputs.LastReason(), "it is no longer a regular file");
        const fs::file_status now = fs::symlink_status(out);
        EXPECT_EQ(now.type(), r.kind == Kind::fifo   ? fs::file_type::fifo
                              : r.kind == Kind::link ? fs::file_type::symlink
                                                     : fs::file_type::directory);
        EXPECT_EQ(ReadFile(other), "someone else's\n");
        // No temporary file left beside them.
        EXPECT_EQ(FolderEntries(dir.Path()), 2u);
    }
}

// The temporary file cannot be renamed over the output (here it vanished before
// the rename): a failure that names the cause, and the old file as it was.
TEST(OutputFilesTest, ARenameThatFailsIsAFailure) {
    CScratchFolder dir("lobu-outputs");
    const std::string out = dir / "out.csv";
    PutFile(out, "old\n");
    COutputFiles outputs;
    ASSERT_TRUE(outputs.Claim(out)) << outputs.LastError();
    const AfxFileFaultFn previous = AfxSetFileFault([&](EFileStep step, const std::string&) {
        if (step == EFileStep::close)
            for (const fs::directory_entry& e : fs::directory_iterator(dir.Path()))
                if (e.path().filename() != "out.csv")
                    fs::remove(e.path());
        return 0;
    });
    const bool bWritten = outputs.Write(out, "new\n");
    AfxSetFileFault(previous);
    EXPECT_FALSE(bWritten);
    EXPECT_EQ(outputs.LastReason(), std::strerror(ENOENT));
    EXPECT_EQ(ReadFile(out), "old\n");
    EXPECT_EQ(FolderEntries(dir.Path()), 1u);
}

} // namespace
