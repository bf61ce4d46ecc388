#include "game/objects/gmSolid.h"

#include "game/objects/gmResTable.h"

namespace {
template <typename T>
void solidProfileRelease(T*& profile, GM_RES_SLOT*& slot, bool borrowed) {
  if (profile) gmResGiveBack(slot, profile, borrowed);
  profile = nullptr;
  slot = nullptr;
}
}  // namespace

void gmSolidProfilesRelease(GM_SOLID* solid) {
  solidProfileRelease(solid->heights, solid->heightsSlot, (solid->flags & kGmSolidHeightsBorrowed) != 0);
  solidProfileRelease(solid->angles, solid->anglesSlot, (solid->flags & kGmSolidAnglesBorrowed) != 0);
  solidProfileRelease(solid->attrs, solid->attrsSlot, (solid->flags & kGmSolidAttrsBorrowed) != 0);
}
