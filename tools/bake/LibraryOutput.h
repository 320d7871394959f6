// Holds what library code writes to standard output while it runs. The
// generators print "Vertex Count: " and "Time Taken: " lines for the app's
// console and the shader class prints its failures there; the tool's own
// standard output must stay one summary. Routine lines are dropped, any
// other line is passed on to the error stream when the holder ends.
#pragma once

#include <iostream>
#include <sstream>
#include <string>

class LibraryOutput {
public:
    explicit LibraryOutput(std::ostream& errorStream)
        : err(errorStream), previous(std::cout.rdbuf(held.rdbuf())) {}
    LibraryOutput(const LibraryOutput&) = delete;
    LibraryOutput& operator=(const LibraryOutput&) = delete;
    ~LibraryOutput() {
        std::cout.rdbuf(previous);
        std::istringstream lines(held.str());
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("Vertex Count: ", 0) != 0 && line.rfind("Time Taken: ", 0) != 0) {
                err << line << '\n';
            }
        }
    }

private:
    std::ostream& err;
    std::ostringstream held;
    std::streambuf* previous;
};
