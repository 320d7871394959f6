// The bake's outputs are all or nothing: when any output fails (a missing
// folder, two outputs naming one file, a full disk, the file size limit),
// the bake ends with status 1, every old file is as it was and no new file
// or temporary is left, whichever output failed.
#include <map>

#include <sys/mount.h>

#include "BakeTestSupport.h"

using namespace baketest;

namespace {

// Folder names in the arguments: "DIR/" is the scratch folder, "SMALL/" a
// 96 KiB tmpfs inside it (a disk that fills up).
std::vector<std::string> resolved(const std::vector<std::string>& args, const fs::path& dir,
                                  const fs::path& small) {
    std::vector<std::string> out;
    for (std::string arg : args) {
        for (const auto& [word, folder] :
             {std::pair<std::string, fs::path>{"DIR/", dir}, {"SMALL/", small}}) {
            if (arg.rfind(word, 0) == 0) {
                arg = (folder / arg.substr(word.size())).string();
            }
        }
        out.push_back(arg);
    }
    return out;
}

// Every file (hidden ones included) under the folder, with its contents.
std::map<std::string, std::string> contentsUnder(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file() && entry.path().filename().string().rfind(".run", 0) != 0) {
            files[fs::relative(entry.path(), folder).string()] = readText(entry.path());
        }
    }
    return files;
}

} // namespace

TEST(BakeAllOrNothing, AFailingOutputLeavesEveryOldFileAndNoNewOne) {
    struct Case {
        const char* what;
        std::vector<std::string> oldFiles; // written before the bake, each holding "old NAME"
        std::vector<std::string> args;
        std::string message;
        bool needsSmallDisk = false;
        bool underFileSizeLimit = false; // run under prlimit --fsize=65536
    };
    const std::vector<Case> cases = {
        {"a later output in a missing folder",
         {"DIR/ok.ply", "DIR/ok.json"},
         {"--set", smallGrid, "-o", "DIR/ok.ply", "--save-preset", "DIR/ok.json", "--heightmap",
          "DIR/missing/h.png"},
         "cannot create a file in"},
        {"mesh and preset naming one file",
         {"DIR/y.ply"},
         {"--set", smallGrid, "-o", "DIR/y.ply", "--save-preset", "DIR/./y.ply"},
         "name the same file"},
        {"preset over the heightmap's sidecar",
         {"DIR/x.json", "DIR/x-face0.png"},
         {"--generator", "sphere", "--set", smallSphere, "--heightmap", "DIR/x.png", "--save-preset",
          "DIR/x.json"},
         "name the same file"},
        {"preset over a heightmap face",
         {"DIR/w-face0.png"},
         {"--generator", "sphere", "--set", smallSphere, "--heightmap", "DIR/w.png", "--save-preset",
          "DIR/w-face0.png"},
         "name the same file"},
        {"a heightmap on a full disk after the mesh",
         {"DIR/ok.ply", "SMALL/h-face0.png", "SMALL/h-face5.png", "SMALL/h.json"},
         {"--generator", "sphere", "--set", "meshDetail=200", "-o", "DIR/ok.ply", "--heightmap",
          "SMALL/h.png", "--save-preset", "DIR/ok.json"},
         "No space left on device",
         true},
        {"the file size limit",
         {"DIR/big.ply", "DIR/big.json"},
         {"--set", smallGrid, "--save-preset", "DIR/big.json", "-o", "DIR/big.ply"},
         "file size limit (ulimit -f)",
         false,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder scratch;
        const fs::path small = scratch.path / "small";
        fs::create_directory(small);
        if (c.needsSmallDisk && ::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=96k") != 0) {
            std::cout << "[  SKIPPED ] " << c.what << ": cannot mount a small tmpfs here\n";
            continue;
        }
        for (const std::string& name : c.oldFiles) {
            writeText(resolved({name}, scratch.path, small)[0], "old " + name);
        }
        const std::map<std::string, std::string> before = contentsUnder(scratch.path);
        std::vector<std::string> args = resolved(c.args, scratch.path, small);
        RunResult run;
        if (c.underFileSizeLimit) {
            args.insert(args.begin(), {"--fsize=65536", "--", VELTRANE_BAKE_PATH, "--quiet"});
            run = runProgram("/usr/bin/prlimit", args, scratch);
        } else {
            run = bake(args, scratch);
        }
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(contentsUnder(scratch.path), before);
        if (c.needsSmallDisk) {
            ::umount(small.c_str());
        }
    }
}
