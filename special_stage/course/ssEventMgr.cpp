/*
 * Holds the live course objects in a list of nodes from a fixed pool and moves a window of
 * sections along the path with the players. Placement reads object records from the course block
 * and calls the factories; hit tests and drawing then walk the same list, and a hit may remove its
 * node. Two stepped tasks look after the type contexts: the build makes and loads them, and the
 * release waits for the build, clears the objects, then unloads and deletes the contexts.
 */
#include "special_stage/course/ssEventMgr.h"

#include <new>

#include "framework/kyDebug.h"
#include "framework/kyMalloc.h"
#include "shell/gmStepTask.h"
#include "special_stage/course/ssCourseObject.h"
#include "special_stage/course/ssMapCourse.h"
#include "special_stage/course/ssMapState.h"
#include "special_stage/draw/ssDraw.h"

SS_EVENT_MGR* ssEventMgrInst = nullptr;
gm::CStepTask* ssEventBuildInst = nullptr;
gm::CStepTask* ssEventReleaseInst = nullptr;

namespace {

// Put together low byte first, so a record needs no alignment: the bytes 34 12 in hex read as
// 0x1234.
uint16_t rd16(const uint8_t* p) {
  return uint16_t(p[0] | p[1] << 8);
}
uint32_t rd32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Only for an empty list: it marks every node free and would hand out live ones again.
void refillRing(SS_EVENT_MGR* m) {
  for (uint32_t i = 0; i < kSsEventNodes; ++i) m->ring[i] = &m->nodes[i];
  m->readPos = m->writePos = 0;
}

// The ring queues the free nodes, taken at readPos and returned at writePos; a live count below
// capacity means one is waiting at readPos. New nodes join the tail, so the list keeps placement
// order.
SS_EVENT_NODE* nodeAlloc(SS_EVENT_MGR* m, int32_t section) {
  if (m->live >= m->capacity) return nullptr;
  SS_EVENT_NODE* n = m->ring[m->readPos];
  m->readPos = (m->readPos + 1) % kSsEventNodes;
  *n = SS_EVENT_NODE{nullptr, section, m->last, nullptr};
  if (m->last) m->last->next = n;
  else m->first = n;
  m->last = n;
  if (++m->live > m->highWater) m->highWater = m->live;
  return n;
}

// Deletes the object and wipes the node, so a caller walking the list must read next beforehand.
void nodeFree(SS_EVENT_MGR* m, SS_EVENT_NODE* n) {
  if (m->live == 0) return;
  delete n->object;
  if (n->prev) n->prev->next = n->next;
  else m->first = n->next;
  if (n->next) n->next->prev = n->prev;
  else m->last = n->prev;
  *n = SS_EVENT_NODE{};
  m->ring[m->writePos] = n;
  m->writePos = (m->writePos + 1) % kSsEventNodes;
  --m->live;
}

// Places the objects of entry e of path p, in file order.
void fillSection(SS_EVENT_MGR* m, const SS_MAP_STATE* st, const SS_MAP_PATH* path, uint32_t e) {
  const SS_MAP_ENTRY& entry = path->entries[e];
  // The course check kept every list inside the block; a block changed since
  // is not read beyond its end.
  if (!st->block || uint64_t(entry.objectOffset) + uint64_t(entry.objectCount) * kSsCourseObjectBytes > st->blockSize)
    return;
  const uint8_t* rec = st->block + entry.objectOffset;
  for (uint32_t k = 0; k < entry.objectCount; ++k, rec += kSsCourseObjectBytes) {
    const uint16_t type = rd16(rec);
    if (type >= kSsObjectTypes || !ssObjectFactories[type] || !m->contexts[type]) continue;
    SS_EVENT_NODE* n = nodeAlloc(m, int32_t(e));
    // A full pool ends the section here; its remaining records are not placed.
    if (!n) return;
    // A record holds the type at 0, the signed angle at 2, the distance within the section at 4,
    // the height at 6 and the parameters at 8 and 12. The factory takes distance before angle.
    n->object = ssObjectFactories[type](m->contexts[type], int32_t(e), float(rd16(rec + 4)), float(int16_t(rd16(rec + 2))),
                                        float(rd16(rec + 6)), int32_t(rd32(rec + 8)), int32_t(rd32(rec + 12)));
    // A node without an object never stays listed, so the hit tests and the draw use object
    // unchecked.
    if (!n->object) nodeFree(m, n);
  }
}

void contextsStep(SS_EVENT_MGR* m) {
  for (ssTypeContext* c : m->contexts)
    if (c) c->ResourceStep();
}

template <class Test>
void hitAll(float a, float b, float ref, int32_t player, Test test) {
  SS_EVENT_MGR* m = ssEventMgrInst;
  const SS_MAP_STATE* st = ssMapStateInst;
  if (!m || !st) return;
  // A move with either end more than 80 behind ref is dropped: with ref 500, 419 is out and 420
  // passes.
  if (a < ref - 80.0f || b < ref - 80.0f) return;
  const SS_MAP_PATH* path = m->path >= 0 && m->path < st->pathCount ? &st->paths[m->path] : nullptr;
  if (path && path->count >= 2) {
    a += float(kSsSectionLength);
    b += float(kSsSectionLength);
  }
  for (SS_EVENT_NODE* n = m->first; n;) {
    SS_EVENT_NODE* next = n->next;
    // Objects store distances from their section's start: with a start of 1000, a shifted end at
    // 1040 is tested as 40.
    const float start =
        path && n->section >= 0 && uint32_t(n->section) < path->count ? float(path->distances[n->section]) : 0.0f;
    float depth = 0.0f;
    if (test(n->object, &depth, a - start, b - start) && n->object->React(player, depth)) nodeFree(m, n);
    n = next;
  }
}

}  // namespace

