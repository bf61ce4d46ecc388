/*
 * Emits one effect object at a time from an invisible stage object and, for the repeating
 * variants, starts another after a pause. Creation reads the record, picks the variant, pause and
 * depth, and emits the first effect itself. From then on the emitter's state function follows the
 * effect through its handle, while the effect's own main2 hook marks it for removal. Both sides
 * look at the same ended flag on the effect, and neither keeps a raw pointer to the other.
 */
#include "game/gimmicks/sky/gmGmkZoneEffect.h"

#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEvtLayer.h"

namespace {

// Row and base column of the effect lookup. The variant is added to the column, so variants 0 to 3
// use columns 32 to 35 of row 3.
constexpr int32_t kZoneEffectRow = 3;
constexpr int32_t kZoneEffectColumn = 32;
// Pause used when the record gives none, in calls of the state function. It is taken as it stands,
// without the doubling applied to a record's value.
constexpr int32_t kZoneEffectPauseDefault = 30;
constexpr uint32_t kZoneEffectEffFlags = 0x80010;
// This mask is cleared from the effect's dispFlags, unlike the one above, which is set in its
// flags.
constexpr uint32_t kZoneEffectEffDisp = 0x100;

// Runs as the effect's main2, so it is given the effect and not the emitter. Removal is only
// requested through the kill flag.
void zoneEffectWatch(GM_OBJ_WORK* e) {
  // The parent test comes first so that an effect whose parent is gone is removed even if it has
  // not played out.
  if (!gmObjGet(e->parent) || (e->dispFlags & kGmDispEnded)) e->flags |= kGmObjKill;
}

// Spawns the effect for the variant and remembers its handle. Creation calls it directly for the
// first effect, and zoneEffectRepeat calls it for the later ones.
void zoneEffectEmit(GM_GMK_ZONE_EFFECT* w) {
  // Keeps to one tracked effect: while the stored handle still finds an object, nothing new is
  // spawned.
  if (gmObjGet(w->effect)) return;
  GM_EFF_WORK* e = gmEffSpawnZone(kZoneEffectColumn + w->variant, gmGmkObj(w), kZoneEffectRow);
  // A failed spawn leaves the handle as it was. A repeating emitter whose countdown has run out
  // then tries again on its next call, since the countdown stays at or below zero. Variants 2 and
  // 3 have no state function to try again.
  if (!e) return;
  e->obj.flags |= kZoneEffectEffFlags;
  e->obj.dispFlags &= ~kZoneEffectEffDisp;
  e->obj.main2 = zoneEffectWatch;
  // A handle is stored because the effect can be removed while the emitter lives on. The lookup
  // then gives null, which the callers test for.
  w->effect = e->obj.handle;
}

// State function of the repeating variants. It waits while the effect plays, loads the countdown
// once when the effect has ended, then counts down and emits again.
void zoneEffectRepeat(GM_GMK_ZONE_EFFECT* w) {
  if (GM_OBJ_WORK* e = gmObjGet(w->effect)) {
    if (!(e->dispFlags & kGmDispEnded)) return;
    // The handle is dropped as soon as the ended flag is seen, without waiting for the object to
    // go. Otherwise an ended effect that still exists would reload the countdown on each call and
    // the pause would never run.
    w->effect = {};
    w->countdown = w->pause;
    return;
  }
  // The decrement comes before the test, so a pause of 20 emits on the 20th call after the one
  // that loaded it. If the effect vanished without its ended flag being seen here, the countdown
  // was not reloaded and simply goes on from its old value.
  if (--w->countdown <= 0) zoneEffectEmit(w);
}

}  // namespace

// The tests are separate ifs and not an else chain, so the lowest set bit of the four decides.
// Flags 0x0A first give 3, then 1, and the result is 1; flags 0x09 end at 0. Other bits are
// ignored.
int32_t gmGmkZoneEffectVariant(uint16_t flags) {
  int32_t v = 0;
  if (flags & 0x08) v = 3;
  if (flags & 0x04) v = 2;
  if (flags & 0x02) v = 1;
  if (flags & 0x01) v = 0;
  return v;
}

// Reads the record into the work and emits the first effect before returning. Where the record is
// null, the variant is 0, the pause is the default and the depth is 0. The last argument is
// unused.
GM_OBJ_WORK* gmGmkZoneEffectCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_GMK_ZONE_EFFECT* w = gmGmkCreate<GM_GMK_ZONE_EFFECT>(
      rec, x, y, GM_GMK_CREATE{.objSet = kGmObjDefeated, .dispSet = kGmDispNoFacing | kGmDispHidden});
  if (!w) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(w);
  w->variant = gmGmkZoneEffectVariant(rec ? rec->flags : 0);
  const uint8_t pause = rec ? rec->param[2] : 0;
  // The byte counts in steps of two: 10 gives a pause of 20, and 255 gives 510. Zero means the
  // default of 30, so a record cannot ask for no pause at all.
  w->pause = pause ? 2 * pause : kZoneEffectPauseDefault;
  // The byte is read as signed before doubling, so 0xFD is -3 and gives a depth of -6. Without the
  // cast it would give 506. The range is -256 to 254 in even steps.
  o->pos.z = float(2 * (rec ? int8_t(rec->param[0]) : 0));
  // A record with none of the variant flags set is variant 0 and therefore repeats; playing once
  // has to be asked for with 0x04 or 0x08, with neither lower bit set.
  w->state = w->variant <= 1 ? zoneEffectRepeat : nullptr;
  o->main2 = gmGmkRunState<GM_GMK_ZONE_EFFECT>;
  // The variant has to be set before this call, since the effect's column is worked out from it.
  // The first effect starts here without waiting out a pause.
  zoneEffectEmit(w);
  return o;
}
