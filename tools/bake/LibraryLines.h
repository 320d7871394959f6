// Where the library's standard-output lines go during a bake. The generators
// print "Vertex Count: " and "Time Taken: " lines for the app's console and
// the shader class prints its failures there; the tool's own standard output
// must stay one summary. Routine lines are dropped, any other line goes on
// to the error stream when the capture ends.
#pragma once

#include <ostream>
#include <string>

#include "output/LibraryOutput.h"

inline LibraryOutputCapture::LineHandler libraryLinesTo(std::ostream& err) {
    return [&err](const std::string& line) {
        if (line.rfind("Vertex Count: ", 0) != 0 && line.rfind("Time Taken: ", 0) != 0) {
            err << line << '\n';
        }
    };
}
