/*
 * Keeps one extra model record ready to draw: init leaves it hidden and unused, the run call draws
 * it only while its in-use bit is set, and release gives back the model's animations. Each
 * function accepts a null record.
 */
#include "game/bosses/final/gmBossModelDraw.h"

#include "game/objects/gmDraw.h"
#include "game/objects/gmObjSys.h"

namespace {
constexpr uint32_t kModelDrawPausedBits = 0x1u | 0x10000000u;
}  // namespace

void gmBossModelDrawInit(GM_BOSS_MODEL_DRAW* rec) {
  if (!rec) return;
  rec->model = GM_MODEL{};
  rec->pos = GM_VEC3{};
  rec->scale = GM_VEC3{1.0f, 1.0f, 1.0f};
  rec->angles[0] = rec->angles[1] = rec->angles[2] = 0;
  rec->drawFlags = kGmBossDrawInitFlags;
  rec->enable = 0;
}

void gmBossModelDrawRelease(GM_BOSS_MODEL_DRAW* rec) {
  if (rec) gmModelReleaseAnims(&rec->model);
}

void gmBossModelDrawRun(GM_BOSS_MODEL_DRAW* rec) {
  if (!rec || !(rec->enable & kGmBossDrawInUse)) return;
  if (gmObjSys.sysFlags & kModelDrawPausedBits) {
    rec->drawFlags |= kGmBossDrawPaused;
  } else {
    // Cleared again here because drawFlags stays in the record between draws.
    rec->drawFlags &= ~kGmBossDrawPaused;
  }
  gmModelDraw(&rec->pos, &rec->model, rec->angles, &rec->scale, &rec->drawFlags);
}
