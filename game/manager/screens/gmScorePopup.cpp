/*
 * Makes a short-lived object that rises from a point, slows to a stop and then goes away, carrying
 * effect objects that show a number. gmScorePopupCreate works out the motion and spawns the digits
 * attached to the object; popupStep, set as its main2, moves it and in the end kills it together
 * with the digits, which it finds again through the stored handles.
 */
#include "game/manager/screens/gmScorePopup.h"

#include <algorithm>

#include "framework/gsTask.h"
#include "game/manager/base/gmDepth.h"
#include "game/manager/base/gmGameHooks.h"
#include "game/manager/base/gmMain.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmObjSys.h"

namespace {

constexpr float kPopupShakeTable[8][2] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}, {-1, 0}, {0, 1}, {1, 0}, {0, -1}};
constexpr float kPopupShakeAmp[4] = {0.0f, 1.0f, 1.5f, 2.0f};
constexpr uint32_t kPopupEffectAxisX = 0x400000;

void popupStep(GM_OBJ_WORK* obj) {
  auto* p = reinterpret_cast<GM_SCORE_POPUP*>(obj);
  // Rise and speed change by a fixed amount per call, while the shake and the life count in
  // timeStep.
  p->rise += p->speed;
  p->speed = std::min(p->speed + p->accel, 0.0f);
  obj->pos = GM_VEC3{p->start.x, p->start.y + p->rise, p->start.z};
  if (p->speed != 0.0f) {
    p->shakeTimer += gmObjSys.timeStep;
    const float* d = kPopupShakeTable[int32_t(p->shakeTimer) & 7];
    const float amp = kPopupShakeAmp[std::clamp(p->shakeKind, 0, 3)];
    obj->pos.x += d[0] * amp;
    obj->pos.y += d[1] * amp;
  }
  p->life = std::max(p->life - gmObjSys.timeStep, 0.0f);
  if (p->life > 0.0f) return;
  for (GM_OBJ_HANDLE h : p->digits) {
    if (GM_OBJ_WORK* digit = gmObjGet(h)) digit->flags |= kGmObjKillNext;
  }
  obj->flags |= kGmObjKill;
}

bool popupPlayerSpinning() {
  GM_OBJ_WORK* p1 = gmPlayerObjects[0];
  const auto stateNo = gmGameHooks().plyStateNo;
  const int32_t s = p1 && stateNo ? stateNo(p1) : -1;
  return s == 80 || s == 91;
}

}  // namespace

GM_SCORE_POPUP* gmScorePopupCreate(int32_t points, float x, float y, float scale, int32_t shakeKind) {
  if (points <= 0) return nullptr;
  GM_OBJ_WORK* obj = gmObjCreate(0x4800, 5, 0, sizeof(GM_SCORE_POPUP), "score popup");
  if (!obj) return nullptr;
  auto* p = reinterpret_cast<GM_SCORE_POPUP*>(obj);
  obj->flags |= kGmObjNoCull | kGmObjDefeated;
  obj->moveFlags |= kGmMoveNoMap;
  p->start = GM_VEC3{x, y - 16.0f, gmDepthStandard()};
  obj->pos = p->start;
  obj->main2 = popupStep;
  obj->scale = GM_VEC3{scale, scale, scale};
  p->shakeKind = shakeKind;
  // At scale 1 this is -32, so speed starts near -2.13 and gains about 0.071 a step. It reaches 0
  // after about 30 steps with a rise of about -33, and the popup stands still for the rest of its
  // life.
  const float f = -32.0f - (scale - 1.0f) * 8.0f;
  p->speed = 2.0f * f / 30.0f;
  p->accel = p->speed / -30.0f;
  p->life = kGmPopupLife;
  const bool spin = popupPlayerSpinning();
  if (spin) obj->pauseLevel = 2;
  int32_t value = std::min(points, 99999);
  int32_t digits[kGmPopupDigits];
  int32_t count = 0;
  for (int32_t div = 10000; div > 0; div /= 10) {
    const int32_t d = (value / div) % 10;
    if (count == 0 && d == 0 && div > 1) continue;  // no leading zeros
    digits[count++] = d;
  }
  p->digitCount = count;
  // 1500 has four digits, so w is 47 and the offsets are 18.5, 6.5, -5.5 and -17.5, the leading
  // digit having the largest one.
  const float w = float(count * 12 - 1);
  for (int32_t i = 0; i < count; ++i) {
    p->digitValues[i] = digits[i];
    p->digitOffsets[i] = w / 2.0f - 5.0f - 12.0f * float(i);
    GM_EFF_WORK* e = gmEffSpawn(59 + digits[i], obj);
    // A digit that can't be spawned is left out; the popup and the other digits go on.
    if (!e) continue;
    p->digits[i] = gmObjHandle(&e->obj);
    e->obj.scale = GM_VEC3{scale, scale, scale};
    e->inst.drawKey = kGmPopupDigitKey;
    float* axis = (e->obj.dispFlags & kPopupEffectAxisX) ? &e->obj.parentOffset.x : &e->obj.parentOffset.z;
    *axis = p->digitOffsets[i];
    if (spin) e->obj.pauseLevel = 2;
  }
  return p;
}
