/*
 * Turns a broken item box into timers, status bits, effects and sound on the players. Speed-up,
 * invincibility and barrier serve the breaker first and then the partner, if itemOther lets it
 * through, while the rings are added without regard to who broke the box. The double move instead
 * needs both players present and not carried, and takes them out of state 33 before it changes
 * their states.
 */
#include "game/player/react/gmPlyItems.h"

#include "framework/gsSnd.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/play/gmSound.h"
#include "game/player/draw/gmPlyEffObj.h"
#include "game/player/base/gmPlyRestart.h"
#include "game/player/base/gmPlyScore.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyTables.h"
#include "game/player/base/gmPlyWork.h"

namespace {

constexpr uint32_t kItemMdCoopPairing = 0x4;
constexpr uint32_t kItemMdWaiting = 0x8;
constexpr uint32_t kItemStLeadBusy = 0x1300400;  // act finished, goal run, walk to a point, carried

// The other player an item also serves: present and not carried.
GM_PLY_WORK* itemOther(const GM_PLY_WORK* p) {
  GM_PLY_WORK* o = gmPlyOtherPlayer(p);
  return o && !(o->status & kGmPlyStCarried) ? o : nullptr;
}

bool itemOnlineBelowCampaign() { return (gmGameFlags & kGmGfOnline) && !gmStageIsCampaign(gmStageNo); }

void itemSpeedUp(GM_PLY_WORK* p) {
  p->speedUpTimer = kGmPlySpeedUpFrames;
  gmPlyLoadParams(p);
}

// Takes back the flags that go with state 33. It must run before gmPlyChangeState, while the state
// number still reads 33; the waiting bit is cleared for slot 0 alone.
void itemLeaveWait(GM_PLY_WORK* p) {
  if (p->state != 33) return;
  if (p->slot == 0) p->mode &= ~kItemMdWaiting;
  p->obj.flags &= ~kGmObjDefeated;
  p->obj.moveFlags = (p->obj.moveFlags & ~kGmMoveNoMap) | kGmMoveGravity;
}

}  // namespace

void gmPlyItemSpeedUp(GM_PLY_WORK* p) {
  if (!p) return;
  itemSpeedUp(p);
  if (GM_PLY_WORK* o = itemOther(p)) itemSpeedUp(o);
  gmSoundPlayStageSongAlt();
}

void gmPlyItemInvincible(GM_PLY_WORK* p) {
  if (!p) return;
  // Zero means no invincibility is running. A further box refills the timer to 999 without
  // spawning the effects again.
  if (p->invincibleTimer == 0.0f) {
    gmPlyEffInvincible(p);
    gmPlyEffInvincibleGlow(p);
  }
  p->invincibleTimer = kGmPlyInvincibleFrames;
  GM_PLY_WORK* o = itemOther(p);
  if (o) {
    if (o->invincibleTimer == 0.0f) gmPlyEffInvincible(o);
    o->invincibleTimer = kGmPlyInvincibleFrames;
  }
  // The song is held back if either player is super or the music state already has the invincible
  // bit.
  const bool super = (p->status & kGmPlyStSuper) || (o && (o->status & kGmPlyStSuper));
  if (!super && !(gmMusicState & kGmMusicOver0Invincible)) gmSoundStartInvincible();
}

void gmPlyItemTenRings(GM_PLY_WORK*) {
  if (itemOnlineBelowCampaign()) {
    gmPlyAddRings(10);
    return;
  }
  // Offline the rings count only while the lead is there and free.
  const GM_PLY_WORK* lead = gmPlyOfSlot(0);
  if (lead && !(lead->status & kItemStLeadBusy)) gmPlyAddRings(10);
}

void gmPlyItemBarrier(GM_PLY_WORK* p) {
  if (!p) return;
  // A breaker that already has a barrier gets neither a new effect nor the cue.
  if (!(p->status & kGmPlyStBarrier)) {
    gmPlyEffBarrier(p);
    gsSndPlayCue(p->obj.cue, "Barrier", 0);
    p->status |= kGmPlyStBarrier;
  }
  if (GM_PLY_WORK* o = itemOther(p)) {
    gmPlyEffBarrier(o);
    o->status |= kGmPlyStBarrier;
  }
}

void gmPlyStartDoubleMove(GM_PLY_WORK* p, int32_t targetId) {
  if (!p) return;
  GM_PLY_WORK* o = gmPlyOtherPlayer(p);
  if (!o || (p->status & kGmPlyStCarried) || (o->status & kGmPlyStCarried)) return;
  itemLeaveWait(p);
  itemLeaveWait(o);
  // Whichever player broke the box, the lead takes the lead's side.
  GM_PLY_WORK* lead = p->slot == 0 ? p : o;
  gmPlyChangeState(lead, 76);
  gmPlyChangeState(lead == p ? o : p, 87);
  // Starting from this player's position leaves a usable aim when no target object is found.
  float point[2] = {p->obj.pos.x, p->obj.pos.y};
  gmPlyDoubleTargetFind(targetId, point);
  for (GM_PLY_WORK* w : {p, o}) {
    w->doublePoint[0] = point[0];
    w->doublePoint[1] = point[1];
  }
}

void gmPlyBreathe(GM_PLY_WORK* p) {
  if (!p) return;
  p->airTimer = 0.0f;
  // While paired, the partner's air timer is reset too, even if it is carried, since itemOther is
  // not used here.
  if (!(p->mode & kItemMdCoopPairing)) return;
  if (GM_PLY_WORK* o = gmPlyOtherPlayer(p)) o->airTimer = 0.0f;
}

GM_PLY_WORK* gmPlyFindLocal() {
  const int32_t pad = gmStagePlayerPad;
  // A pad outside 0 to 3 means no local player, even if a player's padIndex holds the same value.
  if (pad < 0 || pad > 3) return nullptr;
  for (int slot = 0; slot < 2; ++slot) {
    GM_PLY_WORK* w = gmPlyOfSlot(slot);
    if (w && w->padIndex == pad) return w;
  }
  return nullptr;
}