void ssEventMgrCreate() {
  if (ssEventMgrInst) return;
  void* block = kyHeapAlloc(sizeof(SS_EVENT_MGR), 0);
  if (!block) {
    kyDebugPrintf("ssEventMgr: no room for the course object manager\n");
    return;
  }
  // Built in place in a heap block, so the delete must call the destructor by hand. ring and nodes
  // point into this same block, which therefore must not be moved or copied.
  auto* m = new (block) SS_EVENT_MGR{};
  m->path = m->section = -1;
  m->capacity = kSsEventNodes;
  m->ring = m->ringStore;
  m->nodes = m->nodeStore;
  refillRing(m);
  ssEventMgrInst = m;
}

void ssEventMgrDelete() {
  SS_EVENT_MGR* m = ssEventMgrInst;
  if (!m) return;
  ssEventMgrClear();
  for (ssTypeContext*& c : m->contexts) {
    delete c;
    c = nullptr;
  }
  ssEventMgrInst = nullptr;
  m->~SS_EVENT_MGR();
  kyHeapFree(m);
}

void ssEventMgrClear() {
  SS_EVENT_MGR* m = ssEventMgrInst;
  if (!m) return;
  while (m->first) nodeFree(m, m->first);
  refillRing(m);
  m->path = m->section = -1;
}

// Each section is read once, as it enters the window, so an object removed by a hit stays gone. A
// change of path or a step back clears everything and places the window afresh.
void ssEventMgrPlace(int32_t s, int32_t p) {
  SS_EVENT_MGR* m = ssEventMgrInst;
  if (!m) return;
  if (p != m->path || s < m->section) ssEventMgrClear();
  int64_t from = s, to = int64_t(s) + 7;
  const int64_t last = m->section;
  // Only newly entered sections are placed: going from 10 to 12, sections 10 to 17 were already
  // read, so 18 and 19 follow. A jump from 10 to 30 shares nothing and starts at 30.
  if (m->path >= 0 && last >= 0) {
    if (s == last) from = to + 1;  // nothing new
    else if (last + 8 > int64_t(s) - 1) from = last + 8;
  }
  m->path = p;
  m->section = s;
  if (s >= 2)
    for (SS_EVENT_NODE* n = m->first; n;) {
      SS_EVENT_NODE* next = n->next;
      // Freed before the new sections are placed, so the nodes can be reused; at s = 12, sections
      // up to 10 go and 11 stays.
      if (n->section <= s - 2) nodeFree(m, n);
      n = next;
    }
  const SS_MAP_STATE* st = ssMapStateInst;
  const SS_MAP_PATH* path = st && p >= 0 && p < st->pathCount ? &st->paths[p] : nullptr;
  if (path)
    for (int64_t e = from < 0 ? 0 : from; e <= to && e < int64_t(path->count); ++e)
      fillSection(m, st, path, uint32_t(e));
  contextsStep(m);
}

void ssEventMgrHitTest(int32_t player, float a, float b, float ref, const QX_VECTOR* p, const QX_VECTOR* q,
                       int32_t f1, int32_t f2, int32_t f3) {
  hitAll(a, b, ref, player, [&](ssCourseObject* o, float* depth, float la, float lb) {
    return o->HitTestA(depth, player, la, lb, p, q, f1, f2, f3);
  });
}

void ssEventMgrHitTest2(int32_t player, float a, float b, float ref, const QX_VECTOR* p, const QX_VECTOR* q) {
  hitAll(a, b, ref, player, [&](ssCourseObject* o, float* depth, float la, float lb) {
    return o->HitTestB(depth, player, la, lb, p, q);
  });
}

