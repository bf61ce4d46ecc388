// The final boss's controller: its build, its map of parts and the segment
// codes by which the partner finds a segment again.
#include <cmath>

#include "framework/gsSnd.h"
#include "framework/gsTask.h"
#include "framework/kyTask.h"
#include "framework/kyTrace.h"
#include "game/bosses/final/gmBossFinal.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/manager/play/gmRing.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmRand.h"
#include "game/objects/gmStageObj.h"

namespace {

// gmBossFinalCreate builds the whole machine in one call: it makes the controller, spawns the
// parts through spawnPart, which enters them in the map, chains their objects by parent and starts
// the intro. From then on Update runs whatever step is stored, and the steps address parts by key
// through FindPart and its wrappers. Parts point back at the controller, so Release cuts those
// pointers before the map is emptied. Segment codes are resolved from outside through the handle
// taken in Init.
constexpr uint32_t kBossObjFlags = kGmObjNoCull;
constexpr uint32_t kBossMoveFlags = 0x2100;
constexpr uint32_t kBossDispFlags = 0x400000;
constexpr uint32_t kBossStageFlags = 0x8000;
constexpr int32_t kBossParamScale = 64;
constexpr uint32_t kRingMgrDrawOffset = 0x40;
constexpr uint32_t kZoomFlags = kGmCamMgrRange | kGmCamMgrRangeFollows;
constexpr float kZoomUpper = 1.5f, kZoomLower = 1.0f;

// The handle the next controller takes: two controllers alive at once never
// share one; it wraps at 65536 so that every segment code decodes.
uint32_t gFinalHandleCounter = 0;

// The build of the rings: key, depth, radius, segments, lane, start offset,
// orbit direction (times d) and orbit distance.
struct RingBuild {
  int32_t key;
  float z, radius;
  int32_t count, layer;
  float startX, startY;
  int32_t stepSign;
  float distance;
};
constexpr float kRing4Radius = 209.0f, kRing5Radius = 349.0f, kRing6Radius = 532.0f;
// Order matters: the build loop makes each ring the parent of the next, so ring 4 orbits the body,
// 5 orbits 4 and 6 orbits 5. Start offsets count from the controller's place. The signs alternate,
// so neighbouring rings orbit in opposite senses.
constexpr RingBuild kRingBuild[3] = {
    {gm::boss::kFinalKeyRing4, -32.0f, kRing4Radius, 12, 0, kRing4Radius, 0.0f, 1, 105.0f},
    {gm::boss::kFinalKeyRing5, 0.0f, kRing5Radius, 20, 1, 0.0f, kRing5Radius, -1, 100.0f},
    {gm::boss::kFinalKeyRing6, 32.0f, kRing6Radius, 30, 0, -kRing5Radius, 0.0f, 1, 143.0f},
};
constexpr int32_t kOrbitStep = 36;

// Gives null when the spawn fails or the object is not a T. The controller pointer is set after
// the spawn has returned, so a part cannot count on it while it is being created.
template <typename T>
T* spawnPart(gm::boss::CFinalBoss& boss, uint16_t type, uint16_t flags, const uint8_t param[4], int32_t extra) {
  GM_OBJ_WORK* self = boss.object;
  if (!self) return nullptr;
  GM_OBJ_WORK* o = gmEvtSpawnObj(type, self->pos.x, self->pos.y, flags, param, extra);
  auto* part = dynamic_cast<T*>(gmBossClassPartOf(o));
  if (!part) return nullptr;
  boss.AddPart(part);
  part->controller = &boss;
  return part;
}

}  // namespace

