// The frame hit lists and the hit pass.
#include <algorithm>
#include <cstring>

#include "game/objects/gmHitBox.h"
#include "game/objects/gmHitBox_local.h"
#include "game/objects/gmObjSys.h"

// Collects the boxes registered during a frame and, in the next pass, pairs them by group and runs
// their callbacks. Two lists swap roles: gmHitBoxRegister appends to one while gmHitPass tests the
// other, and the swap ending the pass sorts the newly filled list so that each group is one
// contiguous run. Flags saved for each hit, together with a cancel byte, let gmHitCancel undo the
// hit's flags from inside a callback. The lists hold bare pointers, so gmHitListsForget has to be
// called before a box's memory goes.
uint8_t gmEvtFlags[kGmEvtFlagCount];

namespace {

// The group is copied so that the sorted runs and their counts stay right even when box->group
// changes after registration.
struct HitEntry {
  GM_HIT_BOX* box;  // null once dropped or forgotten
  uint8_t group;    // as registered
};

struct HitList {
  HitEntry entries[kGmHitListMax];
  int32_t count;
  uint8_t groupCount[kGmHitGroups];
  // Collected at registration. A target group added to hitGroups later is not tested unless
  // another box of the same group already attacks it.
  uint16_t groupMask[kGmHitGroups];  // groups the group's boxes attack
  int32_t groupStart[kGmHitGroups];  // tested list: where each group's run begins
};

HitList gHitLists[2];
int gHitFilling;  // index of the list being filled

// The tested list's world rectangles, each worked out once for as long as
// nothing can have moved a box: until the next callback (which may move
// or change any object) or the next pass.
struct HitRectSeen {
  GM_HIT_RECT rect;
  uint32_t era;  // gHitEra when worked out
};
HitRectSeen gHitRects[kGmHitListMax];
uint32_t gHitEra;

void hitEraNext() {
  // Era 0 is kept for "not worked out". When the counter wraps, the old stamps are cleared so that
  // none can match a new era by chance.
  if (++gHitEra == 0) {
    for (HitRectSeen& r : gHitRects) r.era = 0;
    gHitEra = 1;
  }
}

const GM_HIT_RECT& hitRectOf(const HitList& list, const HitEntry& e) {
  // The cache slot is the entry's position, so the list must be the tested one and its entries
  // must not move during a pass.
  HitRectSeen& seen = gHitRects[&e - list.entries];
  if (seen.era != gHitEra) {
    seen.rect = gmHitBoxWorldRect(e.box);
    seen.era = gHitEra;
  }
  return seen.rect;
}
// The current hit: both boxes' flags before it, and the cancel byte.
GM_HIT_BOX* gHitSavedBox[2];
uint32_t gHitSavedFlags[2];
// An alias of entry 15, so code that clears or sets the whole flag array also touches the cancel
// state.
uint8_t& gHitCancelled = gmEvtFlags[kGmEvtHitCancel];

HitList& hitFilling() {
  return gHitLists[gHitFilling];
}
HitList& hitTested() {
  return gHitLists[gHitFilling ^ 1];
}

bool hitOwnerDying(const GM_HIT_BOX* box) {
  return box->owner && (box->owner->flags & (kGmObjDefeated | kGmObjKill));
}

// Drops a box from the rest of the pass; a box that hit keeps that as 0x200.
void hitDrop(HitEntry& e) {
  GM_HIT_BOX* box = e.box;
  // The sweep at the end of gmHitPass skips null entries, so the mark has to be converted before
  // the box leaves the list.
  if (box->flags & kGmHitHitNow) box->flags = (box->flags & ~kGmHitHitNow) | kGmHitHasHit;
  e.box = nullptr;
}

bool hitRefused(GM_HIT_BOX* a, GM_HIT_BOX* d) {
  // An attacker's mark becomes kGmHitHasHit only at its drop or at the end of the pass, so a
  // staying attacker can still hit several defenders within one pass.
  if ((a->flags & kGmHitHasHit) && (d->flags & kGmHitWasHit)) return true;
  // At least one attack bit must be outside the guard: 0x3 against 0x1 leaves 0x2 and passes,
  // while an attackMask of 0 is refused by everyone.
  if (!(a->attackMask & ~d->guardMask)) return true;
  if (a->strength < d->resistance) return true;
  if (a->accept) {
    const bool accepted = a->accept(a, d);
    // An accept function may move objects, so the rectangles worked out so far are given up even
    // when it refuses.
    hitEraNext();
    if (!accepted) return true;
  }
  if (d->accept) {
    const bool accepted = d->accept(d, a);
    hitEraNext();
    if (!accepted) return true;
  }
  return false;
}

// One side of a hit: the contact mark and the callback. False when the
// callback cancelled the hit.
bool hitSide(GM_HIT_BOX* self, GM_HIT_BOX* other, GM_HIT_FUNC callback) {
  const bool once = (self->flags & kGmHitOnce) != 0;
  if (!(once && (self->flags & kGmHitContact))) {
    // Set before the callback so that gmHitCancel, restoring the saved flags, takes the contact
    // mark away again.
    if (once) self->flags |= kGmHitContact;
    if (callback) {
      callback(self, other);
      hitEraNext();
    }
    if (gHitCancelled) {
      gHitCancelled = 0;
      return false;
    }
  }
  if (once) self->flags |= kGmHitTouched;
  return true;
}

// Resolves a pair that overlaps; true when it counts as a hit.
bool hitResolve(GM_HIT_BOX* a, GM_HIT_BOX* d) {
  if (hitRefused(a, d)) return false;
  gHitSavedBox[0] = a;
  gHitSavedBox[1] = d;
  // Saved before any mark of this hit is set; these are the values gmHitCancel puts back.
  gHitSavedFlags[0] = a->flags;
  gHitSavedFlags[1] = d->flags;
  gHitCancelled = 0;
  // A no-mark or once flag on either box suppresses the mark for the pair, not just for its own
  // side.
  const uint32_t both = a->flags | d->flags;
  if (!(both & (kGmHitNoAttackMark | kGmHitOnce))) a->flags |= kGmHitHitNow;
  if (!(both & (kGmHitNoDefenceMark | kGmHitOnce))) d->flags |= kGmHitWasHit;
  // A cancel in onAttack means onDefence is not called. After a cancel by either side the pair is
  // no hit, so neither box is dropped and the attacker goes on to the next defender.
  if (!hitSide(a, d, a->onAttack)) return false;
  if (!hitSide(d, a, d->onDefence)) return false;
  return true;
}

void hitGroupPass(HitList& list, int g, int h) {
  HitEntry* attackers = list.entries + list.groupStart[g];
  HitEntry* defenders = list.entries + list.groupStart[h];
  for (int32_t i = 0; i < list.groupCount[g]; ++i) {
    HitEntry& ea = attackers[i];
    GM_HIT_BOX* a = ea.box;
    if (!a || (a->flags & kGmHitDisabled) || !(a->flags & kGmHitActive) || !(a->hitGroups & (1u << h)) ||
        hitOwnerDying(a)) {
      continue;
    }
    // Ends as soon as the attacker's own entry is dropped, so a box without kGmHitStay counts at
    // most one hit per entry in a pass.
    for (int32_t j = 0; j < list.groupCount[h] && ea.box; ++j) {
      HitEntry& ed = defenders[j];
      GM_HIT_BOX* d = ed.box;
      // When a group attacks itself both runs are the same, hence the test against a. Boxes
      // sharing an owner never hit each other, but two ownerless boxes can.
      if (!d || d == a || (a->owner && d->owner == a->owner) || ((a->flags | d->flags) & kGmHitDisabled) ||
          !(d->flags & kGmHitActive) || hitOwnerDying(d)) {
        continue;
      }
      if (!((a->flags | d->flags) & kGmHitNoOverlapTest) &&
          !gmHitRectsOverlap(hitRectOf(list, ea), hitRectOf(list, ed))) {
        continue;
      }
      if (!hitResolve(a, d)) continue;
      if (!(a->flags & kGmHitStay)) hitDrop(ea);
      if (!(d->flags & kGmHitStay)) hitDrop(ed);
    }
  }
}

void hitListClear(HitList& list) {
  list.count = 0;
  std::memset(list.groupCount, 0, sizeof(list.groupCount));
  std::memset(list.groupMask, 0, sizeof(list.groupMask));
  std::memset(list.groupStart, 0, sizeof(list.groupStart));
}

void hitForgetIn(HitList& list, const GM_OBJ_WORK* obj, const GM_HIT_BOX* first, uint32_t count) {
  const auto* blockLo = reinterpret_cast<const uint8_t*>(obj);
  const uint8_t* blockHi = obj ? blockLo + obj->workSize : nullptr;
  for (int32_t i = 0; i < list.count; ++i) {
    GM_HIT_BOX* box = list.entries[i].box;
    if (!box) continue;
    const auto* at = reinterpret_cast<const uint8_t*>(box);
    // Boxes stored inside the object's own block are matched by address, whatever owner they name.
    // This reads obj->workSize, so obj must still be readable.
    const bool owned = obj && (box->owner == obj || (at >= blockLo && at < blockHi));
    const bool inArray = first && box >= first && box < first + count;
    // Nulls the entry instead of closing the gap, because a running pass relies on positions for
    // its group runs and cached rectangles.
    if (owned || inArray) list.entries[i].box = nullptr;
  }
}

}  // namespace

