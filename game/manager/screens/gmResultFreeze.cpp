/*
 * Hides and freezes the stage under a result screen, then puts the players back in view of a still
 * camera for the retry question. gmResultFreezeStage works on the map, the object list and the
 * effects; gmResultStageRetry then poses and places the players and clears their hidden bit, so a
 * freeze that hides them has to come first. gmClearDemoKv1Freeze does freeze, staging and silence
 * in one call, for player 1 alone.
 */
#include "game/manager/screens/gmResultFreeze.h"

#include "framework/gsSnd.h"
#include "game/manager/screens/gmFix.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/scenery/gmMap.h"
#include "game/manager/scenery/gmMapFar.h"
#include "game/manager/base/gmObjHooks.h"
#include "game/manager/play/gmPadVib.h"
#include "game/manager/effects/gmPfx.h"
#include "game/manager/screens/gmResultRecord.h"
#include "game/manager/play/gmRing.h"
#include "game/manager/play/gmSound.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/manager/scenery/gmWater.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmObjWork.h"

namespace {

constexpr uint32_t kFreezeObjFlags = 0x80082;
constexpr uint32_t kFreezeMoveFlags = 0x2100;
constexpr uint32_t kDispHidden = 0x20;
constexpr uint32_t kStClocks = kGmStActTimer | kGmStPlayFrames;
constexpr uint32_t kStFrozen = 0x2000;
constexpr int32_t kQuietFrames = 64;

GM_CAMERA* activeCamera() {
  const int32_t i = gmObjSys.camIndex;
  return i >= 0 ? gmCameraGet(i) : nullptr;
}

void hideMap() {
  if (GM_MAP_WORK* w = gmMapWork()) w->flags |= kGmMapHidden;
}

void freezeKinds(uint32_t firstKind, uint32_t lastKind, bool skipKind6) {
  for (uint32_t k = firstKind; k <= lastKind; ++k) {
    if (k == 6 && skipKind6) continue;
    gmObjFreezeKinds(1u << k);
  }
}

void noWater() {
  gmWaterLevel = kGmWaterNone;
  if (gmWaterIsStage(gmStageNo)) gmWaterSetEnabled(0);
}

bool isPlayerSlot01(const GM_OBJ_WORK* o) {
  return o == gmPlayerObjects[0] || o == gmPlayerObjects[1];
}

// Puts a player at the camera's base point, drawn and posed, and switches it
// to the result pose (state 27).
void placePlayer(GM_OBJ_WORK* p, float x, float y) {
  const GM_GAME_HOOKS& h = gmGameHooks();
  if (h.plyResultPose) h.plyResultPose(p);
  p->flags &= ~kGmObjNoMain2;
  p->dispFlags &= ~kDispHidden;
  p->pos = GM_VEC3{x, y, 0.0f};
  p->prevPos = p->pos;
}

void stillCamera(GM_CAMERA* cam) {
  gmCameraFreezeForRetry();
  cam->roll = 0;
}

void stopPads() {
  for (int slot = 0; slot < 2; ++slot) gmPadVibStop(slot);
}

}  // namespace

// The width has to stay below 512: 383 gives a = -95 and c = 191, while at 512 c would wrap to 0
// in its byte.
GM_GMK_LIMITS gmResultRetryLimits(int16_t v) {
  GM_GMK_LIMITS r{};
  r.flags = 15;
  r.a = static_cast<int8_t>(-(v / 4));
  r.b = -85;
  r.c = static_cast<uint8_t>(v / 2);
  r.d = 112;
  return r;
}

int16_t gmResultViewWidth() {
  const GM_CAMERA_PIXELS& px = (gmGameFlags & kGmGfWide) ? gmCameraPixelViewWide : gmCameraPixelView;
  // Truncated, not rounded: 1280 pixels times 0.29972595 is 383.65, which gives 383.
  return static_cast<int16_t>(static_cast<int32_t>(static_cast<float>(px.w) * kGmCameraZoomScale));
}

void gmResultFreezeStage(bool keepDisplay, bool keepPlayers) {
  if (gmResultInSpecialGame()) return;
  hideMap();
  gmMapFarSetVisible(3, &gmMapFarStage, 0);
  if (!keepDisplay && gmFixWork) gmFixWork->flags |= kGmFixHidden;
  const GM_GAME_HOOKS& h = gmGameHooks();
  GM_OBJ_WORK* rival = h.rivalPlayer ? h.rivalPlayer() : nullptr;
  for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next) {
    if (o->flags & (kGmObjKill | kGmObjKillNext)) continue;
    if (o->kind == 1) {
      // The rival is tested before the player slots, so it is frozen and hidden even when
      // keepPlayers is set and it also fills a slot. It gets its freeze bits here because the call
      // for kinds 2 to 8 below leaves kind 1 out.
      if (o == rival) {
        o->moveFlags |= kFreezeMoveFlags;
        o->flags |= kFreezeObjFlags;
        o->dispFlags |= kDispHidden;
      } else if (isPlayerSlot01(o) && !keepPlayers) {
        o->dispFlags |= kDispHidden;
      }
      continue;
    }
    // Kind 6 goes with the display: with keepDisplay it is neither hidden here nor frozen below.
    if (o->kind == 6 && keepDisplay) continue;
    o->dispFlags |= kDispHidden;
  }
  freezeKinds(2, 8, keepDisplay);
  if (gmRingWork) gmRingWork->flags |= 0x1;
  gmPfxResultFreeze(gmPfxManager());
  gmMainStatus |= kStFrozen;
  noWater();
}

