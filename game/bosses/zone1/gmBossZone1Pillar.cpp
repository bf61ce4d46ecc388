// The zone 1 boss's pillars (742, variants 0 and 1) and their links
// (variants 2 and 3, three a pillar): they rise at the start of the fight
// and are thrown off.
#include "game/bosses/common/parts/gmBossZoneFx.h"
#include "game/bosses/common/parts/gmBossPartFx.h"
#include "game/bosses/zone1/gmBossZone1.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmMapColl.h"
#include "game/objects/gmObjHandle.h"
#include "graphics/qxMath.h"

namespace {

// Builds the pillars with their links and runs both through one shared table of four states: idle,
// resting, rising and thrown. A pillar rises until its move is over and then goes to rest by
// itself. Links are not thrown directly: each watches the thrown bit in its parent's status and
// swaps its main2 between an attached and a loose routine. The bit must therefore stay set for the
// whole throw and be cleared on leaving it, or the links would come back too early or not at all.
constexpr uint16_t kZ1lPriority = 0x1500;
constexpr uint32_t kZ1lEffect = 0x1;
constexpr uint32_t kZ1lThrown = 0x2;
constexpr uint32_t kZ1lTilted = 0x1000000;

GM_BOSS_ZONE1_PILLAR_WORK* z1lPillar(GM_OBJ_WORK* o) { return reinterpret_cast<GM_BOSS_ZONE1_PILLAR_WORK*>(o); }
uint32_t& z1lStatus(GM_OBJ_WORK* o) { return gmBossPartStatus(o); }

void z1lDone(GM_OBJ_WORK* o) { z1lStatus(o) |= kGmBossPartDone; }

// The counter only times the rumble, on frames 15, 30 and so on. The end of the rise comes from
// moveLength reaching 0, so a move must be ordered before state 2 begins, or the rise ends on its
// first step.
void z1lRiseStep(GM_OBJ_WORK* o) {
  int32_t& counter = o->word[1].i;
  ++counter;
  if (counter % 15 == 0) gmBossZoneRumble(8192, 30.0f);
  if (gmBossWork(o)->moveLength != 0) return;
  z1lDone(o);
  counter = 0;
  gmBossPartSetState(o, 1);
}

// Multiplies the same tilt in each frame, so the turn builds up. Done is reported from the first
// frame on, while the spin goes on.
void z1lSpin(GM_OBJ_WORK* o) {
  if (o->model) {
    QX_MATRIX r;
    qxMatrixRotationQuat(&r, &z1lPillar(o)->tilt);
    qxMatrixMultiply(&o->model->postMatrix, &o->model->postMatrix, &r);
  }
  z1lDone(o);
}

void z1l0(GM_OBJ_WORK* o) { gmBossWork(o)->update = nullptr; }
void z1l1(GM_OBJ_WORK* o) {
  z1lStatus(o) &= ~kGmBossPartDone;
  gmBossWork(o)->update = z1lDone;
}
void z1l2(GM_OBJ_WORK* o) {
  // The offset puts the effect on the ground line instead of at the pillar: at y 500 with the line
  // at 300 it is -200.
  gmBossZoneEffectUntil(gmBossZoneEffect(93, o, 0.0f, z1lPillar(o)->groundLine - o->pos.y, 0.0f), kZ1lEffect, 0);
  z1lStatus(o) = (z1lStatus(o) | kZ1lEffect) & ~kGmBossPartDone;
  gmBossPartPlayCue(o, "k2_Boss1_05");
  // The shake outlasts the rise by 50 frames.
  gmCameraShake(0.0f, 4.0f, 0.0f, gmBossWork(o)->moveLength + 50);
  o->word[1].i = 0;
  gmBossWork(o)->update = z1lRiseStep;
}
void z1l2Leave(GM_OBJ_WORK* o) {
  z1lStatus(o) &= ~kZ1lEffect;
  gmBossPartStopSound(o);
}
void z1l3(GM_OBJ_WORK* o) {
  GM_BOSS_ZONE1_PILLAR_WORK* p = z1lPillar(o);
  o->moveFlags = (o->moveFlags & ~uint32_t(0x2000)) | 0x80;
  const GM_MAP_COLL& b = gmCameraBounds();
  const QX_VECTOR t{float(b.left) + float(b.right - b.left) * 0.5f, p->groundLine, -256.0f};
  // Points from the arena's centre on the ground line to the part. If the two coincide, the length
  // is 0, the division is skipped and the speed comes out as zero.
  QX_VECTOR d{o->pos.x - t.x, o->pos.y - t.y, o->pos.z - t.z};
  const float len = qxVecLength(&d);
  if (len > 0.0f) d = QX_VECTOR{d.x / len, d.y / len, d.z / len};
  // Only x is reversed, so a part right of the centre flies left across the arena. An offset of
  // (300, -400, 0) has length 500 and gives a speed of (-9.6, -12.8, 0).
  o->speed = GM_VEC3{-16.0f * d.x, 16.0f * d.y, 16.0f * d.z};
  gmBossRandomTilt(&p->tilt);
  o->dispFlags |= kZ1lTilted;
  gmBossZoneEffect(94, o, 0.0f, 0.0f, 0.0f);
  gmCameraShake(0.0f, 35.0f, 0.0f, 15);
  gmBossZoneRumble(8192, 30.0f);
  z1lStatus(o) = (z1lStatus(o) | kZ1lThrown) & ~kGmBossPartDone;
  gmBossWork(o)->update = z1lSpin;
}
// Undoes the throw: speed, model turn and move flags go back, and clearing the thrown bit is what
// calls the links back.
void z1l3Leave(GM_OBJ_WORK* o) {
  o->speed = GM_VEC3{0.0f, 0.0f, 0.0f};
  if (o->model) qxMatrixIdentity(&o->model->postMatrix);
  o->flags |= kGmObjFollowParent;
  o->moveFlags = (o->moveFlags & ~uint32_t(0x80)) | 0x2000;
  z1lStatus(o) &= ~kZ1lThrown;
}

constexpr GM_OBJ_FUNC kZ1lEnter[4] = {z1l0, z1l1, z1l2, z1l3};
constexpr GM_OBJ_FUNC kZ1lLeave[4] = {nullptr, nullptr, z1l2Leave, z1l3Leave};

void z1lLinkAttached(GM_OBJ_WORK* o);

void z1lLinkLoose(GM_OBJ_WORK* o) {
  gmBossPartUpdate(o);
  GM_OBJ_WORK* pillar = gmObjGet(o->parent);
  // A pillar that is gone counts as no longer throwing, so the link leaves the loose state then
  // too.
  if (pillar && (z1lStatus(pillar) & kZ1lThrown)) return;
  o->flags |= kGmObjFollowParent;
  gmBossPartSetState(o, 1);
  o->main2 = z1lLinkAttached;
}

void z1lLinkAttached(GM_OBJ_WORK* o) {
  gmBossPartUpdate(o);
  GM_OBJ_WORK* pillar = gmObjGet(o->parent);
  if (!pillar || !gmBossPartOf(pillar) || !(z1lStatus(pillar) & kZ1lThrown)) return;
  o->flags &= ~kGmObjFollowParent;
  // Must precede state 3, whose entry aims by the ground line; a link is not given one when it is
  // created.
  z1lPillar(o)->groundLine = z1lPillar(pillar)->groundLine;
  gmBossPartSetState(o, 3);
  o->main2 = z1lLinkLoose;
}

}  // namespace

