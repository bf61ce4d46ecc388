// The zone bosses' fights as a player fights them, for the whole-game runs
// (tests/app/gsBossStageRun.h): each zone's stage as its fixture writes it,
// the plan that steers the pad from what a player sees, and the trace line a
// failure shows. Zone 1 (stage 3), zone 3 (stage 11), zone 4 (stage 15).
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "game/bosses/common/parts/gmBossPart.h"
#include "game/bosses/zone1/gmBossZone1.h"
#include "game/bosses/zone3/gmBossZone3.h"
#include "game/bosses/zone4/gmBossZone4.h"
#include "game/bosses/zone4/gmBossZone4Body.h"
#include "game/bosses/zone4/gmBossZone4States.h"
#include "game/gimmicks/course/gmGmkCameraLimitObj.h"
#include "game/gimmicks/course/gmGmkCapsule.h"
#include "game/gimmicks/course/gmGmkPlayerStart.h"
#include "game/gimmicks/course/gmGmkScroll.h"
#include "game/gimmicks/sky/gmGmkTornado.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/manager/play/gmRing.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmStageObj.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyWork.h"
#include "platform/plInput.h"
#include "tests/app/gsBossStageFixture.h"
#include "tests/app/gsBossStageRun.h"
#include "tests/support/writers/stages/bossArchiveWriter.h"
#include "tests/support/writers/stages/bossZone4Writer.h"
#include "tests/support/writers/stages/gmkProfileArchive.h"
#include "tests/support/writers/common/kybWriter.h"
#include "tests/support/writers/graphics/motionWriter.h"

// ---- zone 1 (stage 3) ----

inline int32_t z1State() {
  GM_OBJ_WORK* c = bossFind(kGmBossZone1ArenaType);
  return c ? gmBossZone1(c)->state : -1;
}

inline std::string z1Trace() {
  const GM_PLY_WORK* p = gmPlyOfSlot(0);
  const GM_OBJ_WORK* core = bossFind(kGmBossZone1CoreType);
  char b[160];
  std::snprintf(b, sizeof b, "player %.0f,%.0f state %d rings %d, boss state %d, core %.0f,%.0f",
                double(p->obj.pos.x), double(p->obj.pos.y), int(p->state), int(gmRingCount), z1State(),
                core ? double(core->pos.x) : 0.0, core ? double(core->pos.y) : 0.0);
  return b;
}

// The fight as a player fights it: up to the arena and into its bounds,
// then, whenever the boss winds up or attacks, a jump from beside the core
// that drifts onto it; after the defeat on to the capsule and up onto its
// switch. The core rides the body's node 38 low enough for a jump to reach
// it from above.
inline void z1Play(BossPad& pad, GM_PLY_WORK* p) {
  const int32_t s = z1State();
  const float x = p->obj.pos.x;
  if (s < 0) {
    pad.hold(kPlPadRight);
  } else if (s == 0) {
    pad.toward(x, float(kZ1ArenaX) - 160.0f, 16.0f);  // past the closing bounds
  } else if (s == 9) {
    pad.toward(x, float(kZ1ArenaX), 16.0f);  // past the arena's left trigger
  } else if (s >= 49) {
    const float cx = float(kZ1CapsuleX);
    if (!gmPlyOnGround(p)) pad.toward(x, cx, 2.0f);
    else if (pad.toward(x, cx - 70.0f, 10.0f) || std::fabs(x - cx) < 40.0f) pad.jump();
  } else if (GM_OBJ_WORK* core = bossFind(kGmBossZone1CoreType); core && s >= 36 && s <= 43) {
    if (!gmPlyOnGround(p)) pad.toward(x, core->pos.x, 4.0f);
    else if (pad.toward(x, core->pos.x - 60.0f, 12.0f)) pad.jump();
  }
}

// The beam of the body's spin, while one is out (none: null).
inline GM_OBJ_WORK* z1Beam() {
  GM_OBJ_WORK* c = bossFind(kGmBossZone1ArenaType);
  GM_OBJ_WORK* body = c ? gmBossZone1Child(c, kZ1Body) : nullptr;
  auto* b = body ? reinterpret_cast<GM_BOSS_ZONE1_BODY_WORK*>(gmBossPartOf(body)) : nullptr;
  GM_OBJ_WORK* beam = b ? gmObjGet(b->beamObj) : nullptr;
  return beam && !(beam->flags & kGmObjKill) ? beam : nullptr;
}

// ---- zone 3 (stage 11) ----

// The arena controller stands on the floor of the way in; the drop grid's
// eight columns (384 units) fill a pit beneath it. The final phase is
// fought on ledges 2 240 above the controller on both sides of the pit's
// shaft, the capsule behind the right one.
inline constexpr int kZ3FloorRow = 60;
inline constexpr int32_t kZ3FloorY = kZ3FloorRow * 64;
inline constexpr int32_t kZ3ArenaX = 40 * 64;
inline constexpr int kZ3LedgeRow = kZ3FloorRow - 35;  // 2 240 above
inline constexpr int32_t kZ3CapsuleX = kZ3ArenaX + 900;

inline BossStageMap zone3Map() {
  BossStageMap m;
  m.w = 80;
  m.h = 72;
  const int gridLeft = (kZ3ArenaX - 192) / 64, gridRight = (kZ3ArenaX + 192) / 64;  // the pit's columns
  m.solids = {
      {0, kZ3FloorRow, gridLeft - 1, m.h - 1},
      {gridRight, kZ3FloorRow, m.w - 1, m.h - 1},
      {gridLeft, kZ3FloorRow + 8, gridRight - 1, m.h - 1},
      {gridLeft - 4, kZ3LedgeRow, gridLeft - 1, kZ3LedgeRow + 4},
      {gridRight, kZ3LedgeRow, m.w - 1, kZ3LedgeRow + 4},
  };
  m.objects = {
      {.type = kGmGmkPlayerStartType, .x = kZ3ArenaX - 1000, .y = kZ3FloorY, .flags = 0x8000},
      {.type = kGmBossZone3ArenaType, .x = kZ3ArenaX, .y = kZ3FloorY},
      {.type = kGmGmkCapsuleType, .x = kZ3CapsuleX, .y = kZ3LedgeRow * 64},
  };
  for (int32_t x = kZ3ArenaX - 900; x < kZ3ArenaX - 400; x += 40) m.rings.push_back({x, kZ3FloorY - 24});
  return m;
}

