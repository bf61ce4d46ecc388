// Writes UserConfig.cfg documents for tests, and runs a test in a fresh
// current folder so the configuration folder "Config" starts out missing.
//
//   ScopedTempCwd cwd;
//   writeUserConfig({.width = "1024", .height = "768"});
#pragma once
#include <optional>
#include <string>

// Each attribute is written as given when set (any text, so bad values can be
// written too); unset attributes are left out.
struct UserConfigFixture {
  std::optional<std::string> fullScreen{};
  std::optional<std::string> res{};
  std::optional<std::string> width{};
  std::optional<std::string> height{};
  std::optional<std::string> refreshRate{};
  std::optional<std::string> display{};
  std::optional<std::string> language{};
};

// The document: an XML declaration and one root element with the attributes.
std::string userConfigXml(const UserConfigFixture& cfg);
// Writes text as Config/UserConfig.cfg under the current folder (making Config).
void writeUserConfigText(const std::string& text);
void writeUserConfig(const UserConfigFixture& cfg);

// Makes a new empty folder under the system's temporary folder and makes it
// current; the destructor goes back and removes the folder with its contents.
class ScopedTempCwd {
 public:
  ScopedTempCwd();
  ~ScopedTempCwd();
  ScopedTempCwd(const ScopedTempCwd&) = delete;
  ScopedTempCwd& operator=(const ScopedTempCwd&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string previous_;
  std::string path_;
};
