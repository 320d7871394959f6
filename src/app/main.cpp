#include <cstdlib>
#include <memory>

#include "app/Application.h"

int main() {
    static std::unique_ptr<Application> application;
    application = std::make_unique<Application>();
    if (!application->started) {
        return EXIT_FAILURE;
    }
    const bool drewEveryFrame = application->run();
    application.reset();
    return drewEveryFrame ? EXIT_SUCCESS : EXIT_FAILURE;
}
