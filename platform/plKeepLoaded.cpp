#include "platform/plKeepLoaded.h"

#include <dlfcn.h>
#include <link.h>

#include <mutex>
#include <set>
#include <string>

namespace {

int collectLibrary(dl_phdr_info* info, size_t, void* out) {
  if (info->dlpi_name && info->dlpi_name[0] == '/') static_cast<std::set<std::string>*>(out)->insert(info->dlpi_name);
  return 0;
}

}  // namespace

void plKeepLoadedLibraries() {
  static std::mutex lock;
  static std::set<std::string> kept;
  std::set<std::string> loaded;
  dl_iterate_phdr(collectLibrary, &loaded);
  std::lock_guard<std::mutex> hold(lock);
  for (const std::string& path : loaded) {
    if (kept.count(path)) continue;
    // RTLD_NOLOAD only takes a library already in the process; the handle is
    // left open on purpose (RTLD_NODELETE makes the mark, the handle keeps it).
    if (dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE)) kept.insert(path);
  }
}