inline GM_OBJ_WORK* z3Ctrl() { return bossFind(kGmBossZone3ArenaType); }
inline int32_t z3State() {
  GM_OBJ_WORK* c = z3Ctrl();
  return c ? gmBossZone3(c)->state : -1;
}

// The grid as a player sees it: the floor line, and for each column the
// height of the top of its resting blocks and whether that top block carries
// a spike or is a bomb.
struct Z3Column {
  float top = 0.0f;
  bool unsafe = false;    // a spike or a bomb on top
  bool incoming = false;  // a block waits or warns above it
  bool falling = false;   // a block falls above it
  float eta = 1e9f;       // frames before the lowest such block reaches the top
};
// Frames a block at rest or falling at `speed` takes to come down `drop`
// (its gravity and its fall cap).
inline float z3FallFrames(float drop, float speed) {
  constexpr float g = 0.0984375f, cap = 10.5f;
  float frames = 0.0f;
  speed = std::max(speed, 0.0f);
  if (speed < cap) {
    const float t = (cap - speed) / g, d = speed * t + 0.5f * g * t * t;
    if (d >= drop) return (-speed + std::sqrt(speed * speed + 2.0f * g * drop)) / g;
    frames = t;
    drop -= d;
  }
  return frames + drop / cap;
}
struct Z3Grid {
  float floor = 0.0f, left = 0.0f;
  Z3Column col[kGmBossZone3Columns];
};
inline bool z3SeeGrid(Z3Grid* out) {
  GM_OBJ_WORK* c = z3Ctrl();
  GM_OBJ_WORK* g = c ? gmObjGet(gmBossZone3(c)->grid) : nullptr;
  if (!g) return false;
  const GM_BOSS_ZONE3_GRID_WORK* w = gmBossZone3Grid(g);
  out->floor = w->floorLine;
  out->left = g->pos.x - 192.0f;
  for (int32_t i = 0; i < kGmBossZone3Columns; ++i) {
    Z3Column& col = out->col[i];
    col = Z3Column{w->floorLine, false, false, false};
    for (int32_t k = 0; k < w->columns[i].count; ++k) {
      GM_OBJ_WORK* b = gmObjGet(w->columns[i].blocks[k]);
      if (!b) continue;
      if (b->pos.y < col.top - 2.0f) {  // not resting on the stack
        col.incoming = true;
        col.falling = col.falling || b->speed.y > 0.0f;
        col.eta = std::min(col.eta, z3FallFrames(col.top - b->pos.y, b->speed.y));
        continue;
      }
      col.top -= 48.0f;
      col.unsafe = (b->dispFlags & 0x10) != 0;  // a bomb's countdown shows
    }
  }
  for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next) {
    const GM_STAGE_OBJ_WORK* so = o->kind == kGmObjKindEnemy || o->kind == kGmObjKindOther ? gmStageObj(o) : nullptr;
    if (!so || !so->rec || so->rec->type != kGmBossZone3SpikeType) continue;
    const int32_t i = int32_t((o->pos.x - out->left) / 48.0f);
    // A spike stands 0 to 24 above the top of the block it comes out of.
    if (i >= 0 && i < kGmBossZone3Columns && o->pos.y >= out->col[i].top - 4.0f && o->pos.y <= out->col[i].top + 30.0f)
      out->col[i].unsafe = true;
  }
  return true;
}

// A walk toward x that brakes in time: steered by where the player would
// stop (its ground speed run down at about 0.17 a frame), so that it halts
// on the column and does not slide on into the one beside it.
inline void z3Walk(BossPad& pad, const GM_PLY_WORK* p, float x, float near) {
  const float v = p->obj.groundSpeed;
  pad.toward(p->obj.pos.x + v * std::fabs(v) / 0.34f, x, near);
}

// The first frame within `frames` at which a block in the air meets the
// player, were it to hold the pad's way `dir` (-1, 0, 1) from now: the
// blocks fall by their gravity to the top of their stack; the player keeps
// its vertical motion (a hang drifts as it drifts now, a jump falls) and
// comes down on the stacks. A block's box reaches 23 to either side of it
// and from 24 above its base to 32 below; the player's about 12 and 28.
// A bomb's burst reaches 40 to either side of it, 64 above its base and 16
// below, for 25 frames. -1: nothing meets the player.
inline int32_t z3BlockMeets(const GM_PLY_WORK* p, const Z3Grid& grid, float vx, float vy, int dir, int32_t frames) {
  GM_OBJ_WORK* c = z3Ctrl();
  GM_OBJ_WORK* g = c ? gmObjGet(gmBossZone3(c)->grid) : nullptr;
  if (!g) return -1;
  const GM_BOSS_ZONE3_GRID_WORK* w = gmBossZone3Grid(g);
  const bool ground = gmPlyOnGround(p), hanging = p->state >= 58 && p->state <= 61;
  struct Fall {
    float x, y, v, rest;
  };
  std::vector<Fall> falls, bombs;  // a bomb's v: frames to its burst
  for (int32_t i = 0; i < kGmBossZone3Columns; ++i) {
    for (int32_t k = 0; k < w->columns[i].count; ++k) {
      GM_OBJ_WORK* b = gmObjGet(w->columns[i].blocks[k]);
      if (b && b->pos.y < grid.col[i].top - 2.0f) falls.push_back({b->pos.x, b->pos.y, std::max(b->speed.y, 0.0f), grid.col[i].top});
      // A bomb at rest shows its countdown: it bursts when the count ends.
      else if (b && (b->dispFlags & 0x10) && b->model) bombs.push_back({b->pos.x, b->pos.y, 600.0f - b->model->motionFrame[0], 0.0f});
    }
  }
  const float accel = ground ? 0.17f : 0.1f, top = 4.0f;
  float x = p->obj.pos.x, y = p->obj.pos.y;
  // A hang speeds up slowly: 0.025 a frame and a growing 0.002 more each
  // frame (to 0.1), to 2.5; a turn brakes 0.2 a frame and starts again
  // from nothing; let go, it coasts (0.01 a frame less).
  float hangAccel = 0.0f;
  bool airborne = !ground;
  GM_OBJ_WORK* base = gmBossZone3Child(c, kZ3Base);
  const float sinkY = base && (gmBossPartStatus(c) & kGmBossZone3SinkArmed) ? base->pos.y - 30.0f - 67.2f : 1e9f;
  for (int32_t t = 1; t <= frames; ++t) {
    if (hanging) {
      if (dir != 0 && vx * float(dir) >= 0.0f) {
        hangAccel = std::min(hangAccel + 0.002f, 0.1f);
        vx = std::clamp(vx + (0.025f + hangAccel) * float(dir), -2.5f, 2.5f);
      } else {
        hangAccel = 0.0f;
        vx -= std::copysign(std::min(std::fabs(vx), dir != 0 ? 0.2f : 0.01f), vx);
      }
    } else if (dir != 0) {
      vx = std::clamp(vx + accel * float(dir), -top, top);
    } else {
      vx -= std::copysign(std::min(std::fabs(vx), ground ? 0.05f : 0.0f), vx);
    }
    x += vx;
    // Beside the pit the way in's floor (the controller's) is under the
    // player.
    const int32_t i = int32_t(std::floor((x - grid.left) / 48.0f));
    const float under = (i < 0 || i >= kGmBossZone3Columns ? c->pos.y : grid.col[i].top) - 14.0f;
    if (!airborne && under > y + 2.0f) airborne = true;  // walked off a stack
    if (airborne) {
      if (!hanging) vy = std::min(vy + 0.1667f, 10.0f);
      y = std::min(y + vy, under);
      if (!hanging && y >= under) {
        airborne = false;
        vy = 0.0f;
      }
    } else if (under < y - 2.0f) {
      // Against the side of a higher stack.
      x -= vx;
      vx = 0.0f;
    }
    // Where the sand has risen to, it swallows a player standing there.
    if (sinkY < 1e8f && !hanging && y >= sinkY - 4.0f) return t;
    for (const Fall& b : bombs) {
      if (t >= b.v && t <= b.v + 25.0f && std::fabs(b.x - x) < 54.0f && b.y - y > -44.0f && b.y - y < 78.0f) return t;
    }
    for (Fall& f : falls) {
      if (f.y < f.rest) {
        f.v = std::min(f.v + 0.0984375f, 10.5f);
        f.y = std::min(f.y + f.v, f.rest);
        if (std::fabs(f.x - x) < 36.0f && f.y - y > -60.0f && f.y - y < 46.0f) return t;
      }
    }
  }
  return -1;
}

