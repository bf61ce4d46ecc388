// Row 4's body data and the routines that read it: the motion rows, the hit
// layouts, the states of the actions, the reactions, and the weighted choice
// of the next action in each phase.
#include <algorithm>

#include "framework/kyRand.h"
#include "game/bosses/common/gmBossMotion.h"
#include "game/bosses/row4/gmBossRow4.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyWork.h"

namespace gm::row4 {

namespace {

constexpr int32_t kR4dWalkTimer = 360;
constexpr int32_t kR4dLastStandAction = 16;
constexpr int16_t kR4dDepth = 16;

// Motion index, keep, loop, speed, blend, rate, reserved.
#define R4D_ROW(m, loop, speed, blend, rate) {m, 0, loop, speed, blend, rate, 0.0f}

}  // namespace

// Indexed by row, not by motion. Several rows share a motion but differ in loop, speed or blend:
// motion 0 appears in rows 0, 1, 3, 20, 39 and 46, the last at a speed of 0.05.
const GM_BOSS_FINAL_MOTION gmBossFinalMotions[kMotionRows] = {
    R4D_ROW(0, 1, 1.0f, 0, 0.125f),   R4D_ROW(0, 1, 1.0f, 0, 0.125f),   R4D_ROW(1, 0, 1.0f, 0, 0.125f),
    R4D_ROW(0, 1, 1.0f, 1, 0.05f),    R4D_ROW(13, 0, 1.0f, 1, 0.125f),  R4D_ROW(14, 0, 6.0f, 0, 0.125f),
    R4D_ROW(15, 0, 1.0f, 0, 0.125f),  R4D_ROW(16, 0, 4.0f, 1, 0.125f),  R4D_ROW(17, 0, 6.0f, 0, 0.125f),
    R4D_ROW(18, 0, 1.0f, 0, 0.125f),  R4D_ROW(19, 0, 4.0f, 1, 0.125f),  R4D_ROW(20, 0, 1.0f, 1, 0.125f),
    R4D_ROW(21, 0, 6.0f, 0, 0.125f),  R4D_ROW(22, 0, 1.0f, 0, 0.125f),  R4D_ROW(23, 0, 4.0f, 1, 0.125f),
    R4D_ROW(24, 0, 6.0f, 0, 0.125f),  R4D_ROW(25, 0, 1.0f, 0, 0.125f),  R4D_ROW(26, 0, 4.0f, 1, 0.125f),
    R4D_ROW(27, 0, 1.0f, 1, 0.125f),  R4D_ROW(28, 0, 1.0f, 1, 0.125f),  R4D_ROW(0, 1, 1.0f, 1, 0.0625f),
    R4D_ROW(3, 1, 1.0f, 0, 0.125f),   R4D_ROW(4, 0, 1.0f, 0, 0.125f),   R4D_ROW(5, 1, 1.0f, 1, 0.125f),
    R4D_ROW(6, 1, 1.0f, 0, 0.125f),   R4D_ROW(7, 0, 1.0f, 0, 0.125f),   R4D_ROW(29, 0, 1.0f, 0, 0.125f),
    R4D_ROW(30, 0, 1.0f, 0, 0.125f),  R4D_ROW(31, 1, 1.0f, 0, 0.125f),  R4D_ROW(32, 1, 1.0f, 0, 0.125f),
    R4D_ROW(33, 0, 1.0f, 0, 0.125f),  R4D_ROW(34, 1, 1.0f, 0, 0.125f),  R4D_ROW(8, 0, 1.0f, 0, 0.125f),
    R4D_ROW(9, 0, 1.0f, 0, 0.125f),   R4D_ROW(10, 0, 1.0f, 0, 0.125f),  R4D_ROW(11, 0, 1.0f, 0, 0.125f),
    R4D_ROW(40, 0, 1.0f, 0, 0.125f),  R4D_ROW(41, 1, 1.0f, 0, 0.125f),  R4D_ROW(42, 0, 1.0f, 0, 0.125f),
    R4D_ROW(0, 0, 1.0f, 0, 0.125f),   R4D_ROW(12, 1, 1.0f, 0, 0.125f),  R4D_ROW(35, 1, 1.0f, 1, 0.125f),
    R4D_ROW(36, 0, 1.0f, 1, 0.125f),  R4D_ROW(37, 1, 1.0f, 0, 0.125f),  R4D_ROW(38, 0, 1.0f, 0, 0.125f),
    R4D_ROW(39, 0, 1.0f, 0, 0.125f),  R4D_ROW(0, 0, 0.05f, 1, 0.0f),
};
#undef R4D_ROW

namespace {

constexpr GM_BOSS_FINAL_HIT_GROUP kR4dNone{0, {}};
// The first number is a mask with bit i for box i, followed by the three rectangles. 0x2 enables
// only the middle box, 48 by 48 around its offset.
constexpr GM_BOSS_FINAL_HIT_GROUP kR4dExtra{0x2, {{0, 0, 0, 0}, {-24, -24, 24, 24}, {0, 0, 0, 0}}};
constexpr GM_BOSS_FINAL_HIT_GROUP kR4dCore{0x1, {{-32, -32, 32, 32}, {0, 0, 0, 0}, {0, 0, 0, 0}}};
// Both boxes are on here: the first is 32 by 32 and lies inside the second, which is 64 by 64.
constexpr GM_BOSS_FINAL_HIT_GROUP kR4dShell{0x3, {{-16, -16, 16, 16}, {-32, -32, 32, 32}, {0, 0, 0, 0}}};
constexpr GM_BOSS_FINAL_HIT_GROUP kR4dTall{0x3, {{-16, -16, 16, 16}, {-32, -32, 32, 48}, {0, 0, 0, 0}}};
// Row 6 stores a second core box that it never enables.
constexpr GM_BOSS_FINAL_HIT_GROUP kR4dCoreSpare{0x1, {{-32, -32, 32, 32}, {-16, -16, 16, 16}, {0, 0, 0, 0}}};

}  // namespace

// Two switches for armour and engine, then the box groups in the order node 11, node 18, core.
// Rows 2, 7 and 10 enable no box at all.
const GM_BOSS_FINAL_HIT_LAYOUT gmBossFinalHitLayouts[kHitLayouts] = {
    {0, 0, {kR4dExtra, kR4dExtra, kR4dCore}},      {1, 1, {kR4dExtra, kR4dExtra, kR4dShell}},
    {0, 0, {kR4dNone, kR4dNone, kR4dNone}},        {0, 0, {kR4dNone, kR4dNone, kR4dTall}},
    {1, 1, {kR4dNone, kR4dNone, kR4dTall}},        {1, 1, {kR4dNone, kR4dNone, kR4dTall}},
    {0, 0, {kR4dExtra, kR4dExtra, kR4dCoreSpare}}, {0, 0, {kR4dNone, kR4dNone, kR4dNone}},
    {0, 0, {kR4dExtra, kR4dExtra, kR4dCore}},      {1, 0, {kR4dExtra, kR4dExtra, kR4dCore}},
    {0, 0, {kR4dNone, kR4dNone, kR4dNone}},
};

// Several actions share a state: 2, 3 and 4 run in state 2, and 9, 10 and 11 in state 3. State 4
// is not listed because the body gets there by turning at a wall, and state 11 comes from the
// killing blow.
const int32_t gmBossFinalActionStates[kActions] = {0, 1, 2, 2, 2, 5, 5, 8, 10, 3, 3, 3, 6, 6, 9, 9, 7};

// Rows 0 and 1 serve the first phase, rows 2 and 3 the second. Entries hold action, weight and
// whether the choice is ruled out with the player behind; an entry of weight 0 only fills the row.
const GM_BOSS_FINAL_PICK gmBossFinalPickTables[4] = {
    {{{3, 0.5f, 0}, {6, 0.2f, 0}, {7, 0.3f, 1}}},
    {{{4, 0.5f, 0}, {5, 0.5f, 0}, {0, 0.0f, 0}}},
    {{{10, 0.1f, 0}, {13, 0.1f, 0}, {14, 0.8f, 1}}},
    {{{11, 0.5f, 0}, {12, 0.5f, 0}, {0, 0.0f, 0}}},
};

// The index is the value stored as the result. The first two entries are matched by state in
// gmBossFinalCheckWall, the third is called by gmBossFinalOnContact.
const GM_BOSS_FINAL_REACTION gmBossFinalReactions[3] = {
    {gmBossFinalWallStop, 3},
    {gmBossFinalWallStop, 4},
    {gmBossFinalRecoil, 9},
};

void gmBossFinalSetMotion(int32_t row, GM_OBJ_WORK* body, int force) {
  if (!body || row < 0 || row >= kMotionRows) return;
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(body);
  // A step may ask for the same row again without restarting its motion, unless force is set.
  if (!force && row == b->motionRow) return;
  b->motionRow = row;
  const GM_BOSS_FINAL_MOTION& m = gmBossFinalMotions[row];
  if (m.keep == 0) {
    gmBossSetMotion(m.motion, body, m.loop, m.blend);
  } else if (m.loop) {
    body->dispFlags |= kGmDispLoop;
  }
  if (GM_MODEL* model = body->model) {
    model->motionSpeed[0] = m.speed;
    model->blendStep = m.rate;
  }
}

// Sets armour, engine and the rectangles and enable bits of all nine boxes. The armour bit decides
// in gmBossFinalOnContact whether a player's hit does damage.
void gmBossFinalSetHitLayout(GM_OBJ_WORK* body, int32_t row) {
  if (!body || row < 0 || row >= kHitLayouts) return;
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(body);
  const GM_BOSS_FINAL_HIT_LAYOUT& l = gmBossFinalHitLayouts[row];
  b->flags = l.armour ? (b->flags | kBfArmour) : (b->flags & ~kBfArmour);
  b->flags = l.engine ? (b->flags | kBfEngineWanted) : (b->flags & ~kBfEngineWanted);
  for (int g = 0; g < kBoxGroups; ++g) {
    for (int i = 0; i < 3; ++i) {
      GM_HIT_BOX& box = g < 2 ? b->group[g][i] : b->so.box[i];
      const int16_t* c = l.group[g].box[i];
      // The corners are sorted, so a rectangle may be given in either order.
      gmHitBoxSet(&box, std::min(c[0], c[2]), std::min(c[1], c[3]), std::max(c[0], c[2]), std::max(c[1], c[3]),
                  -kR4dDepth, kR4dDepth);
      box.offset[0] = box.offset[1] = box.offset[2] = 0.0f;
      const bool on = (l.group[g].enable >> i) & 1u;
      // Recorded even while a lockout holds the first box off, so that gmBossFinalHitLockout can
      // switch it on later.
      if (i == 0) b->boxEnables = on ? (b->boxEnables | (1u << g)) : (b->boxEnables & ~(1u << g));
      if (!on) {
        box.flags = (box.flags | kGmHitDisabled) & ~kGmHitActive;
      } else if (i != 0 || !(b->flags & kBfLockout)) {
        // The first box waits for the end of a running lockout.
        box.flags = (box.flags | kGmHitActive) & ~kGmHitDisabled;
      }
    }
  }
}

void gmBossFinalStandingLayout(GM_OBJ_WORK* body) {
  gmBossFinalSetHitLayout(body, (gmBossFinalFightFlags(body) & kFfPhaseTwo) ? 1 : 0);
}

// Picks an action by running total of the weights. In row 0 a draw of 0.75 passes 0.5 and 0.7 and
// gives action 7. An unknown row gives action 0.
int32_t gmBossFinalPick(int32_t row, int behind) {
  if (row < 0 || row > 3) return 0;
  const GM_BOSS_FINAL_PICK& t = gmBossFinalPickTables[row];
  float r = float(kyRand()) / 32768.0f;
  // With the player behind, the draw is scaled to the weight that is left. In row 0 the limit is
  // 0.7, so a draw of 0.8 becomes 0.56 and gives action 6.
  if (behind) {
    float limit = 1.0f;
    if (t.entry[0].behindExcluded) limit = std::clamp(1.0f - t.entry[0].weight, 0.0f, 1.0f);
    for (int i = 1; i < 3; ++i)
      if (t.entry[i].behindExcluded) limit = std::clamp(limit - t.entry[i].weight, 0.0f, 1.0f);
    r = std::clamp(limit * r, 0.0f, limit);
  }
  float sum = 0.0f;
  int32_t last = t.entry[0].action;
  for (const auto& e : t.entry) {
    if ((behind && e.behindExcluded) || e.weight <= 0.0f) continue;
    sum += e.weight;
    last = e.action;
    if (sum >= r) return e.action;
  }
  // Reached if rounding leaves the total just short of the draw; the last allowed action is taken.
  return last;
}

// A mirrored body has its back toward larger x. Equal positions do not count as behind, and
// without a player the answer is 0.
int gmBossFinalBehind(GM_OBJ_WORK* body) {
  GM_PLY_WORK* p = gmPlyOfSlot(0);
  GM_OBJ_WORK* core = gmBossFinalCoreOf(body);
  if (!p || !body) return 0;
  const float cx = core ? core->pos.x : body->pos.x;
  return (body->dispFlags & kGmDispMirrorX) ? (p->obj.pos.x > cx) : (p->obj.pos.x < cx);
}

void gmBossFinalNextAction1(GM_OBJ_WORK* body) {
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(body);
  // The phase changes here, between two actions, and not at the moment of the hit.
  if (gmBossFinalFightFlags(body) & kFfBelow18) gmBossFinalSetFightFlags(body, kFfPhaseTwo);
  int32_t next = 0;
  if (gmBossFinalFightFlags(body) & kFfPhaseTwo) {
    // Action 8 belongs to the second phase; gmBossFinalNextAction2 goes on from it.
    next = 8;
  } else {
    switch (b->action) {
      case 1: next = 2; break;
      case 2: case 3: case 4: case 6: next = 5; break;
      case 5: next = gmBossFinalPick(0, gmBossFinalBehind(body)); break;
      case 7: next = gmBossFinalPick(1, gmBossFinalBehind(body)); break;
      default: next = 0; break;
    }
  }
  gmBossFinalChangeState(body, gmBossFinalActionStates[next], next);
}

// The second phase returns to action 12 between its attacks: 8 leads to 9, 9 to 12, and 12 picks
// 10, 13 or 14. With one hit point left, action 16 replaces the choice.
void gmBossFinalNextAction2(GM_OBJ_WORK* body) {
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(body);
  GM_OBJ_WORK* stage = gmBossFinalStageOf(body);
  int32_t next = 0;
  if (stage && gmBossFinalStage(stage)->hitPoints <= 1) {
    next = kR4dLastStandAction;
  } else {
    switch (b->action) {
      case 8: next = 9; break;
      case 9: case 11: case 15: next = 12; break;
      // Action 15 follows only when the player is not behind.
      case 10: case 13: next = gmBossFinalBehind(body) ? 12 : 15; break;
      case 12: next = gmBossFinalPick(2, gmBossFinalBehind(body)); break;
      case 14: next = gmBossFinalPick(3, gmBossFinalBehind(body)); break;
      default: next = 0; break;
    }
  }
  const int32_t state = gmBossFinalActionStates[next];
  // Written before the state change so that the enter routine finds it. Turning at a wall does not
  // reset it, so the 360 frames cover the walk in both directions.
  b->actionTimer = state == 3 ? kR4dWalkTimer : 0;
  gmBossFinalChangeState(body, state, next);
}

}  // namespace gm::row4
