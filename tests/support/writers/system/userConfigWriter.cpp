/*
 * Renders and stores UserConfig.cfg, and gives a test a folder of its own to do it in. The writer
 * uses a path relative to the current folder, so a ScopedTempCwd has to be alive before the write
 * to keep the file out of the real working folder.
 */
#include "tests/support/writers/system/userConfigWriter.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

std::string userConfigXml(const UserConfigFixture& cfg) {
  std::string s = "<?xml version=\"1.0\" ?>\n<UserConfig";
  auto attr = [&s](const char* name, const std::optional<std::string>& v) {
    if (v) s += std::string(" ") + name + "=\"" + *v + "\"";
  };
  attr("FullScreen", cfg.fullScreen);
  attr("Res", cfg.res);
  attr("Width", cfg.width);
  attr("Height", cfg.height);
  attr("RefreshRate", cfg.refreshRate);
  attr("Display", cfg.display);
  attr("Language", cfg.language);
  s += " />\n";
  return s;
}

void writeUserConfigText(const std::string& text) {
  std::filesystem::create_directories("Config");
  std::FILE* f = std::fopen("Config/UserConfig.cfg", "wb");
  if (!f) throw std::runtime_error("cannot write Config/UserConfig.cfg");
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

void writeUserConfig(const UserConfigFixture& cfg) {
  writeUserConfigText(userConfigXml(cfg));
}

ScopedTempCwd::ScopedTempCwd() {
  previous_ = std::filesystem::current_path().string();
  std::string tmpl = (std::filesystem::temp_directory_path() / "kycfgXXXXXX").string();
  // mkdtemp replaces the six X characters in place, so tmpl holds the real folder name only after
  // this call.
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
  std::filesystem::current_path(path_);
}

ScopedTempCwd::~ScopedTempCwd() {
  // The error_code overloads report failures without throwing, which a destructor must not do. The
  // old folder is made current again before the temporary one is removed.
  std::error_code ec;
  std::filesystem::current_path(previous_, ec);
  std::filesystem::remove_all(path_, ec);
}
