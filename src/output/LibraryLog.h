// The one sink of the libraries' lines for the user: the generators' counts,
// timings and reports. Library code never writes to a stream itself; it hands
// each line here, and the line goes to standard output, the application's
// console (where a LibraryOutputCapture may be collecting it instead).
//
// May include only the standard library; every other folder may include it.
#pragma once

#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>

// One whole line; the stream is flushed so the line is seen at once.
inline void libraryLine(std::string_view line) {
    std::cout << line << std::endl;
}

// Text with no line end of its own (flushed).
inline void libraryText(std::string_view text) {
    std::cout << text << std::flush;
}

// Seconds as every timing line shows them: three decimals.
inline std::string secondsText(double seconds) {
    char text[64];
    std::snprintf(text, sizeof(text), "%.3f", seconds);
    return text;
}
