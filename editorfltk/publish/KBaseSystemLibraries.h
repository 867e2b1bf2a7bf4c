// KBaseSystemLibraries: the one list of the shared libraries a desktop Linux system is expected to
// have, which a published game therefore does not carry in published/lib (every other library the
// player needs is copied there, see KPlayerLibraries). The base system is:
//   - the C and C++ runtime and the loader: libc, libm, libdl, libpthread, librt, libresolv,
//     libutil, libmvec, libstdc++, libgcc_s, ld-linux*, linux-vdso, and the compiler's sanitizer
//     runtimes (libasan, libubsan, liblsan, libtsan: only test builds link them, and a copy
//     loaded from published/lib makes the leak checker crash)
//   - OpenGL and its drivers: libGL, libGLX, libEGL, libGLdispatch, libOpenGL, libGLES*, libdrm,
//     libgbm, libvulkan (the drivers belong to the machine's graphics card)
//   - the window systems: X11 and xcb (libX11, libX*, libxcb*, libxshmfence, libxkbcommon) and the
//     Wayland client libraries (libwayland-*)
//   - the sound server clients: libasound (ALSA), libpulse, libjack, libpipewire, libsndio
//   - the session services those talk to: libdbus-1, libsystemd, libudev
// A base library's own dependencies are the system's business: they are never looked at.
// Stateless.
#pragma once

#include <string>

class KBaseSystemLibraries
{
public:
    // True for a library name (a soname such as "libX11.so.6") of the base system.
    static bool contains(const std::string& soname);
};
