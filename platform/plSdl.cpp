/*
 * Loads SDL once per process and fills one shared table of function pointers; a failed load is
 * remembered with its reason and not tried again.
 */
#include "platform/plSdl.h"

#include <dlfcn.h>

#include <mutex>

namespace {

// SDL2 keeps this name for every 2.x release.
constexpr const char* kSdlSoname = "libSDL2-2.0.so.0";

std::once_flag gSdlOnce;
void* gSdlLib = nullptr;
PlSdlApi gSdl{};
bool gSdlReady = false;
std::string gSdlError;

// Stores the symbol in the slot typed for it; the first missing name leaves its reason in
// gSdlError.
template <typename Fn>
bool sdlFind(void* lib, const char* name, Fn& out) {
  out = reinterpret_cast<Fn>(dlsym(lib, name));
  if (out) return true;
  gSdlError = std::string(kSdlSoname) + " has no " + name;
  return false;
}

void sdlLoad() {
  // Stays open for the life of the process.
  void* lib = dlopen(kSdlSoname, RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    const char* why = dlerror();
    gSdlError = std::string("SDL2 cannot be opened: ") + (why ? why : kSdlSoname);
    return;
  }
  gSdlLib = lib;
#define PL_SDL_FIND(name) &&sdlFind(lib, "SDL_" #name, gSdl.name)
  // Expands to true && sdlFind(...) && sdlFind(...), so the search stops at the first missing
  // call.
  gSdlReady = true PL_SDL_CALLS(PL_SDL_FIND);
#undef PL_SDL_FIND
}

}  // namespace

const PlSdlApi* plSdlOpen(std::string* error) {
  std::call_once(gSdlOnce, sdlLoad);
  if (!gSdlReady && error) *error = gSdlError;
  return gSdlReady ? &gSdl : nullptr;
}

const PlSdlApi& plSdl() {
  return gSdl;
}

void* plSdlSymbol(const char* name) {
  return plSdlOpen(nullptr) ? dlsym(gSdlLib, name) : nullptr;
}