namespace gm::boss {

CFinalBoss::CFinalBoss() : CPart(kFinalKeyBoss) {}

CFinalBoss::~CFinalBoss() { parts.Clear(); }

void CFinalBoss::Init() {
  GM_OBJ_WORK* o = object;
  o->flags |= kBossObjFlags;
  o->moveFlags |= kBossMoveFlags;
  o->dispFlags |= kBossDispFlags;
  gmStageObj(o)->stageFlags |= kBossStageFlags;
  hitsLeft = kGmBossFinalHits;
  // The counter is read but not raised; gmBossFinalCreate raises it once the rings exist, so a
  // failed creation uses up no handle.
  handle = int32_t(gFinalHandleCounter & 0xFFFFu);
}

void CFinalBoss::Update() {
  // A step may store another one while it runs; that one is called from the next frame.
  if (step) step(*this);
}

// Records and traces the phase but leaves the running step alone.
void CFinalBoss::SetPhase(int32_t next) {
  if (next != phase) kyTrace("final boss state %d -> %d", int(phase), int(next));
  phase = next;
}

// The parts outlive the controller only at the stage's end; they must not
// reach back into it then.
void CFinalBoss::Release() {
  parts.Erase(kFinalKeyBoss);
  // Parts test this pointer before use: the core, for example, then falls back to its own place
  // for the shield and counts no hits.
  for (CPartMap::Pair* p = parts.first(); p != parts.end(); ++p)
    if (p->value) p->value->controller = nullptr;
  parts.Clear();
  step = nullptr;
  if (warningCue) {
    gsSndCueFree(warningCue);
    warningCue = nullptr;
  }
  // The zoom settings live in the camera manager, beyond this object's life, so they are put back
  // here.
  gmCameraSetZoomRange(kZoomUpper, kZoomLower);
  gmCameraMgr.flags &= ~kZoomFlags;
}

// Lookup returns end() for an unknown key, turned into null here. The cast is there because end()
// is called on a const map.
CFinalPart* CFinalBoss::FindPart(int32_t key) const {
  const CPartMap::Pair* p = parts.Lookup(key);
  return p != const_cast<CPartMap&>(parts).end() ? p->value : nullptr;
}

// The first part registered under a key stays. The build uses six of the seven places: body, core,
// figure and three rings.
int32_t CFinalBoss::AddPart(CFinalPart* part) {
  if (!part || FindPart(part->id)) return 0;
  return parts.Insert(part->id, part) != parts.end() ? 1 : 0;
}

// A dynamic_cast of null is null, so a missing part and one of another class both come back as
// null.
CFinalFigure* CFinalBoss::Figure() const { return dynamic_cast<CFinalFigure*>(FindPart(kFinalKeyFigure)); }
CFinalCore* CFinalBoss::Core() const { return dynamic_cast<CFinalCore*>(FindPart(kFinalKeyCore)); }
CFinalBody* CFinalBoss::Body() const { return dynamic_cast<CFinalBody*>(FindPart(kFinalKeyBody)); }
CFinalRing* CFinalBoss::Ring(int32_t key) const {
  return key >= kFinalKeyRing4 && key <= kFinalKeyRing6 ? dynamic_cast<CFinalRing*>(FindPart(key)) : nullptr;
}

GM_OBJ_WORK* CFinalBoss::PartObject(int32_t key) const {
  const CFinalPart* p = FindPart(key);
  return p ? p->object : nullptr;
}

void CFinalBoss::Post(int32_t key, int32_t e) const {
  if (CFinalPart* p = FindPart(key)) p->PostEvent(e);
}

uint32_t CFinalBoss::Requests(int32_t key) const {
  const CFinalPart* p = FindPart(key);
  return p ? p->Requests() : 0u;
}

void CFinalBoss::SetRequests(int32_t key, uint32_t bits, bool on) const {
  if (CFinalPart* p = FindPart(key)) p->SetRequests(bits, on);
}

void CFinalBoss::Show(int32_t key, bool shown) const {
  GM_OBJ_WORK* o = PartObject(key);
  if (!o) return;
  o->dispFlags = shown ? (o->dispFlags & ~kGmDispHidden) : (o->dispFlags | kGmDispHidden);
}

CFinalBody* CFinalBoss::AddBody() {
  const GM_EVT_REC* rec = object ? gmStageObj(object)->rec : nullptr;
  const uint8_t none[4] = {};
  // The body takes the controller's placement flags and parameter bytes.
  CFinalBody* body =
      spawnPart<CFinalBody>(*this, kGmBossFinalBodyType, rec ? rec->flags : 0, rec ? rec->param : none, 0);
  // The body starts idle.
  if (body) body->state = 0;
  return body;
}

CFinalCore* CFinalBoss::AddCore() {
  const uint8_t none[4] = {};
  return spawnPart<CFinalCore>(*this, kGmBossFinalCoreType, 0, none, 0);
}

CFinalFigure* CFinalBoss::AddFigure() {
  const uint8_t none[4] = {};
  return spawnPart<CFinalFigure>(*this, kGmBossFinalFigureType, 0, none, 0);
}

CFinalRing* CFinalBoss::AddRing(int32_t key, float z, float radius, int32_t count, int32_t layer) {
  const uint8_t none[4] = {};
  // The key travels as the spawn's extra value. spawnPart registers a part under its own id, so
  // the ring must take its id from that value for Ring(key) to find it.
  CFinalRing* ring = spawnPart<CFinalRing>(*this, kGmBossFinalRingType, 0, none, key);
  if (!ring) return nullptr;
  ring->object->pos.z = z;
  // Copied after the depth is set, so the first frame shows no movement from the spawn place.
  ring->object->prevPos = ring->object->pos;
  ring->depthOffset = 32.0f;
  ring->Build(radius, count, layer);
  return ring;
}

}  // namespace gm::boss

