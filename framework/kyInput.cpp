/*
 * Keeps the input configuration in use and what each player's devices last did, and answers
 * queries from the two. kyInputInit loads the configuration and sets up the pads; kyInputUpdate
 * then runs the pad step. kyInputNoteDevices records the device state from which kyInputIsKeyboard
 * decides.
 */
#include "framework/kyInput.h"

#include <atomic>

#include "framework/kyPad.h"

namespace {

// The defaults until Keyboard.cfg is read.
struct InputConfig {
  KY_INPUT_CONFIG config;
  KY_KEY_ROW rows[kKyKeyRowCount];
  // Filled on construction, so the getters have a usable configuration before kyInputInit runs.
  InputConfig() { kyInputConfigDefaults(&config, rows); }
};
InputConfig gInput;
KY_INPUT_CONFIG& gInputConfig = gInput.config;
KY_KEY_ROW* const gRows = gInput.rows;
// Written by the window procedure; read by the pad step (same thread today).
std::atomic<int> gEnabled{1};

// A player's devices as the pad step last saw them (game thread).
struct Devices {
  bool padAttached = true;
  bool keysLast = false;
};
Devices gDevices[kKyInputPlayers];

bool validPlayer(int player) {
  return player >= 0 && player < kKyInputPlayers;
}

}  // namespace

void kyInputInit() {
  kyInputConfigLoad(&gInputConfig, gRows);
  for (Devices& d : gDevices) d = Devices{};
  kyPadInit(kyPads, kKyPadCount);
}

void kyInputUpdate() {
  kyPadUpdate(kyPads, kKyPadCount);
}

void kyInputSetEnabled(int on) {
  gEnabled.store(on ? 1 : 0);
}

int kyInputEnabled() {
  return gEnabled.load();
}

int kyInputPadIndex(int player) {
  return validPlayer(player) ? gInputConfig.padIndex[player] : -1;
}

int kyInputDefaultKeys(int player) {
  return validPlayer(player) ? gInputConfig.defaultKeys[player] : 0;
}

int kyInputVibrateSetting(int player) {
  return validPlayer(player) ? gInputConfig.vibrate[player] : 0;
}

int kyInputIsKeyboard() {
  if (gInputConfig.padIndex[0] < 0) return 1;
  if (!gInputConfig.defaultKeys[0]) return 0;
  // Groups as (no pad, or keys last) ? 1 : 0; a pad attached with keysLast still false gives 0.
  return !gDevices[0].padAttached || gDevices[0].keysLast ? 1 : 0;
}

void kyInputNoteDevices(int player, bool padAttached, bool padUsed, bool keysUsed) {
  if (!validPlayer(player)) return;
  Devices& d = gDevices[player];
  d.padAttached = padAttached;
  if (padUsed != keysUsed) d.keysLast = keysUsed;
}

const KY_KEY_ROW* kyInputKeyRows(int player) {
  // An invalid player gets player 0's rows rather than null; player 1's begin at row 16.
  return &gRows[(validPlayer(player) ? player : 0) * kKyKeyRowsPerPlayer];
}

void kyInputConfigSet(const KY_INPUT_CONFIG& config, const KY_KEY_ROW rows[kKyKeyRowCount]) {
  gInputConfig = config;
  for (int i = 0; i < kKyKeyRowCount; ++i) gRows[i] = rows[i];
  // Devices seen under the old configuration must not decide kyInputIsKeyboard under the new one.
  for (Devices& d : gDevices) d = Devices{};
}
