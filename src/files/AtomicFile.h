// Files that appear whole or not at all, and leave nothing behind when the
// program dies while writing them.
//
// The bytes go to an unnamed file (O_TMPFILE) in the destination's
// directory; commit flushes and syncs it, gives it a name with linkat and
// renames that over the destination. Until then nothing is visible, and a
// process killed even by SIGKILL leaves nothing: the kernel frees an unnamed
// file with its last descriptor. Where the file system lacks O_TMPFILE the
// file gets a hidden temporary name instead, which a handler for SIGINT,
// SIGTERM, SIGHUP and SIGQUIT removes before the signal takes its course.
//
// The destination is what the path names after following symbolic links, so
// a symlinked target is written through to its file and the link stays. An
// existing destination must be a regular file (a device, a FIFO or a
// directory is refused, never replaced) and the new file takes its mode and,
// where the process may, its owner and group.
#pragma once

#include <csignal>
#include <cstddef>
#include <string>

// A file that appears at its path only when commit succeeds. Destroying it
// uncommitted discards everything written.
class AtomicFile {
public:
    static constexpr size_t bufferBytes = 1 << 20; // bytes gathered before each write to the system

    // Test seam: use a named temporary file even where O_TMPFILE works.
    static bool forceNamedTemporary;

    AtomicFile() = default;
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;
    ~AtomicFile();

    // Resolves the destination and creates the hidden file beside it. False
    // with a message naming the path: empty path, a destination that exists
    // and is not a regular file, or a directory that takes no new file.
    bool open(const std::string& path, std::string& error);
    // Buffered; the first failure is kept and reported by commit.
    void write(const void* data, size_t size);
    // Flushes, syncs and gives the file its name. While an AtomicFileSet is
    // staging on this thread, the finished file is handed to the set
    // instead, to be named with the set's other files.
    bool commit(std::string& error);

    // The destination, symbolic links followed (empty until open succeeds).
    const std::string& destination() const { return finalPath; }

private:
    friend class AtomicFileSet;

    bool flushBuffer();
    bool writeAll(const char* data, size_t size);
    bool publish();
    // Flushes and syncs the bytes, leaving the file nameless and open.
    bool finish(std::string& error);
    // Names a finished file and closes it.
    bool publishFinished(std::string& error);
    void moveInto(AtomicFile& other);

    std::string shownPath;     // the path as given, for messages
    std::string finalPath;     // the destination, symbolic links followed
    std::string temporaryPath; // the hidden name, while one exists
    int descriptor = -1;
    int failure = 0;    // errno of the first failure, 0 while all went well
    std::string buffer; // bytes not yet handed to the system
};

// Checks that path could be written now, creating nothing visible: the same
// checks as AtomicFile::open, whose hidden file is discarded at once. Tools
// call it for every output before any work starts. identity, when given,
// receives the destination as one spelling (canonical folder, symbolic
// links followed), so two outputs naming one file can be told apart.
bool checkOutputPath(const std::string& path, std::string& error, std::string* identity = nullptr);

// "a directory", "a FIFO", ... for a file type that is not a regular file.
const char* fileKindName(unsigned int mode);

// Holds SIGINT, SIGTERM, SIGHUP and SIGQUIT on this thread while it lives;
// a signal that arrives meanwhile takes effect when it ends.
class CleanedSignalsHeld {
public:
    CleanedSignalsHeld();
    ~CleanedSignalsHeld();
    CleanedSignalsHeld(const CleanedSignalsHeld&) = delete;
    CleanedSignalsHeld& operator=(const CleanedSignalsHeld&) = delete;

private:
    sigset_t previous; // the signal mask before
};

// "the file size limit (ulimit -f) was reached" for EFBIG, and the system's
// own text for any other errno.
std::string fileSystemMessage(int code);

// Writes the whole of data to path through an AtomicFile.
bool writeFileAtomically(const std::string& path, const void* data, size_t size, std::string& error);
