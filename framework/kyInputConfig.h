// The input configuration: Keyboard.cfg, an XML file in the configuration
// folder Config under the current directory (framework/kyUserConfig.h).
//
//   <Keyboard>
//     <Player InputWay="0" Vibrate="1">   player 1: 0 = the keyboard, other = a pad
//       <Key index="83"/>                 16 key rows per player, in the order of kyKeyRowBits
//       ...
//     </Player>
//     <Player InputWay="1"> ... </Player> player 2; a missing "Vibrate" repeats player 1's
//   </Keyboard>
//
// Element names are not looked at: the root's child elements are the
// players (the first two count) and their child elements the key rows.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int kKyInputPlayers = 2;
constexpr int kKyKeyRowsPerPlayer = 16;
constexpr int kKyKeyRowCount = kKyInputPlayers * kKyKeyRowsPerPlayer;  // a file has exactly this many
constexpr int32_t kKyNoKey = -1;  // key index of a row that names no key

// One keyboard row: while its key is down the player's record gets its bits.
struct KY_KEY_ROW {
  int32_t key;    // key index 0 to 112 (platform/plInput.h); any other value names no key
  uint32_t bits;  // button bits (framework/kyPad.h)
};

struct KY_INPUT_CONFIG {
  int32_t padIndex[kKyInputPlayers];  // the pad each player uses; -1 = the keyboard
  int32_t vibrate[kKyInputPlayers];   // 0 or 1
  // 1: a player on a pad also plays on the default keyboard map
  // (kyKeyDefaultRows), as player 1 does without a usable Keyboard.cfg.
  int32_t defaultKeys[kKyInputPlayers];
};

// The bits of a player's 16 rows, in row order: up, down, left, right, Y, A,
// X, B, left shoulder, left trigger, left stick press, right shoulder, right
// trigger, right stick press, back, start.
extern const uint16_t kyKeyRowBits[kKyKeyRowsPerPlayer];

// Player 1 on pad 0, player 2 on pad 1, no vibration, and rows that name no
// key.
void kyInputConfigDefaults(KY_INPUT_CONFIG* config, KY_KEY_ROW rows[kKyKeyRowCount]);

// The default keyboard map: arrows or W A S D move, Space or J is A, K is
// B, L is X, I is Y, Q and E the shoulders, Z and C the triggers, Backspace
// or Escape Back (which pauses a stage) and Return Start. Several rows may
// give one button.
struct KY_KEY_DEFAULT_ROW {
  KY_KEY_ROW row;
  const char* name;  // the key's label, for the line that tells the map
};
constexpr int kKyKeyDefaultRowCount = 21;
extern const KY_KEY_DEFAULT_ROW kyKeyDefaultRows[kKyKeyDefaultRowCount];
// "arrows or W A S D move, Space or J = A, ..., Return = Start": the map
// in one line.
const char* kyKeyDefaultMapText();

// Reads a Keyboard.cfg document from bytes. A document with exactly 32 rows
// is taken (when both players are on pads, player 2 moves to pad 1); any
// other document, or bytes that are no document, give the defaults with
// player 1 also on the default keyboard map, and false, with the reason and
// the map on the debug output in one line, which starts with `file` (the
// file's path when it came from one).
bool kyInputConfigParse(const char* bytes, size_t size, KY_INPUT_CONFIG* config, KY_KEY_ROW rows[kKyKeyRowCount],
                        const char* file = "Keyboard.cfg");

// Reads Config/Keyboard.cfg (the defaults, player 1 also on the default
// keyboard map, when it is missing or rejected: the line names the file by
// its path).
// Returns 1 when the file was taken.
int kyInputConfigLoad(KY_INPUT_CONFIG* config, KY_KEY_ROW rows[kKyKeyRowCount]);
