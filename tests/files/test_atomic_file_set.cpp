// Files staged in a set appear together or not at all: nothing is visible
// until the set commits, a set dropped uncommitted leaves every old file,
// two files for one destination are refused, and a name that cannot be given
// part-way puts every destination named before it back as it was.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "files/AtomicFile.h"
#include "files/AtomicFileSet.h"
#include "support/ScratchFolder.h"

using namespace testsupport;

namespace {

bool writeText(const fs::path& path, const std::string& text, std::string& error) {
    return writeFileAtomically(path.string(), text.data(), text.size(), error);
}

// Names in the folder, hidden ones included.
std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

class NamedTemporaries {
public:
    NamedTemporaries() { AtomicFile::forceNamedTemporary = true; }
    ~NamedTemporaries() { AtomicFile::forceNamedTemporary = false; }
};

} // namespace

TEST(AtomicFileSet, FilesAppearOnlyWhenTheSetCommits) {
    for (bool named : {false, true}) {
        SCOPED_TRACE(named ? "named temporaries" : "unnamed temporaries");
        ScratchFolder scratch;
        std::optional<NamedTemporaries> namedScope;
        if (named) {
            namedScope.emplace();
        }
        std::string error;
        ASSERT_TRUE(writeText(scratch.path / "a.txt", "old a", error)) << error;
        {
            AtomicFileSet set;
            ASSERT_TRUE(writeText(scratch.path / "a.txt", "new a", error)) << error;
            ASSERT_TRUE(writeText(scratch.path / "b.txt", "new b", error)) << error;
            EXPECT_EQ(readText(scratch.path / "a.txt"), "old a");
            EXPECT_FALSE(fs::exists(scratch.path / "b.txt"));
            ASSERT_TRUE(set.commit(error)) << error;
        }
        EXPECT_EQ(readText(scratch.path / "a.txt"), "new a");
        EXPECT_EQ(readText(scratch.path / "b.txt"), "new b");
        EXPECT_EQ(namesIn(scratch.path), (std::vector<std::string>{"a.txt", "b.txt"}));

        // Dropped uncommitted: nothing changes.
        {
            AtomicFileSet set;
            ASSERT_TRUE(writeText(scratch.path / "a.txt", "newer a", error)) << error;
            ASSERT_TRUE(writeText(scratch.path / "c.txt", "new c", error)) << error;
        }
        EXPECT_EQ(readText(scratch.path / "a.txt"), "new a");
        EXPECT_EQ(namesIn(scratch.path), (std::vector<std::string>{"a.txt", "b.txt"}));
    }
}

TEST(AtomicFileSet, TwoFilesForOneDestinationAreRefused) {
    ScratchFolder scratch;
    fs::create_symlink(scratch.path / "real.txt", scratch.path / "link.txt");
    AtomicFileSet set;
    std::string error;
    ASSERT_TRUE(writeText(scratch.path / "real.txt", "one", error)) << error;
    EXPECT_FALSE(writeText(scratch.path / "link.txt", "two", error));
    EXPECT_NE(error.find("name the same file"), std::string::npos) << error;
}

// The second destination becomes a directory after its file was staged, so
// it cannot be named when the set commits: the first, already named, is put
// back (the old file, or no file where there was none).
TEST(AtomicFileSet, AFailedNameRestoresTheOnesBeforeIt) {
    for (bool firstExisted : {true, false}) {
        SCOPED_TRACE(firstExisted ? "first file replaced an old one" : "first file was new");
        ScratchFolder scratch;
        std::string error;
        if (firstExisted) {
            ASSERT_TRUE(writeText(scratch.path / "a.txt", "old a", error)) << error;
        }
        AtomicFileSet set;
        ASSERT_TRUE(writeText(scratch.path / "a.txt", "new a", error)) << error;
        ASSERT_TRUE(writeText(scratch.path / "b.txt", "new b", error)) << error;
        fs::create_directory(scratch.path / "b.txt");
        EXPECT_FALSE(set.commit(error));
        EXPECT_NE(error.find("b.txt"), std::string::npos) << error;
        if (firstExisted) {
            EXPECT_EQ(readText(scratch.path / "a.txt"), "old a");
            EXPECT_EQ(namesIn(scratch.path), (std::vector<std::string>{"a.txt", "b.txt"}));
        } else {
            EXPECT_EQ(namesIn(scratch.path), (std::vector<std::string>{"b.txt"}));
        }
    }
}
