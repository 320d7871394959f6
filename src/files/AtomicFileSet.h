// Several files that appear together or not at all: the outputs of one run,
// such as a mesh, its preset and a heightmap's faces and sidecar.
//
// While a set is staging on a thread, every AtomicFile committed there is
// written and synced but left nameless, and handed to the set. The set's
// commit then names them all with the cleaned signals held; should one fail
// (a full directory, a quota), the files already named are put back as they
// were: each replaced file was kept under a hidden name (a hard link) until
// all were in place. A set destroyed uncommitted discards every file, so a
// failure anywhere leaves every old file as it was and no new one.
//
// note: a SIGKILL while the names are given can leave some new files beside
// old ones and a hidden backup behind; nothing else can.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "files/AtomicFile.h"

class AtomicFileSet {
public:
    // Starts staging on the calling thread (one set at a time per thread).
    AtomicFileSet();
    ~AtomicFileSet();
    AtomicFileSet(const AtomicFileSet&) = delete;
    AtomicFileSet& operator=(const AtomicFileSet&) = delete;

    // Names every staged file and stops staging. False with a message, every
    // destination as it was before, when any cannot be named.
    bool commit(std::string& error);

    // The set staging on this thread, or nullptr.
    static AtomicFileSet* stagingSet();

    // While one lives, files committed on this thread get their names at
    // once, outside the set: for work files that are read back before the
    // set commits (a tileset's tiles, built level by level from their children).
    class Pause {
    public:
        Pause();
        ~Pause();
        Pause(const Pause&) = delete;
        Pause& operator=(const Pause&) = delete;

    private:
        AtomicFileSet* paused;
    };

private:
    friend class AtomicFile;
    // Takes a finished file over; refuses a second file for the same destination.
    bool adopt(AtomicFile& file, std::string& error);

    std::vector<std::unique_ptr<AtomicFile>> files;
    AtomicFileSet* outer = nullptr;
};
