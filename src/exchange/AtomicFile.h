// Files that appear whole or not at all: bytes go to a temporary file in the
// destination's directory, which is flushed, synced and renamed over the
// destination only when complete. Used by every writer of the exchange library.
#pragma once

#include <cstddef>
#include <string>

// A file that appears at its path only when commit succeeds: the bytes go to
// a uniquely named temporary file beside it, which commit flushes to disk and
// renames over the path. Destroying it uncommitted removes the temporary.
class AtomicFile {
public:
    static constexpr size_t bufferBytes = 1 << 20; // bytes gathered before each write to the system

    AtomicFile() = default;
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;
    ~AtomicFile();

    bool open(const std::string& path, std::string& error);
    // Buffered; the first failure is kept and reported by commit.
    void write(const void* data, size_t size);
    bool commit(std::string& error);

private:
    bool flushBuffer();
    bool writeAll(const char* data, size_t size);

    std::string finalPath;
    std::string temporaryPath;
    int descriptor = -1;
    int failure = 0;    // errno of the first failed write, 0 while all went well
    std::string buffer; // bytes not yet handed to the system
};

// Writes the whole of data to path through an AtomicFile.
bool writeFileAtomically(const std::string& path, const void* data, size_t size, std::string& error);
