#include "game/enemies/gmEneMereon.h"

#include <cmath>

#include "framework/gsSnd.h"
#include "framework/kyRender.h"
#include "game/enemies/gmEneSting.h"
#include "game/manager/scenery/gmDeco.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/effects/gmScreenBind.h"
#include "game/manager/effects/gmSnap.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmModelSet.h"
#include "game/objects/gmObjMath.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmResTable.h"
#include "game/objects/gmStageHooks.h"
#include "game/player/base/gmPlyWork.h"

namespace {

constexpr uint32_t kMereonSeeThrough = 0x4000000;  // model draw flag
constexpr uint32_t kMereonDrawLayer = 9;
constexpr uint32_t kMereonNoLockOn = 0x8000;
constexpr uint32_t kMereonRenderState = 0x8000000;

GM_ENE_MODEL_SETS gMereonSets;

GM_ENE_MEREON* mereon(GM_OBJ_WORK* o) { return reinterpret_cast<GM_ENE_MEREON*>(o); }
bool runner(GM_OBJ_WORK* o) { return mereon(o)->type == kGmEneMereonRunnerType; }
// The facing flag of this kind: set means it looks toward +x.
bool flagSet(const GM_OBJ_WORK* o) { return (o->dispFlags & 0x1) != 0; }
void setFlag(GM_OBJ_WORK* o, bool on) { o->dispFlags = on ? (o->dispFlags | 0x1) : (o->dispFlags & ~0x1u); }
// The model's colour is per frame; the alpha is kept here and given to the
// model at each draw.
void setAlpha(GM_OBJ_WORK* o, float a) { mereon(o)->alpha = a; }
bool rightOfPlayer(GM_OBJ_WORK* o) {
  GM_OBJ_WORK* p = gmEnePlayer();
  return p && o->pos.x > p->pos.x;
}

void mereonWait(GM_OBJ_WORK* o);
void mereonFadeIn(GM_OBJ_WORK* o);
void mereonShoot(GM_OBJ_WORK* o);
void mereonFadeOut(GM_OBJ_WORK* o);
void mereonDrop(GM_OBJ_WORK* o);
void mereonRun(GM_OBJ_WORK* o);

// What the render thread needs, copied behind the command when it is
// recorded: the zone kind whose environment texture to bind and the
// snapshot's picture, so the callback reads no game-thread state.
struct MereonEnvCmd {
  int32_t zone;
  PlTexture* snapshot;
};

void mereonEnvBindRt(void* arg, uint32_t, uint32_t) {
  const auto* cmd = static_cast<const MereonEnvCmd*>(arg);
  gmScreenTextureBind(0, gmDecoEnvTextureOfZone(cmd->zone, cmd->snapshot));
  gmProjectionRowsToUniforms();
}

void mereonAlphaToModel(GM_OBJ_WORK* o) {
  if (!o->model) return;
  const float c[4] = {1.0f, 1.0f, 1.0f, mereon(o)->alpha};
  gmModelSetColor(o->model, c);
}

void mereonDraw(GM_OBJ_WORK* o) {
  if (o->model && (o->model->drawFlagsB & kMereonSeeThrough)) {
    gmDrawSetCameraIdx(gmObjSys.camIndex, gmObjSys.camMode, o->model->drawKey);
    const MereonEnvCmd cmd{gmStageZone(gmStageNo), gmSnapTexture()};
    kyDrawPushCall(o->model->drawKey, mereonEnvBindRt, &cmd, sizeof cmd);
  }
  mereonAlphaToModel(o);
  gmObjDraw(o);
}

void mereonRunDraw(GM_OBJ_WORK* o) {
  mereonAlphaToModel(o);
  gmObjDraw(o);
}

float fadeFrames(GM_OBJ_WORK* o) { return runner(o) ? 15.0f : 30.0f; }

// The centre of a box: its middle plus its owner's position.
void boxCentre(const GM_HIT_BOX& b, const GM_OBJ_WORK* owner, float* x, float* y) {
  *x = owner->pos.x + b.offset[0] + 0.5f * float(b.xMin + b.xMax);
  *y = owner->pos.y + b.offset[1] + 0.5f * float(b.yMin + b.yMax);
}

void mereonWait(GM_OBJ_WORK* o) {
  GM_OBJ_WORK* p = gmEnePlayer();
  if (!p) return;
  float ex, ey, px, py;
  boxCentre(gmStageObj(o)->box[kGmEneBoxSearch], o, &ex, &ey);
  boxCentre(gmPlyWork(p)->box[2], p, &px, &py);
  const float d = std::sqrt((px - ex) * (px - ex) + (py - ey) * (py - ey));
  if (d > (runner(o) ? 192.0f : 96.0f)) return;
  o->dispFlags &= ~kGmDispHidden;
  setFlag(o, !runner(o) && o->pos.x < p->pos.x);
  gmEneSetMotionByFacing(1, 0, o);
  o->dispFlags |= kGmDispLoop;
  setAlpha(o, 0.1f);
  mereon(o)->fade = 0.0f;
  o->main2 = mereonFadeIn;
}

void mereonAimEnter(GM_OBJ_WORK* o) {
  gmEneBlendMotion(o, flagSet(o) ? 4 : 3, false);
  o->flags &= ~kGmObjDefeated;  // it can be hit from now on
  mereon(o)->fade = 0.0f;
  o->main2 = mereonShoot;
}

void mereonDropEnter(GM_OBJ_WORK* o) {
  GM_ENE_MEREON* m = mereon(o);
  gmEneBlendMotion(o, 2, false);
  o->flags &= ~kGmObjDefeated;
  o->dispFlags &= 0x1u;
  o->moveFlags = (o->moveFlags | kGmMoveGravity) & ~kGmMoveNoMap;
  m->turnStep = rightOfPlayer(o) ? 0 : 4096;
  m->change = 0.0f;
  o->main2 = mereonDrop;
}

void mereonFadeIn(GM_OBJ_WORK* o) {
  GM_ENE_MEREON* m = mereon(o);
  const float t = fadeFrames(o);
  m->fade += gmObjSys.timeStep;
  if (m->fade < t) {
    setAlpha(o, 0.1f + 0.9f * m->fade / t);
    return;
  }
  setAlpha(o, 1.0f);
  o->dispFlags &= ~kMereonRenderState;
  if (runner(o)) {
    mereonDropEnter(o);
  } else {
    mereonAimEnter(o);
  }
}

// The aim clip, the shot, then a wait of 30 before it fades out.
void mereonShoot(GM_OBJ_WORK* o) {
  GM_ENE_MEREON* m = mereon(o);
  if (m->fade <= 0.0f) {
    if (!gmEneMotionEnded(o)) return;
    const bool f = flagSet(o);
    gmEneStingShot(o, -20.0f, -12.0f, 8.0f, -24.0f, -12.0f, 0.0f, f ? 2.0f : -2.0f, 0.0f, f ? 0x4000 : 0xC000);
    gsSndPlayCue(o->cue, "Sting", 0);
    gmEneBlendMotion(o, f ? 1 : 0, false);
    m->fade = 30.0f;
    return;
  }
  m->fade -= gmObjSys.timeStep;
  if (m->fade > 0.0f) return;
  o->dispFlags |= kMereonRenderState;
  setAlpha(o, 1.0f);
  m->fade = 30.0f;
  o->main2 = mereonFadeOut;
}

// Gone without dying: the record comes back when scrolled into view again.
void mereonFadeOut(GM_OBJ_WORK* o) {
  GM_ENE_MEREON* m = mereon(o);
  m->fade -= gmObjSys.timeStep;
  if (m->fade > 0.0f) {
    setAlpha(o, m->fade / 30.0f);
    return;
  }
  setAlpha(o, 1.0f);
  o->dispFlags = (o->dispFlags & ~kMereonRenderState) | kGmDispHidden;
  o->flags |= kGmObjKill;
  o->main2 = nullptr;
}

// The run form: set B's model, the motions bound again without a blend.
void mereonChange(GM_OBJ_WORK* o) {
  GM_ENE_MEREON* m = mereon(o);
  const GM_MODEL* run = gMereonSets.First(1);
  if (o->model && run) {
    gmModelReleaseAnims(o->model);
    gmObjAttachModel(&m->e.model, o, run);
    if (GM_RES_SLOT* slot = gmResSlot(kGmEneMereonMotionSlot)) {
      gmModelLoadMotion(nullptr, o->model, 0, 1, slot, nullptr, 0, 64, 16);
    }
  }
  setAlpha(o, 1.0f);
  o->moveFlags &= ~kGmMoveNoMap;
  o->mapBox[0] = -4;
  o->mapBox[1] = -4;
  o->mapBox[2] = 4;
  o->mapBox[3] = 4;
  o->draw = mereonRunDraw;
  gmEneSetMotionLoop(o, 5);
  if (o->angle[1] == 0 && m->turnStep == 0) {
    setFlag(o, true);
  } else {
    o->angle[1] = 0;
    setFlag(o, false);
  }
  o->moveFlags |= kGmMoveGroundSpeed | 0x400;
  o->groundSpeed = flagSet(o) ? -2.0f : 2.0f;
  m->leaving = 0;
  m->leaveWait = 0;
  if (GM_EFF_WORK* eff = gmEffSpawn(1, o)) {
    gmEffAddOffset(eff, -38.0f, -11.0f, 0.0f);
    eff->obj.flags |= kGmObjNoParentHide;
  }
  o->main2 = mereonRun;
}

void mereonDrop(GM_OBJ_WORK* o) {
  GM_ENE_MEREON* m = mereon(o);
  if (m->turnStep != 0) {
    o->angle[1] = uint16_t(o->angle[1] + m->turnStep);
    if (o->angle[1] >= 0x8000) {
      o->angle[1] = 0x8000;
      m->turnStep = 0;
    }
  }
  if (m->change == 0.0f) {
    if (gmEneMotionEnded(o) && (o->moveFlags & kGmMoveGround)) {
      m->change = 1.0f;
      if (GM_EFF_WORK* eff = gmEffSpawn(4, o)) gmEffAddOffset(eff, 0.0f, -16.0f, 16.0f);
    }
    return;
  }
  m->change -= gmObjSys.timeStep;
  if (m->change <= 0.0f) mereonChange(o);
}

// Too steep a slope: it flies on straight without the map until its z angle
// is level again, then takes the ground after four frames.
void mereonRun(GM_OBJ_WORK* o) {
  GM_ENE_MEREON* m = mereon(o);
  if (!m->leaving) {
    if (uint16_t(o->angle[2] + 0x2000) > 0x4000) {
      o->speed.x = o->groundSpeed;
      m->leaving = 1;
      m->leaveWait = 0;
      o->moveFlags = (o->moveFlags & ~kGmMoveGroundSpeed) | 0x101;
    }
    return;
  }
  if (m->leaveWait == 0) {
    o->angle[2] = gmAngleApproach(o->angle[2], 0, 1024);
    if (o->angle[2] == 0) m->leaveWait = 4;
    return;
  }
  if (--m->leaveWait == 0) {
    o->moveFlags |= kGmMoveGroundSpeed;
    o->speed.x = 0.0f;
    m->leaving = 0;
  }
}

const GM_ENE_STATE_NAME kMereonStates[] = {
    {mereonWait, "MereonWait"}, {mereonFadeIn, "MereonFadeIn"}, {mereonShoot, "MereonShoot"},
    {mereonFadeOut, "MereonFadeOut"}, {mereonDrop, "MereonDrop"}, {mereonRun, "MereonRun"}};

KY_ARCHIVE* slotArchive(int32_t slot) {
  GM_RES_SLOT* s = gmResSlot(slot);
  return s ? static_cast<KY_ARCHIVE*>(s->data) : nullptr;
}

}  // namespace

