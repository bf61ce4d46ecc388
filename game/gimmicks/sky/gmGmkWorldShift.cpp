/*
 * Moves the player, enemies, effects, decorations and camera by one common offset when a hidden
 * trigger box is touched. The touch callback only sets a bit in the trigger's work; its main step
 * later reads the offset from the event record, runs the shift and clears the bit. The shift ends
 * by spawning events for the view.
 */
#include "game/gimmicks/sky/gmGmkWorldShift.h"

#include "game/gimmicks/course/gmGmkScroll.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEffInst.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmHitBox.h"
#include "game/objects/gmObjSys.h"

namespace {

constexpr float kWorldShiftUnit = 64.0f;
constexpr int16_t kWorldShiftHalfUnit = 32;
constexpr uint16_t kWorldShiftDecoKind = 4;
constexpr float kWorldShiftCameraRaise = 50.0f;  // what gmCameraSetPosition adds to z

void worldShiftMove(uint16_t kind, float dx, float dy) {
  for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next) {
    if (o->kind != kind) continue;
    o->pos.x += dx;
    o->pos.y += dy;
  }
}

void worldShiftEffects(float dx, float dy) {
  for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next) {
    if (o->kind != kGmEffKind) continue;
    o->pos.x += dx;
    o->pos.y += dy;
    const bool releasing = (o->flags & (kGmObjKill | kGmObjKillNext)) != 0;
    // Effects being killed still move, but their particles are left alone. Particles are shifted
    // only when kGmEffWorld is set and kGmEffWorldTranslate is clear.
    if (!releasing && o->effect && (o->effect->flags & (kGmEffWorld | kGmEffWorldTranslate)) == kGmEffWorld)
      gmGmkScrollShiftParticles(o->effect, dx, dy);
  }
}

void worldShiftCamera(float dx, float dy) {
  GM_CAMERA* c = gmCameraGet(0);
  if (!c) return;
  // Camera y runs opposite to object y: base.y -300 with dy 64 passes 364. Taking the raise off z
  // first keeps repeated shifts from lifting the camera.
  gmCameraSetPosition(c->base.x + dx, -c->base.y + dy, c->base.z - kWorldShiftCameraRaise);
  GM_SCROLL& s = gmObjSys.scroll;
  // Current and previous view get the same value, so the jump does not read as scrolling.
  s.view[0] = s.viewPrev[0] = c->viewCentre.x - float(gmObjSys.viewW / 2);
  s.view[1] = s.viewPrev[1] = -c->viewCentre.y - float(gmObjSys.viewH / 2);
  gmCameraUpdateScroll(c);
}

void worldShiftMain(GM_OBJ_WORK* o) {
  if (!(o->word[0].u & kGmGmkWorldShiftTouched)) return;
  const GM_EVT_REC* rec = gmStageObj(o)->rec;
  // The signed cast allows shifts both ways: 0xFF becomes -1, so -64 units.
  const float dx = rec ? kWorldShiftUnit * float(int8_t(rec->param[0])) : 0.0f;
  const float dy = rec ? kWorldShiftUnit * float(int8_t(rec->param[1])) : 0.0f;
  gmGmkWorldShift(dx, dy);
  o->word[0].u &= ~kGmGmkWorldShiftTouched;
}

}  // namespace

GM_OBJ_WORK* gmGmkWorldShiftCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_GMK_CREATE c;
  c.dispSet = kGmDispHidden;
  struct SHIFT {
    GM_STAGE_OBJ_WORK so;
  };
  SHIFT* w = gmGmkCreate<SHIFT>(rec, x, y, c);
  if (!w) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(w);
  gmGmkBoxOff(o, 0);
  gmGmkBoxOff(o, 1);
  // Half a unit per side makes the parameter count whole units: 2 gives -64 to 64, 128 wide.
  // Without a record the box has no extent.
  const int16_t hx = int16_t(kWorldShiftHalfUnit * (rec ? rec->param[2] : 0));
  const int16_t hy = int16_t(kWorldShiftHalfUnit * (rec ? rec->param[3] : 0));
  GM_HIT_BOX& b = w->so.box[2];
  gmHitBoxSet(&b, int16_t(-hx), int16_t(-hy), hx, hy, -500, 500);
  b.flags = (b.flags | kGmHitActive | kGmHitOnce) & ~kGmHitWasHit;
  b.guardMask = 0xFFFE;
  b.resistance = 1;
  b.onDefence = gmGmkWorldShiftTouch;
  o->main2 = worldShiftMain;
  return o;
}

void gmGmkWorldShiftTouch(GM_HIT_BOX* own, GM_HIT_BOX*) {
  if (own && own->owner) own->owner->word[0].u |= kGmGmkWorldShiftTouched;
}

void gmGmkWorldShift(float dx, float dy) {
  if (dx != 0.0f || dy != 0.0f) {
    worldShiftMove(kGmObjKindPlayer, dx, dy);
    worldShiftMove(kGmObjKindEnemy, dx, dy);
    worldShiftEffects(dx, dy);
    worldShiftMove(kWorldShiftDecoKind, dx, dy);
    worldShiftCamera(dx, dy);
  }
  // Runs even when both offsets are zero.
  gmEvtSpawnView(0);
}
