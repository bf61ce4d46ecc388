/*
 * Ties a C++ effect object to a game object, so that the game's main, draw and destroy callbacks
 * reach the class's methods. CEffect::Create links the two both ways and marks the work with a
 * tag; the callbacks find the effect again through that tag. The destroy callback deletes the
 * effect, so an effect must come from new. CNodeEffect uses this to draw a model at a node of its
 * parent part, with the parent's flash and texture-animation state copied over.
 */
#include "game/bosses/common/parts/gmBossClassEffect.h"

#include <cstring>

#include "framework/gsTask.h"
#include "framework/kyMotion.h"
#include "game/bosses/common/parts/gmBossClassPart.h"
#include "game/bosses/common/parts/gmBossPartList.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmModelSlots.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmResTable.h"

namespace {

constexpr uint32_t kClassEffTag = 0x58464543u;  // "CEFX"
constexpr int32_t kNodeEffTexSlot = kGmSlotGmkMetal + 3;
constexpr int32_t kNodeEffMotionTable = 64;
constexpr int32_t kNodeEffMatTable = 16;

GM_BOSS_CLASS_EFF_WORK* classEffWork(GM_OBJ_WORK* obj) {
  // The size is tested first, since the tag of a smaller work would lie beyond its end.
  if (!obj || obj->workSize < sizeof(GM_BOSS_CLASS_EFF_WORK)) return nullptr;
  auto* w = reinterpret_cast<GM_BOSS_CLASS_EFF_WORK*>(obj);
  return w->tag == kClassEffTag ? w : nullptr;
}

}  // namespace

gm::boss::CEffect* gmBossClassEffectOf(GM_OBJ_WORK* obj) {
  GM_BOSS_CLASS_EFF_WORK* w = classEffWork(obj);
  return w ? w->owner : nullptr;
}

void gmBossClassEffectMain(GM_OBJ_WORK* obj) {
  if (gm::boss::CEffect* e = gmBossClassEffectOf(obj)) e->Update();
}

void gmBossClassEffectDestroy(GS_TASK_HEAD* head) {
  auto* obj = head ? static_cast<GM_OBJ_WORK*>(head->extra) : nullptr;
  if (GM_BOSS_CLASS_EFF_WORK* w = classEffWork(obj)) {
    // Release runs while both links still stand. They are then cut before the delete, so neither
    // side keeps a pointer to the other.
    if (w->owner) w->owner->Release();
    if (gm::boss::CEffect* e = w->owner) {
      w->owner = nullptr;
      e->object = nullptr;
      delete e;
    }
    w->tag = 0;
  }
  gmObjDestroy(head);
}

void gmBossClassEffectDraw(GM_OBJ_WORK* obj) {
  gm::boss::CEffect* e = gmBossClassEffectOf(obj);
  if (e) e->PreDraw();
  gmObjDraw(obj);
  if (e) e->PostDraw();
}

namespace gm::boss {

// On null nothing was linked, and the effect still belongs to the caller.
GM_OBJ_WORK* CEffect::Create(GM_OBJ_WORK* parent) {
  GM_EFF_WORK* eff = gmEffCreate(sizeof(GM_BOSS_CLASS_EFF_WORK), parent);
  if (!eff) return nullptr;
  GM_OBJ_WORK* obj = &eff->obj;
  auto* w = reinterpret_cast<GM_BOSS_CLASS_EFF_WORK*>(obj);
  w->owner = this;
  w->tag = kClassEffTag;
  object = obj;
  obj->dispFlags |= kGmDispPostMatrix;
  obj->main2 = gmBossClassEffectMain;
  if (obj->task) obj->task->destroy = gmBossClassEffectDestroy;
  obj->draw = gmBossClassEffectDraw;
  // Init comes last because an override such as CNodeEffect's finds the work through object and
  // the tag set above.
  Init();
  return obj;
}

void CNodeEffect::Init() {
  GM_BOSS_CLASS_EFF_WORK* w = classEffWork(object);
  GM_MODEL* src = CPartList::Get()->ModelSource(1);
  if (!w || !src) return;
  GM_MODEL* m = gmObjAttachModel(&w->modelBuf, object, src);
  if (!m) return;
  gmModelLoadTexAnim(nullptr, m, 0, gmResSlot(kNodeEffTexSlot), nullptr, 0, kNodeEffMotionTable, kNodeEffMatTable);
  object->dispFlags &= ~(kGmDispEnded | kGmDispLoop);
  if (m->motion) kyMatAnimSelect(m->motion, 1);
  m->texAnimIndex = 1;
  m->texAnimFrame = 0.0f;
  object->moveFlags |= 0x100;
  object->flags |= 0x412;
  object->dispFlags |= 0x8400000;
}

// Copying the frame as well as the speed keeps the effect's texture animation in step with the
// parent's.
void CNodeEffect::Update() {
  GM_OBJ_WORK* parent = object ? gmObjGet(object->parent) : nullptr;
  if (!parent || !parent->model || !object->model) return;
  const GM_MODEL* from = parent->model;
  GM_MODEL* to = object->model;
  to->flashOn = from->flashOn;
  std::memcpy(to->flashColor, from->flashColor, sizeof to->flashColor);
  to->flashNear = from->flashNear;
  to->flashFar = from->flashFar;
  to->texAnimFrame = from->texAnimFrame;
  to->texAnimSpeed = from->texAnimSpeed;
}

// Done at draw time, so the effect takes the node's place as it is when drawn.
void CNodeEffect::PreDraw() {
  GM_OBJ_WORK* parent = object ? gmObjGet(object->parent) : nullptr;
  CPart* part = gmBossClassPartOf(parent);
  if (!part) return;
  QX_VECTOR at;
  QX_QUATERNION rot;
  part->GetNodeWorld(key, &at, &rot, nullptr);
  if (object->model) qxMatrixRotationQuat(&object->model->postMatrix, &rot);
  // The offset is relative to the object's position, with y negated: a node at y 30 and an object
  // at y -20 give -30 + 20 = -10, which lands at -30.
  object->drawOffset = GM_VEC3{at.x - object->pos.x, -at.y - object->pos.y, at.z - object->pos.z};
}

}  // namespace gm::boss
