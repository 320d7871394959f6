#include <cstdlib>
#include <iomanip>
#include <iostream>
#include <memory>

#include "app/Application.h"
#include "app/BackgroundExport.h"

// veltrane [preset.json]: the window starts with the preset's planet, or the
// defaults when there is none (or it cannot be read).
int main(int argc, char** argv) {
    if (argc > 2) {
        std::cout << "Usage: veltrane [preset.json]" << std::endl;
        return 2;
    }
    // every floating-point value the window prints has three decimals
    std::cout << std::fixed << std::setprecision(3);
    static std::unique_ptr<Application> application;
    application = std::make_unique<Application>(argc == 2 ? argv[1] : "");
    if (!application->started) {
        return EXIT_FAILURE;
    }
    const bool drewEveryFrame = application->run();
    application.reset();
    const int status = drewEveryFrame ? EXIT_SUCCESS : EXIT_FAILURE;
    // note: an export still running was cancelled with the window; its
    // thread must not meet the program's static destruction, and its unnamed
    // files go with the process
    if (BackgroundExport::anyRunning()) {
        std::cout.flush();
        std::_Exit(status);
    }
    return status;
}
