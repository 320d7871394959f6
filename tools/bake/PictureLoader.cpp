// Loads the picture plug-in (libveltrane-picture.so, beside the tool) the
// first time a picture is asked for and forwards to its two entry points. A
// bake without --png never loads it, so GL and GLFW are needed only then.
#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <string>

#include "PictureRequest.h"

namespace {

using DisplayAvailable = bool (*)(std::string* error);
using Render = bool (*)(Planet* planet, const RenderRequest* request, std::ostream* err, std::string* error);
using ShaderFilesReadable = bool (*)(const std::string* shaderDirectory, std::string* error);

struct Plugin {
    DisplayAvailable displayAvailable = nullptr;
    Render render = nullptr;
    ShaderFilesReadable shaderFilesReadable = nullptr;
    std::string failure; // why it could not be loaded; empty once loaded
};

// The folder of the running executable, from /proc/self/exe.
std::string executableFolder() {
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0) {
        return ".";
    }
    const std::string whole(path, static_cast<size_t>(length));
    const size_t slash = whole.rfind('/');
    return slash == std::string::npos ? "." : whole.substr(0, slash);
}

const Plugin& plugin() {
    static const Plugin loaded = [] {
        Plugin p;
        const std::string path = executableFolder() + "/libveltrane-picture.so";
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            const char* reason = dlerror();
            p.failure = "--png needs the picture plug-in " + path + " and the OpenGL libraries it uses: " +
                        (reason != nullptr ? reason : "it could not be loaded");
            return p;
        }
        p.displayAvailable =
            reinterpret_cast<DisplayAvailable>(dlsym(handle, "veltranePictureDisplayAvailable"));
        p.render = reinterpret_cast<Render>(dlsym(handle, "veltranePictureRender"));
        p.shaderFilesReadable =
            reinterpret_cast<ShaderFilesReadable>(dlsym(handle, "veltranePictureShaderFilesReadable"));
        if (p.displayAvailable == nullptr || p.render == nullptr || p.shaderFilesReadable == nullptr) {
            p.failure = "the picture plug-in " + path + " is not the one this tool was built with";
        }
        return p;
    }();
    return loaded;
}

// The loaded plug-in, or null with the reason it could not be loaded.
const Plugin* loadedPlugin(std::string& error) {
    const Plugin& p = plugin();
    if (!p.failure.empty()) {
        error = p.failure;
        return nullptr;
    }
    return &p;
}

} // namespace

bool displayAvailable(std::string& error) {
    const Plugin* p = loadedPlugin(error);
    return p != nullptr && p->displayAvailable(&error);
}

bool shaderFilesReadable(const std::string& shaderDirectory, std::string& error) {
    const Plugin* p = loadedPlugin(error);
    return p != nullptr && p->shaderFilesReadable(&shaderDirectory, &error);
}

bool renderPlanetPng(Planet& planet, const RenderRequest& request, std::ostream& err, std::string& error) {
    const Plugin* p = loadedPlugin(error);
    return p != nullptr && p->render(&planet, &request, &err, &error);
}
