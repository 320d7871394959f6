// Whole-or-nothing files: an unnamed O_TMPFILE file (or a hidden temporary
// name cleaned up on signals) in the destination's directory, flushed,
// synced, then linked and renamed over the destination. Costs one extra
// fsync of the file and one of its directory; memory is the 1 MiB buffer.
#include "files/AtomicFile.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files/AtomicFileSet.h"
#include "files/PrintableText.h"

bool AtomicFile::forceNamedTemporary = false;

namespace {

constexpr int largestLinkChain = 40; // as the kernel's own limit on symbolic link hops

std::string directoryOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseNameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string systemMessage(int code) {
    return fileSystemMessage(code);
}

// ---------------------------------------------------------------------------
// Temporary names that a signal must not leave behind. The handler only reads
// fixed arrays and calls unlink, both safe in a signal handler.
// ---------------------------------------------------------------------------
constexpr size_t temporarySlots = 32;
constexpr size_t temporaryPathBytes = 4096;
std::array<std::array<char, temporaryPathBytes>, temporarySlots> temporaryNames;
std::array<std::atomic<bool>, temporarySlots> slotTaken;   // claimed by a writer
std::array<std::atomic<bool>, temporarySlots> slotRemoves; // the handler unlinks this name

constexpr std::array<int, 4> cleanedSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
std::array<struct sigaction, cleanedSignals.size()> previousActions;

void removeTemporariesOnSignal(int signal, siginfo_t* info, void* context) {
    for (size_t slot = 0; slot < temporarySlots; ++slot) {
        if (slotRemoves[slot].load()) {
            ::unlink(temporaryNames[slot].data());
        }
    }
    // Then whatever the signal would have done without us.
    for (size_t n = 0; n < cleanedSignals.size(); ++n) {
        if (cleanedSignals[n] != signal) {
            continue;
        }
        const struct sigaction& previous = previousActions[n];
        if ((previous.sa_flags & SA_SIGINFO) != 0 && previous.sa_sigaction != nullptr) {
            previous.sa_sigaction(signal, info, context);
        } else if (previous.sa_handler == SIG_DFL) {
            ::sigaction(signal, &previous, nullptr);
            ::raise(signal); // delivered when this handler returns
        } else if (previous.sa_handler != SIG_IGN) {
            previous.sa_handler(signal);
        }
    }
}

void installSignalCleanup() {
    static std::once_flag installed;
    std::call_once(installed, [] {
        for (size_t n = 0; n < cleanedSignals.size(); ++n) {
            struct sigaction action {};
            action.sa_sigaction = removeTemporariesOnSignal;
            action.sa_flags = SA_SIGINFO | SA_RESTART;
            sigemptyset(&action.sa_mask);
            ::sigaction(cleanedSignals[n], &action, &previousActions[n]);
        }
    });
}

// Blocks the cleaned signals while a name is created and registered, so none
// arrives between the two.
using SignalsHeld = CleanedSignalsHeld;

void registerTemporary(const std::string& path) {
    installSignalCleanup();
    if (path.size() >= temporaryPathBytes) {
        return; // note: such a name is not cleaned up on a signal
    }
    for (size_t slot = 0; slot < temporarySlots; ++slot) {
        bool expected = false;
        if (slotTaken[slot].compare_exchange_strong(expected, true)) {
            std::memcpy(temporaryNames[slot].data(), path.c_str(), path.size() + 1);
            slotRemoves[slot].store(true);
            return;
        }
    }
}

void unregisterTemporary(const std::string& path) {
    for (size_t slot = 0; slot < temporarySlots; ++slot) {
        if (slotRemoves[slot].load() && path == temporaryNames[slot].data()) {
            slotRemoves[slot].store(false);
            slotTaken[slot].store(false);
            return;
        }
    }
}

std::string randomSuffix() {
    static thread_local std::mt19937_64 generator{std::random_device{}()};
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string suffix(8, 'x');
    for (char& c : suffix) {
        c = letters[generator() % (sizeof(letters) - 1)];
    }
    return suffix;
}

// ---------------------------------------------------------------------------
// The destination
// ---------------------------------------------------------------------------
struct Destination {
    std::string path;      // symbolic links followed
    bool exists = false;   // a regular file is there now
    struct stat status {}; // its mode and owner, when it exists
};

// Follows symbolic links (a dangling one names the file to create) and
// refuses anything but a regular file or nothing.
bool resolveDestination(const std::string& path, Destination& destination, std::string& error) {
    std::string current = path;
    for (int hop = 0; hop <= largestLinkChain; ++hop) {
        struct stat status {};
        if (::lstat(current.c_str(), &status) != 0) {
            if (errno == ENOENT) {
                destination.path = current;
                return true; // a missing directory is reported when the file is created
            }
            error = quotedPath(path) + ": " + systemMessage(errno);
            return false;
        }
        if (!S_ISLNK(status.st_mode)) {
            const std::string shown =
                current == path ? quotedPath(path)
                                : quotedPath(path) + " (which leads to " + quotedPath(current) + ")";
            if (!S_ISREG(status.st_mode)) {
                error = shown + " is " + fileKindName(status.st_mode) +
                        ", not a regular file; it is not replaced and nothing was written";
                return false;
            }
            destination = Destination{current, true, status};
            return true;
        }
        std::string target(static_cast<size_t>(status.st_size > 0 ? status.st_size : 255) + 1, '\0');
        const ssize_t length = ::readlink(current.c_str(), target.data(), target.size());
        if (length < 0) {
            error = quotedPath(path) + ": " + systemMessage(errno);
            return false;
        }
        target.resize(static_cast<size_t>(length));
        current = !target.empty() && target.front() == '/' ? target : directoryOf(current) + "/" + target;
    }
    error = quotedPath(path) + ": " + systemMessage(ELOOP);
    return false;
}

// The existing file's mode, and its owner where this process may set it.
void keepModeAndOwner(int descriptor, const Destination& destination) {
    if (!destination.exists) {
        return;
    }
    ::fchmod(descriptor, destination.status.st_mode & 07777);
    if (::fchown(descriptor, destination.status.st_uid, destination.status.st_gid) != 0) {
        // note: without the right to give the file away, at least the group may still be kept.
        if (::fchown(descriptor, static_cast<uid_t>(-1), destination.status.st_gid) == 0) {
            ::fchmod(descriptor, destination.status.st_mode & 07777);
        }
        return;
    }
    // chown clears set-user-ID and set-group-ID bits; put them back.
    ::fchmod(descriptor, destination.status.st_mode & 07777);
}

std::string descriptorLink(int descriptor) {
    return "/proc/self/fd/" + std::to_string(descriptor);
}

} // namespace

