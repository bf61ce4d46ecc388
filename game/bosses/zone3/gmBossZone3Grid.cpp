// The zone 3 boss's drop grid (777): eight columns of 48 units into which
// waves of sand blocks fall. The floor line follows the boss's base; each
// 48-unit step swallows the lowest block of every column. A column keeps
// handles of its blocks, lowest first, so a block that ended by any path
// (shattered, exploded, swallowed, killed from outside) reads as none.
#include "game/bosses/zone3/gmBossZone3.h"
#include "game/gimmicks/common/gmGmkSolidShape.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmObjHandle.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmRand.h"

namespace {

constexpr uint16_t kZ3gPriority = 0x1500;
constexpr float kZ3gCell = 48.0f;

// Drops handles of blocks that have ended and closes the gaps.
void z3gCompact(GM_BOSS_ZONE3_COLUMN* col) {
  int32_t n = 0;
  for (int32_t i = 0; i < col->count; ++i) {
    if (gmObjGet(col->blocks[i])) col->blocks[n++] = col->blocks[i];
  }
  for (int32_t i = n; i < col->count; ++i) col->blocks[i] = GM_OBJ_HANDLE{};
  col->count = n;
}

void z3gDrop(GM_OBJ_WORK* grid, int32_t c, int32_t kind, int32_t delay) {
  GM_BOSS_ZONE3_GRID_WORK* w = gmBossZone3Grid(grid);
  GM_BOSS_ZONE3_COLUMN* col = &w->columns[c];
  z3gCompact(col);
  if (col->count >= kGmBossZone3ColumnMax) return;
  const uint8_t params[4] = {uint8_t(kind), 0, 0, 0};
  const float x = grid->pos.x - 192.0f + 24.0f + kZ3gCell * float(c);
  GM_OBJ_WORK* b = gmEvtSpawnObj(kGmBossZone3BlockType, x, w->floorLine - 720.0f, 0, params, kind);
  if (!b) return;
  b->moveFlags &= ~uint32_t(0x80);
  b->parent = gmObjHandle(grid);
  gmBossZone3BlockStart(b, delay);
  col->blocks[col->count++] = gmObjHandle(b);
  w->landingCountdown = delay + 250;
}

// The columns of a wave, lowest index first in pick[]; returns how many.
int32_t z3gPick(GM_BOSS_ZONE3_GRID_WORK* w, int32_t pick[kGmBossZone3Columns]) {
  bool cand[kGmBossZone3Columns] = {};
  bool low[kGmBossZone3Columns] = {};
  int32_t nCand = 0, nLow = 0;
  for (int32_t c = 0; c < kGmBossZone3Columns; ++c) {
    const int32_t len = w->columns[c].count;
    cand[c] = len < w->highLimit;
    low[c] = len < w->highLimit - 2;
    nCand += cand[c];
    nLow += cand[c] && low[c];
  }
  if (nCand > w->blocksPerWave) {
    // Remove only one class: the low ones when they alone exceed a wave
    // (the others dropped first), else the others.
    bool removeLow = nLow > w->blocksPerWave;
    if (removeLow) {
      for (int32_t c = 0; c < kGmBossZone3Columns; ++c) {
        if (cand[c] && !low[c]) {
          cand[c] = false;
          --nCand;
        }
      }
    }
    while (nCand > w->blocksPerWave) {
      const uint32_t r = gmRand();
      for (int32_t j = 0; j < kGmBossZone3Columns; ++j) {
        const int32_t c = int32_t((r % uint32_t(nCand) + uint32_t(j)) % kGmBossZone3Columns);
        if (cand[c] && low[c] == removeLow) {
          cand[c] = false;
          --nCand;
          break;
        }
      }
    }
  }
  int32_t n = 0;
  for (int32_t c = 0; c < kGmBossZone3Columns; ++c) {
    if (cand[c]) pick[n++] = c;
  }
  return n;
}

int32_t z3gKind(int32_t level, int32_t r) {
  if (level == 1) return r < 15 ? 1 : 0;
  if (level == 2) return r < 10 ? 1 : r < 20 ? 2 : 0;
  return 0;
}

}  // namespace