// Whatever the plan, a falling block or a bursting bomb about to meet the
// player is dodged: the way held (or none) is kept while nothing meets the
// player within 40 frames, else the way that meets it latest (or never).
inline void z3Dodge(BossPad& pad, const GM_PLY_WORK* p, const Z3Grid& grid) {
  static float lastX = 0.0f, lastY = 0.0f;
  static uint64_t lastFrame = 0;
  const bool seen = lastFrame + 1 == gBossFrame;
  const float vx = gmPlyOnGround(p) ? p->obj.groundSpeed : seen ? p->obj.pos.x - lastX : p->obj.speed.x;
  const float vy = seen ? p->obj.pos.y - lastY : p->obj.speed.y;
  lastX = p->obj.pos.x;
  lastY = p->obj.pos.y;
  lastFrame = gBossFrame;
  if (p->state == 22 || p->state == 23) return;
  const int held = (pad.buttons & kPlPadRight) ? 1 : (pad.buttons & kPlPadLeft) ? -1 : 0;
  constexpr int32_t kLook = 40;
  auto meets = [&](int dir) {
    const int32_t t = z3BlockMeets(p, grid, vx, vy, dir, kLook);
    return t < 0 ? kLook + 1 : t;
  };
  int best = held;
  int32_t when = meets(held);
  if (when > kLook) return;
  for (int dir : {0, -held, held == 0 ? 1 : held, held == 0 ? -1 : 0}) {
    const int32_t t = meets(dir);
    if (t > when) {
      when = t;
      best = dir;
    }
  }
  pad.buttons &= uint16_t(~(kPlPadLeft | kPlPadRight));
  if (best > 0) pad.hold(kPlPadRight);
  if (best < 0) pad.hold(kPlPadLeft);
}

// The climb: from the stack nearest the left ledge a jump, at its top the
// co-operative lift (X), then flaps (fresh A presses) whenever the pair has
// stopped rising, over to the ledge once above its edge.
inline void z3Climb(BossPad& pad, GM_PLY_WORK* p, const Z3Grid& grid) {
  GM_OBJ_WORK* c = z3Ctrl();
  const float x = p->obj.pos.x, y = p->obj.pos.y;
  const float ledge = c->pos.y - 2240.0f, edge = grid.left;
  const bool hanging = p->state >= 58 && p->state <= 61;
  if (hanging) {
    const GM_PLY_WORK* q = gmPlyOfSlot(1);
    if (y < ledge - 30.0f) pad.toward(x, edge - 80.0f, 4.0f);
    else if (x > edge + 30.0f) pad.toward(x, edge + 30.0f, 8.0f);
    if (q && !gmPlyOnGround(q) && q->obj.speed.y > -0.5f && y > ledge - 60.0f && !(pad.last & kPlPadA)) pad.hold(kPlPadA);
    return;
  }
  if (y <= ledge + 2.0f) {  // up: away from the edge
    if (gmPlyOnGround(p)) pad.toward(x, edge - 120.0f, 8.0f);
    return;
  }
  if (!gmPlyOnGround(p)) {
    if (p->obj.speed.y > -1.5f && !(pad.last & kPlPadX)) pad.hold(kPlPadX);
    pad.toward(x, edge + 24.0f, 4.0f);
    return;
  }
  // The highest stack within a jump of the way toward the ledge.
  int32_t best = 0;
  for (int32_t i = 0; i < 3; ++i)
    if (grid.col[i].top < grid.col[best].top - 8.0f && !grid.col[i].falling) best = i;
  if (pad.toward(x, edge + 24.0f + 48.0f * float(best), 6.0f) || grid.col[best].top < y - 20.0f) pad.jump();
}

// A hang from the partner steered to x, flapping whenever the pair stops
// rising below `top`; not once the partner has landed, which lets the lead
// go: A in the air would then start a homing attack that throws it off.
inline void z3Fly(BossPad& pad, GM_PLY_WORK* p, float toX, float top) {
  const GM_PLY_WORK* q = gmPlyOfSlot(1);
  pad.toward(p->obj.pos.x, toX, 4.0f);
  // The partner the lead hangs from is not carried: the sand swallows it
  // where it would swallow a player standing.
  GM_OBJ_WORK* c = z3Ctrl();
  GM_OBJ_WORK* base = c ? gmBossZone3Child(c, kZ3Base) : nullptr;
  if (base && (gmBossPartStatus(c) & kGmBossZone3SinkArmed)) top = std::min(top, base->pos.y - 30.0f - 67.2f - 48.0f);
  if (q && !gmPlyOnGround(q) && q->obj.speed.y > -0.5f && p->obj.pos.y > top && !(pad.last & kPlPadA)) pad.hold(kPlPadA);
}

