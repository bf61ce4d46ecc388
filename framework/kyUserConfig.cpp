#include "framework/kyUserConfig.h"

#include <climits>
#include <cstdint>
#include <string>

#include "framework/kyConfigXml.h"
#include "framework/kyDebug.h"
#include "platform/plDebug.h"
#include "platform/plHostFile.h"

namespace {

int gLanguage = -1;  // -1 while not read
std::string gDirSaid;  // the configuration folder last named

// The longest name of a file in the folder, with its end.
constexpr size_t kConfigNameMax = sizeof "UserConfig.cfg";

// Loads the file; *result and *why say why it was not.
int configLoad(KY_USER_CONFIG* out, PlReadResult* result, std::string* path, std::string* why) {
  *out = KY_USER_CONFIG{};
  std::string bytes;
  *result = PlReadResult::kUnreadable;
  *why = "the current folder cannot be read";
  if (!kyUserConfigDir(path)) return 0;
  *path += "UserConfig.cfg";
  *result = plReadWholeFile(*path, kKyConfigMaxBytes, &bytes, why);
  if (*result != PlReadResult::kOk) return 0;
  const char* parseWhy = nullptr;
  if (kyUserConfigParse(bytes.data(), bytes.size(), out, &parseWhy)) return 1;
  // Parsed but refused: no longer a read problem.
  *result = PlReadResult::kUnreadable;
  *why = parseWhy ? parseWhy : "not a configuration document";
  return 0;
}

}  // namespace

bool kyUserConfigParse(const char* bytes, size_t size, KY_USER_CONFIG* out, const char** why) {
  *out = KY_USER_CONFIG{};
  tinyxml2::XMLDocument doc;
  const char* refused = nullptr;
  const tinyxml2::XMLElement* root = kyConfigXmlRoot(bytes, size, &doc, &refused);
  if (why) *why = refused;
  if (!root) return false;
  kyConfigXmlInt(root, "FullScreen", &out->fullScreen);
  kyConfigXmlInt(root, "Res", &out->res);
  kyConfigXmlInt(root, "Width", &out->width);
  kyConfigXmlInt(root, "Height", &out->height);
  kyConfigXmlInt(root, "RefreshRate", &out->refreshRate);
  kyConfigXmlInt(root, "Display", &out->display);
  // A size of 0 or less would make no window and divide by zero in the
  // aspect test; one good side alone is no size anyone asked for.
  if (out->width <= 0 || out->height <= 0) {
    out->width = kKyConfigDefaultWidth;
    out->height = kKyConfigDefaultHeight;
  }
  int32_t lang = -1;
  kyConfigXmlInt(root, "Language", &lang);
  if (lang >= 0 && lang < kKyLanguageCount) {
    out->language = lang;
    out->hasLanguage = true;
  }
  return true;
}

bool kyUserConfigDir(std::string* out) {
  std::string dir;
  if (!plCurrentDir(&dir)) {
    kyDebugPrintf("Failure to get the path!!! \n");
    return false;
  }
  dir += "/Config/";
  // Said once for each folder: the configuration is read several times as
  // the program starts. The path may be longer than any formatting buffer:
  // written in pieces.
  if (dir != gDirSaid) {
    gDirSaid = dir;
    plDebugOutput("The user dir is :");
    plDebugOutput(dir.c_str());
    plDebugOutput("\n");
  }
  // The system opens no path longer than PATH_MAX; the same folder is then
  // reached from the current one.
  if (dir.size() + kConfigNameMax > PATH_MAX) dir = "./Config/";
  if (!plDirExists(dir)) plMakeDir(dir);
  *out = dir;
  return true;
}

int kyUserConfigLoad(KY_USER_CONFIG* out) {
  PlReadResult result;
  std::string path, why;
  return configLoad(out, &result, &path, &why);
}

void kyUserConfigRead(int32_t* width, int32_t* height, int32_t* refreshRate, uint32_t* flags) {
  KY_USER_CONFIG cfg;
  PlReadResult result;
  std::string path, why;
  if (configLoad(&cfg, &result, &path, &why)) {
    kyDebugPrintf("Succeed to load the user config file! \n");
    if (cfg.fullScreen != 0) *flags |= 0x1;
  } else if (result == PlReadResult::kNotAFile) {
    plDebugOutput(path.c_str());
    plDebugOutput(" is not a regular file; the default settings are used.\n");
  } else if (result == PlReadResult::kMissing) {
    // The first run has no file yet: nothing failed.
    plDebugOutput(path.c_str());
    plDebugOutput(" does not exist yet; the default settings are used.\n");
  } else {
    // One line, in pieces: the path may be longer than any formatting buffer.
    plDebugOutput("Failure to load the user config file! ");
    plDebugOutput(path.empty() ? "UserConfig.cfg" : path.c_str());
    plDebugOutput((": " + why + "; the default settings are used.\n").c_str());
  }
  *width = cfg.width;
  *height = cfg.height;
  *refreshRate = cfg.refreshRate;
}

int32_t kyUserConfigAdapter() {
  KY_USER_CONFIG cfg;
  kyUserConfigLoad(&cfg);
  return cfg.display;
}

int kyUserLanguage() {
  if (gLanguage >= 0) return gLanguage;
  KY_USER_CONFIG cfg;
  if (kyUserConfigLoad(&cfg) && cfg.hasLanguage) {
    gLanguage = cfg.language;
    return gLanguage;
  }
  return 0;
}

void kyUserLanguageReset() {
  gLanguage = -1;
}
