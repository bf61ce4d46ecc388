#include "framework/kyUserConfig.h"

#include <tinyxml.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "framework/kyDebug.h"
#include "platform/plDebug.h"
#include "platform/plHostFile.h"

namespace {

int gLanguage = -1;  // -1 while not read

// An integer attribute as the XML library reads one (leading digits count,
// "1024px" is 1024), except that a value outside 32 bits counts as missing
// instead of overflowing.
void queryInt(const TiXmlElement* e, const char* name, int32_t* value) {
  const char* text = e->Attribute(name);
  if (!text) return;
  errno = 0;
  char* end = nullptr;
  long long v = std::strtoll(text, &end, 10);
  if (end == text || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return;
  *value = static_cast<int32_t>(v);
}

}  // namespace

bool kyUserConfigParse(const char* bytes, size_t size, KY_USER_CONFIG* out) {
  *out = KY_USER_CONFIG{};
  // TinyXML reads up to a terminating zero; the copy gives it one.
  std::string text(bytes, size);
  TiXmlDocument doc;
  doc.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
  const TiXmlElement* root = doc.RootElement();
  if (doc.Error() || !root) return false;
  queryInt(root, "FullScreen", &out->fullScreen);
  queryInt(root, "Res", &out->res);
  queryInt(root, "Width", &out->width);
  queryInt(root, "Height", &out->height);
  queryInt(root, "RefreshRate", &out->refreshRate);
  queryInt(root, "Display", &out->display);
  // A size of 0 or less would make no window and divide by zero in the
  // aspect test; one good side alone is no size anyone asked for.
  if (out->width <= 0 || out->height <= 0) {
    out->width = kKyConfigDefaultWidth;
    out->height = kKyConfigDefaultHeight;
  }
  int32_t lang = -1;
  queryInt(root, "Language", &lang);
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
  // The path may be longer than any formatting buffer: written in pieces.
  plDebugOutput("The user dir is :");
  plDebugOutput(dir.c_str());
  plDebugOutput("\n");
  if (!plDirExists(dir)) plMakeDir(dir);
  *out = dir;
  return true;
}

int kyUserConfigLoad(KY_USER_CONFIG* out) {
  *out = KY_USER_CONFIG{};
  std::string path;
  std::string bytes;
  if (!kyUserConfigDir(&path)) return 0;
  path += "UserConfig.cfg";
  if (!plReadWholeFile(path, kKyConfigMaxBytes, &bytes)) return 0;
  return kyUserConfigParse(bytes.data(), bytes.size(), out) ? 1 : 0;
}

void kyUserConfigRead(int32_t* width, int32_t* height, int32_t* refreshRate, uint32_t* flags) {
  KY_USER_CONFIG cfg;
  if (kyUserConfigLoad(&cfg)) {
    kyDebugPrintf("Succeed to load the user config file! \n");
    if (cfg.fullScreen != 0) *flags |= 0x1;
  } else {
    kyDebugPrintf("Failure to load the user config file! \n");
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
