// Keyboard.cfg as start-up reads it: the document is parsed from its bytes,
// and the rows it gives are then read every frame to build each player's
// buttons from the keyboard.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "framework/kyInputConfig.h"
#include "framework/kyKeyboard.h"
#include "fuzz/fuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kFuzzMaxInput) return 0;
  FuzzInput input;
  // An exact copy: the reader gets no terminating NUL to lean on.
  const std::vector<char> bytes(data, data + size);
  KY_INPUT_CONFIG config{};
  KY_KEY_ROW rows[kKyKeyRowCount];
  kyInputConfigParse(bytes.data(), bytes.size(), &config, rows);
  for (int p = 0; p < kKyInputPlayers; ++p) {
    if (config.vibrate[p] != 0 && config.vibrate[p] != 1) {
      std::fprintf(stderr, "keyboard config fault: vibrate %d\n", config.vibrate[p]);
      std::abort();
    }
  }
  kyKeyboardUpdate();
  for (int p = 0; p < kKyInputPlayers; ++p) kyKeyboardButtons(rows + p * kKyKeyRowsPerPlayer);
  for (const KY_KEY_ROW& r : rows) kyKeyboardKeyDown(r.key);
  return 0;
}