using gm::boss::CFinalBoss;

GM_OBJ_WORK* gmBossFinalCreate(GM_EVT_REC* rec, float x, float y, int32_t extra) {
  auto* boss = new CFinalBoss();
  GM_OBJ_WORK* self = boss->Create(rec, x, y, uint8_t(extra));
  // Until creation succeeds the controller is still owned here and has to be deleted.
  if (!self) {
    delete boss;
    return nullptr;
  }
  if (self->task && self->task->task) kyTaskSetPriority(self->task->task, kGmBossFinalPriority);
  const uint8_t* param = rec ? rec->param : nullptr;
  // The bytes are signed and count in 64s: 0xFE is -2 and gives -128.
  boss->cameraLimitOffset = param ? int32_t(int8_t(param[0])) * kBossParamScale : 0;
  boss->triggerHeight = param ? int32_t(int8_t(param[1])) * kBossParamScale : 0;

  gm::boss::CFinalBody* body = boss->AddBody();
  gm::boss::CFinalCore* core = boss->AddCore();
  // Parents form a chain, figure to core to body; a missing link leaves the later object without
  // this parent.
  if (core && body) core->object->parent = gmObjHandle(body->object);
  gm::boss::CFinalFigure* figure = boss->AddFigure();
  if (figure && core) figure->object->parent = gmObjHandle(core->object);

  // One random bit sets the sense for all three rings. It comes from the game's generator, unlike
  // the cosmetic scatter elsewhere, because the orbits affect play.
  const int32_t d = (gmRand() & 1u) == 0 ? kOrbitStep : -kOrbitStep;
  GM_OBJ_WORK* parent = body ? body->object : nullptr;
  for (const RingBuild& b : kRingBuild) {
    gm::boss::CFinalRing* ring = boss->AddRing(b.key, b.z, b.radius, b.count, b.layer);
    // A ring that is missing is skipped: the next one orbits the last built.
    if (!ring) continue;
    GM_OBJ_WORK* o = ring->object;
    o->pos.x += b.startX;
    o->pos.y += b.startY;
    o->prevPos = o->pos;
    ring->orbitStep = b.stepSign * d;
    ring->orbitDistance = b.distance;
    o->parent = gmObjHandle(parent);
    // The rim starts from the body's place, which is why the body is built before the rings.
    if (body) ring->rimBase = body->object->pos;
    parent = o;
  }

  // Last of the build, since the intro finds its parts through the map.
  boss->StartIntro();
  if (gmRingWork) gmRingWork->flags |= kRingMgrDrawOffset;
  gFinalHandleCounter = (gFinalHandleCounter + 1u) & 0xFFFFu;
  return self;
}

CFinalBoss* gmBossFinalOf(GM_OBJ_WORK* obj) { return dynamic_cast<CFinalBoss*>(gmBossClassPartOf(obj)); }

uint32_t gmBossFinalNextHandle() { return gFinalHandleCounter; }
void gmBossFinalSetNextHandle(uint32_t next) { gFinalHandleCounter = next & 0xFFFFu; }

// Example: code 0x00030105 means handle 3, ring 1 (key 5), segment 5. The object list is searched
// on each call, so no pointer to a controller is kept that could go stale.
GM_OBJ_WORK* gmBossFinalGetPartObject(uint32_t code) {
  const int32_t handle = int32_t(code >> 16);
  const CFinalBoss* boss = nullptr;
  for (GM_OBJ_WORK* o = gmObjList(); o && !boss; o = o->next) {
    const CFinalBoss* b = gmBossFinalOf(o);
    if (b && b->handle == handle) boss = b;
  }
  if (!boss) return nullptr;
  const uint32_t ring = (code & 0xFFFFu) >> 8;
  if (ring > 2) return nullptr;
  const gm::boss::CFinalRing* r = boss->Ring(gm::boss::kFinalKeyRing4 + int32_t(ring));
  return r ? r->SegmentObject(int32_t(code & 0xFFu)) : nullptr;
}

// Segments of one ring give the same answer whichever is passed, because segment 0 is read through
// the parent.
uint16_t gmBossFinalGetRingAngle(GM_OBJ_WORK* segment) {
  if (!segment) return 0;
  const auto* ring = dynamic_cast<const gm::boss::CFinalRing*>(gmBossClassPartOf(gmObjGet(segment->parent)));
  const GM_OBJ_WORK* first = ring ? ring->SegmentObject(0) : nullptr;
  return first ? first->angle[2] : 0;
}