CleanedSignalsHeld::CleanedSignalsHeld() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : cleanedSignals) {
        sigaddset(&set, signal);
    }
    pthread_sigmask(SIG_BLOCK, &set, &previous);
}

CleanedSignalsHeld::~CleanedSignalsHeld() {
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

std::string fileSystemMessage(int code) {
    if (code == EFBIG) {
        return "the file size limit (ulimit -f) was reached";
    }
    return std::strerror(code);
}

const char* fileKindName(unsigned int mode) {
    if (S_ISDIR(mode)) {
        return "a directory";
    }
    if (S_ISCHR(mode)) {
        return "a character device";
    }
    if (S_ISBLK(mode)) {
        return "a block device";
    }
    if (S_ISFIFO(mode)) {
        return "a FIFO";
    }
    if (S_ISSOCK(mode)) {
        return "a socket";
    }
    return "not a regular file";
}

AtomicFile::~AtomicFile() {
    if (descriptor >= 0) {
        ::close(descriptor);
    }
    if (!temporaryPath.empty()) {
        ::unlink(temporaryPath.c_str());
        unregisterTemporary(temporaryPath);
    }
}

bool AtomicFile::open(const std::string& path, std::string& error) {
    if (path.empty()) {
        error = "no file name given (the path is empty)";
        return false;
    }
    if (baseNameOf(path).empty()) {
        error = quotedPath(path) + ": not a file name";
        return false;
    }
    Destination destination;
    if (!resolveDestination(path, destination, error)) {
        return false;
    }
    const std::string directory = directoryOf(destination.path);

    int created = -1;
    if (!forceNamedTemporary) {
        created = ::open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (created >= 0 && ::access(descriptorLink(created).c_str(), F_OK) != 0) {
            ::close(created); // no /proc to give it a name through: use a named file
            created = -1;
            errno = EOPNOTSUPP;
        }
        if (created < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            error = quotedPath(path) + ": cannot create a file in " + quotedPath(directory) + ": " +
                    systemMessage(errno);
            return false;
        }
    }
    if (created < 0) {
        // note: the name exists from here until commit or destruction; the
        // signal handler removes it if the process is told to stop.
        SignalsHeld held;
        std::string pattern = directory + "/." + baseNameOf(destination.path) + ".tmp-XXXXXX";
        created = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (created < 0) {
            error = quotedPath(path) + ": cannot create a file in " + quotedPath(directory) + ": " +
                    systemMessage(errno);
            return false;
        }
        temporaryPath = pattern;
        registerTemporary(temporaryPath);
        // mkstemp makes the file private; give it the permissions a plain create would.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(created, 0666 & ~mask);
    }
    descriptor = created;
    finalPath = destination.path;
    shownPath = path;
    keepModeAndOwner(descriptor, destination);
    buffer.reserve(bufferBytes);
    return true;
}

void AtomicFile::write(const void* data, size_t size) {
    if (failure != 0 || descriptor < 0) {
        return;
    }
    if (buffer.size() + size > bufferBytes && !flushBuffer()) {
        return;
    }
    if (size >= bufferBytes) {
        writeAll(static_cast<const char*>(data), size);
        return;
    }
    buffer.append(static_cast<const char*>(data), size);
}

bool AtomicFile::flushBuffer() {
    const bool ok = writeAll(buffer.data(), buffer.size());
    buffer.clear();
    return ok;
}

bool AtomicFile::writeAll(const char* data, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t written = ::write(descriptor, data + done, size - done);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            failure = errno;
            return false;
        }
        done += static_cast<size_t>(written);
    }
    return true;
}

