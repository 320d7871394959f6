// AtomicFile: mkstemp beside the destination, buffered writes (1 MiB),
// fsync, close, rename. The cost is one extra fsync per file.
#include "exchange/AtomicFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// "out/a.ply" gives "out", "/a.ply" gives "/", and a bare "a.ply" gives ".".
std::string directoryOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string systemMessage(int code) {
    return std::strerror(code);
}

} // namespace

AtomicFile::~AtomicFile() {
    if (descriptor >= 0) {
        ::close(descriptor);
    }
    // A successful commit has cleared this path, so only an abandoned or failed file is unlinked.
    if (!temporaryPath.empty()) {
        ::unlink(temporaryPath.c_str());
    }
}

bool AtomicFile::open(const std::string& path, std::string& error) {
    const size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // A path ending in a slash, or an empty one, stops here before anything is created.
    if (name.empty()) {
        error = path + ": not a file name";
        return false;
    }
    const std::string directory = directoryOf(path);
    // The temporary file shares the destination's directory because rename cannot cross file
    // systems. mkstemp replaces the X's in place, so pattern then holds the real name.
    std::string pattern = directory + "/." + name + ".tmp-XXXXXX";
    descriptor = ::mkstemp(pattern.data());
    if (descriptor < 0) {
        error = path + ": cannot create a file in " + directory + ": " + systemMessage(errno);
        return false;
    }
    temporaryPath = pattern;
    finalPath = path;
    // mkstemp makes the file private; give it the permissions a plain create would.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(descriptor, 0666 & ~mask);
    buffer.reserve(bufferBytes);
    return true;
}

void AtomicFile::write(const void* data, size_t size) {
    if (failure != 0 || descriptor < 0) {
        return;
    }
    // Buffered bytes must go out before a larger piece, or the file's order would break. Flushing
    // first also keeps the buffer within its reserved size.
    if (buffer.size() + size > bufferBytes && !flushBuffer()) {
        return;
    }
    // The buffer is empty by now, so a piece of 1 MiB or more is written directly without being
    // copied.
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
        // The system may take fewer bytes than asked, so the loop continues from done; an
        // interrupted call is simply repeated.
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

bool AtomicFile::commit(std::string& error) {
    if (descriptor < 0) {
        error = finalPath + ": not open";
        return false;
    }
    // Each step runs only while failure is 0, so the first error is the one reported, and rename
    // is reached only after flush, sync and close succeeded.
    if (failure == 0) {
        flushBuffer();
    }
    if (failure == 0 && ::fsync(descriptor) != 0) {
        failure = errno;
    }
    // Closed even after a failure; the -1 below keeps the destructor from closing it again.
    if (::close(descriptor) != 0 && failure == 0) {
        failure = errno;
    }
    descriptor = -1;
    if (failure == 0 && ::rename(temporaryPath.c_str(), finalPath.c_str()) != 0) {
        failure = errno;
    }
    // temporaryPath stays set here, so the destructor removes the partial file.
    if (failure != 0) {
        error = finalPath + ": cannot write: " + systemMessage(failure);
        return false;
    }
    temporaryPath.clear();
    return true;
}

bool writeFileAtomically(const std::string& path, const void* data, size_t size, std::string& error) {
    AtomicFile file;
    if (!file.open(path, error)) {
        return false;
    }
    // A failed write needs no check here, since commit reports it.
    file.write(data, size);
    return file.commit(error);
}
