// A data folder for the file loader in the ui tests: the folder is set as
// the data root, the loader is started on it, and tests write their fixture
// files into it. startTemp makes a fresh temporary folder (removed again by
// stop); startAt uses one the test owns.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/kyFile.h"
#include "platform/plFile.h"

namespace uitest {

struct DataFolder {
  void startTemp() {
    char tmpl[] = "/tmp/uiTestDataXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root = tmpl;
    owned = true;
    startLoader();
  }
  void startAt(const std::string& dir) {
    root = dir;
    owned = false;
    startLoader();
  }
  void stop() {
    kyFileSysTerm();
    plDataRootSet(nullptr);
    if (owned) std::filesystem::remove_all(root);
    owned = false;
  }

  // Writes a file at a path relative to the folder, making its folders.
  void write(const std::string& rel, const std::vector<uint8_t>& bytes) const {
    std::filesystem::create_directories((root / rel).parent_path());
    std::ofstream(root / rel, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  std::filesystem::path root;
  bool owned = false;

 private:
  void startLoader() {
    plDataRootSet(root.c_str());
    kyFileSysInit(0, 128, 128, 4);
  }
};

}  // namespace uitest
