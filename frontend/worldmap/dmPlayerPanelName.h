// The names on the world map's player panels and name plates.
#pragma once
#include <cstdint>

// 16 characters and the terminator.
inline constexpr int kDmPanelNameSize = 17;

// Fills out (kDmPanelNameSize bytes, cleared first) with the name shown for
// player slot `slot` (the player's pad index): empty for a slot outside 0 to
// 3; the guest word of the language for the sub player's slot ("GUEST" in
// languages 0 and 1, "INVIT", "OSPITE", "GAST", "INVITADO"); the signed-in
// player's persona name for the others, cut to 16 bytes and always
// terminated. The "PC CTRL" text is never shown: the persona name stands for
// every slot that is not the sub player's.
void dmPlayerPanelName(char* out, int slot);