// The final phase on the left ledge: clear of the stomps; when the base has
// come down sideways beside the player, the co-operative spin ball (X on the
// ground) rolled into its back; in the stun a jump onto the core; after the
// defeat over the shaft to the capsule on the right.
inline void z3Final(BossPad& pad, GM_PLY_WORK* p, const Z3Grid& grid) {
  GM_OBJ_WORK* c = z3Ctrl();
  const GM_BOSS_ZONE3_WORK* w = gmBossZone3(c);
  GM_OBJ_WORK* base = gmBossZone3Child(c, kZ3Base);
  GM_OBJ_WORK* core = gmBossZone3Child(c, kZ3Core);
  const int32_t s = w->state;
  const float x = p->obj.pos.x, y = p->obj.pos.y;
  const float ledge = c->pos.y - 2240.0f, edge = grid.left, right = grid.left + 384.0f;
  const bool ground = gmPlyOnGround(p), hanging = p->state >= 58 && p->state <= 61;
  if (s >= 37) {
    if (hanging) return z3Fly(pad, p, right + 80.0f, ledge - 40.0f);
    if (x > right) {
      const float cx = float(kZ3CapsuleX);
      if (!ground) pad.toward(x, cx, 2.0f);
      else if (s >= 41 && (pad.toward(x, cx - 70.0f, 10.0f) || std::fabs(x - cx) < 40.0f)) pad.jump();
      return;
    }
    if (s < 41) return;
    if (!ground) {
      if (p->obj.speed.y > -1.5f && !(pad.last & kPlPadX)) pad.hold(kPlPadX);
      pad.hold(kPlPadRight);
    } else if (pad.toward(x, edge - 12.0f, 4.0f)) {
      pad.jump();
    }
    return;
  }
  if (!hanging && y > ledge + 20.0f) return z3Climb(pad, p, grid);  // fell into the shaft
  if (hanging) return z3Fly(pad, p, edge - 100.0f, ledge - 40.0f);
  if (s == 35 && core) {
    if (!ground) pad.toward(x, core->pos.x, 4.0f);
    else if (pad.toward(x, core->pos.x - 40.0f, 10.0f)) pad.jump();
    return;
  }
  if (p->state >= 52 && p->state <= 57) {
    pad.hold(kPlPadRight);
    return;
  }
  // Stood sideways (its back to the left) after a stomp at the player.
  const bool sideways = base && base->angle[1] >= 0xB000 && base->angle[1] <= 0xD000 && x < base->pos.x - 20.0f &&
                        std::fabs(base->pos.y - ledge) < 8.0f;
  if (sideways && !(gmStageObj(base)->box[0].flags & kGmHitActive)) {
    if (ground && gmPlyFacingLeft(p)) pad.hold(kPlPadRight);  // face it, and wait
    return;
  }
  if (sideways) {
    if (!ground) return;
    if (gmPlyFacingLeft(p) || x < base->pos.x - 140.0f) pad.hold(kPlPadRight);
    else if (!(pad.last & kPlPadX)) pad.hold(kPlPadX);
    return;
  }
  if (s == 33 && w->attackKind == 4 && base) {
    const float target = gmBossZone3BaseOf(c)->stompTarget.x;
    pad.toward(x, std::max(target - 110.0f, c->pos.x - 420.0f), 6.0f);
    return;
  }
  pad.toward(x, edge - 100.0f, 8.0f);
}

