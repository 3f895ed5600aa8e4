// The platform's file calls over every kind of name the program meets: what each
// is, whether it opens for reading or writing without waiting on a pipe, whether
// it may be written and removed, and the probe that writes in a folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

#include "platform/FileStream.h"
#include "platform/Files.h"
#include "platform/Interrupted.h"
#include "tests/unit/ScratchFolder.h"

namespace fs = std::filesystem;

namespace {

// The effective user id is what the kernel's permission checks go by, so it is asked rather than
// the real one. Rows marked bUnprivilegedOnly expect EACCES, which a superuser would not get.
bool IsRoot() {
    return ::geteuid() == 0;
}

// Errors are compared as text so that a failed check prints words instead of two numbers. Zero
// gets a text of its own, and success and failure go through the same comparison.
std::string ErrorName(int nErr) {
    return nErr == 0 ? std::string("no error") : std::string(std::strerror(nErr));
}

// The switch has no default, so a compiler that warns about unhandled enumerators can point here
// when EFileKind grows. A value outside the enumeration falls through to "?", which equals none of
// the names.
const char* KindName(EFileKind kind) {
    switch (kind) {
    case EFileKind::none:
        return "none";
    case EFileKind::regular:
        return "regular";
    case EFileKind::folder:
        return "folder";
    case EFileKind::fifo:
        return "fifo";
    case EFileKind::socket:
        return "socket";
    case EFileKind::device:
        return "device";
    case EFileKind::link:
        return "link";
    case EFileKind::other:
        return "other";
    }
    return "?";
}

// Binding an AF_UNIX socket creates its name in the file system, and closing the descriptor leaves
// that name behind, with nobody listening. The function returns void because gtest's ASSERT macros
// leave by a plain return.
void MakeSocket(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The comparison is strict because the copy below takes path.size() + 1 bytes: the terminating
    // null has to fit into sun_path as well.
    ASSERT_LT(path.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int nBound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    // errno is saved before close, which may overwrite it, so that the message tells why bind
    // failed.
    const int nErr = errno;
    ::close(fd);
    ASSERT_EQ(nBound, 0) << std::strerror(nErr);
}

// One row of the table: make puts something at the given path, or nothing, and the other fields
// say what each call must then answer. Errors are errno values, with 0 for success.
struct SNameCase {
    const char* pszWhat;
    std::function<void(const CScratchFolder&, const std::string&)> make;
    EFileKind kind;         // links followed
    EFileKind kindItself;   // links told as links
    int nLookError;         // of the look with links followed
    int nReadOpenError;     // CFileReader::Open
    // Stays none wherever the open is refused, since a failed Open leaves no facts of a file.
    EFileKind readKind;     // what the reader then has open
    int nWriteOpenError;    // OpenForWriting
    // Tells of permission, not of whether an open would succeed: a folder gives 0 here but EISDIR
    // on opening, and a fifo without a reader gives 0 here but ENXIO.
    int nMayWriteError;     // MayWrite
    // Removal acts on the name itself. A link to nothing is removed with 0 although both opens
    // give ENOENT, and an unreadable file goes too, because the containing folder's permissions
    // decide.
    int nRemoveError;       // RemoveFile
    bool bUnprivilegedOnly; // the superuser is refused nothing here
};

// The initialisers follow the field order of SNameCase, and several neighbours share a type, so
// two swapped values would still compile. A folder opens for reading without error; it is the
// later read that fails.
const SNameCase kNames[] = {
    {"a regular file", [](const CScratchFolder&, const std::string& p) { PutFile(p, "abc"); },
     EFileKind::regular, EFileKind::regular, 0, 0, EFileKind::regular, 0, 0, 0, false},
    {"a folder", [](const CScratchFolder&, const std::string& p) { fs::create_directory(p); },
     EFileKind::folder, EFileKind::folder, 0, 0, EFileKind::folder, EISDIR, 0, EISDIR, false},
    // Neither open waits: the reader is let in, a writer finds no reader.
    {"a fifo", [](const CScratchFolder&, const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); },
     EFileKind::fifo, EFileKind::fifo, 0, 0, EFileKind::fifo, ENXIO, 0, 0, false},
    {"a socket", [](const CScratchFolder&, const std::string& p) { MakeSocket(p); }, EFileKind::socket,
     EFileKind::socket, 0, ENXIO, EFileKind::none, ENXIO, 0, 0, false},
    {"a missing name", [](const CScratchFolder&, const std::string&) {}, EFileKind::none, EFileKind::none,
     ENOENT, ENOENT, EFileKind::none, ENOENT, ENOENT, ENOENT, false},
    {"a link to a file",
     [](const CScratchFolder& scratch, const std::string& p) {
         PutFile(scratch / "target", "abc");
         fs::create_symlink(scratch / "target", p);
     },
     EFileKind::regular, EFileKind::link, 0, 0, EFileKind::regular, 0, 0, 0, false},
    {"a link to nothing",
     [](const CScratchFolder& scratch, const std::string& p) { fs::create_symlink(scratch / "gone", p); },
     EFileKind::none, EFileKind::link, ENOENT, ENOENT, EFileKind::none, ENOENT, ENOENT, 0, false},
    {"an unreadable file",
     [](const CScratchFolder&, const std::string& p) {
         // The bytes go in before the permissions are taken away; the other way round, an ordinary
         // user's write would be refused.
         PutFile(p, "abc");
         fs::permissions(p, fs::perms::none);
     },
     EFileKind::regular, EFileKind::regular, 0, EACCES, EFileKind::none, EACCES, EACCES, 0, true},
};

// Each row runs the calls in a fixed order against one name: look, read, open for writing, ask for
// permission, remove. Removal comes last because the earlier steps need the name in place.
TEST(PlatformFiles, EveryKindOfName) {
    for (const SNameCase& c : kNames) {
        SCOPED_TRACE(c.pszWhat);
        if (c.bUnprivilegedOnly && IsRoot()) {
            std::printf("skipped as the superuser: %s\n", c.pszWhat);
            continue;
        }
        // A new folder for each row lets them all use the path "name" without meeting what an
        // earlier row left.
        CScratchFolder scratch("lobu-files");
        const std::string path = scratch / "name";
        c.make(scratch, path);

        const SFileFacts facts = FileFacts(path);
        EXPECT_EQ(ErrorName(facts.nError), ErrorName(c.nLookError));
        EXPECT_STREQ(KindName(facts.kind), KindName(c.kind));
        // The second look does not follow links. For a link to nothing the first look gives none
        // with ENOENT, while this one gives link.
        EXPECT_STREQ(KindName(FileFacts(path, ELinks::keep).kind), KindName(c.kindItself));

        CFileReader reader;
        EXPECT_EQ(ErrorName(reader.Open(path)), ErrorName(c.nReadOpenError));
        EXPECT_EQ(reader.IsOpen(), c.nReadOpenError == 0);
        EXPECT_STREQ(KindName(reader.Facts().kind), KindName(c.readKind));
        if (reader.IsOpen()) {
            // The reader has what the name showed, not some other file.
            EXPECT_EQ(reader.Facts().nDevice, facts.nDevice);
            EXPECT_EQ(reader.Facts().nInode, facts.nInode);
        }
        // Closing here matters for the fifo row: while a read end is open, a writer finds its
        // reader, and the ENXIO expected below would not come.
        reader.Close();
        EXPECT_FALSE(reader.IsOpen());

        SFileFacts opened;
        // The outcome is told twice, as the return value and in opened.nError, and the checks
        // below hold the two together.
        EXPECT_EQ(ErrorName(OpenForWriting(path, opened)), ErrorName(c.nWriteOpenError));
        if (c.nWriteOpenError == 0) {
            EXPECT_EQ(opened.nError, 0);
            EXPECT_STREQ(KindName(opened.kind), KindName(c.kind));
            EXPECT_EQ(opened.nInode, facts.nInode);
        } else {
            EXPECT_EQ(opened.nError, c.nWriteOpenError);
        }
        EXPECT_EQ(ErrorName(MayWrite(path)), ErrorName(c.nMayWriteError));

        EXPECT_EQ(ErrorName(RemoveFile(path)), ErrorName(c.nRemoveError));
        if (c.nRemoveError == 0) {
            // The look keeps links as links. Followed, a link to nothing would give ENOENT even if
            // it were still there, and the check would prove nothing.
            EXPECT_EQ(FileFacts(path, ELinks::keep).nError, ENOENT);
        } else if (c.nRemoveError != ENOENT) {
            EXPECT_EQ(FileFacts(path, ELinks::keep).nError, 0) << "a refused removal took the name away";
        }
    }
}

TEST(PlatformFiles, FactsOfARegularFile) {
    CScratchFolder scratch("lobu-files");
    const std::string path = scratch / "file";
    PutFile(path, "twelve bytes");
    // Setting the mode by chmod keeps the umask out of it. 02751 includes the set-group-ID bit, so
    // the check on nMode shows that this bit is kept while the file type bits of st_mode are left
    // out.
    ASSERT_EQ(::chmod(path.c_str(), 02751), 0);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    const SFileFacts facts = FileFacts(path);
    EXPECT_EQ(facts.nSize, 12u);
    EXPECT_EQ(facts.nMode, 02751u);
    EXPECT_EQ(facts.nOwner, st.st_uid);
    EXPECT_EQ(facts.nGroup, st.st_gid);
    EXPECT_EQ(facts.nDevice, st.st_dev);
    EXPECT_EQ(facts.nInode, st.st_ino);
}

// The modes are built by hand, so no device node has to be made, which would need privileges. Some
// carry permission bits and some none, as the kind must depend on the type bits alone; character
// and block devices both come out as device.
TEST(PlatformFiles, KindOfAMode) {
    const struct {
        mode_t nMode;
        EFileKind kind;
    } kModes[] = {{S_IFREG | 0644, EFileKind::regular}, {S_IFDIR | 0755, EFileKind::folder},
                  {S_IFIFO, EFileKind::fifo},           {S_IFSOCK, EFileKind::socket},
                  {S_IFCHR, EFileKind::device},         {S_IFBLK, EFileKind::device},
                  {S_IFLNK | 0777, EFileKind::link}};
    for (const auto& m : kModes)
        EXPECT_STREQ(KindName(FileKindOf(m.nMode)), KindName(m.kind)) << std::oct << m.nMode;
}

TEST(PlatformFiles, ReadsInPiecesAndGoesBack) {
    CScratchFolder scratch("lobu-files");
    const std::string path = scratch / "text";
    const std::string text = "0123456789abcdefghij";
    PutFile(path, text);
    CFileReader reader;
    ASSERT_EQ(reader.Open(path), 0);
    std::string got;
    char buffer[7];
    // With 20 bytes and a buffer of 7 a regular file comes in as 7, 7 and 6, then 0 ends the loop.
    // An error (-1) ends it too, and would show as missing text in the comparison below.
    for (std::ptrdiff_t n; (n = reader.Read(buffer, sizeof buffer)) > 0;)
        got.append(buffer, static_cast<std::size_t>(n));
    EXPECT_EQ(got, text);
    EXPECT_EQ(reader.Read(buffer, sizeof buffer), 0) << "the end, once more";
    // Seeking must work after the end was met. Offset 15 is the letter f, since the digits take 0
    // to 9 and a stands at 10, which leaves 5 bytes for a buffer of 7.
    ASSERT_TRUE(reader.SeekTo(15));
    ASSERT_EQ(reader.Read(buffer, sizeof buffer), 5);
    EXPECT_EQ(std::string(buffer, 5), "fghij");
    ASSERT_TRUE(reader.SeekTo(0));
    ASSERT_EQ(reader.Read(buffer, 3), 3);
    EXPECT_EQ(std::string(buffer, 3), "012");
    // The largest unsigned 64-bit number does not fit a signed file offset, so the seek has to be
    // refused, with EINVAL left in Error().
    EXPECT_FALSE(reader.SeekTo(~std::uint64_t(0)));
    EXPECT_EQ(reader.Error(), EINVAL);
}

// A folder serves as a file that opens but cannot be read. The result must be -1, as 0 would pass
// for an empty file.
TEST(PlatformFiles, AReadErrorIsTold) {
    CScratchFolder scratch("lobu-files");
    CFileReader reader;
    ASSERT_EQ(reader.Open(scratch.Path().string()), 0);
    char buffer[16];
    EXPECT_EQ(reader.Read(buffer, sizeof buffer), -1);
    EXPECT_EQ(ErrorName(reader.Error()), ErrorName(EISDIR));
}

TEST(PlatformFiles, AReaderOpenedAgainReadsTheNewName) {
    CScratchFolder scratch("lobu-files");
    PutFile(scratch / "a", "first");
    PutFile(scratch / "b", "second");
    CFileReader reader;
    ASSERT_EQ(reader.Open(scratch / "a"), 0);
    // No Close stands between the two opens: the second must let go of the first file and start at
    // the beginning of the new one.
    ASSERT_EQ(reader.Open(scratch / "b"), 0);
    char buffer[16];
    const std::ptrdiff_t n = reader.Read(buffer, sizeof buffer);
    // A failed read gives -1, which would become a huge length when cast to size_t; max turns it
    // into an empty string that merely fails the comparison.
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(std::max<std::ptrdiff_t>(n, 0))), "second");
    // A failed Open must not leave the reader on the file it had before, here "b".
    EXPECT_NE(ErrorName(reader.Open(scratch / "missing")), ErrorName(0));
    EXPECT_FALSE(reader.IsOpen());
}

