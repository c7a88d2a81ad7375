#include "sndfile_library.h"

#include <dlfcn.h>

#include <type_traits>

namespace splicora::gapless {

namespace {

// The library's name on the system (its SONAME), as the linker would record it.
constexpr const char* kLibrary = "libsndfile.so.1";

struct Loaded {
    SndfileLibrary functions;
    std::string error;  // empty once every function was found
};

Loaded load() {
    Loaded l;
    // Never closed: the functions stay in use until the process ends.
    void* handle = ::dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = ::dlerror();
        l.error = why ? why : std::string("cannot load ") + kLibrary;
        return l;
    }
    bool found = true;
    const auto bind = [&](auto& function, const char* name) {
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(
            ::dlsym(handle, name));
        found = found && function != nullptr;
    };
    SndfileLibrary& f = l.functions;
    bind(f.openVirtual, "sf_open_virtual");
    bind(f.close, "sf_close");
    bind(f.readfDouble, "sf_readf_double");
    bind(f.seek, "sf_seek");
    bind(f.writefFloat, "sf_writef_float");
    bind(f.writefInt, "sf_writef_int");
    if (!found) l.error = std::string(kLibrary) + " lacks a function it should have";
    return l;
}

}  // namespace

const SndfileLibrary* sndfileLibrary(std::string* error) {
    static const Loaded loaded = load();  // once, whichever thread asks first
    if (!loaded.error.empty()) {
        *error = loaded.error;
        return nullptr;
    }
    return &loaded.functions;
}

}  // namespace splicora::gapless