// The way in and the first phase: up to the arena; then keep to the stacks
// near the core, above the sink line and clear of the blocks due to land
// (a stack a walk does not reach is reached hanging from the partner), and
// whenever the core's shell is open (and a stack will still hold the player
// after the hit's rise) jump onto it. In the transition the same, until the
// arena is lifted and the climb begins; then the final phase. Without
// `strike` the same, but the core is left alone.
inline void z3Plan(BossPad& pad, GM_PLY_WORK* p, bool strike = true) {
  const int32_t s = z3State();
  if (s >= 21 && (gmBossZone3(z3Ctrl())->attackKind >= 4 || s >= 35)) {
    Z3Grid g;
    if (z3SeeGrid(&g)) z3Final(pad, p, g);
    return;
  }
  const float x = p->obj.pos.x, y = p->obj.pos.y;
  if (s < 13) {
    pad.toward(x, float(kZ3ArenaX) - 100.0f, 8.0f);
    return;
  }
  if (s >= 16 && s <= 21) {
    Z3Grid g;
    if (z3SeeGrid(&g)) z3Climb(pad, p, g);
    return;
  }
  Z3Grid grid;
  if (!z3SeeGrid(&grid)) return;
  GM_OBJ_WORK* c = z3Ctrl();
  GM_OBJ_WORK* core = gmBossZone3Child(c, kZ3Core);
  bool open = strike && core && (s == 23 || (s >= 29 && s <= 31)) && !(gmBossPartStatus(core) & 0x40) &&
              (gmStageObj(core)->box[0].flags & kGmHitActive);
  // The column to stand on: clear of falling blocks, spikes and bombs,
  // above the sink line, not beside the core (its own box hurts), higher
  // and nearer rather than lower and further.
  GM_OBJ_WORK* base = gmBossZone3Child(c, kZ3Base);
  // The sink line where the base's rise in this state will take it (48
  // after a hit, 15 a cycle).
  const float now = base ? base->pos.y - 30.0f - 67.2f : 1e9f;
  const float sink = now - (s == 34 ? 48.0f : s == 25 || s == 26 ? 15.0f : 0.0f);
  const int32_t here = std::clamp(int32_t((x - grid.left) / 48.0f), 0, kGmBossZone3Columns - 1);
  // A falling block hurts in its own column and at the edges of the two
  // beside it. A column is to stand on only if its next block is not due
  // while the player gets there and waits; a column on the way only if the
  // block is not due as the player passes (about 12 frames a column).
  auto danger = [&](int32_t i) {
    const Z3Column& k = grid.col[i];
    const float arrive = 12.0f * float(std::abs(i - here));
    // A block beside it that lands soon reaches the column's edges.
    const float beside = std::min(i > 0 ? grid.col[i - 1].eta : 1e9f, i < kGmBossZone3Columns - 1 ? grid.col[i + 1].eta : 1e9f);
    return (k.eta < arrive + 150.0f ? 4000.0f : k.eta < arrive + 300.0f ? 1200.0f : k.incoming ? 300.0f : 0.0f) +
           (beside < arrive + 60.0f ? 300.0f : 0.0f);
  };
  // Nor is a column the sink line reaches as the player walks over it.
  auto passing = [&](int32_t j) {
    return (grid.col[j].eta < 12.0f * float(std::abs(j - here)) + 40.0f ? 4000.0f : 0.0f) +
           (grid.col[j].top - 14.0f > sink - 10.0f ? 600.0f : 0.0f);
  };
  // The columns a player can walk or hop to: a step up of one block at a
  // time (a jump rises about 92), any step down. A jump beside a shut core
  // strikes its shell and is knocked back: a step up there is no way.
  GM_OBJ_WORK* shell = gmBossZone3Child(c, kZ3Core);
  const bool coreLow = shell && !open && shell->pos.y + 32.0f > grid.floor - 48.0f * 5.0f;
  auto step = [&](int32_t from, int32_t to) {
    const float up = grid.col[from].top - grid.col[to].top;
    if (up > 50.0f) return false;
    const bool beside = from == 3 || from == 4 || to == 3 || to == 4;
    return !(up > 8.0f && beside && coreLow && shell->pos.y + 32.0f > grid.col[from].top - 14.0f - 110.0f);
  };
  bool reach[kGmBossZone3Columns] = {};
  reach[here] = true;
  for (int32_t i = here + 1; i < kGmBossZone3Columns && step(i - 1, i); ++i) reach[i] = true;
  for (int32_t i = here - 1; i >= 0 && step(i + 1, i); --i) reach[i] = true;
  // Nor is the partner's lift, which starts with a jump, from under it.
  const bool underShell = coreLow && std::fabs(x - shell->pos.x) < 56.0f && y > shell->pos.y - 72.0f;
  // A column two blocks below both of its neighbours is a pit: a jump does
  // not rise out of it.
  auto pit = [&](int32_t i) {
    const float l = i > 0 ? grid.col[i - 1].top : -1e9f, r = i < kGmBossZone3Columns - 1 ? grid.col[i + 1].top : -1e9f;
    return l < grid.col[i].top - 90.0f && r < grid.col[i].top - 90.0f;
  };
  int32_t want = here;
  float best = 1e9f;
  const bool hanging = p->state >= 58 && p->state <= 61;
  // A tired partner (its states 60 and 61) only sinks: the pair comes down
  // on this column or the one beside it.
  const GM_PLY_WORK* partner = gmPlyOfSlot(1);
  const bool tired = hanging && partner && (partner->state == 60 || partner->state == 61);
  for (int32_t i = 0; i < kGmBossZone3Columns; ++i) {
    const Z3Column& k = grid.col[i];
    if (tired && std::abs(i - here) > 1) continue;
    // A column out of a walk's reach is reached hanging from the partner.
    float cost = (reach[i] || hanging ? 0.0f : underShell ? 3000.0f : 600.0f) + danger(i) + (k.unsafe ? 2000.0f : 0.0f) +
                 (k.top - 14.0f > now - 10.0f ? 6000.0f : 0.0f) +
                 (k.top - 14.0f > sink - 10.0f   ? 3000.0f + 50.0f * (k.top - 14.0f - sink + 10.0f)
                  : k.top - 14.0f > sink - 20.0f ? 800.0f
                  : k.top - 14.0f > sink - 68.0f ? 400.0f
                                                 : 0.0f) +
                 (i == 3 || i == 4 ? (coreLow ? 1000.0f : 300.0f) : 0.0f) + (i == 1 || i == 6 ? 100.0f : 0.0f) +
                 // The pit's walls end at the way in's floor: above it the
                 // outer columns have a drop beside them.
                 (i == 0 || i == 7 ? (grid.floor < c->pos.y - 8.0f ? 2500.0f : 250.0f) : 0.0f) +
                 (pit(i) ? 600.0f : 0.0f) + 10.0f * float(std::abs(i - here)) +
                 (k.top - grid.floor) / 48.0f * 30.0f;
    for (int32_t j = std::min(i, here) + 1; j < std::max(i, here) && !hanging; ++j) cost += passing(j);
    if (cost < best) {
      best = cost;
      want = i;
    }
  }
  const int32_t at = std::clamp(int32_t((x - grid.left) / 48.0f), 0, kGmBossZone3Columns - 1);
  // A hit raises the base 48: worth it only while a stack stands that the
  // sink line will not reach then (a player stands 14 above a block's top).
  if (base && gmBossZone3(c)->hitsLeft > 0) {
    const float after = base->pos.y - 30.0f - 67.2f - 48.0f - (s == 25 || s == 26 ? 15.0f : 0.0f);
    // From where the hit drops the player (beside the core) to a stack in
    // reach.
    bool safe = false;
    for (int32_t from = 3; from <= 4; ++from) {
      for (int32_t i = from; i < kGmBossZone3Columns && (i == from || grid.col[i].top >= grid.col[i - 1].top - 50.0f); ++i)
        safe = safe || (i > 0 && i < kGmBossZone3Columns - 1 && grid.col[i].top - 14.0f < after - 6.0f);
      for (int32_t i = from; i >= 0 && (i == from || grid.col[i].top >= grid.col[i + 1].top - 50.0f); --i)
        safe = safe || (i > 0 && i < kGmBossZone3Columns - 1 && grid.col[i].top - 14.0f < after - 6.0f);
    }
    // Nor under a block that is about to fall beside the core.
    for (int32_t i = 2; i <= 5; ++i) safe = safe && !grid.col[i].falling && !grid.col[i].incoming;
    open = open && safe;
  }
  const float wantX = grid.left + 24.0f + 48.0f * float(want), wantTop = grid.col[want].top;
  if (hanging) {  // over the column, then down onto it as the pair sinks
    z3Fly(pad, p, wantX, std::fabs(x - wantX) < 12.0f ? wantTop + 40.0f : wantTop - 40.0f);
    return;
  }
  if (!gmPlyOnGround(p)) {
    if (open && core && y < core->pos.y - 24.0f) {
      pad.toward(x, core->pos.x, 4.0f);
    } else {
      // Steered by where the drift will take the player, so that it comes
      // down on the column and not past it.
      pad.toward(x + 12.0f * p->obj.speed.x, wantX, 4.0f);
      // Near the top of a jump toward a column out of reach: the lift.
      if (!reach[want] && p->obj.speed.y > -1.5f && !(pad.last & kPlPadX)) pad.hold(kPlPadX);
    }
    return;
  }
  if (!reach[want]) {
    pad.jump();
    return;
  }
  if (open && core && std::fabs(x - core->pos.x) < 100.0f && core->pos.y - y > -70.0f && core->pos.y - y < 40.0f) {
    pad.jump();
    return;
  }
  if (at != want) {
    const int32_t next = at + (want > at ? 1 : -1);
    z3Walk(pad, p, wantX, 4.0f);
    if (grid.col[next].top < grid.col[at].top - 8.0f) pad.jump();
  } else {
    z3Walk(pad, p, wantX, 3.0f);
  }
}