// The platform's file stream against the standard library's, step by step: the same
// bytes, positions and states after every read and seek, across the buffer's edges
// and past the end.
TEST(PlatformFiles, AFileStreamReadsAndSeeksAsTheStandardOne) {
    // The seed is fixed and mt19937's sequence is set by the C++ standard, so a failing step can
    // be reached again under the same number.
    const unsigned nSeed = 20270105;
    std::printf("seed %u\n", nSeed);
    std::mt19937 random(nSeed);
    std::string bytes(40000, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random());
    CScratchFolder scratch("lobu-files");
    const std::string path = scratch / "bytes";
    PutFile(path, bytes);
    CFileInStream file;
    ASSERT_EQ(file.Open(path), 0);
    std::ifstream text(path, std::ios::binary);
    for (int i = 0; i < 2000; ++i) {
        const auto op = random() % 5;
        // Offsets run from -5000 to 44999 against a file of 40000 bytes, so absolute seeks land
        // before the start, inside and past the end.
        const auto off = static_cast<std::streamoff>(random() % 50000) - 5000;
        if (op == 0) {
            file.seekg(off, std::ios::beg);
            text.seekg(off, std::ios::beg);
        } else if (op == 1) {
            // An eighth of the offset gives steps of -625 to 5624, short enough that many stay
            // near the current position.
            file.seekg(off / 8, std::ios::cur);
            text.seekg(off / 8, std::ios::cur);
        } else if (op == 2) {
            // The sign is turned so that most targets lie before the end: they range from 5624
            // bytes before it to 625 past it.
            file.seekg(-off / 8, std::ios::end);
            text.seekg(-off / 8, std::ios::end);
        } else if (op == 3) {
            // Once failbit is set, reads and seeks do nothing until the state is cleared. Without
            // this operation the rest of the run would compare two streams at a standstill.
            file.clear();
            text.clear();
        } else {
            // Lengths go from 0 to 19999. Both strings start as zeros and are compared whole, so
            // after a short read a byte written beyond gcount in one of them would show as well.
            std::string a(random() % 20000, '\0'), b(a.size(), '\0');
            file.read(a.data(), static_cast<std::streamsize>(a.size()));
            text.read(b.data(), static_cast<std::streamsize>(b.size()));
            ASSERT_EQ(file.gcount(), text.gcount()) << "step " << i;
            ASSERT_TRUE(a == b) << "step " << i;
        }
        // The state is compared before the position because tellg counts as an input operation and
        // may itself set failbit.
        ASSERT_EQ(file.rdstate(), text.rdstate()) << "step " << i << ", operation " << op;
        ASSERT_EQ(file.tellg(), text.tellg()) << "step " << i << ", operation " << op;
    }
}

