#include "shell/gsSysSettings.h"

#include "framework/kyUserConfig.h"

namespace {
void gsLanguageLoad();
}  // namespace

uint16_t gsButtonDecide = 0x1000;
uint16_t gsButtonCancel = 0x2000;
uint16_t gsButtonUp = 0x0001;
uint16_t gsButtonDown = 0x0002;
uint16_t gsButtonLeft = 0x0004;
uint16_t gsButtonRight = 0x0008;
int32_t gsRegion = 0;
int32_t gsLanguage = kGsLangEnglish;
int32_t gsButtonLayout = 1;
int32_t gsNoticeSkip = 0;

namespace {

// Indexed by the configuration's "Language" value.
constexpr int32_t kLanguageByConfig[] = {
    kGsLangEnglish, kGsLangGerman, kGsLangSpanish, kGsLangFrench, kGsLangItalian, kGsLangJapanese,
};
static_assert(sizeof kLanguageByConfig / sizeof kLanguageByConfig[0] == kKyLanguageCount);

void setButtons() {
  gsButtonDecide = 0x1000;
  gsButtonCancel = 0x2000;
  gsButtonUp = 0x0001;
  gsButtonDown = 0x0002;
  gsButtonLeft = 0x0004;
  gsButtonRight = 0x0008;
  gsButtonLayout = 1;
}

}  // namespace

int32_t gsLanguageFromConfig(int32_t value, bool present) {
  if (!present || value < 0 || value >= kKyLanguageCount) return kGsLangEnglish;
  return kLanguageByConfig[value];
}

void gsSysDefaults() {
  setButtons();
  gsRegion = 1;
  gsLanguage = kGsLangEnglish;
  gsLanguageLoad();
  // Set a second time on purpose: the language load must not be able to
  // leave other masks behind.
  setButtons();
}

namespace {
// Region 2 and the notice flag cleared, then the language from
// Config/UserConfig.cfg (English when the file is missing or unreadable).
void gsLanguageLoad() {
  gsRegion = 2;
  gsNoticeSkip = 0;
  KY_USER_CONFIG config;
  if (kyUserConfigLoad(&config) == 1) {
    gsLanguage = gsLanguageFromConfig(config.language, config.hasLanguage);
  } else {
    gsLanguage = kGsLangEnglish;
  }
}
}  // namespace