// The plan, and from the transition's rain until the final phase the dodge
// of falling blocks and bursting bombs.
inline void z3Play(BossPad& pad, GM_PLY_WORK* p) {
  z3Plan(pad, p);
  const int32_t s = z3State();
  Z3Grid grid;
  if (s >= 13 && s < 35 && gmBossZone3(z3Ctrl())->attackKind < 4 && z3SeeGrid(&grid)) z3Dodge(pad, p, grid);
}

// The placed objects with a live attack box near the player.
inline std::string z3Near(const GM_PLY_WORK* p) {
  std::string out;
  for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next) {
    if (o->kind != kGmObjKindEnemy && o->kind != kGmObjKindOther) continue;
    const GM_STAGE_OBJ_WORK* so = gmStageObj(o);
    if (!so->rec || !(so->box[1].flags & kGmHitActive)) continue;
    if (std::fabs(o->pos.x - p->obj.pos.x) > 120.0f || std::fabs(o->pos.y - p->obj.pos.y) > 120.0f) continue;
    out += " [" + std::to_string(so->rec->type) + " at " + std::to_string(int(o->pos.x - p->obj.pos.x)) + "," +
           std::to_string(int(o->pos.y - p->obj.pos.y)) + "]";
  }
  return out;
}

inline std::string z3Trace() {
  const GM_PLY_WORK* p = gmPlyOfSlot(0);
  GM_OBJ_WORK* c = z3Ctrl();
  char b[600];
  if (!c) {
    std::snprintf(b, sizeof b, "player %.0f,%.0f state %d", double(p->obj.pos.x), double(p->obj.pos.y), int(p->state));
    return b;
  }
  const GM_BOSS_ZONE3_WORK* w = gmBossZone3(c);
  const GM_PLY_WORK* q = gmPlyOfSlot(1);
  GM_OBJ_WORK* core = gmBossZone3Child(c, kZ3Core);
  GM_OBJ_WORK* base = gmBossZone3Child(c, kZ3Base);
  GM_OBJ_WORK* body = gmBossZone3Child(c, kZ3Body);
  GM_OBJ_WORK* g = gmObjGet(w->grid);
  std::string cols;
  if (g) {
    const GM_BOSS_ZONE3_GRID_WORK* gw = gmBossZone3Grid(g);
    for (const GM_BOSS_ZONE3_COLUMN& col : gw->columns) {
      int n = 0;
      for (int i = 0; i < col.count; ++i) n += gmObjGet(col.blocks[i]) ? 1 : 0;
      cols += std::to_string(n);
    }
    Z3Grid seen;
    if (z3SeeGrid(&seen)) {
      cols += " ";
      for (const Z3Column& k : seen.col) cols += k.falling ? 'v' : k.incoming ? '^' : '.';
    }
  }
  std::snprintf(b, sizeof b,
                "player %.0f,%.0f st %d rings %d partner %.0f,%.0f st %d cd %.0f/%.0f | s%d f%d h%d k%d | core %.0f,%.0f base %.0f body %.0f grid %.0f cols %s",
                double(p->obj.pos.x - c->pos.x), double(p->obj.pos.y - c->pos.y), int(p->state), int(gmRingCount),
                q ? double(q->obj.pos.x - c->pos.x) : 0.0, q ? double(q->obj.pos.y - c->pos.y) : 0.0, q ? int(q->state) : -1,
                double(p->carryFlightTimer), double(p->linkCooldown), w->state, w->frames, w->hitsLeft, w->attackKind, core ? double(core->pos.x - c->pos.x) : 0.0,
                core ? double(core->pos.y - c->pos.y) : 0.0, base ? double(base->pos.y - c->pos.y) : 0.0,
                body ? double(body->pos.y - c->pos.y) : 0.0, g ? double(gmBossZone3Grid(g)->floorLine - c->pos.y) : 0.0,
                cols.c_str());
  return b;
}

// ---- zone 4 (stage 15) ----

// The sky of the zone 4 fight: the camera's top and bottom bounds set at
// once to one screen's height, no ground there, the players on the
// tornado. The scroll controller and three sections: the way in (its left
// edge behind the start, so it is current at once), the boss's entrance and
// the fight, which loops until the boss is beaten. The tornado the lead
// rides with the partner at its controls, the arena, the marker the tornado
// flies to once the fight is over, rings along the way and the fight's
// section (which come back each time it wraps). Far below the sky (the
// bounds open when the fight is over) a floor with the capsule.
inline constexpr int32_t kZ4StartX = 900;
inline constexpr int32_t kZ4SkyTop = 512;
inline constexpr int32_t kZ4SkyY = 720;
inline constexpr int32_t kZ4SectionX = 600;
inline constexpr int32_t kZ4EntranceX = 1800;
inline constexpr int32_t kZ4FightX = 3600;
inline constexpr uint8_t kZ4FightBlocks = 40;  // 2 560 wide
inline constexpr int32_t kZ4TargetX = kZ4FightX + 1500;
inline constexpr int kZ4FloorRow = 25;
inline constexpr int32_t kZ4FloorY = kZ4FloorRow * 64;
inline constexpr int32_t kZ4CapsuleX = kZ4TargetX + 600;