TEST(PlatformFiles, AFileStreamTellsWhatCannotBeRead) {
    CScratchFolder scratch("lobu-files");
    CFileInStream missing;
    EXPECT_EQ(ErrorName(missing.Open(scratch / "missing")), ErrorName(ENOENT));
    EXPECT_TRUE(missing.fail());
    // A read error is no end of the file: the stream goes bad.
    CFileInStream folder;
    // Opening the folder succeeds; the error arises at the first get, which must set badbit rather
    // than report a plain end of file.
    ASSERT_EQ(folder.Open(scratch.Path().string()), 0);
    char c = 0;
    EXPECT_FALSE(folder.get(c));
    EXPECT_TRUE(folder.bad());
    EXPECT_EQ(ErrorName(folder.Reader().Error()), ErrorName(EISDIR));
    // A pipe without a writer does not hold the open, and has no end to seek to.
    const std::string fifo = scratch / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    CFileInStream pipe;
    ASSERT_EQ(pipe.Open(fifo), 0);
    EXPECT_FALSE(pipe.seekg(0, std::ios::end));
}

// The one loop that writes until all is written, against scripted writes: what each
// call takes, or its error.
TEST(PlatformFiles, WriteAllWritesUntilDoneAndTellsTheFirstError) {
    struct SCase {
        const char* name;
        std::vector<long> script; // bytes taken by each call, or -errno; a call past it fails
        int nWant;
        std::string written;
    };
    const std::vector<SCase> cases = {
        {"all at once", {10}, 0, "0123456789"},
        {"in pieces", {3, 1, 6}, 0, "0123456789"},
        {"a signal breaks a call off", {4, -EINTR, -EINTR, 6}, 0, "0123456789"},
        {"a full disk", {4, -ENOSPC}, ENOSPC, "0123"},
        {"a call that takes nothing", {4, 0}, EIO, "0123"},
    };
    for (const SCase& c : cases) {
        std::size_t nCall = 0;
        std::string written;
        // Stands in for write(2): it takes at most n bytes, records them, and on a scripted error
        // sets errno and returns -1. For the script 3, 1, 6 it is offered 10, 7 and 6 bytes, so a
        // WriteAll that did not move its pointer on would leave repeated digits in written.
        auto write = [&](const char* p, std::size_t n) -> long {
            // A call beyond the script gives EFAULT, which no row expects, so one call too many
            // shows as a wrong error.
            const long nTake = nCall < c.script.size() ? c.script[nCall++] : -EFAULT;
            if (nTake < 0) {
                errno = static_cast<int>(-nTake);
                return -1;
            }
            const auto nDone = std::min(static_cast<std::size_t>(nTake), n);
            written.append(p, nDone);
            return static_cast<long>(nDone);
        };
        EXPECT_EQ(ErrorName(WriteAll(write, "0123456789", 10)), ErrorName(c.nWant)) << c.name;
        EXPECT_EQ(written, c.written) << c.name;
        // The script must be used up: both EINTR entries were tried again, and no row stopped
        // before its last entry.
        EXPECT_EQ(nCall, c.script.size()) << c.name;
    }
    // With a length of zero the result is 0 even though this write fails whenever it is called.
    EXPECT_EQ(WriteAll([](const char*, std::size_t) -> long { return -1; }, "", 0), 0) << "nothing to write";
}

