// Output files appear whole or not at all: nothing is visible before commit,
// nothing is left when the writer is killed (SIGKILL included), an existing
// file keeps its mode and owner, a symlink is written through, and anything
// but a regular file is refused rather than replaced.
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "files/AtomicFile.h"
#include "support/ScratchFolder.h"

using namespace testsupport;

namespace {

// Drives AtomicFile through open, write and commit, and through the one-call writeFileAtomically,
// then checks a fresh scratch folder for names, contents, modes and file types. The static flag
// AtomicFile::forceNamedTemporary chooses between an unnamed file and a named temporary. It is
// shared by the whole process, so a case that sets it has to clear it before the next one. The
// kill test forks a child as the writer, because the signal has to end a real process while the
// parent looks at what is left.
struct stat statusOf(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status;
}

// Forces the named-temporary fallback for one scope.
class NamedTemporaries {
public:
    // The destructor sets the flag to false instead of restoring an earlier value, so two of these
    // must not overlap: the end of the inner one would switch off the outer one too.
    NamedTemporaries() { AtomicFile::forceNamedTemporary = true; }
    ~NamedTemporaries() { AtomicFile::forceNamedTemporary = false; }
};

// A child that opens path, writes 3 MiB through the AtomicFile (so some of
// it has reached the file), reports through a pipe, then waits to be killed.
// Returns how the child ended.
int killWriterMidWrite(const fs::path& path, int signal) {
    // The pipe carries one byte from child to parent, so the signal is sent after the three writes
    // and not while the child is still starting.
    int ready[2];
    EXPECT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ready[0]);
        AtomicFile file;
        std::string error;
        // A failed open ends the child with code 3 and no byte sent. The parent then reads end of
        // file, and the status it returns is not that of a signalled process.
        if (!file.open(path.string(), error)) {
            ::_exit(3);
        }
        const std::vector<char> block(1 << 20, 'x');
        for (int n = 0; n < 3; ++n) {
            file.write(block.data(), block.size());
        }
        const char byte = 1;
        [[maybe_unused]] const ssize_t sent = ::write(ready[1], &byte, 1);
        // The child must not leave this function: that would destroy the file object and run the
        // rest of the test a second time. The loop covers a pause that returns after a handled
        // signal.
        for (;;) {
            ::pause();
        }
    }
    ::close(ready[1]);
    char byte = 0;
    // The parent has closed its own write end by now; otherwise this read would block forever if
    // the child died without writing.
    EXPECT_EQ(::read(ready[0], &byte, 1), 1) << "the writer never reached the write stage";
    ::close(ready[0]);
    ::kill(child, signal);
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
}

} // namespace

TEST(AtomicFile, NothingIsVisibleUntilCommit) {
    ScratchFolder scratch;
    const fs::path target = scratch / "planet.obj";
    AtomicFile file;
    std::string error;
    ASSERT_TRUE(file.open(target.string(), error)) << error;
    file.write("v 0 0 0\n", 8);
    EXPECT_TRUE(scratch.entries().empty()) << "an unnamed file has no entry in the folder";
    ASSERT_TRUE(file.commit(error)) << error;
    EXPECT_EQ(scratch.entries(), std::vector<std::string>{"planet.obj"});
    EXPECT_EQ(readText(target), "v 0 0 0\n");
}

TEST(AtomicFile, KilledWritersLeaveNothingBehind) {
    // SIGKILL cannot be handled: only an unnamed file is sure to vanish.
    // The named fallback cleans up on the signals that can be handled.
    struct Case {
        bool named;
        int signal;
    };
    for (const Case& c : {Case{false, SIGKILL}, Case{false, SIGTERM}, Case{true, SIGTERM}, Case{true, SIGINT},
                          Case{true, SIGHUP}}) {
        SCOPED_TRACE(std::string(c.named ? "named temporary, " : "unnamed file, ") + strsignal(c.signal));
        ScratchFolder scratch;
        writeText(scratch / "planet.obj", "old");
        // Set before the fork so that the child inherits the flag, and held by pointer because
        // only some cases need it.
        NamedTemporaries* named = c.named ? new NamedTemporaries : nullptr;
        const int status = killWriterMidWrite(scratch / "planet.obj", c.signal);
        delete named;
        // A handler that cleaned up and then called exit would fail here: the process must still
        // die of the signal it was sent.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << "the signal kept its effect";
        EXPECT_EQ(scratch.entries(), std::vector<std::string>{"planet.obj"}) << "a temporary file was left";
        EXPECT_EQ(readText(scratch / "planet.obj"), "old");
    }
}