void gmHitListsReset() {
  hitListClear(gHitLists[0]);
  hitListClear(gHitLists[1]);
  gHitFilling = 0;
  gHitSavedBox[0] = gHitSavedBox[1] = nullptr;
  gHitSavedFlags[0] = gHitSavedFlags[1] = 0;
  gHitCancelled = 0;
}

void gmHitBoxRegister(GM_HIT_BOX* box) {
  HitList& list = hitFilling();
  if (!(box->flags & kGmHitActive) || box->group >= kGmHitGroups || list.count >= kGmHitListMax) return;
  list.entries[list.count++] = {box, box->group};
  list.groupMask[box->group] |= box->hitGroups;
  ++list.groupCount[box->group];
}

void gmHitListSwap() {
  gHitFilling ^= 1;
  HitList& tested = hitTested();
  // Forgotten entries go; the rest is sorted by group, keeping their order.
  HitEntry* end = std::remove_if(tested.entries, tested.entries + tested.count,
                                 [](const HitEntry& e) { return e.box == nullptr; });
  tested.count = int32_t(end - tested.entries);
  std::stable_sort(tested.entries, end, [](const HitEntry& a, const HitEntry& b) { return a.group < b.group; });
  // Recounted because forgotten entries are still in the counts made at registration. With 3 boxes
  // in group 0 and 2 in group 2, the starts become 0, 3, 3, 5.
  std::memset(tested.groupCount, 0, sizeof(tested.groupCount));
  for (int32_t i = 0; i < tested.count; ++i) ++tested.groupCount[tested.entries[i].group];
  int32_t start = 0;
  for (int g = 0; g < kGmHitGroups; ++g) {
    tested.groupStart[g] = start;
    start += tested.groupCount[g];
  }
  hitListClear(hitFilling());
}