// A folder made and removed by the test, and what MayMakeFilesIn and the write
// probe say of it.
struct SFolderCase {
    const char* pszWhat;
    // Returns the path to be tested, which may be the scratch folder itself, something made inside
    // it, or a name that does not exist.
    std::function<std::string(const CScratchFolder&)> make;
    // Kept apart from nProbeError because the two calls can refuse for different reasons: for a
    // file in a folder's place this one gives EACCES, while the probe gives ENOTDIR.
    int nMayMakeError;
    int nProbeError;
    bool bUnprivilegedOnly;
};

const SFolderCase kFolders[] = {
    {"a folder of one's own", [](const CScratchFolder& s) { return s.Path().string(); }, 0, 0, false},
    {"a missing folder", [](const CScratchFolder& s) { return s / "missing"; }, ENOENT, ENOENT, false},
    {"a file in a folder's place",
     [](const CScratchFolder& s) {
         PutFile(s / "file", "");
         return s / "file";
     },
     EACCES, ENOTDIR, false},
    {"a folder that may not be written",
     [](const CScratchFolder& s) {
         fs::create_directory(s / "locked");
         // Read and execute stay with the owner so that the folder can still be listed and
         // entered, which the count of its entries needs; only making files in it is refused.
         fs::permissions(s / "locked", fs::perms::owner_read | fs::perms::owner_exec);
         return s / "locked";
     },
     EACCES, EACCES, true},
};

