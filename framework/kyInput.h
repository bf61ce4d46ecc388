// Pads and keyboard as start-up and the frame step call them, and the input
// configuration the pad step follows (framework/kyPad.h has the records,
// framework/kyKeyboard.h the keyboard).
#pragma once

#include "framework/kyInputConfig.h"

// Reads Keyboard.cfg, takes its pads, vibrate settings and key rows, and sets
// up the four pad records.
void kyInputInit();
// The pad step on the four records; once per frame, before kyKeyboardUpdate.
void kyInputUpdate();

// Input on or off; the window switches it off when it loses the focus. While
// off no pad or key is read: buttons, sticks and triggers read as 0 (held
// buttons give a release edge) and the connected bits stay as they were.
void kyInputSetEnabled(int on);
int kyInputEnabled();

// The pad player 0 or 1 uses (-1: the keyboard); -1 for any other player.
int kyInputPadIndex(int player);
// 1 when the player, on a pad, also plays on the default keyboard map.
int kyInputDefaultKeys(int player);
// The player's vibrate setting, 0 or 1 (0 for any other player).
int kyInputVibrateSetting(int player);
// 1 when player 1 plays on the keyboard (menus show key prompts then): a
// player configured on the keyboard; or a player on a pad who also has the
// default keys, while no pad answers or the keys were the last device he
// used. Before the first pad step a pad is taken to be there.
int kyInputIsKeyboard();
// What the pad step saw of a player's devices this frame: whether the pad
// answered, and whether the pad or the keys gave any input (a button, a
// trigger or a stick past its threshold). The last device used is the one
// that alone gave input; a frame where both or neither did changes nothing.
void kyInputNoteDevices(int player, bool padAttached, bool padUsed, bool keysUsed);
// The player's 16 key rows.
const KY_KEY_ROW* kyInputKeyRows(int player);
// Sets the configuration as Keyboard.cfg would (tests, and a later
// configuration screen).
void kyInputConfigSet(const KY_INPUT_CONFIG& config, const KY_KEY_ROW rows[kKyKeyRowCount]);