void gmHitPass() {
  // Returns before the swap, so both lists keep their entries while the system is stopped.
  if (gmObjSys.sysFlags & kGmSysStop) return;
  HitList& list = hitTested();
  gHitSavedFlags[0] = gHitSavedFlags[1] = 0;
  gHitCancelled = 0;
  hitEraNext();
  for (int32_t i = 0; i < list.count; ++i) {
    // Touched is cleared first and set again by each contact of this pass. The sweep below then
    // ends the contact of boxes left untouched, so their callback can run again at the next touch.
    if (GM_HIT_BOX* b = list.entries[i].box; b && (b->flags & kGmHitOnce)) b->flags &= ~kGmHitTouched;
  }
  for (int g = 0; g < kGmHitGroups; ++g) {
    for (int h = 0; h < kGmHitGroups; ++h) {
      if (list.groupCount[h] && (list.groupMask[g] & (1u << h))) hitGroupPass(list, g, h);
    }
  }
  for (int32_t i = 0; i < list.count; ++i) {
    GM_HIT_BOX* b = list.entries[i].box;
    if (!b) continue;
    if (b->flags & kGmHitHitNow) b->flags = (b->flags & ~kGmHitHitNow) | kGmHitHasHit;
    if ((b->flags & kGmHitOnce) && !(b->flags & kGmHitTouched)) b->flags &= ~kGmHitContact;
  }
  gmHitListSwap();
}

void gmHitListsForget(const GM_OBJ_WORK* obj, const GM_HIT_BOX* first, uint32_t count) {
  hitForgetIn(gHitLists[0], obj, first, count);
  hitForgetIn(gHitLists[1], obj, first, count);
}

int32_t gmHitListFilled() {
  return hitFilling().count;
}

int32_t gmHitListTested() {
  return hitTested().count;
}

void gmHitCancel(GM_HIT_BOX* attacker, GM_HIT_BOX* defender) {
  for (GM_HIT_BOX* box : {attacker, defender}) {
    for (int k = 0; k < 2; ++k) {
      // Each box is compared with both saved ones, so the argument order does not matter. Flag
      // changes the callback made to these boxes before cancelling are lost too.
      if (box && box == gHitSavedBox[k]) box->flags = gHitSavedFlags[k];
    }
  }
  gHitCancelled = 1;
}
