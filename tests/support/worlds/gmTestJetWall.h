// A jet wall with its record and a column of eight segment objects, for the
// jet float tests. Segment i sits 64 x i from the wall along the blow
// direction (its offset pair has y upward, as the gimmicks store it); the
// first `active` segments are of kind 1, the rest of kind 0 (inactive). The
// wall's flags give the column `count` segments (3..8).
#pragma once
#include <cstdint>

#include "game/objects/gmObjSys.h"
#include "game/player/react/gmPlyReactJet.h"
#include "tests/support/worlds/gmTestHolder.h"

namespace gmtest {

struct TestJetWall {
  GM_JET_WALL wall;
  GM_JET_COLUMN column;
};

// The flags word that gives a column of count segments.
inline uint32_t testJetFlags(int count) { return count <= 3 ? 0x2u : 0x2u << (count - 3); }

inline GM_JET_SEGMENT* testJetSegment(TestJetWall* t, int i) {
  return reinterpret_cast<GM_JET_SEGMENT*>(gmObjGet(t->column.seg[i]));
}

inline TestJetWall* testJetWallCreate(float x, float y, uint8_t dir, int count, int active) {
  GM_STAGE_OBJ_WORK* s = testPlacedCreate(x, y, 0x1200, sizeof(TestJetWall));
  if (!s) return nullptr;
  TestJetWall* t = reinterpret_cast<TestJetWall*>(s);
  GM_JET_WALL& w = t->wall;
  for (GM_JET_SLOT& slot : w.slot) {
    slot = GM_JET_SLOT{};
    slot.startSeg = 0;
  }
  w.blowDir = dir;
  w.scaleMode = 0;
  w.flags = testJetFlags(count);
  w.columnNo = 0;
  w.column = &t->column;
  // Unit steps along the blow direction in game axes (y down) and as offsets (y up).
  const float gx[4] = {0.0f, -1.0f, 0.0f, 1.0f};
  const float gy[4] = {-1.0f, 0.0f, 1.0f, 0.0f};
  for (int i = 0; i < kGmJetSegments; ++i) {
    GM_OBJ_WORK* o = gmObjCreate(0x1200, 1, 2, sizeof(GM_JET_SEGMENT));
    if (!o) return nullptr;
    o->flags |= kGmObjNoCull;
    const float d = 64.0f * static_cast<float>(i);
    o->pos = GM_VEC3{x + gx[dir & 3] * d, y + gy[dir & 3] * d, 0.0f};
    GM_JET_SEGMENT* g = reinterpret_cast<GM_JET_SEGMENT*>(o);
    g->kind = i < active ? 1 : 0;
    g->dir = dir;
    g->offset[0] = gx[dir & 3] * d;
    g->offset[1] = -gy[dir & 3] * d;
    t->column.seg[i] = gmObjHandle(o);
  }
  return t;
}

}  // namespace gmtest