inline BossStageMap zone4Map() {
  BossStageMap m;
  m.w = 160;
  m.h = 40;
  m.solids.push_back({kZ4FightX / 64, kZ4FloorRow, m.w - 1, m.h - 1});
  m.objects = {
      {.type = kGmGmkPlayerStartType, .x = kZ4StartX, .y = kZ4SkyY - 40, .flags = 0x8000},
      {.type = kGmGmkCloseType, .x = kZ4StartX, .y = kZ4SkyTop, .flags = 0x800A, .param = {0, 0, 0, 160}},
      {.type = uint16_t(kGmGmkScrollCtrlType), .x = kZ4SectionX, .y = kZ4SkyY},
      {.type = uint16_t(kGmGmkScrollSectionType), .x = kZ4SectionX, .y = kZ4SkyY, .param = {0, 0, 20, 0}},
      {.type = uint16_t(kGmGmkScrollSectionType), .x = kZ4EntranceX, .y = kZ4SkyY, .param = {1, 0, 40, 0}},
      {.type = uint16_t(kGmGmkScrollSectionType), .x = kZ4FightX, .y = kZ4SkyY, .param = {2, 0, kZ4FightBlocks, 0}},
      {.type = 583, .x = kZ4StartX - 42, .y = kZ4SkyY},
      {.type = uint16_t(kGmBossZone4ArenaType), .x = kZ4StartX + 200, .y = kZ4SkyY},
      {.type = kGmGmkTornadoTargetType, .x = kZ4TargetX, .y = kZ4SkyY},
      {.type = kGmGmkCapsuleType, .x = kZ4CapsuleX, .y = kZ4FloorY},
  };
  for (int32_t x = kZ4StartX + 200; x < kZ4EntranceX + 1200; x += 60) m.rings.push_back({x, kZ4SkyY - 45});
  for (int32_t x = kZ4FightX + 200; x < kZ4FightX + 2400; x += 60)
    for (int32_t y : {560, 620, 680, 740}) m.rings.push_back({x, y});
  return m;
}

// The boss's rows: a sweep and a fly-by in phase 1, each with one laser; a
// barrage of one beam and one mine in phase 2; one volley of two missiles
// in phase 3. The view scrolls at 2 a frame (row 0); row 1 slows it while
// the boss is pushed back, row 2 brings it back, row 3 is the last phase's
// climb; the tornado flies at the scroll's speed.
inline bosstest::Z4Data zone4Data() {
  bosstest::Z4Data d;
  d.patternsA = {
      {.weights = {50, 50, 50, 50}, .approach = 0, .speed = -2.0f, .lasers = {{0, 20, 40, 40}}},
      {.weights = {50, 50, 50, 50}, .approach = 1, .speed = -2.0f, .lasers = {{1, 20, 40, 40}}},
  };
  d.patternsB = {{.weights = {100, 100, 100}, .before = 30, .after = 60, .lasers = {{1, 10, 40, 40}}, .mines = {{2, 40, -3.0f}}}};
  d.volleys = {bosstest::zone4VolleyRow(100, {{0, 60, -1.0f}, {1, 60, -1.0f}})};
  bosstest::Z4Settings& s = d.settings;
  s.scroll[0] = {0, 0.0f, 2.0f, 2.0f, 2.0f};
  s.scroll[1] = {1, -0.05f, 2.0f, 1.0f, 2.0f};
  s.scroll[2] = {1, 0.05f, 1.0f, 1.0f, 2.0f};
  s.scroll[3] = {1, 0.02f, 2.0f, 2.0f, 3.0f};
  for (bosstest::Z4SpeedRow& r : s.speed) r = {1, 1, 0.0f, 2.0f};
  s.missileWord = 30;
  s.drifterSpeed = -1.0f;
  return d;
}

// The tornado's files: the body (node 0 the pilot's seat, 15 the
// propeller's hub, 16 the lead's place 42 ahead and 32 up), the propeller
// and the guide (node 1 where it carries the tornado); its motions (0 to
// 12 the tornado's, 16 the guide's path) and its solid's shape.
// The boss's body with its hit node (59) at its middle, where a player on
// the tornado can reach it.
inline std::vector<std::pair<std::string, std::vector<uint8_t>>> zone4BodyFiles() {
  std::vector<BossNodeDesc> nodes;
  for (int16_t k = 1; k < 72; ++k) nodes.push_back({.id = k, .parent = 0, .at = {0, k == 59 ? 0.0f : float(k), 0}});
  return {{"G_ZONE4/GMK/VI2_GMK_METAL_UNIT_MDL.KYB", bossModelArchive({bossModelFile(72, nodes), bossModelFile(2)})}};
}

inline std::vector<std::pair<std::string, std::vector<uint8_t>>> zone4TornadoFiles() {
  const std::vector<uint8_t> body = bossModelFile(
      17, {{.id = 15, .parent = 0, .at = {60, 0, 0}}, {.id = 16, .parent = 0, .at = {42, 32, 0}}});
  // The guide's node 1 has no turn of its own: the tornado takes the node's
  // turn, which is the guide's facing.
  const std::vector<uint8_t> guide = bossModelFile(2, {{.id = 1, .parent = 0, .at = {0, 0, 0}, .unturned = true}});
  // Motion 12 (the catch) is long enough for its cues; the guide's path
  // (16) carries the tornado back 240 over its 60 frames, so that it leaves
  // it flying to the left: along node 1's z, which a model's placement (its
  // quarter turn to face right, the world's 3.2 scale) makes the world's x.
  KybArchive motions;
  for (int i = 0; i < 17; ++i) {
    MotionDesc m{.start = 0, .end = i == 12 ? 240.0f : 60.0f};
    if (i == 16)
      m.tracks.push_back({.target = 0x400, .kind = 0x40 | 2, .index = 1,
                          .keys = writeKeys<FloatKey>({{0, 0}, {60, -240.0f / 3.2f}})});
    motions.members.push_back({.name = "MOTION" + std::to_string(i), .data = modelWrite({.chunks = {motionChunk(m)}})});
  }
  return {
      {"G_ZONE4/GMK/VI2_GMK_TORNADO_MDL.KYB", bossModelArchive({body, bossModelFile(2), guide})},
      {"G_ZONE4/GMK/VI2_GMK_TORNADO_TEX.KYB", kybWrite({})},
      {"G_ZONE4/GMK/VI2_GMK_TORNADO_MTN.KYB", kybWrite(motions)},
      {"G_ZONE4/GMK/VI2_GMK_TORNADO_COL.KYB", gmktest::profileArchive({{.width = 200, .height = 80}})},
  };
}

