#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/kyConfigXml.h"
#include "framework/kyUserConfig.h"
#include "platform/plDebug.h"
#include "tests/support/writers/system/configXmlWriter.h"
#include "tests/support/writers/system/userConfigWriter.h"

namespace {

class UserConfig : public ::testing::Test {
 protected:
  void SetUp() override { kyUserLanguageReset(); }
  void TearDown() override { kyUserLanguageReset(); }
  ScopedTempCwd cwd;
};

struct ReadResult {
  int32_t width = 0, height = 0, refresh = 0;
  uint32_t flags = 0;
  std::string log;
};

// The one line a refused file gives, naming it and what is wrong with it.
std::string failureLine(const std::string& why) {
  char* cwd = getcwd(nullptr, 0);
  const std::string line = std::string("Failure to load the user config file! ") + cwd + "/Config/UserConfig.cfg: " +
                           why + "; the default settings are used.\n";
  std::free(cwd);
  return line;
}

ReadResult readConfig(uint32_t flags = 0) {
  ReadResult r;
  r.flags = flags;
  plDebugCaptureBegin();
  kyUserConfigRead(&r.width, &r.height, &r.refresh, &r.flags);
  r.log = plDebugCaptureEnd();
  return r;
}

TEST_F(UserConfig, MissingFileGivesDefaultsAndOnlyMakesTheFolder) {
  ASSERT_FALSE(std::filesystem::exists("Config"));
  ReadResult r = readConfig();
  EXPECT_EQ(r.width, 1280);
  EXPECT_EQ(r.height, 720);
  EXPECT_EQ(r.refresh, 60);
  EXPECT_EQ(r.flags, 0u);
  EXPECT_EQ(kyUserConfigAdapter(), 0);
  EXPECT_EQ(kyUserLanguage(), 0);
  // A first run has no file: one line says so, no failure; the folder is
  // named once however often the configuration is read.
  const std::string dir = cwd.path() + "/Config/";
  EXPECT_EQ(r.log, "The user dir is :" + dir + "\n" + dir +
                       "UserConfig.cfg does not exist yet; the default settings are used.\n");
  plDebugCaptureBegin();
  EXPECT_EQ(kyUserConfigAdapter(), 0);
  EXPECT_EQ(plDebugCaptureEnd(), "");
  // The folder is made; the file is never written.
  ASSERT_TRUE(std::filesystem::is_directory("Config"));
  EXPECT_TRUE(std::filesystem::is_empty("Config"));
}

// A named pipe, a folder or a device in the file's place is never opened as
// one (a pipe without a writer would hold the read for ever): one line
// names it, and the defaults are used.
TEST_F(UserConfig, NoRegularFileInItsPlaceGivesTheDefaultsWithALineNamingIt) {
  const std::string file = cwd.path() + "/Config/UserConfig.cfg";
  const struct {
    const char* what;
    void (*make)(const std::string&);
  } cases[] = {
      {"named pipe", [](const std::string& f) { ASSERT_EQ(mkfifo(f.c_str(), 0600), 0); }},
      {"folder", [](const std::string& f) { std::filesystem::create_directory(f); }},
      {"device", [](const std::string& f) { std::filesystem::create_symlink("/dev/zero", f); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::create_directories(cwd.path() + "/Config");
    c.make(file);
    ReadResult r = readConfig(0x40);
    EXPECT_EQ(r.width, 1280);
    EXPECT_EQ(r.flags, 0x40u);
    EXPECT_NE(r.log.find(file + " is not a regular file; the default settings are used.\n"), std::string::npos)
        << r.log;
    std::filesystem::remove_all(file);
  }
}

TEST_F(UserConfig, ReadsEveryValue) {
  writeUserConfig({.fullScreen = "1", .res = "3", .width = "1024", .height = "768", .refreshRate = "75",
                   .display = "2", .language = "4"});
  ReadResult r = readConfig(0x40);
  EXPECT_EQ(r.width, 1024);
  EXPECT_EQ(r.height, 768);
  EXPECT_EQ(r.refresh, 75);
  EXPECT_EQ(r.flags, 0x41u);  // "FullScreen" adds 0x1, keeps the rest
  EXPECT_NE(r.log.find("Succeed to load the user config file! \n"), std::string::npos);
  EXPECT_EQ(kyUserConfigAdapter(), 2);
  EXPECT_EQ(kyUserLanguage(), 4);

  KY_USER_CONFIG cfg;
  ASSERT_EQ(kyUserConfigLoad(&cfg), 1);
  EXPECT_EQ(cfg.res, 3);
}

TEST_F(UserConfig, FullScreenZeroNeverClearsTheFlag) {
  writeUserConfig({.fullScreen = "0"});
  EXPECT_EQ(readConfig(0x1).flags, 0x1u);
}

TEST_F(UserConfig, MalformedFilesGiveTheDefaults) {
  const char* docs[] = {
      "",
      "not xml at all",
      "<?xml version=\"1.0\" ?>\n",                      // no root element
      "<UserConfig Width=\"1024\" Height=\"768\"",      // cut short
      "<UserConfig Width=\"1024\" Height=\"768\"></Other>",  // mismatched end tag
      "<UserConfig Width=\"1024\" Width=\"800\" />",    // duplicate attribute
      "\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR",                 // some other file's bytes
  };
  for (const char* doc : docs) {
    SCOPED_TRACE(doc);
    writeUserConfigText(doc);
    ReadResult r = readConfig();
    EXPECT_EQ(r.width, 1280);
    EXPECT_EQ(r.height, 720);
    EXPECT_EQ(r.refresh, 60);
    EXPECT_NE(r.log.find(failureLine("not a well-formed document")), std::string::npos) << r.log;
  }
}

// Damaged or hostile files take the missing-file path: defaults and the one
// failure message, every time the file is read, and the file is left alone.
TEST_F(UserConfig, DamagedFilesGiveTheDefaultsWithOneMessage) {
  const std::string good = userConfigXml({.fullScreen = "1", .width = "1024", .height = "768"});
  const struct {
    const char* what;
    std::string text;
    const char* why;
  } cases[] = {
      {"deeply nested", configXmlNested(5000), "elements nested too deeply"},
      {"a few hundred kilobytes nested", configXmlNested(60000), "larger than 65536 bytes"},
      {"one byte over the size cap", configXmlPaddedTo(good, kKyConfigMaxBytes + 1), "larger than 65536 bytes"},
      {"cut inside a character", configXmlCutInsideCharacter(good), "not a well-formed document"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    writeUserConfigText(c.text);
    ReadResult r = readConfig();
    EXPECT_EQ(r.width, 1280);
    EXPECT_EQ(r.height, 720);
    EXPECT_EQ(r.flags, 0u);
    const std::string failure = failureLine(c.why);
    const size_t at = r.log.find(failure);
    ASSERT_NE(at, std::string::npos) << r.log;
    EXPECT_EQ(r.log.find(failure, at + 1), std::string::npos) << r.log;
    // Read from an exact-size buffer, so reading past the end would show.
    const std::vector<char> bytes(c.text.begin(), c.text.end());
    KY_USER_CONFIG cfg;
    EXPECT_FALSE(kyUserConfigParse(bytes.data(), bytes.size(), &cfg));
    EXPECT_EQ(cfg.width, 1280);
  }
  // The cap itself is generous: a well-formed file of exactly that size is read.
  writeUserConfigText(configXmlPaddedTo(good, kKyConfigMaxBytes));
  ReadResult r = readConfig();
  EXPECT_EQ(r.width, 1024);
  EXPECT_EQ(r.flags, 0x1u);
}

TEST_F(UserConfig, BadSizesFallBackToTheDefaultSize) {
  struct Case {
    const char* width;
    const char* height;
    int32_t wantWidth, wantHeight;
  };
  const Case cases[] = {
      {"0", "768", 1280, 720},
      {"1024", "0", 1280, 720},
      {"-1024", "768", 1280, 720},
      {"1024", "-1", 1280, 720},
      {"abc", "768", 1280, 768},            // not a number: that value is missing
      {"99999999999", "768", 1280, 768},    // beyond 32 bits: missing, not wrapped
      {"1024px", "768", 1024, 768},         // leading digits count
      {"1", "1", 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.width) + " x " + c.height);
    writeUserConfig({.width = c.width, .height = c.height});
    ReadResult r = readConfig();
    EXPECT_EQ(r.width, c.wantWidth);
    EXPECT_EQ(r.height, c.wantHeight);
  }
}

TEST_F(UserConfig, LanguageIsKeptOnceValidAndReadAgainWhileNot) {
  writeUserConfig({.language = "7"});
  EXPECT_EQ(kyUserLanguage(), 0);  // out of range counts as missing
  writeUserConfig({.language = "3"});
  EXPECT_EQ(kyUserLanguage(), 3);  // read again
  writeUserConfig({.language = "1"});
  EXPECT_EQ(kyUserLanguage(), 3);  // kept
  kyUserLanguageReset();
  std::filesystem::remove("Config/UserConfig.cfg");
  EXPECT_EQ(kyUserLanguage(), 0);
  writeUserConfig({.language = "-1"});
  EXPECT_EQ(kyUserLanguage(), 0);
  writeUserConfig({.language = "5"});
  EXPECT_EQ(kyUserLanguage(), 5);
}

// A folder path far longer than any fixed buffer still names the right file.
TEST_F(UserConfig, LongFolderPathReadsItsOwnFile) {
  std::string deep(120, 'a');
  deep.append("/").append(120, 'b');
  std::filesystem::create_directories(deep);
  ASSERT_EQ(chdir(deep.c_str()), 0);
  writeUserConfig({.width = "1024", .height = "768"});
  ReadResult r = readConfig();
  EXPECT_EQ(r.width, 1024);
  EXPECT_EQ(r.height, 768);
  EXPECT_NE(r.log.find(deep + "/Config/\n"), std::string::npos);
}

// A current folder whose path is longer than the system opens by name
// still has its own file read, through the folder's name relative to it.
TEST_F(UserConfig, PathBeyondTheSystemLimitStillReadsItsOwnFile) {
  const std::string part(200, 'd');
  int depth = 0;
  for (; depth < 25; ++depth) {  // 25 x 201 characters: past PATH_MAX (4096)
    ASSERT_EQ(mkdir(part.c_str(), 0777), 0);
    ASSERT_EQ(chdir(part.c_str()), 0);
  }
  writeUserConfig({.width = "1024", .height = "768"});
  ReadResult r = readConfig();
  EXPECT_EQ(r.width, 1024);
  EXPECT_EQ(r.height, 768);
  EXPECT_EQ(r.log.find("Failure"), std::string::npos) << r.log;
  std::remove("Config/UserConfig.cfg");
  // Back up and remove the chain by relative names (too long to name whole).
  for (int i = 0; i < depth; ++i) {
    rmdir("Config");
    ASSERT_EQ(chdir(".."), 0);
    ASSERT_EQ(rmdir(part.c_str()), 0);
  }
}

TEST(UserConfigParse, ReadsFromBytes) {
  KY_USER_CONFIG cfg;
  std::string doc = userConfigXml({.width = "800", .height = "600", .display = "1", .language = "2"});
  ASSERT_TRUE(kyUserConfigParse(doc.data(), doc.size(), &cfg));
  EXPECT_EQ(cfg.width, 800);
  EXPECT_EQ(cfg.height, 600);
  EXPECT_EQ(cfg.refreshRate, 60);
  EXPECT_EQ(cfg.display, 1);
  EXPECT_TRUE(cfg.hasLanguage);
  EXPECT_EQ(cfg.language, 2);
  // Bytes that stop before the end of the document are not a document.
  EXPECT_FALSE(kyUserConfigParse(doc.data(), doc.size() / 2, &cfg));
  EXPECT_EQ(cfg.width, 1280);
}

}  // namespace