// Gives the complete file the destination's name: a rename of the named
// temporary, or for an unnamed file a link straight to a new destination, or
// a link to a hidden name renamed over an existing one.
bool AtomicFile::publish() {
    if (!temporaryPath.empty()) {
        if (::rename(temporaryPath.c_str(), finalPath.c_str()) != 0) {
            failure = errno;
            return false;
        }
        unregisterTemporary(temporaryPath);
        temporaryPath.clear();
        return true;
    }
    const std::string source = descriptorLink(descriptor);
    if (::linkat(AT_FDCWD, source.c_str(), AT_FDCWD, finalPath.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        return true;
    }
    if (errno != EEXIST) {
        failure = errno;
        return false;
    }
    // note: the hidden name lives for two system calls; a SIGKILL exactly
    // there is the one case that leaves it behind.
    const std::string directory = directoryOf(finalPath);
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::string hidden = directory + "/." + baseNameOf(finalPath) + ".tmp-" + randomSuffix();
        {
            SignalsHeld held;
            if (::linkat(AT_FDCWD, source.c_str(), AT_FDCWD, hidden.c_str(), AT_SYMLINK_FOLLOW) != 0) {
                if (errno == EEXIST) {
                    continue;
                }
                failure = errno;
                return false;
            }
            temporaryPath = hidden;
            registerTemporary(temporaryPath);
        }
        if (::rename(temporaryPath.c_str(), finalPath.c_str()) != 0) {
            failure = errno;
            return false; // the destructor removes the hidden name
        }
        unregisterTemporary(temporaryPath);
        temporaryPath.clear();
        return true;
    }
    failure = EEXIST;
    return false;
}

bool AtomicFile::finish(std::string& error) {
    if (descriptor < 0) {
        error = quotedPath(shownPath) + ": not open";
        return false;
    }
    if (failure == 0) {
        flushBuffer();
    }
    if (failure == 0 && ::fsync(descriptor) != 0) {
        failure = errno;
    }
    if (failure != 0) {
        error = quotedPath(shownPath) + ": cannot write: " + systemMessage(failure);
        return false;
    }
    return true;
}

void AtomicFile::moveInto(AtomicFile& other) {
    std::swap(shownPath, other.shownPath);
    std::swap(finalPath, other.finalPath);
    std::swap(temporaryPath, other.temporaryPath);
    std::swap(descriptor, other.descriptor);
    std::swap(failure, other.failure);
}

bool AtomicFile::commit(std::string& error) {
    if (!finish(error)) {
        return false;
    }
    if (AtomicFileSet* set = AtomicFileSet::stagingSet(); set != nullptr) {
        return set->adopt(*this, error);
    }
    return publishFinished(error);
}

bool AtomicFile::publishFinished(std::string& error) {
    publish();
    if (::close(descriptor) != 0 && failure == 0) {
        failure = errno;
    }
    descriptor = -1;
    if (failure != 0) {
        error = quotedPath(shownPath) + ": cannot write: " + systemMessage(failure);
        return false;
    }
    // The new name lasts across a power cut once its directory is synced too.
    const int folder = ::open(directoryOf(finalPath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

bool checkOutputPath(const std::string& path, std::string& error, std::string* identity) {
    AtomicFile probe;
    if (!probe.open(path, error)) {
        return false;
    }
    if (identity != nullptr) {
        // The folder's canonical path and the file's own name: two spellings
        // of one destination ("./a.ply", "a.ply", a link to it) give one identity.
        const std::string& destination = probe.destination();
        char* folder = ::realpath(directoryOf(destination).c_str(), nullptr);
        *identity = (folder != nullptr ? std::string(folder) : directoryOf(destination)) + "/" +
                    baseNameOf(destination);
        std::free(folder);
    }
    return true;
}

bool writeFileAtomically(const std::string& path, const void* data, size_t size, std::string& error) {
    AtomicFile file;
    if (!file.open(path, error)) {
        return false;
    }
    file.write(data, size);
    return file.commit(error);
}
