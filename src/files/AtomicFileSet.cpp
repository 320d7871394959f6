// Staged files named together: a hard link keeps each replaced file under a
// hidden name until every new file has its name, so a failure part-way can
// put the old ones back. Costs one link and one unlink per replaced file.
#include "files/AtomicFileSet.h"

#include <cerrno>
#include <random>

#include <sys/stat.h>
#include <unistd.h>

#include "files/PrintableText.h"

namespace {

thread_local AtomicFileSet* staging = nullptr;

std::string hiddenBackupName(const std::string& path) {
    static thread_local std::mt19937_64 generator{std::random_device{}()};
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    const size_t slash = path.rfind('/');
    const std::string directory = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string suffix(8, 'x');
    for (char& c : suffix) {
        c = letters[generator() % (sizeof(letters) - 1)];
    }
    return directory + (directory == "/" ? "" : "/") + "." + name + ".old-" + suffix;
}

// One destination as it was before the set named its file.
struct Previous {
    std::string destination;
    std::string backup; // hidden hard link to the old file; empty: there was none
};

// Keeps the file now at destination under a hidden name. False with errno
// set when a link cannot be made.
bool keepOld(const std::string& destination, Previous& previous) {
    previous.destination = destination;
    struct stat status {};
    if (::lstat(destination.c_str(), &status) != 0) {
        return errno == ENOENT; // nothing to keep
    }
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::string backup = hiddenBackupName(destination);
        if (::link(destination.c_str(), backup.c_str()) == 0) {
            previous.backup = backup;
            return true;
        }
        if (errno != EEXIST) {
            return false;
        }
    }
    return false;
}

void restore(const Previous& previous) {
    if (previous.backup.empty()) {
        ::unlink(previous.destination.c_str());
    } else {
        ::rename(previous.backup.c_str(), previous.destination.c_str());
    }
}

} // namespace

AtomicFileSet::AtomicFileSet() : outer(staging) {
    staging = this;
}

AtomicFileSet::~AtomicFileSet() {
    if (staging == this) {
        staging = outer;
    }
    // files destroyed unnamed are discarded
}

AtomicFileSet* AtomicFileSet::stagingSet() {
    return staging;
}

AtomicFileSet::Pause::Pause() : paused(staging) {
    staging = nullptr;
}

AtomicFileSet::Pause::~Pause() {
    staging = paused;
}

bool AtomicFileSet::adopt(AtomicFile& file, std::string& error) {
    for (const std::unique_ptr<AtomicFile>& staged : files) {
        if (staged->finalPath == file.finalPath) {
            error = quotedPath(file.shownPath) + " and " + quotedPath(staged->shownPath) +
                    " name the same file; neither was written";
            return false;
        }
    }
    files.push_back(std::make_unique<AtomicFile>());
    file.moveInto(*files.back());
    return true;
}

bool AtomicFileSet::commit(std::string& error) {
    if (staging == this) {
        staging = outer;
    }
    CleanedSignalsHeld held;
    std::vector<Previous> previous(files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        const bool kept = keepOld(files[i]->finalPath, previous[i]);
        if (!kept) {
            error = quotedPath(files[i]->shownPath) +
                    ": cannot keep the old file while writing: " + fileSystemMessage(errno) +
                    "; nothing was written";
        }
        if (!kept || !files[i]->publishFinished(error)) {
            // put every destination back as it was, this one's included
            for (size_t j = 0; j < i; ++j) {
                restore(previous[j]);
            }
            for (size_t j = i; j < files.size(); ++j) {
                if (!previous[j].backup.empty()) {
                    ::unlink(previous[j].backup.c_str());
                }
            }
            files.clear();
            return false;
        }
    }
    for (const Previous& p : previous) {
        if (!p.backup.empty()) {
            ::unlink(p.backup.c_str());
        }
    }
    files.clear();
    return true;
}