int32_t gmBossZone3ColumnLength(GM_OBJ_WORK* grid, int32_t c) {
  if (!grid || c < 0 || c >= kGmBossZone3Columns) return 0;
  GM_BOSS_ZONE3_COLUMN* col = &gmBossZone3Grid(grid)->columns[c];
  z3gCompact(col);
  return col->count;
}

GM_OBJ_WORK* gmBossZone3GridCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_STAGE_OBJ_WORK* so = gmStageObjCreate(rec, x, y, sizeof(GM_BOSS_ZONE3_GRID_WORK), kZ3gPriority);
  if (!so) return nullptr;
  GM_OBJ_WORK* obj = &so->obj;
  GM_BOSS_ZONE3_GRID_WORK* w = gmBossZone3Grid(obj);
  obj->flags |= kGmObjNoCull;
  obj->dispFlags |= kGmDispHidden;
  obj->moveFlags = (obj->moveFlags | 0x2100) & ~uint32_t(0x80);
  so->stageFlags |= 0x8000;
  so->solid.owner = obj;
  so->solid.width = 384;
  so->solid.height = 48;
  so->solid.boxLeft = -192;
  so->solid.boxTop = 0;
  gmGmkSolidBlock(&so->solid);
  w->floorLine = y;
  w->landingCountdown = -1;
  obj->main2 = gmBossZone3GridStep;
  return obj;
}

void gmBossZone3GridStep(GM_OBJ_WORK* grid) {
  GM_BOSS_ZONE3_GRID_WORK* w = gmBossZone3Grid(grid);
  const float head = w->floorLine + kZ3gCell;
  for (GM_BOSS_ZONE3_COLUMN& col : w->columns) {
    z3gCompact(&col);
    if (col.count == 0) continue;
    GM_OBJ_WORK* first = gmObjGet(col.blocks[0]);
    if (first && first->pos.y >= head) {
      first->flags |= kGmObjKillNext;
      for (int32_t i = 1; i < col.count; ++i) col.blocks[i - 1] = col.blocks[i];
      col.blocks[--col.count] = GM_OBJ_HANDLE{};
    }
  }
  grid->pos.y = w->floorLine;
  w->landingCountdown -= 1;
  w->waveTimer += 1;
  if (!(gmBossPartStatus(grid) & kGmBossZone3GridRun) || w->wavesLeft < 1) return;
  int32_t high = 0;
  for (const GM_BOSS_ZONE3_COLUMN& col : w->columns) high += col.count > w->highLimit;
  if (high > w->highColumns) {
    w->wavesLeft = 0;
    return;
  }
  if (w->waveTimer < w->blocksPerWave * w->stagger + w->extraWait) return;
  w->waveTimer = 0;
  int32_t pick[kGmBossZone3Columns];
  const int32_t n = z3gPick(w, pick);
  const bool down = (gmRand() & 1) != 0;
  int32_t dropped = 0;
  for (int32_t k = 0; k < n; ++k) {
    const int32_t c = down ? pick[n - 1 - k] : pick[k];
    const int32_t kind = z3gKind(w->mixLevel, int32_t(gmRand() % 100));
    const int32_t before = w->columns[c].count;
    z3gDrop(grid, c, kind, w->stagger * k);
    dropped += w->columns[c].count > before;
  }
  if (dropped > 0) {
    w->wavesLeft -= 1;
  } else {
    w->wavesLeft = 0;
  }
}

void gmGmkDrawWithCamera(GM_OBJ_WORK* obj) {
  if (obj->model && gmObjSys.camIndex >= 0)
    gmDrawSetCameraIdx(gmObjSys.camIndex, 0, obj->model->drawParam);
  gmObjDraw(obj);
}
