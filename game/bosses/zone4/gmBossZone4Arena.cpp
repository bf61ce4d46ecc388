// The zone 4 boss's arena object (type 436, part 0): the sequence that
// starts and ends the fight's auto-scroll, the tornado's speed ramp and the
// drifting-missile spawner.
#include "game/bosses/common/parts/gmBossPartList.h"
#include "game/bosses/zone4/gmBossZone4.h"
#include "game/bosses/zone4/gmBossZone4Data.h"
#include "game/gimmicks/course/gmGmkCameraLimitObj.h"
#include "game/gimmicks/sky/gmGmkCloud.h"
#include "game/gimmicks/course/gmGmkScroll.h"
#include "game/gimmicks/sky/gmGmkTornado.h"
#include "game/manager/base/gmDepth.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/manager/play/gmRing.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmMapColl.h"
#include "game/objects/gmObjSys.h"


namespace {

constexpr float kZ4Zoom = 1.5f;
// StepSpeed and gmBossZone4SetSpeedRow write the tornado's speed through z4TornadoSetSpeed, which
// clips it to this ceiling but sets no floor.
constexpr float kZ4SpeedCap = 15.0f;
constexpr float kZ4DrifterAhead = 512.0f;
constexpr uint32_t kZ4ArenaStageFlag = 0x8000;  // skipped by the players' target search

// wait counts the updates held before this row's missile, dy is measured from the middle of the
// camera bounds, and z is added to the playfield's front depth.
struct Z4SpawnRow {
  int32_t wait;
  float dy, z;
};
constexpr Z4SpawnRow kZ4Spawns[kGmBossZone4SpawnRows] = {
    {60, 64, -896},   {60, -32, -768},  {60, -192, -896}, {60, 128, -1024}, {60, 256, -896},  {60, -128, -768},
    {60, 128, -768},  {60, -64, -768},  {60, -160, -896}, {60, 64, -768},   {60, -32, -896},  {60, 160, -768},
    {60, 0, -1024},   {60, -80, -1024}, {60, -64, -896},  {60, 256, -1024},
};

float z4TornadoSpeed() {
  const GM_GMK_TORNADO* t = gmGmkTornado();
  return t ? t->scrollSpeed : 0.0f;
}
void z4TornadoSetSpeed(float v) {
  if (GM_GMK_TORNADO* t = gmGmkTornado()) t->scrollSpeed = v >= kZ4SpeedCap ? kZ4SpeedCap : v;
}

// The looping section wrapped: the boss's own objects move back with the
// world.
void z4ShiftBossObjects(float dx) {
  // The tornado is moved on its own; the loop below covers part ids 0 to 63, which takes in the
  // arena itself as id 0.
  if (GM_OBJ_WORK* t = gmGmkTornadoObj()) t->pos.x += dx;
  const gm::boss::CPartList* list = gm::boss::CPartList::Get();
  for (int32_t id = 0; id < 64; ++id) {
    const gm::boss::CPart* p = list->Find(id);
    if (p && p->object) p->object->pos.x += dx;
  }
  for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next) {
    // The size test must come before gmStageObj, since a smaller work area has no stage record to
    // read.
    if (o->kind != kGmObjKindOther || o->workSize < sizeof(GM_STAGE_OBJ_WORK)) continue;
    const GM_EVT_REC* rec = gmStageObj(o)->rec;
    if (!rec || rec->type != kGmGmkCloudType) continue;
    o->pos.x += dx;
    o->word[0].i = 1;  // not culled as off-screen this frame
  }
}

}  // namespace

// The cast holds only while id 0 belongs to the arena; Init registers it and Release frees the id.
gm::boss::CZone4Arena* gmBossZone4Arena() {
  return static_cast<gm::boss::CZone4Arena*>(gm::boss::CPartList::Get()->Find(0));
}

GM_OBJ_WORK* gmBossZone4ArenaCreate(GM_EVT_REC* rec, float x, float y, int32_t param) {
  return gmBossClassPartNew<gm::boss::CZone4Arena>(rec, x, y, param);
}

