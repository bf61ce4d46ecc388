// The zone 1 controller's orders to its children and the camera: every
// order to an absent child (one that failed to spawn or is gone) is skipped.
#include "game/bosses/common/parts/gmBossPartHit.h"
#include "game/bosses/common/parts/gmBossPartMove.h"
#include "game/bosses/common/gmBossRes.h"
#include "game/bosses/zone1/gmBossZone1.h"
#include "game/bosses/common/parts/gmBossZoneCtrl.h"
#include "game/gimmicks/course/gmGmkCameraLimitObj.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmHitBox.h"
#include "game/objects/gmObjHandle.h"

// Changes the zone 1 controller's children by index, and switches the camera's range bits. A call
// looks the child up through gmBossZone1Child or one of the typed getters and returns without
// effect when that yields null, so callers can give orders without testing first. The typed
// getters also hand each index its matching part type, which keeps a caller from reading one
// part's work as another's. The arm box setup leaves its box active, so code that wants it off
// must clear the bit afterwards.
void gmBossZone1Show(GM_OBJ_WORK* ctrl, int32_t i) {
  if (GM_OBJ_WORK* o = gmBossZone1Child(ctrl, i)) {
    o->flags &= ~kGmObjNoMain2;
    o->dispFlags &= ~kGmDispHidden;
  }
}

void gmBossZone1Hide(GM_OBJ_WORK* ctrl, int32_t i) {
  if (GM_OBJ_WORK* o = gmBossZone1Child(ctrl, i)) {
    o->flags |= kGmObjNoMain2;
    o->dispFlags |= kGmDispHidden;
  }
}

void gmBossZone1Place(GM_OBJ_WORK* ctrl, int32_t i, float x, float y, float z) {
  if (GM_OBJ_WORK* o = gmBossZone1Child(ctrl, i)) o->pos = GM_VEC3{x, y, z};
}

void gmBossZone1Move(GM_OBJ_WORK* ctrl, int32_t i, float x, float y, float z, int32_t frames) {
  if (GM_OBJ_WORK* o = gmBossZone1Child(ctrl, i)) {
    const QX_VECTOR target{x, y, z};
    gmBossPartMoveTo(o, &target, frames, 1);
  }
}

// Ties child i to an entry of another child, or releases it when parent is negative. Release also
// resets the model's postMatrix, so no transform left there survives, while pos is not touched.
void gmBossZone1Pin(GM_OBJ_WORK* ctrl, int32_t i, int32_t parent, int32_t entry) {
  GM_OBJ_WORK* o = gmBossZone1Child(ctrl, i);
  GM_BOSS_WORK* w = gmBossPartOf(o);
  if (!w) return;
  if (parent < 0) {
    o->parent = GM_OBJ_HANDLE{};
    if (o->model) qxMatrixIdentity(&o->model->postMatrix);
    w->stateBits &= ~kGmBossPartPinned;
    return;
  }
  GM_OBJ_WORK* p = gmBossZone1Child(ctrl, parent);
  // An absent parent returns before any write, so the child keeps the parent and pinned bit it
  // had.
  if (!p) return;
  w->stateBits |= kGmBossPartPinned;
  o->parent = gmObjHandle(p);
  w->parentNode = entry;
  w->parentRotate = 1;
  w->parentExtraOn = 0;
}

GM_BOSS_ZONE1_BODY_WORK* gmBossZone1BodyOf(GM_OBJ_WORK* ctrl) {
  return gmBossZonePart<GM_BOSS_ZONE1_BODY_WORK>(ctrl, kZ1Body, kGmBossZone1BodyType);
}
GM_BOSS_ZONE1_CORE_WORK* gmBossZone1CoreOf(GM_OBJ_WORK* ctrl) {
  return gmBossZonePart<GM_BOSS_ZONE1_CORE_WORK>(ctrl, kZ1Core, kGmBossZone1CoreType);
}
GM_BOSS_ZONE1_CAP_WORK* gmBossZone1CapOf(GM_OBJ_WORK* ctrl) {
  return gmBossZonePart<GM_BOSS_ZONE1_CAP_WORK>(ctrl, kZ1Cap, kGmBossZone1CapType);
}
GM_BOSS_ZONE1_ARM_WORK* gmBossZone1ArmOf(GM_OBJ_WORK* ctrl, int32_t i) {
  return i >= kZ1Arm3 && i <= kZ1Arm6 ? gmBossZonePart<GM_BOSS_ZONE1_ARM_WORK>(ctrl, i, kGmBossZone1ArmType) : nullptr;
}
GM_BOSS_ZONE1_PILLAR_WORK* gmBossZone1PillarOf(GM_OBJ_WORK* ctrl, int32_t i) {
  return i == kZ1Pillar7 || i == kZ1Pillar8 ? gmBossZonePart<GM_BOSS_ZONE1_PILLAR_WORK>(ctrl, i, kGmBossZone1PillarType)
                                            : nullptr;
}