TEST(AtomicFile, ReplacingKeepsModeAndOwner) {
    for (const bool named : {false, true}) {
        ScratchFolder scratch;
        const fs::path target = scratch / "private.json";
        writeText(target, "old");
        // 0640 differs from the 0644 that a new file gets under the common umask 022 and from the
        // 0600 of mkstemp, so finding it afterwards means it was carried over.
        ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
        // Giving a file to another user takes root, so ownership is checked only then; the numeric
        // ids need no matching accounts.
        const bool root = ::geteuid() == 0;
        if (root) {
            ASSERT_EQ(::chown(target.c_str(), 4321, 8765), 0);
        }
        AtomicFile::forceNamedTemporary = named;
        std::string error;
        // EXPECT rather than ASSERT: a failure must not return before the flag is reset on the
        // next line.
        EXPECT_TRUE(writeFileAtomically(target.string(), "new", 3, error)) << error;
        AtomicFile::forceNamedTemporary = false;
        const struct stat status = statusOf(target);
        EXPECT_EQ(status.st_mode & 07777, 0640u);
        if (root) {
            EXPECT_EQ(status.st_uid, 4321u);
            EXPECT_EQ(status.st_gid, 8765u);
        }
        EXPECT_EQ(readText(target), "new");
    }
}

TEST(AtomicFile, SymlinkedTargetsAreWrittenThrough) {
    ScratchFolder scratch;
    fs::create_directory(scratch / "real");
    writeText(scratch / "real" / "planet.glb", "old");
    fs::create_symlink("real/planet.glb", scratch / "link.glb");
    fs::create_symlink("link.glb", scratch / "chain.glb");
    // The link's target does not exist yet, only its folder does, so writing through it has to
    // create real/new.glb.
    fs::create_symlink("real/new.glb", scratch / "dangling.glb");
    std::string error;
    ASSERT_TRUE(writeFileAtomically((scratch / "chain.glb").string(), "new", 3, error)) << error;
    ASSERT_TRUE(writeFileAtomically((scratch / "dangling.glb").string(), "made", 4, error)) << error;
    // Renaming a finished file onto the path as given would have turned the link into a regular
    // file.
    EXPECT_TRUE(fs::is_symlink(scratch / "link.glb"));
    EXPECT_TRUE(fs::is_symlink(scratch / "chain.glb"));
    EXPECT_TRUE(fs::is_symlink(scratch / "dangling.glb"));
    EXPECT_EQ(readText(scratch / "real" / "planet.glb"), "new");
    EXPECT_EQ(readText(scratch / "real" / "new.glb"), "made");
    EXPECT_EQ(scratch.entries(), (std::vector<std::string>{"chain.glb", "dangling.glb", "link.glb", "real"}));
}

TEST(AtomicFile, OnlyRegularFilesAreReplaced) {
    ScratchFolder scratch;
    fs::create_directory(scratch / "folder.obj");
    ASSERT_EQ(::mkfifo((scratch / "fifo.obj").c_str(), 0600), 0);
    fs::create_symlink("/dev/null", scratch / "null.obj");
    // A link to itself can never be resolved, which the system reports as ELOOP.
    fs::create_symlink("loop.obj", scratch / "loop.obj");
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"folder.obj", "is a directory, not a regular file"},
        {"fifo.obj", "is a FIFO, not a regular file"},
        {"null.obj", "(which leads to \"/dev/null\") is a character device"},
        {"loop.obj", "Too many levels of symbolic links"},
        {"missing/planet.obj", "cannot create a file in"},
    };
    for (const auto& [name, message] : cases) {
        std::string error;
        // The check must refuse by itself, with the reason in its message; the write below must
        // then refuse the same path.
        EXPECT_FALSE(checkOutputPath((scratch / name).string(), error)) << name;
        EXPECT_NE(error.find(message), std::string::npos) << error;
        EXPECT_FALSE(writeFileAtomically((scratch / name).string(), "x", 1, error)) << name;
    }
    EXPECT_TRUE(fs::is_directory(scratch / "folder.obj"));
    EXPECT_TRUE(S_ISFIFO(statusOf(scratch / "fifo.obj").st_mode));
    // Run as root, a replacement that followed the link could have put a regular file in place of
    // the device.
    EXPECT_TRUE(S_ISCHR(statusOf("/dev/null").st_mode));
    EXPECT_EQ(scratch.entries(),
              (std::vector<std::string>{"fifo.obj", "folder.obj", "loop.obj", "null.obj"}));

    std::string error;
    EXPECT_FALSE(checkOutputPath("", error));
    EXPECT_NE(error.find("the path is empty"), std::string::npos) << error;
}
