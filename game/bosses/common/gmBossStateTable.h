// The rows of a boss controller's table of numbered states {enter, update}
// and the view of one frame their updates read: zone 1's controller
// (gmBossStateLoopStep) and the rival fights' controllers
// (gmBossActionLoop.h) run such tables, each by its own rule for staying.
#pragma once
#include <cstdint>

struct GM_OBJ_WORK;

// The view's done words: one per child of the controller's group.
inline constexpr int32_t kGmBossViewChildren = 9;

// The view of one frame (twenty 32-bit words).
struct GM_BOSS_VIEW {
  int32_t hitsLeft;
  int32_t attackKind;
  int32_t state;
  int32_t frames;
  float cx, cy, cz;
  float px, py, pz;
  int32_t done[kGmBossViewChildren];
  uint32_t events;
};
static_assert(sizeof(GM_BOSS_VIEW) == 20 * 4);

using GM_BOSS_STATE_ENTER = void (*)(GM_OBJ_WORK* ctrl);
using GM_BOSS_STATE_UPDATE = int32_t (*)(const GM_BOSS_VIEW* view);

// One state: enter (null: nothing) and update (null: the loop does nothing).
struct GM_BOSS_STATE {
  GM_BOSS_STATE_ENTER enter;
  GM_BOSS_STATE_UPDATE update;
};
