/*
 * Checks the text readShaderFile returns and the error it reports, using small files written to
 * the temporary directory and removed afterwards.
 */
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "output/LibraryOutput.h"
#include "render/Shader.h"

namespace {

std::filesystem::path writeTemp(const std::string& name, const std::string& contents) {
    const auto path = std::filesystem::temp_directory_path() / name;
    // Binary mode keeps newlines untranslated, and the unnamed stream closes at the end of this
    // statement, so the contents are on disk before the path is returned.
    std::ofstream(path, std::ios::binary) << contents;
    return path;
}

} // namespace

TEST(ReadShaderFile, MissingFilePrintsItsPathAndGivesEmptyText) {
    // The capture must exist before the read to receive its message.
    LibraryOutputCapture capture;
    const std::string text = Shader::readShaderFile("no/such/dir/vertex.glsl");
    EXPECT_EQ(text, "");
    EXPECT_EQ(capture.text(), "ERROR: Failed to open shader file: no/such/dir/vertex.glsl\n");
}

TEST(ReadShaderFile, EveryLineEndsWithNewlineWhetherOrNotTheFileDid) {
    const auto withNewline = writeTemp("veltrane_with_nl.glsl", "#version 440 core\nvoid main() {}\n");
    const auto withoutNewline = writeTemp("veltrane_without_nl.glsl", "#version 440 core\nvoid main() {}");
    const auto empty = writeTemp("veltrane_empty.glsl", "");

    const std::string expected = "#version 440 core\nvoid main() {}\n";
    EXPECT_EQ(Shader::readShaderFile(withNewline.c_str()), expected);
    EXPECT_EQ(Shader::readShaderFile(withoutNewline.c_str()), expected);
    // An empty file has no line to end, so no newline is added.
    EXPECT_EQ(Shader::readShaderFile(empty.c_str()), "");

    std::filesystem::remove(withNewline);
    std::filesystem::remove(withoutNewline);
    std::filesystem::remove(empty);
}
