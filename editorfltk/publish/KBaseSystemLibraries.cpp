#include "KBaseSystemLibraries.h"

namespace
{
// Name starts of the base system's libraries; a start ending in ".so" matches that library with any
// version ("libc.so" matches "libc.so.6", never "libcap.so.2").
const char* const BASE_SYSTEM[] = {
    // C and C++ runtime, loader
    "ld-linux", "linux-vdso.so", "linux-gate.so", "libc.so", "libm.so", "libdl.so", "libpthread.so", "librt.so",
    "libresolv.so", "libutil.so", "libmvec.so", "libstdc++.so", "libgcc_s.so",
    // the compiler's sanitizer runtimes: test builds only, and a second copy of them breaks them
    "libasan.so", "libubsan.so", "liblsan.so", "libtsan.so", "libhwasan.so",
    // OpenGL and the drivers
    "libGL.so", "libGLX", "libEGL.so", "libGLdispatch.so", "libOpenGL.so", "libGLES", "libdrm.so", "libgbm.so",
    "libvulkan.so",
    // window systems
    "libX", "libxcb", "libxshmfence.so", "libxkbcommon", "libwayland-",
    // sound server clients
    "libasound.so", "libpulse", "libjack.so", "libpipewire-", "libsndio.so",
    // session services
    "libdbus-1.so", "libsystemd.so", "libudev.so",
};
}

bool KBaseSystemLibraries::contains(const std::string& soname)
{
    for (const char* start : BASE_SYSTEM)
    {
        if (soname.compare(0, std::char_traits<char>::length(start), start) == 0)
            return true;
    }
    return false;
}