float gmBossZone4ViewRef() {
  const GM_CAMERA* cam = gmCameraGet(0);
  return (cam ? cam->viewCentre.x : 0.0f) + gmGmkScroll.shift + gmGmkScroll.speed;
}
float gmBossZone4ViewLeft() { return gmBossZone4ViewRef() - gmGmkScroll.viewWidth / 2.0f; }
float gmBossZone4ViewRight() { return gmBossZone4ViewRef() + gmGmkScroll.viewWidth / 2.0f; }
float gmBossZone4ViewMiddleY() {
  const GM_MAP_COLL& b = gmCameraBounds();
  return float(b.top + (b.bottom - b.top) / 2);
}

// With keepSpeed the present speed stays and only the change rate and limits are replaced. A null
// arena merely skips recording the row.
void gmBossZone4SetScrollRow(int32_t row, gm::boss::CZone4Arena* arena) {
  const GM_BOSS_ZONE4_SCROLL_ROW r = gmBossZone4ReadScrollRow(row);
  gmGmkScroll.accel = r.change;
  if (arena) arena->scrollRow = row;
  if (!r.keepSpeed) gmGmkScroll.speed = r.speed;
  gmGmkScroll.minSpeed = r.minSpeed;
  gmGmkScroll.maxSpeed = r.maxSpeed;
}

// The sign of accel picks the limit that counts: at -0.5 with a minimum of 4, the row is done once
// speed is 4 or less. A zero accel is done at once.
bool gmBossZone4ScrollRowDone() {
  const GM_GMK_SCROLL& s = gmGmkScroll;
  return (s.accel < 0.0f && s.speed <= s.minSpeed) || s.accel == 0.0f || (s.accel > 0.0f && s.speed >= s.maxSpeed);
}

void gmBossZone4SetSpeedRow(int32_t row, gm::boss::CZone4Arena* arena) {
  const GM_BOSS_ZONE4_SPEED_ROW r = gmBossZone4ReadSpeedRow(row);
  // The scroll speed is sampled here once, so a later change of scroll speed does not move the
  // target. StepEnter therefore sets the scroll row first.
  const float target = r.followScroll ? gmGmkScroll.speed : r.target;
  if (!arena) return;
  arena->speedRow = row;
  arena->speedTarget = target;
  if (r.immediate) {
    arena->speedStep = 0.0f;
    z4TornadoSetSpeed(target);
    return;
  }
  // The row's sign is ignored and the direction comes from the gap: at speed 10 with target 6, a
  // step of 0.5 is stored as -0.5.
  const float step = r.step < 0.0f ? -r.step : r.step;
  arena->speedStep = z4TornadoSpeed() > target ? -step : step;
}

