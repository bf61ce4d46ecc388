/*
 * Keeps a bounded copy of a player's name and records it into a font for drawing.
 */
#include "frontend/worldmap/dmNamePlate.h"

#include <cstring>

#include "ui/dmText.h"

void dmNamePlate::SetName(const char* name) {
  // Clearing the whole buffer supplies the terminator, as the loop stops one byte short of the
  // end.
  std::memset(name_, 0, sizeof name_);
  if (!name) return;
  for (int n = 0; n < kDmPanelNameSize - 1 && name[n] != '\0'; ++n) name_[n] = name[n];
}

void dmNamePlate::FillFor(int slot) { dmPlayerPanelName(name_, slot); }

void dmNamePlate::DrawName(dmMapFont* font, const DM_TEXT_POS& at, uint32_t colour) const {
  const auto length = static_cast<int32_t>(strnlen(name_, sizeof name_));
  if (!font || length == 0) return;
  font->SetColour(colour);
  dmTextDraw(font, at, DM_TEXT_SPACING{0.0f, 0.0f}, length, name_);
}
