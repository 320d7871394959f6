// Exports off the UI thread: a finished one reports the file it wrote, a
// cancelled one leaves no file, and edits made meanwhile never reach it.
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "app/BackgroundExport.h"
#include "marching/MarchingCubes.h"
#include "marching/MarchingTestSupport.h"
#include "support/ScratchFolder.h"

namespace {

namespace fs = std::filesystem;

// Waits for the export's result (at most a minute).
bool awaitResult(BackgroundExport& job, bool& succeeded, std::string& message) {
    // 6000 polls with a 10 ms sleep after each come to 60 s, so an export that never reports fails
    // the caller's ASSERT instead of hanging the run.
    for (int tick = 0; tick < 6000; ++tick) {
        if (job.takeResult(succeeded, message)) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// The detail must be set between the deferred construction and update(), which builds the mesh the
// tests export. What update() prints is captured to keep it out of the test's output.
std::unique_ptr<MarchingCubes> builtPlanet(int32_t gridDetail) {
    auto planet = std::make_unique<MarchingCubes>(MarchingCubes::InitialBuild::Deferred);
    planet->gridDetail = gridDetail;
    captureStdout([&] { planet->update(); });
    return planet;
}

TEST(BackgroundExport, aFinishedExportWritesTheSnapshotTakenAtItsStart) {
    testsupport::ScratchFolder scratch;
    auto planet = builtPlanet(40);
    // Counted before the clear below, because the export's message must give the number of
    // vertices at the start.
    const size_t vertices = planet->vertices.size();
    const std::string file = (scratch.path / "planet.ply").string();
    BackgroundExport job;
    ASSERT_TRUE(job.start(*planet, file, MeshFormat::Ply, ExportOptions{true, 1}));
    EXPECT_FALSE(job.start(*planet, file, MeshFormat::Ply, ExportOptions{true, 1})) << "one export at a time";
    planet->vertices.clear(); // an edit meanwhile: the export has its own copy
    bool succeeded = false;
    std::string message;
    ASSERT_TRUE(awaitResult(job, succeeded, message));
    EXPECT_TRUE(succeeded) << message;
    // rfind with position 0 can match only at the front, so a result of 0 means the message begins
    // with this text.
    EXPECT_EQ(message.rfind("Exported " + std::to_string(vertices) + " vertices", 0), 0u) << message;
    EXPECT_TRUE(fs::exists(file));
    EXPECT_FALSE(job.running());
    EXPECT_FALSE(job.takeResult(succeeded, message)) << "a result is handed out once";
}

TEST(BackgroundExport, aCancelledExportLeavesNoFileNorLevel) {
    testsupport::ScratchFolder scratch;
    auto planet = builtPlanet(150);
    const std::string file = (scratch.path / "big.glb").string();
    BackgroundExport job;
    // The cancel has to arrive before the export is done, or succeeded would come back true; a
    // grid of 150 with eight levels keeps the job long enough.
    ASSERT_TRUE(job.start(*planet, file, MeshFormat::Glb, ExportOptions{false, 8}));
    job.cancel();
    // Starts as true so that the false below must come from takeResult.
    bool succeeded = true;
    std::string message;
    ASSERT_TRUE(awaitResult(job, succeeded, message));
    EXPECT_FALSE(succeeded);
    EXPECT_NE(message.find("cancelled"), std::string::npos) << message;
    EXPECT_TRUE(fs::is_empty(scratch.path)) << "nothing named, no level file";
}

} // namespace