namespace gm::boss {

void CZone4Arena::Init() {
  object->flags |= kGmObjNoCull;
  gmStageObj(object)->stageFlags |= kZ4ArenaStageFlag;
  life = kGmBossZone4Life;
  step = &CZone4Arena::StepEnter;
  CPartList::Get()->Register(this);
  if (GM_OBJ_WORK* body = gmEvtSpawnObj(kGmBossZone4BodyType, object->pos.x, object->pos.y, 0, nullptr, 0))
    body->parent = gmObjHandle(object);
}

void CZone4Arena::Update() {
  // The sequence runs first, so a speed row it sets takes effect in this same update. Ramp and
  // spawner go on after step becomes null.
  if (step) (this->*step)();
  StepSpeed();
  StepSpawner();
}

void CZone4Arena::Release() { CPartList::Get()->Unregister(0); }

void CZone4Arena::StepEnter() {
  gmCameraMgr.flags |= kGmCamMgrRange | kGmCamMgrRangeFollows;
  gmCameraSetZoomRange(kZ4Zoom, kZ4Zoom);
  gmCameraSetZoomTarget(kZ4Zoom, kZ4Zoom);
  if (!(gmGmkScroll.flags & kGmGmkScrollRunning) || (gmGmkScroll.flags & kGmGmkScrollEndReq)) return;
  gmBossZone4SetScrollRow(0, this);
  gmBossZone4SetSpeedRow(1, this);
  // StepSection waits until this request bit is clear and the scroll is running again.
  gmGmkScroll.flags |= kGmGmkScrollEndReq;
  step = &CZone4Arena::StepSection;
}

void CZone4Arena::StepSection() {
  if (!(gmGmkScroll.flags & kGmGmkScrollRunning) || (gmGmkScroll.flags & kGmGmkScrollEndReq)) return;
  gmBossZone4SetScrollRow(0, this);
  flags |= kGmBossZone4FightOn;
  step = &CZone4Arena::StepFight;
}

void CZone4Arena::StepFight() {
  if (flags & kGmBossZone4EndSection) {
    if (gmGmkScroll.flags & kGmGmkScrollRunning) gmGmkScroll.flags |= kGmGmkScrollEndReq;
    // The request is used up even when the scroll is not running, so it never carries over to a
    // later section.
    flags &= ~kGmBossZone4EndSection;
  }
  if ((gmGmkScroll.flags & kGmGmkScrollCamera) && !(gmGmkScroll.flags & kGmGmkScrollGiveBack) &&
      gmGmkScroll.shift < 0.0f) {
    if (flags & kGmBossZone4RingsCleared) {
      gmRingClearAll();
      gmEvtTakeAllRings();
    } else {
      gmEvtRestoreRings();
    }
    // Copied before the world shift, so the boss's objects move by the same distance whatever that
    // call leaves in shift.
    const float dx = gmGmkScroll.shift;
    gmGmkScrollShiftWorld();
    z4ShiftBossObjects(dx);
  }
  // Tested after the wrap, so a shift due in this update is still applied. Clearing step makes the
  // ending run once.
  if (flags & kGmBossZone4FightOver) {
    gmBossZone4SetScrollRow(0, this);
    if (gmGmkScroll.flags & kGmGmkScrollRunning) gmGmkScroll.flags |= kGmGmkScrollEndReq;
    if (gmGmkScroll.flags & kGmGmkScrollCamera) gmGmkScroll.flags |= kGmGmkScrollGiveBack;
    if (GM_GMK_TORNADO* t = gmGmkTornado()) t->status |= kGmTornadoReqPilotless;
    gmGmkSpawnCameraLimit(kGmBossZone4LimitCode);
    step = nullptr;
  }
}

void CZone4Arena::StepSpeed() {
  const float s = speedStep;
  const GM_GMK_TORNADO* t = gmGmkTornado();
  float n = (t ? t->scrollSpeed : 0.0f) + s;
  // Overshoot snaps to the target: 9.8 plus 0.5 against 10 gives 10 and ends the ramp. A zero step
  // rewrites the target every update, so the tornado is held at 0 until a row is set.
  if ((s < 0.0f && n <= speedTarget) || (s > 0.0f && n >= speedTarget) || s == 0.0f) {
    speedStep = 0.0f;
    n = speedTarget;
  }
  z4TornadoSetSpeed(n);
}

bool CZone4Arena::SpeedReached() const {
  const float v = z4TornadoSpeed();
  return speedStep == 0.0f || (speedStep < 0.0f && speedTarget >= v) || (speedStep > 0.0f && speedTarget <= v);
}

void CZone4Arena::StepSpawner() {
  if (!spawnerOn) return;
  if (spawnCountdown > 0) {
    --spawnCountdown;
    return;
  }
  // With no free id the countdown stays at 0 and the row is kept, so the same missile is tried
  // again on the next update.
  if (CPartList::Get()->FreeIdD() < 0) return;
  // The mask keeps the index inside the table and relies on the row count being a power of two.
  const Z4SpawnRow& r = kZ4Spawns[spawnIndex & (kGmBossZone4SpawnRows - 1)];
  const GM_BOSS_ZONE4_DRIFTER d{gmBossZone4ViewRight() + kZ4DrifterAhead, gmBossZone4ViewMiddleY() + r.dy,
                                r.z + gmDepthPlayfieldFront(), gmBossZone4Settings()->drifterSpeed};
  gmBossZone4SpawnDrifter(&d);
  spawnIndex = (spawnIndex + 1) % kGmBossZone4SpawnRows;
  // The wait comes from the row about to spawn, not the one just used. A wait of 60 lets 60
  // updates pass and spawns on the 61st.
  spawnCountdown = kZ4Spawns[spawnIndex].wait;
}

}  // namespace gm::boss
