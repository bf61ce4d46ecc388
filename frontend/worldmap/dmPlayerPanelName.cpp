/*
 * Picks the name for a pad slot: a guest word by language for the sub player, otherwise the
 * persona name from a front-end hook.
 */
#include "frontend/worldmap/dmPlayerPanelName.h"

#include <cstring>

#include "framework/kyPad.h"
#include "frontend/dmFrontHooks.h"
#include "shell/gsSysSettings.h"

namespace {

constexpr const char* kDmGuestWords[6] = {"GUEST", "GUEST", "INVIT", "OSPITE", "GAST", "INVITADO"};

// Copies at most size - 1 bytes of text and terminates.
void dmPanelCopy(char* out, int size, const char* text) {
  // Null leaves out as the caller cleared it, so a missing hook gives an empty name.
  if (!text) return;
  int n = 0;
  while (n < size - 1 && text[n] != '\0') {
    out[n] = text[n];
    ++n;
  }
  out[n] = '\0';
}

}  // namespace

void dmPlayerPanelName(char* out, int slot) {
  std::memset(out, 0, kDmPanelNameSize);
  if (slot < 0 || slot > 3) return;
  if (slot == gsSubPadIndex) {
    // A language outside 0 to 5 falls back to entry 1.
    const int lang = gsLanguage >= 0 && gsLanguage < 6 ? gsLanguage : 1;
    dmPanelCopy(out, kDmPanelNameSize, kDmGuestWords[lang]);
    return;
  }
  const DM_FRONT_HOOKS& h = dmFrontHooks();
  dmPanelCopy(out, kDmPanelNameSize, h.personaName ? h.personaName() : nullptr);
}