void gmBossZone1CoreBoxesActive(GM_OBJ_WORK* ctrl, int on) {
  GM_BOSS_ZONE1_CORE_WORK* core = gmBossZone1CoreOf(ctrl);
  if (!core) return;
  GM_STAGE_OBJ_WORK* so = &core->boss.so;
  // The two boxes in box and the two in box2 switch together; only the active bit changes and
  // their other flags stay.
  for (int k = 0; k < 2; ++k) {
    for (GM_HIT_BOX* b : {&so->box[k], &so->box2[k]}) {
      if (on) {
        b->flags |= kGmHitActive;
      } else {
        b->flags &= ~kGmHitActive;
      }
    }
  }
}

void gmBossZone1Bounds(uint16_t type, float x, float y, uint16_t flags, int8_t a, int8_t b, uint8_t c, uint8_t d) {
  // Stage numbers from 28 up spawn nothing.
  if (gmStageNo >= 28) return;
  // The signed values travel as raw bytes, so a = -4 is stored as 252.
  const uint8_t params[4] = {uint8_t(a), uint8_t(b), c, d};
  gmEvtSpawnObj(type, x, y, flags, params, 0);
}

void gmBossZone1CameraRange(int on) {
  if (on) {
    gmCameraMgr.flags |= kGmCamMgrRange | kGmCamMgrRangeFollows;
  } else {
    gmCameraMgr.flags &= ~(kGmCamMgrRange | kGmCamMgrRangeFollows);
  }
}

void gmBossZone1ArmSetBox(GM_OBJ_WORK* arm) {
  if (!gmBossPartOf(arm)) return;
  GM_STAGE_OBJ_WORK* so = gmStageObj(arm);
  // Only box[1] is set up here, as a cube of 64 centred on the arm.
  GM_HIT_BOX* b = &so->box[1];
  gmHitBoxSet(b, -32, -32, 32, 32, -32, 32);
  b->flags |= kGmHitActive | kGmHitOnce;
  b->onAttack = gmBossPartOnContact;
  b->strength = 4;
  gmStageObjSetHitSide(so, 0);
}

void gmBossZone1ArmBoxOff(GM_OBJ_WORK* ctrl, int32_t i) {
  GM_BOSS_ZONE1_ARM_WORK* a = gmBossZone1ArmOf(ctrl, i);
  if (!a) return;
  // The setup must come first because it turns the active bit on; clearing before it would leave
  // box[1] live.
  gmBossZone1ArmSetBox(&a->boss.so.obj);
  a->boss.so.box[1].flags &= ~kGmHitActive;
  a->boss.so.box2[1].flags &= ~kGmHitActive;
}

void gmBossZone1PartCommon(GM_OBJ_WORK* o, int32_t model, uint32_t disp) {
  GM_BOSS_WORK* w = gmBossWork(o);
  if (const GM_MODEL* m = gmBossModelOf(model)) gmObjAttachModel(&w->modelBuf, o, m);
  // The settings live in the attached model, so an object without one skips them but still gets
  // the flags below.
  if (o->model) {
    o->model->setting[0] = 1.0f;
    o->model->setting[1] = 0.75f;
    o->model->setting[2] = 1.5f;
  }
  o->flags |= kGmObjNoCull;
  // Sets 0x2000 and clears 0x80; a thrown pillar swaps these two bits and swaps them back when the
  // throw ends.
  o->moveFlags = (o->moveFlags | 0x2100) & ~uint32_t(0x80);
  o->dispFlags |= disp;
  gmStageObj(o)->stageFlags |= 0x8000;
}
