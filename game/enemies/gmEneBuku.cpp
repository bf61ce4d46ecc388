/*
 * Swims back and forth in two alternating steps. The swim lasts until gmEneSwimStep reports that a
 * turn is due; the turn keeps calling the same step for the movement and, when its motion ends,
 * flips the facing and enters the swim again.
 */
#include "game/enemies/gmEneBuku.h"

#include "game/objects/gmEff.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmRand.h"

namespace {

constexpr int32_t kBukuSwimRight = 0;
constexpr int32_t kBukuSwimLeft = 1;
constexpr int32_t kBukuTurnFromRight = 2;
constexpr int32_t kBukuTurnFromLeft = 3;
constexpr int32_t kBukuBubbleEffect = 9;
constexpr uint32_t kBukuEffMirrored = 0x400000;

GM_ENE_BUKU* buku(GM_OBJ_WORK* o) { return reinterpret_cast<GM_ENE_BUKU*>(o); }

void bukuSwim(GM_OBJ_WORK* o);
void bukuTurn(GM_OBJ_WORK* o);

void bukuSwimEnter(GM_OBJ_WORK* o) {
  // Motion, speed and step all follow the current facing, so the facing has to be set before this
  // call.
  gmEneSetMotionByFacing(kBukuSwimLeft, kBukuSwimRight, o);
  o->dispFlags |= kGmDispLoop;
  o->moveFlags &= ~0x4u;
  o->speed.x = gmEneFacesLeft(o) ? -0.5f : 0.5f;
  o->main2 = bukuSwim;
}

void bukuSwim(GM_OBJ_WORK* o) {
  GM_ENE_BUKU* b = buku(o);
  if (gmEneSwimStep(o, kGmEneSwimBuku, b->accel, b->brake)) {
    // The turn motion is chosen by the old facing, which stays until the motion has ended.
    gmEneBlendMotion(o, gmEneFacesLeft(o) ? kBukuTurnFromLeft : kBukuTurnFromRight, false);
    o->main2 = bukuTurn;
  }
  // A countdown nothing reads; its refill still draws from the game's
  // generator, which keeps every later draw in step.
  if (b->idle > 0) {
    --b->idle;
  } else {
    b->idle = 216000 + int32_t(gmRand() % 30);
  }
}

void bukuTurn(GM_OBJ_WORK* o) {
  GM_ENE_BUKU* b = buku(o);
  // The result is dropped because the turn is already running; the call still moves the swimmer
  // through it.
  gmEneSwimStep(o, kGmEneSwimBuku, b->accel, b->brake);
  if (gmEneMotionEnded(o)) {
    gmEneSetFacesLeft(o, !gmEneFacesLeft(o));
    bukuSwimEnter(o);
  }
}

const GM_ENE_STATE_NAME kBukuStates[] = {{bukuSwim, "BukuSwim"}, {bukuTurn, "BukuTurn"}};

}  // namespace

GM_OBJ_WORK* gmEneBukuCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  gmEneStateNamesAdd(kBukuStates, 2);
  GM_ENE_WORK* e = gmEneCreateKind(rec, x, y, sizeof(GM_ENE_BUKU), {kGmEneBukuMotionSlot, 0});
  if (!e) return nullptr;
  GM_OBJ_WORK* o = gmEneObj(e);
  GM_ENE_BUKU* b = buku(o);
  gmEneSetMotionLoop(o, kBukuSwimRight);
  b->accel = 0.025f;
  b->brake = 5.0f;
  gmEneBoxesStd(o, 8, -8, 8, 16, -16, 16);
  gmHitBoxInit(&e->so.box[kGmEneBoxSearch], -19, -16, 19, 16);
  // Sets facing and limits, both needed by the swim entered next.
  gmEneFacingAndLimits(o, gmEneParams(rec), x);
  bukuSwimEnter(o);
  if (GM_EFF_WORK* eff = gmEffSpawnExt(kBukuBubbleEffect, o)) {
    // The offset of 24 lies on x for a mirrored effect and on z otherwise.
    eff->inst.offset = (eff->obj.dispFlags & kBukuEffMirrored) ? GM_VEC3{-24.0f, 5.0f, 0.0f}
                                                                : GM_VEC3{-0.0f, 5.0f, -24.0f};
  }
  return o;
}
