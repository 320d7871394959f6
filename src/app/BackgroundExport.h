// Mesh exports off the UI thread. A large planet with levels of detail takes
// a minute to export; the window keeps drawing meanwhile and can cancel it
// or quit. The export works on a snapshot of the planet (its parameters and
// mesh arrays), so edits made meanwhile change nothing in it. Its files are
// staged in an AtomicFileSet on the export's own thread and named together
// only when the export ends uncancelled: a cancel, or quitting, leaves every
// old file as it was and no new one.
//
// Threads: start and the queries run on the UI thread; the export thread
// owns the snapshot and shares only the result block (under its mutex). The
// thread is detached, so neither a cancel nor the window's end waits for it;
// a process that ends while one runs ends at once (see anyRunning).
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "exchange/ExportMesh.h"
#include "exchange/MeshExport.h"

class Planet;

// The File window's line for an export with these options that wrote these
// files, the mesh first.
std::string exportedText(const std::vector<WrittenMesh>& written, const std::string& file,
                         const ExportOptions& options);

class BackgroundExport {
public:
    BackgroundExport() = default;
    BackgroundExport(const BackgroundExport&) = delete;
    BackgroundExport& operator=(const BackgroundExport&) = delete;
    // Cancels a running export; does not wait for it.
    ~BackgroundExport();

    // Starts exporting a snapshot of planet to file (its format and options
    // as exportPlanet takes them). Only one at a time: false while one runs.
    bool start(const Planet& planet, const std::string& file, MeshFormat format,
               const ExportOptions& options);
    // Asks the running export to end without naming any file.
    void cancel();
    bool running() const;
    // Seconds the running export has taken so far.
    double runningSeconds() const;
    // The file being written (meaningful while running).
    const std::string& file() const { return path; }
    // The finished export's outcome, once: true when there is one.
    bool takeResult(bool& succeeded, std::string& message);

    // Whether an export thread of any BackgroundExport is still working; the
    // program then ends without static destruction under it.
    static bool anyRunning();

private:
    struct Shared {
        std::mutex mutex;
        bool done = false; // the thread has finished
        bool taken = true; // the result was handed out (true: none pending)
        std::atomic<bool> cancelled{false};
        bool succeeded = false;
        std::string message;
    };
    std::shared_ptr<Shared> shared;
    std::string path;
    std::chrono::steady_clock::time_point since;
};
