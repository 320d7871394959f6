// The named stages of a generator's build, reported to a listener as they
// begin and end, so a caller (the bake tool) can time or show them without a
// second copy of the generation steps. With no listener a stage just runs.
#pragma once

enum class BuildStage {
    Fill,    // the density grid, or the terrain heights of the sphere
    Mesh,    // polygonise and weld, or the sphere's grid and seams
    Normals, // area-weighted vertex normals
    Erosion, // the sphere's erosion brushes
};

class BuildStageListener {
public:
    virtual void stageBegins(BuildStage stage) = 0;
    virtual void stageEnds(BuildStage stage) = 0;

protected:
    ~BuildStageListener() = default;
};

// Runs step as the stage, telling the listener (when there is one) first and after.
template <class Step> void runStage(BuildStageListener* listener, BuildStage stage, Step&& step) {
    if (listener != nullptr) {
        listener->stageBegins(stage);
    }
    step();
    if (listener != nullptr) {
        listener->stageEnds(stage);
    }
}
