// For test programs that start SDL's video: LeakSanitizer suppressions for
// what the X, SDL and D-Bus libraries keep for the life of the process.
// Any number of a test program's sources may include it: the two hooks are
// weak, so the linker keeps one copy.
//
// SDL loads D-Bus itself and unloads it at SDL_Quit without releasing the
// library's globals (a program may share them), which would leave leaks with
// no module to name; keeping the library loaded lets the suppression match.
#pragma once
#include <dlfcn.h>

extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() {
  return "leak:libdbus\nleak:libX11.so\nleak:libxcb.so\nleak:libSDL2\nleak:libGLX\nleak:libGL.so\n"
         "leak:libEGL\nleak:libgallium\nleak:libLLVM\nleak:_dri.so\n";
}

// Mesa's GL driver, loaded for the OpenGL window, is unloaded before the
// leak check too; the slow unwinder still reaches a frame of a library that
// stays, so the suppressions above can match.
extern "C" __attribute__((weak)) const char* __asan_default_options() {
  return "fast_unwind_on_malloc=0";
}

namespace {
[[maybe_unused]] void* const kKeepDbusLoaded = dlopen("libdbus-1.so.3", RTLD_NOW | RTLD_NODELETE);
}  // namespace