TEST(PlatformFiles, FoldersThatTakeFiles) {
    for (const SFolderCase& c : kFolders) {
        SCOPED_TRACE(c.pszWhat);
        if (c.bUnprivilegedOnly && IsRoot()) {
            std::printf("skipped as the superuser: %s\n", c.pszWhat);
            continue;
        }
        CScratchFolder scratch("lobu-files");
        const std::string folder = c.make(scratch);
        // Counted after make has run, so that the row's own file or folder is included and any
        // difference comes from the two calls below.
        const std::size_t nBefore = FolderEntries(scratch.Path());
        EXPECT_EQ(ErrorName(MayMakeFilesIn(folder)), ErrorName(c.nMayMakeError));
        EXPECT_EQ(ErrorName(TryWriteIn(folder, "probe-", 4096)), ErrorName(c.nProbeError));
        EXPECT_EQ(FolderEntries(scratch.Path()), nBefore) << "the probe left something behind";
        // The missing folder and the plain file have no entries to count. The rows that do give a
        // folder leave it empty, so anything found in it came from the probe.
        if (fs::is_directory(folder)) {
            EXPECT_EQ(FolderEntries(folder), 0u);
        }
    }
}

// A full disk answers the probe's write (or its flush) with ENOSPC: a small tmpfs
// of the test's own, unmounted again.
class CSmallDisk {
public:
    explicit CSmallDisk(const std::string& strPath) : m_strPath(strPath) {
        fs::create_directory(strPath);
        // Mounting needs privileges that a test run often lacks, so failure is remembered rather
        // than reported, and the test asks Mounted().
        m_bMounted = ::mount("lobu-test", strPath.c_str(), "tmpfs", 0, "size=64k,mode=755") == 0;
    }
    ~CSmallDisk() {
        // Nothing is unmounted unless the mount succeeded. MNT_DETACH takes the file system out of
        // the tree at once, even if something still has it in use.
        if (m_bMounted)
            ::umount2(m_strPath.c_str(), MNT_DETACH);
    }
    // A copy would unmount the same path a second time, so each mount has exactly one owner.
    CSmallDisk(const CSmallDisk&) = delete;
    CSmallDisk& operator=(const CSmallDisk&) = delete;
    bool Mounted() const { return m_bMounted; }

private:
    std::string m_strPath;
    bool m_bMounted = false;
};

TEST(PlatformFiles, TheProbeMeetsAFullDisk) {
    CScratchFolder scratch("lobu-files");
    // Declared after scratch and therefore destroyed first: the disk is unmounted before the
    // scratch folder around it goes.
    const CSmallDisk disk(scratch / "disk");
    if (!disk.Mounted())
        GTEST_SKIP() << "mounting a tmpfs is not permitted here";
    // 4096 bytes fit on the 64 KiB disk, which shows that the probe works there at all. The next
    // call asks for 1 MiB, sixteen times the disk's size, and must run out of space.
    EXPECT_EQ(ErrorName(TryWriteIn(scratch / "disk", "probe-", 4096)), ErrorName(0));
    EXPECT_EQ(ErrorName(TryWriteIn(scratch / "disk", "probe-", 1 << 20)), ErrorName(ENOSPC));
    // The probe that failed halfway must also have removed its file, not just the one that
    // succeeded.
    EXPECT_EQ(FolderEntries(scratch / "disk"), 0u);
}

} // namespace
