// A name plate: a player's name and icon, as the world map's choice window
// and the lobby show them. The name is at most 16 bytes and always
// terminated, whatever the service handed over; it is drawn through a
// bounded font (dmMapFont), so any byte is safe.
#pragma once
#include <cstdint>

#include "frontend/worldmap/dmMapFont.h"
#include "frontend/worldmap/dmPlayerPanelName.h"
#include "ui/dmPlayerIcon.h"

class dmNamePlate {
 public:
  // Copies at most 16 bytes of name (null: empty), terminated.
  void SetName(const char* name);
  // The panel name of player slot `slot` (dmPlayerPanelName).
  void FillFor(int slot);
  const char* Name() const { return name_; }

  // Records the name centred on `at` in `colour` (packed RGBA) into the
  // font; nothing for an empty name.
  void DrawName(dmMapFont* font, const DM_TEXT_POS& at, uint32_t colour) const;

  dmPlayerIcon icon;

 private:
  char name_[kDmPanelNameSize] = {};
};
