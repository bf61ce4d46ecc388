// UserConfig.cfg as start-up reads it: the document is parsed from its
// bytes into the display size, refresh rate, adapter and language that the
// display and the text then use.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "framework/kyUserConfig.h"
#include "fuzz/fuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kFuzzMaxInput) return 0;
  FuzzInput input;
  // An exact copy: the reader gets no terminating NUL to lean on.
  const std::vector<char> bytes(data, data + size);
  KY_USER_CONFIG config;
  kyUserConfigParse(bytes.data(), bytes.size(), &config);
  if (config.width <= 0 || config.height <= 0 ||
      (config.hasLanguage && (config.language < 0 || config.language >= kKyLanguageCount))) {
    std::fprintf(stderr, "user config fault: %d x %d, language %d\n", config.width, config.height, config.language);
    std::abort();
  }
  return 0;
}
