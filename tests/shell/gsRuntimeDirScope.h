// The runtime folder (where the program's lock files go) set to a test's own
// folder for as long as the scope lives, then put back as it was.
#pragma once
#include <cstdlib>
#include <string>

class RuntimeDirScope {
 public:
  explicit RuntimeDirScope(const std::string& dir) {
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    had_ = old != nullptr;
    if (old) old_ = old;
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
  }
  ~RuntimeDirScope() {
    if (had_) {
      setenv("XDG_RUNTIME_DIR", old_.c_str(), 1);
    } else {
      unsetenv("XDG_RUNTIME_DIR");
    }
  }
  RuntimeDirScope(const RuntimeDirScope&) = delete;
  RuntimeDirScope& operator=(const RuntimeDirScope&) = delete;

 private:
  std::string old_;
  bool had_ = false;
};