inline std::string z4Stack() {
  const gm::boss::CZone4Body* b = gmBossZone4Body();
  if (!b) return "-";
  std::string s;
  for (int32_t d = 2; d <= b->states.depth; ++d) {
    const char* n = gm::boss::zone4::StateName(b->states.states[d]);
    s += (d > 2 ? " " : "") + std::string(n ? n : "?");
  }
  return s;
}
inline std::string z4At(int32_t depth) {
  const gm::boss::CZone4Body* b = gmBossZone4Body();
  if (!b || depth > b->states.depth) return "";
  const char* n = gm::boss::zone4::StateName(b->states.states[depth]);
  return n ? n : "?";
}

inline const GM_HIT_BOX* z4Target();

inline std::string z4Trace() {
  const GM_PLY_WORK* p = gmPlyOfSlot(0);
  const GM_PLY_WORK* q = gmPlyOfSlot(1);
  const GM_GMK_TORNADO* t = gmGmkTornado();
  const gm::boss::CZone4Body* b = gmBossZone4Body();
  const gm::boss::CZone4Arena* a = gmBossZone4Arena();
  char s[600];
  std::snprintf(s, sizeof s,
                "lead %.0f,%.0f st %d rings %d | partner st %d | tornado %.0f,%.0f status 0x%x | view %.0f..%.0f "
                "bounds %d..%d top %d bottom %d scroll 0x%x %.2f | box %.0f,%.0f | body %.0f,%.0f life %d phase %d [%s]",
                double(p->obj.pos.x), double(p->obj.pos.y), int(p->state), int(gmRingCount), q ? int(q->state) : -1,
                t ? double(t->so.obj.pos.x) : 0.0, t ? double(t->so.obj.pos.y) : 0.0, t ? unsigned(t->status) : 0u,
                double(gmBossZone4ViewLeft()), double(gmBossZone4ViewRight()), int(gmCameraBounds().left),
                int(gmCameraBounds().right), int(gmCameraBounds().top),
                int(gmCameraBounds().bottom), unsigned(gmGmkScroll.flags), double(gmGmkScroll.speed),
                z4Target() ? double(z4Target()->offset[0]) : 0.0, z4Target() ? double(z4Target()->offset[1]) : 0.0,
                b ? double(b->object->pos.x) : 0.0, b ? double(b->object->pos.y) : 0.0, a ? a->life : -1,
                a ? a->phase : -1, z4Stack().c_str());
  return s;
}

// The body's box that takes hits (its object's box 0, placed in the world),
// or null while it is off.
inline const GM_HIT_BOX* z4Target() {
  const gm::boss::CZone4Body* b = gmBossZone4Body();
  if (!b || !b->object) return nullptr;
  const GM_HIT_BOX& box = gmStageObj(b->object)->box[0];
  return (box.flags & kGmHitActive) && !(box.flags & kGmHitDisabled) ? &box : nullptr;
}

inline int gZ4Air = 0;         // frames since the lead left the tornado
inline int32_t gZ4LifeAt = -1;  // the boss's life when the lead jumped

// The fight as a player flies it: at the tornado's controls (its right
// half), steering it up and down to keep the lead a little below the
// body's box. In the first phase the body drags a box that hurts in front
// of it (to its left) as it drifts by, so the lead lets it pass and jumps
// back into it from behind; later it faces the players from the right edge
// with its harm in front, low, so the lead comes at its box from above on
// the left. In the air after the hit, back over the tornado to land on it.
// In the last phase only the tornado's ram counts: the players fly it in
// line with the body's box and dash.
inline void z4Play(BossPad& pad, GM_PLY_WORK* p) {
  GM_GMK_TORNADO* t = gmGmkTornado();
  const gm::boss::CZone4Arena* a = gmBossZone4Arena();
  if (!t || !a) return;
  if (t->finished) {
    // Both players down on the floor: on to the capsule and onto its switch.
    const float cx = float(kZ4CapsuleX);
    if (!gmPlyOnGround(p)) pad.toward(p->obj.pos.x, cx, 2.0f);
    else if (pad.toward(p->obj.pos.x, cx - 70.0f, 10.0f) || std::fabs(p->obj.pos.x - cx) < 40.0f) pad.jump();
    return;
  }
  const GM_OBJ_WORK& to = t->so.obj;
  const float x = p->obj.pos.x, y = p->obj.pos.y;
  const GM_HIT_BOX* box = z4Target();
  const bool behind = a->phase <= 1;
  if (t->status & kGmTornadoFreeFlying) {
    // The last phase: the lead is held and the players fly the tornado
    // itself; lined up with the body's box, a dash rams it.
    if (!box) return;
    const float want = box->offset[1] + 24.0f;
    if (to.pos.y > want + 8.0f) pad.hold(kPlPadUp);
    else if (to.pos.y < want - 8.0f) pad.hold(kPlPadDown);
    if (std::fabs(to.pos.y - want) < 24.0f && !(t->status & (kGmTornadoDashing | kGmTornadoDashRequest)) &&
        !(pad.last & kPlPadX))
      pad.hold(kPlPadX);
    return;
  }
  if (!gmPlyOnGround(p)) {
    ++gZ4Air;
    if (box && a->life == gZ4LifeAt && gZ4Air < 40) pad.toward(x, box->offset[0] + (behind ? 14.0f : -8.0f), 2.0f);
    else pad.toward(x, to.pos.x + 44.0f, 4.0f);
    return;
  }
  gZ4Air = 0;
  // The tornado's height: the lead below the body's box while it is open,
  // else in the middle of the view.
  const float want = box ? box->offset[1] + (behind ? 60.0f : 40.0f) : gmBossZone4ViewMiddleY() - 20.0f;
  if (y > want + 12.0f) pad.hold(kPlPadUp);
  else if (y < want - 12.0f) pad.hold(kPlPadDown);
  const bool level = std::fabs(y - want) < 16.0f;
  if (box && behind) {
    pad.toward(x, to.pos.x + 44.0f, 3.0f);
    if (box->offset[0] < x - 10.0f && box->offset[0] > x - 120.0f && y - box->offset[1] < 100.0f &&
        !(pad.last & kPlPadA)) {
      pad.jump();
      gZ4LifeAt = a->life;
    }
  } else if (box) {
    // Up to 110 short of the box, riding the tornado there.
    pad.toward(x, box->offset[0] - 110.0f, 6.0f);
    if (level && box->offset[0] - x < 130.0f && box->offset[0] > x && !(pad.last & kPlPadA)) {
      pad.jump();
      gZ4LifeAt = a->life;
    }
  } else {
    pad.toward(x, to.pos.x + 44.0f, 3.0f);
  }
}