void gmEneMereonLoad() {
  KY_ARCHIVE* tex = slotArchive(kGmEneMereonTexSlot);
  gMereonSets.Register(0, slotArchive(kGmEneMereonModelSlot), tex, nullptr);
  gMereonSets.Register(1, slotArchive(kGmEneMereonRunModelSlot), tex, nullptr);
}

void gmEneMereonRelease() {
  gMereonSets.Release();
}

GM_MODEL* gmEneMereonModels(int32_t set, int32_t* count) {
  return gMereonSets.Models(set == 0 ? 0 : 1, count);
}

GM_OBJ_WORK* gmEneMereonCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  gmEneStateNamesAdd(kMereonStates, 6);
  const GM_MODEL* src = gMereonSets.First(0);
  GM_ENE_WORK* e = gmEneCreate(rec, x, y, sizeof(GM_ENE_MEREON), src, kGmEneMereonMotionSlot);
  if (!e) return nullptr;
  GM_OBJ_WORK* o = gmEneObj(e);
  GM_ENE_MEREON* m = mereon(o);
  m->type = rec ? rec->type : kGmEneMereonType;
  m->alpha = 1.0f;
  o->draw = mereonDraw;
  if (o->model) {
    o->model->drawKey = kMereonDrawLayer;
    o->model->drawFlagsB |= kMereonSeeThrough;
  }
  gmEneBoxesStd(o, 11, -24, 0, 19, -32, 0);
  o->mapBox[0] = -4;
  o->mapBox[1] = -8;
  o->mapBox[2] = 4;
  o->mapBox[3] = 0;
  o->flags |= kGmObjDefeated;  // nothing hits it while hidden
  gmEneSetMotionByFacing(1, 0, o);
  if (!runner(o)) e->so.stageFlags |= kMereonNoLockOn;
  // Kept as the kind always did it: the first test sets the flag when right
  // of the player, the second picks the motion and the flag anew.
  const bool right = rightOfPlayer(o);
  setFlag(o, right);
  if (right && gmEneMotion(o) != 0) {
    gmObjSetMotion(o, 0);
    setFlag(o, false);
  } else if (!right && gmEneMotion(o) != 1) {
    gmObjSetMotion(o, 1);
    setFlag(o, true);
  }
  o->dispFlags |= kGmDispLoop | kGmDispHidden;
  gmObjSoundRenew(o);
  o->main2 = mereonWait;
  return o;
}