void ssEventMgrDraw(const QX_VECTOR* eye, const ss::CLightEnv* env1, const ss::CLightEnv* env2) {
  SS_EVENT_MGR* m = ssEventMgrInst;
  if (!m) return;
  // Stored first, since an object's Draw reads the eye and lights from the manager. A null light
  // keeps the previous one.
  m->eye = *eye;
  if (env1) ssLightEnvCopy(&m->env1, env1);
  if (env2) ssLightEnvCopy(&m->env2, env2);
  for (SS_EVENT_NODE* n = m->first; n; n = n->next) n->object->Draw(kSsObjectDrawKey);
  for (ssTypeContext* c : m->contexts)
    if (c) c->EndFrame();
}

// --- the build and release tasks ----------------------------------------------

namespace {

// Runs Create, Request, Wait and End in turn. ssEventBuildInst is set from construction to
// destruction, and that is how the release task and ssEventIsBuilt see a running build.
class SsEventBuild final : public gm::CStepTaskOwner {
 public:
  SsEventBuild() {
    ssEventBuildInst = this;
    SetStep(&SsEventBuild::Create);
    Bind("ssEventBuild", 0);
  }
  ~SsEventBuild() override {
    if (ssEventBuildInst == this) ssEventBuildInst = nullptr;
  }
  void Create() {
    if (SS_EVENT_MGR* m = ssEventMgrInst)
      for (int32_t t = 0; t < kSsObjectTypes; ++t)
        if (!m->contexts[t] && ssTypeCreators[t]) m->contexts[t] = ssTypeCreators[t]();
    SetStep(&SsEventBuild::Request);
  }
  void Request() {
    if (SS_EVENT_MGR* m = ssEventMgrInst)
      for (ssTypeContext* c : m->contexts)
        if (c && c->state == kSsTypeIdle) c->loadRequest = 1;
    SetStep(&SsEventBuild::Wait);
  }
  void Wait() {
    if (SS_EVENT_MGR* m = ssEventMgrInst)
      for (ssTypeContext* c : m->contexts) {
        if (!c) continue;
        c->ResourceStep();
        // Stops at the first context that is not ready, so this step reaches the later ones only
        // once it is.
        if (c->state != kSsTypeReady) return;
      }
    SetStep(&SsEventBuild::End);
  }
  void End() { StepEnd(); }
};

class SsEventRelease final : public gm::CStepTaskOwner {
 public:
  SsEventRelease() {
    ssEventReleaseInst = this;
    SetStep(&SsEventRelease::WaitBuild);
    Bind("ssEventRelease", 0);
  }
  ~SsEventRelease() override {
    if (ssEventReleaseInst == this) ssEventReleaseInst = nullptr;
  }
  void WaitBuild() {
    // Holds back while the build may still be making or loading contexts.
    if (!ssEventBuildInst) SetStep(&SsEventRelease::Request);
  }
  void Request() {
    ssEventMgrClear();
    if (SS_EVENT_MGR* m = ssEventMgrInst)
      for (ssTypeContext* c : m->contexts)
        if (c && (c->state == kSsTypeLoading || c->state == kSsTypeReady)) c->releaseRequest = 1;
    SetStep(&SsEventRelease::Wait);
  }
  void Wait() {
    bool idle = true;
    if (SS_EVENT_MGR* m = ssEventMgrInst)
      for (ssTypeContext* c : m->contexts)
        if (c) {
          // Every context is stepped on each pass, so their releases advance side by side.
          c->ResourceStep();
          if (c->state != kSsTypeIdle) idle = false;
        }
    if (idle) SetStep(&SsEventRelease::Free);
  }
  void Free() {
    if (SS_EVENT_MGR* m = ssEventMgrInst)
      for (ssTypeContext*& c : m->contexts) {
        delete c;
        c = nullptr;
      }
    SetStep(&SsEventRelease::End);
  }
  void End() { StepEnd(); }
};

}  // namespace

void ssEventBuildStart() {
  if (!ssEventBuildInst && !new (std::nothrow) SsEventBuild()) kyDebugPrintf("ssEvent: no room for the build task\n");
}
int ssEventIsBuilt() {
  // Also 1 before any start, or when the task could not be made.
  return ssEventBuildInst ? 0 : 1;
}
void ssEventReleaseStart() {
  if (!ssEventReleaseInst && !new (std::nothrow) SsEventRelease()) kyDebugPrintf("ssEvent: no room for the release task\n");
}
int ssEventIsReleased() {
  return ssEventReleaseInst ? 0 : 1;
}
