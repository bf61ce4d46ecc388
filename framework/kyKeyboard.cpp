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
  // A failed read leaves every key up, and the device is opened anew next
  // frame (the input backend it was opened on may have gone with a
  // shut-down, and a later start-up in the process brings another).
  if (!gOpened || !plKeyboardRead(gKeys)) {
    std::memset(gKeys, 0, sizeof gKeys);
    gOpened = false;
  }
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

namespace {

template <typename RowOf>
uint16_t keyboardButtonsOf(int count, RowOf rowOf) {
  uint32_t bits = 0;
  bool left = false, right = false;
  for (int i = 0; i < count; ++i) {
    const KY_KEY_ROW& row = rowOf(i);
    if (!kyKeyboardKeyDown(row.key)) continue;
    if (row.bits == kKyPadLeft) {
      left = true;
    } else if (row.bits == kKyPadRight) {
      right = true;
    } else {
      bits |= row.bits;
    }
  }
  if (right) {
    bits |= kKyPadRight;
  } else if (left) {
    bits |= kKyPadLeft;
  }
  return static_cast<uint16_t>(bits);
}

}  // namespace

uint16_t kyKeyboardButtons(const KY_KEY_ROW rows[kKyKeyRowsPerPlayer]) {
  return keyboardButtonsOf(kKyKeyRowsPerPlayer, [rows](int i) -> const KY_KEY_ROW& { return rows[i]; });
}

uint16_t kyKeyboardDefaultButtons() {
  return keyboardButtonsOf(kKyKeyDefaultRowCount, [](int i) -> const KY_KEY_ROW& { return kyKeyDefaultRows[i].row; });
}
