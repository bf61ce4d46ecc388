#include "framework/kyKeyboard.h"

#include <cstdlib>
#include <cstring>

#include "framework/kyInput.h"
#include "framework/kyPad.h"
#include "platform/plInput.h"

namespace {

uint8_t gKeys[kPlScancodeCount];
bool gOpened = false;

// The keyboard device goes at process exit.
const int gReleaseAtExit = std::atexit(kyKeyboardRelease);

}  // namespace

void kyKeyboardUpdate() {
  if (!kyInputEnabled()) {
    std::memset(gKeys, 0, sizeof gKeys);
    return;
  }
  if (!gOpened) gOpened = plKeyboardOpen();
  // A failed read leaves every key up.
  if (!gOpened || !plKeyboardRead(gKeys)) std::memset(gKeys, 0, sizeof gKeys);
}

int kyKeyboardKeyDown(int keyIndex) {
  const int scancode = plKeyIndexScancode(keyIndex);
  return scancode != 0 && gKeys[scancode] ? 1 : 0;
}

void kyKeyboardRelease() {
  if (gOpened) plKeyboardClose();
  gOpened = false;
  std::memset(gKeys, 0, sizeof gKeys);
}

uint16_t kyKeyboardButtons(const KY_KEY_ROW rows[kKyKeyRowsPerPlayer]) {
  uint32_t bits = 0;
  bool left = false, right = false;
  for (int i = 0; i < kKyKeyRowsPerPlayer; ++i) {
    if (!kyKeyboardKeyDown(rows[i].key)) continue;
    if (rows[i].bits == kKyPadLeft) {
      left = true;
    } else if (rows[i].bits == kKyPadRight) {
      right = true;
    } else {
      bits |= rows[i].bits;
    }
  }
  if (right) {
    bits |= kKyPadRight;
  } else if (left) {
    bits |= kKyPadLeft;
  }
  return static_cast<uint16_t>(bits);
}