GM_OBJ_WORK* gmBossZone1PillarCreate(GM_EVT_REC* rec, float x, float y, int32_t extra) {
  GM_STAGE_OBJ_WORK* so = gmStageObjCreate(rec, x, y, sizeof(GM_BOSS_ZONE1_PILLAR_WORK), kZ1lPriority);
  if (!so) return nullptr;
  GM_OBJ_WORK* o = &so->obj;
  // Only the low byte counts, and values above 3 fall back to 0: 0x102 gives 2, while 7 gives 0.
  const int32_t variant = (extra & 0xFF) <= 3 ? (extra & 0xFF) : 0;
  o->pos.z -= 48.0f;
  gmBossZone1PartCommon(o, variant < 2 ? 4 : 5, 0x400000);
  gmBossPartInit(gmZoneBossPartUpdateCb, gmZoneBossPartDrawCb, o, gmBossPartDestroyCb);
  z1lPillar(o)->boss.states = GM_BOSS_PART_STATES{kZ1lEnter, kZ1lLeave, 4, 0};
  qxQuatIdentity(&z1lPillar(o)->tilt);
  if (variant == 0 || variant == 2) o->angle[1] = 0x8000;
  // Links stop here. Without this return each link would spawn links of its own without end.
  if (variant >= 2) return o;
  for (int i = 0; i < 3; ++i) {
    const uint8_t params[4] = {uint8_t(variant + 2), 0, 0, 0};
    GM_OBJ_WORK* link = gmEvtSpawnObj(kGmBossZone1PillarType, o->pos.x, o->pos.y, 0, params, variant + 2);
    // A link that fails to spawn is skipped; the others keep their own spacing because the offset
    // comes from i.
    if (!link) continue;
    link->dispFlags &= ~kGmDispHidden;
    link->parent = gmObjHandle(o);
    link->flags = (link->flags | kGmObjFollowParent) & ~kGmObjNoMain2;
    // Links hang at 31, 62 and 93 from the pillar.
    link->parentOffset.y = 31.0f * float(i + 1);
    link->main2 = z1lLinkAttached;
    link->draw = gmGmkDefaultDraw;
  }
  return o;
}