bool gmResultStageRetry(float* x, float* y) {
  GM_CAMERA* cam = activeCamera();
  if (!cam) return false;
  stillCamera(cam);
  const float bx = cam->base.x, by = -cam->base.y;
  const GM_GAME_HOOKS& h = gmGameHooks();
  if (h.gmkSetCameraLimits) {
    const GM_GMK_LIMITS r = gmResultRetryLimits(gmResultViewWidth());
    // The limits are set around whole units while the players keep the fraction: a base x of
    // 1000.7 gives 1000 here.
    h.gmkSetCameraLimits(&r, static_cast<float>(static_cast<int32_t>(bx)), static_cast<float>(static_cast<int32_t>(by)));
  }
  GM_OBJ_WORK* p1 = gmPlayerObjects[0];
  GM_OBJ_WORK* p2 = p1 ? gmPlayerObjects[1] : nullptr;
  for (GM_OBJ_WORK* p : {p1, p2}) {
    if (!p) continue;
    placePlayer(p, bx, by);
    if (h.plySwitchState) h.plySwitchState(p, 27);
  }
  // Both were put on the same point, so a pair is spread 30 units apart, player 1 on the larger x;
  // a lone player stays in the middle. The previous x follows, as in placePlayer.
  if (p1 && p2) {
    p1->pos.x += 15.0f;
    p2->pos.x -= 15.0f;
    p1->prevPos.x = p1->pos.x;
    p2->prevPos.x = p2->pos.x;
  }
  *x = bx;
  *y = by;
  return true;
}

void gmResultRetryExit() {
  const GM_GAME_HOOKS& h = gmGameHooks();
  if (!h.plySwitchState) return;
  for (GM_OBJ_WORK* p : gmPlayerObjects) {
    if (p) h.plySwitchState(p, 28);
  }
}

// An empty slot counts as gone, so this is true with no players at all; one player still in view
// is enough to make it false.
bool gmResultPlayersGone() {
  GM_OBJ_WORK* p1 = gmPlayerObjects[0];
  GM_OBJ_WORK* p2 = gmPlayerObjects[1];
  if (p1 && !gmObjOutOfView(p1)) return false;
  return !p2 || gmObjOutOfView(p2);
}

void gmResultSilenceStage() {
  // The freeze only sets its own status bit; the clock bits are cleared here.
  gmMainStatus &= ~kStClocks;
  stopPads();
  for (GS_SND_BANK* b : {gmMusicStagePlayer, gmMusicJinglePlayer, gmMusicOverPlayer0, gmMusicOverPlayer1}) {
    gsSndBankStop(b, kQuietFrames);
  }
  gsSndStopAllCues();
}

void gmClearDemoKv1Freeze() {
  hideMap();
  if (gmFixWork) gmFixWork->flags |= kGmFixHidden;
  for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next) {
    if (!(o->flags & (kGmObjKill | kGmObjKillNext))) o->dispFlags |= kDispHidden;
  }
  freezeKinds(2, 8, false);
  if (gmRingWork) gmRingWork->flags |= 0x1;
  const GM_GAME_HOOKS& h = gmGameHooks();
  if (GM_OBJ_WORK* p1 = gmPlayerObjects[0]) {
    if (h.plyResultPose) h.plyResultPose(p1);
    p1->flags &= ~kGmObjNoMain2;
    // The loop above hid player 1 with the rest, so the bit is taken off again, even when there is
    // no active camera to place the player by.
    p1->dispFlags &= ~kDispHidden;
    if (GM_CAMERA* cam = activeCamera()) {
      stillCamera(cam);
      const float x = cam->base.x, y = -cam->base.y;
      p1->pos.x = x;
      p1->pos.y = y;
      p1->prevPos = p1->pos;
      if (h.gmkSetCameraLimits) {
        GM_GMK_LIMITS r{};
        r.flags = 15;
        // In a signed byte 160 and 171 read as -96 and -85, so these are the limits
        // gmResultRetryLimits gives for a width of 384.
        r.a = static_cast<int8_t>(160);
        r.b = static_cast<int8_t>(171);
        r.c = 192;
        r.d = 112;
        h.gmkSetCameraLimits(&r, x, y);
      }
    }
    p1->dispFlags &= ~kDispHidden;
    if (h.plySwitchState) h.plySwitchState(p1, 27);
  }
  if (GM_PFX_MANAGER* m = gmPfxManager()) {
    gm::CPfxParam p;
    // The current parameters are read first so that only these three effects change.
    gmPfxGetParams(&p, m);
    p.bloomOn = p.godrayOn = p.toneOn = 0;
    gmPfxSetParams(m, p);
  }
  gmMainStatus = (gmMainStatus & ~kStClocks) | kStFrozen;
  noWater();
  stopPads();
  for (GS_SND_BANK* b : {gmMusicStagePlayer, gmMusicJinglePlayer, gmMusicOverPlayer0}) gsSndBankStop(b, kQuietFrames);
  gsSndStopAllCues();
}
