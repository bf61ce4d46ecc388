// A persona name as another player's service hands it to the world map: the
// panel name copied from it, then drawn through the map's font, and the raw
// bytes drawn as well (every byte value reaches the glyph table).
#include <string>

#include "frontend/dmFrontHooks.h"
#include "frontend/worldmap/dmMapFont.h"
#include "frontend/worldmap/dmPlayerPanelName.h"
#include "fuzz/fuzzSupport.h"
#include "ui/dmText.h"

namespace {
std::string gFuzzPersona;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kFuzzMaxInput) return 0;
  FuzzInput input;
  gFuzzPersona.assign(reinterpret_cast<const char*>(data), size);
  DM_FRONT_HOOKS hooks{};
  hooks.personaName = [] { return gFuzzPersona.c_str(); };
  dmFrontSetHooks(hooks);
  char name[kDmPanelNameSize];
  dmPlayerPanelName(name, 0);
  dmMapFont font;
  dmTextDraw(&font, DM_TEXT_POS{640, 360, 0}, DM_TEXT_SPACING{0, 0}, kDmPanelNameSize, name);
  font.Flush(0);
  dmTextDraw(&font, DM_TEXT_POS{0, 0, 0}, DM_TEXT_SPACING{1, 1}, static_cast<int32_t>(size),
             reinterpret_cast<const char*>(data));
  font.Flush(0);
  dmFrontSetHooks(DM_FRONT_HOOKS{});
  return 0;
}
