// A snapshot taken on the UI thread, one detached thread per export, and the
// result block both sides share.
#include "app/BackgroundExport.h"

#include <thread>
#include <utility>
#include <vector>

#include "files/AtomicFileSet.h"
#include "marching/MarchingCubes.h"
#include "params/ParameterSets.h"
#include "sphere/Planet.h"

namespace {

// Counts the workers of every BackgroundExport object. It is raised before the thread is made and
// lowered as the worker's last step, so anyRunning can still be true for a moment after running()
// has turned false.
std::atomic<int> exportsRunning{0};

// The planet's parameters and mesh arrays in a generator of its own kind.
std::unique_ptr<Planet> snapshotOf(const Planet& planet) {
    std::unique_ptr<Planet> copy;
    if (planet.kind() == GeneratorKind::MarchingCubes) {
        copy = std::make_unique<MarchingCubes>(MarchingCubes::InitialBuild::Deferred);
    } else {
        copy = std::make_unique<Planet>();
    }
    applySettings(captureSettings(planet), *copy);
    copy->vertices = planet.vertices;
    copy->indices = planet.indices;
    copy->regenerate = false;
    return copy;
}

} // namespace

std::string exportedText(const std::vector<WrittenMesh>& written, const std::string& file,
                         const ExportOptions& options) {
    std::string text = "Exported " + std::to_string(written[0].vertices) + " vertices and " +
                       std::to_string(written[0].triangles) + " triangles to " + file;
    if (written.size() > 1) {
        text += ", and " + std::to_string(written.size() - 1) + " coarser levels beside it:";
        for (size_t level = 1; level < written.size(); ++level) {
            text += (level > 1 ? ", " : " ") + written[level].path + " (" +
                    std::to_string(written[level].triangles) + " triangles)";
        }
    }
    if (const std::string missing = missingLevelsText(options, written.size()); !missing.empty()) {
        text += "; " + missing;
    }
    return text;
}

// Does not wait for the worker, which owns its snapshot and a share of the result block and so can
// outlive this object.
BackgroundExport::~BackgroundExport() {
    cancel();
}

bool BackgroundExport::start(const Planet& planet, const std::string& file, MeshFormat format,
                             const ExportOptions& options) {
    if (running()) {
        return false;
    }
    shared = std::make_shared<Shared>();
    shared->taken = false;
    path = file;
    since = std::chrono::steady_clock::now();
    ++exportsRunning;
    std::thread([state = shared, snapshot = snapshotOf(planet), file, format, options] {
        bool succeeded = false;
        std::string message;
        {
            // every file of the export is named together, and only uncancelled
            AtomicFileSet files;
            std::vector<WrittenMesh> written;
            std::string error;
            succeeded = exportPlanet(file, format, *snapshot, options, written, error);
            // decided once: a cancel seen here names nothing, one after it changes nothing
            const bool keep = !state->cancelled.load();
            if (succeeded && keep) {
                succeeded = files.commit(error);
            }
            if (!keep) {
                succeeded = false;
                message = "Export mesh cancelled: nothing was written to " + file;
            } else {
                message = succeeded ? exportedText(written, file, options) : "Export mesh failed: " + error;
            }
        }
        {
            std::lock_guard lock(state->mutex);
            state->succeeded = succeeded;
            state->message = std::move(message);
            state->done = true;
        }
        --exportsRunning;
    }).detach();
    return true;
}

// Only raises a flag: running() stays true, and start keeps refusing, until the worker has
// finished.
void BackgroundExport::cancel() {
    if (shared) {
        shared->cancelled.store(true);
    }
}

bool BackgroundExport::running() const {
    if (!shared) {
        return false;
    }
    std::lock_guard lock(shared->mutex);
    return !shared->done;
}

// Keeps growing after the export ends, as nothing stops the clock.
double BackgroundExport::runningSeconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Hands out each result once; when it returns false, both arguments are left untouched.
bool BackgroundExport::takeResult(bool& succeeded, std::string& message) {
    if (!shared) {
        return false;
    }
    std::lock_guard lock(shared->mutex);
    if (!shared->done || shared->taken) {
        return false;
    }
    shared->taken = true;
    succeeded = shared->succeeded;
    message = shared->message;
    return true;
}

bool BackgroundExport::anyRunning() {
    return exportsRunning.load() > 0;
}
