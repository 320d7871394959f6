// The one hook on the libraries' standard-output lines.
//
// Library code (the generators' timing and vertex-count lines, memory and
// erosion reports, the shader class's failures) writes its lines for the
// user to standard output, the application's console. A tool or a test that
// needs standard output for itself holds a LibraryOutputCapture: while it
// lives those lines are collected instead, and when it ends each complete
// line goes to its handler, if it has one.
//
// May include only the standard library; every other folder may include it.
#pragma once

#include <functional>
#include <iostream>
#include <sstream>
#include <string>

class LibraryOutputCapture {
public:
    using LineHandler = std::function<void(const std::string& line)>;

    // Collects the lines; text() reads them.
    LibraryOutputCapture() : previous(std::cout.rdbuf(held.rdbuf())) {}
    // Collects the lines and hands each to handler when the capture ends.
    explicit LibraryOutputCapture(LineHandler handler) : LibraryOutputCapture() {
        onLine = std::move(handler);
    }
    LibraryOutputCapture(const LibraryOutputCapture&) = delete;
    LibraryOutputCapture& operator=(const LibraryOutputCapture&) = delete;

    // Gives standard output back (std::cout keeps the format flags it had
    // throughout), then hands over the lines.
    ~LibraryOutputCapture() {
        std::cout.rdbuf(previous);
        if (onLine) {
            std::istringstream lines(held.str());
            for (std::string line; std::getline(lines, line);) {
                onLine(line);
            }
        }
    }

    // Everything written so far, as written.
    std::string text() const { return held.str(); }

private:
    std::ostringstream held;
    std::streambuf* previous;
    LineHandler onLine;
};
