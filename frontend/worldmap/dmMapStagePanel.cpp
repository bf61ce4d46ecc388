/*
 * Runs three layout objects as one stage panel, with clips and node frames chosen from tables by
 * stage and progress. Fill takes the stage's results and builds the objects; Enter, Leave and
 * Decide start a clip on all three and set a wait state that Update steps until they have ended.
 * Every visible update also writes the art, result and mark nodes again, so changed fields show
 * without a further call. Reset clears the look and cursor bits, so those are set after Fill.
 */
#include "frontend/worldmap/dmMapStagePanel.h"

#include "frontend/dmFrontHooks.h"
#include "frontend/worldmap/dmWorldMapRules.h"
#include "game/manager/base/gmGameGlobals.h"
#include "shell/gsTimeDigits.h"

using er::script::CLayoutObject;

const int32_t dmMapPanelClipTable[7][4] = {
    {32, 49, 39, 55},  // idle, not current
    {31, 48, 38, 54},  // idle, current
    {35, 51, 42, 57},  // enter, forward
    {37, 53, 44, 59},  // enter, backward
    {34, 50, 41, 56},  // leave, forward
    {36, 52, 43, 58},  // leave, backward
    {33, 33, 40, 40},  // decided
};

const int8_t dmMapPanelArtTable[32][3] = {
    {0, 0, 0},    {1, 1, 1},    {2, 2, 2},    {3, 3, 3},    {0, 4, 4},    {1, 5, 5},    {2, 6, 6},
    {3, 7, 7},    {0, 8, 8},    {1, 9, 9},    {2, 10, 10},  {3, 11, 11},  {0, 12, 12},  {1, 13, 13},
    {2, 14, 14},  {3, 15, 15},  {0, 16, 16},  {3, 17, 17},  {4, 18, -1},  {5, 19, -1},  {6, 20, -1},
    {7, 21, -1},  {8, 22, -1},  {9, 23, -1},  {10, 24, -1}, {-1, -1, -1}, {-1, -1, -1}, {-1, -1, -1},
    {14, 28, 21}, {13, 27, 20}, {12, 26, 19}, {11, 25, 18},
};

const DM_MAP_NODE_DESC dmMapPanelNodeTable[3] = {
    {12, 0, 31, 1, 1, 1, dmMapNodeBuildStandard},
    {14, 1, 31, 1, 1, 1, dmMapNodeBuildStandard},
    {16, 2, 31, 1, 1, 1, dmMapNodeBuildStandard},
};

namespace {

// Node ids of the panel layouts.
constexpr uint32_t kZoneNodes[2] = {83, 84};      // object 1
constexpr uint32_t kNumberNodes[2] = {12, 13};    // object 2
constexpr uint32_t kSideNodes[2] = {85, 86};      // object 1
constexpr float kLockedNumberFrame = 29.0f;
constexpr float kLockedSideFrame = 22.0f;
constexpr uint32_t kDecideEndNode = 96;

void setPair(const CLayoutObject& o, const uint32_t (&ids)[2], float time, bool shown) {
  for (uint32_t id : ids) {
    DM_LAYOUT_NODE* n = dmMapFindNode(o, id);
    if (shown) dmMapNodeTime(n, time);
    dmMapNodeShow(n, shown);
  }
}

void setShownNode(const CLayoutObject& o, uint32_t id, float time, bool shown) {
  DM_LAYOUT_NODE* n = dmMapFindNode(o, id);
  if (shown) dmMapNodeTime(n, time);
  dmMapNodeShow(n, shown);
}

// Mirrors stages 28 to 31 (28 becomes 31, 29 becomes 30) and leaves the others alone. Fill uses
// the mirrored number for the cleared and score lookups, but the plain stage for the time.
int32_t saveScoreStage(int32_t s) { return s >= 28 && s <= 31 ? 59 - s : s; }

}  // namespace

// Takes digits off from the units upward; frame 0 is the empty place and digit d is frame d + 1. A
// score of 250 gives frames 1, 6, 3 and hides the other six places, while a negative score shows
// all nine at frame 0. Digits beyond the ninth are dropped.
void dmMapScorePlaces(int32_t score, float times[9], bool shown[9]) {
  uint32_t rest = static_cast<uint32_t>(score);
  for (int k = 0; k < 9; ++k) {
    if (score < 0) {
      times[k] = 0.0f;
      shown[k] = true;
    } else if (rest != 0) {
      times[k] = static_cast<float>(rest % 10 + 1);
      shown[k] = true;
      rest /= 10;
    } else {
      times[k] = 0.0f;
      shown[k] = false;
    }
  }
  // With a score of 0 there is nothing left to divide from the start, so the loop hides every
  // place; the units place is brought back here to show the digit 0.
  if (score == 0) {
    times[0] = 1.0f;
    shown[0] = true;
  }
}

void dmMapTimePlaces(int32_t frames, float times[6]) {
  if (frames < 0) {
    for (int k = 0; k < 6; ++k) times[k] = 0.0f;
    return;
  }
  int m = 0, s = 0, h = 0;
  gsFramesToClock(frames, &m, &s, &h);
  // Each part fills two places, units before tens: 1 minute, 23 seconds and 45 hundredths give the
  // frames 6, 5, 4, 3, 2, 1. The tens are taken modulo 10 too, so a part of 100 or more loses its
  // hundreds.
  const int parts[3] = {h, s, m};
  for (int p = 0; p < 3; ++p) {
    times[2 * p] = static_cast<float>(parts[p] % 10 + 1);
    times[2 * p + 1] = static_cast<float>(parts[p] / 10 % 10 + 1);
  }
}

dmMapStagePanel::dmMapStagePanel() {
  for (CLayoutObject& o : objects) members.Hold(&o);
}

void dmMapStagePanel::Reset() {
  if (!IsReleased()) return;
  flags = kDmLayerAlive;
  bestScore = bestTime = special = -1;
  extra[0] = extra[1] = -1;
  flags = kDmLayerAlive | kDmLayerReady;
}

// Meant for a released panel: on any other, Reset returns early and the old results and the board
// and marked bits stay, as the code below only ever adds those two bits.
void dmMapStagePanel::Fill(int32_t s, const dmWorldMapAssets* assets, dmMapTexViews* views) {
  assets_ = assets;
  views_ = views;
  stage = s;
  Reset();
  RefreshMarks();
  if (dmStageHasBoard(s)) flags |= kDmPanelBoards;
  if (dmStageMarkedBoth(s)) flags |= kDmPanelMarked;
  const DM_FRONT_HOOKS& h = dmFrontHooks();
  const int32_t q = saveScoreStage(s);
  if (h.saveStageCleared && h.saveBestScore && h.saveStageCleared(q))
    bestScore = static_cast<int32_t>(h.saveBestScore(q));
  if (h.saveHasTime && h.saveBestTime && h.saveHasTime(s)) bestTime = static_cast<int32_t>(h.saveBestTime(s));
  special = dmStageSpecialIndex(0, s);
  // The second list is asked only when the first has no entry for the stage and play is online.
  if (special < 0 && gmIsOnlinePlay()) special = dmStageSpecialIndex(1, s);
  for (int i = 0; i < 3; ++i) dmMapPanelNodeTable[i].build(objects[i], dmMapPanelNodeTable[i], assets_, views_);
}

void dmMapStagePanel::RefreshMarks() {
  flags &= ~(kDmPanelOpen | kDmPanelCleared);
  if (dmStageOpenBoth(stage)) flags |= kDmPanelOpen;
  if (dmStageClearedBoth(stage)) flags |= kDmPanelCleared;
}

// The look decides which progress bit counts: open for the one-player look, cleared for the
// two-player look. Entering forward (row 2) on a cleared stage in the two-player look takes column
// 2, clip 42.
int32_t dmMapStagePanel::ClipFor(int anim) const {
  int column;
  if (flags & kDmPanelLook1)
    column = (flags & kDmPanelCleared) ? 2 : 3;
  else
    column = (flags & kDmPanelOpen) ? 0 : 1;
  return dmMapPanelClipTable[anim][column];
}

// Objects that are ready switch to the clip, and the others are built with it, which is how a
// panel emptied by Leave comes back on the next Enter. The animating bit and the wait state are
// set together; the wait clears both.
void dmMapStagePanel::StartAnim(int anim, void (dmMapStagePanel::*wait)()) {
  if (IsReleased()) return;
  const int32_t clip = ClipFor(anim);
  for (int i = 0; i < 3; ++i) {
    if (objects[i].IsReady())
      dmMapObjPlay(objects[i], clip, dmMapPanelNodeTable[i].objectTrack != 0);
    else
      dmMapNodeBuildClip(objects[i], dmMapPanelNodeTable[i], clip, assets_, views_);
  }
  flags |= kDmPanelAnimating;
  state.Set(wait);
}

void dmMapStagePanel::Enter(int direction) {
  StartAnim(direction >= 0 ? kDmPanelEnterForward : kDmPanelEnterBackward, &dmMapStagePanel::StateEnterWait);
}

void dmMapStagePanel::Leave(int direction) {
  StartAnim(direction >= 0 ? kDmPanelLeaveForward : kDmPanelLeaveBackward, &dmMapStagePanel::StateLeaveWait);
}

void dmMapStagePanel::Decide() { StartAnim(kDmPanelDecided, &dmMapStagePanel::StateDecideWait); }

bool dmMapStagePanel::ObjectsDone(bool node96) const {
  for (const CLayoutObject& o : objects) {
    const DM_LAYOUT_NODE* n = node96 ? dmMapFindNode(o, kDecideEndNode) : o.Tree();
    if (!dmLayoutIsDone(n)) return false;
  }
  return true;
}

void dmMapStagePanel::StateEnterWait() {
  if (!ObjectsDone(false)) return;
  flags &= ~kDmPanelAnimating;
  // A panel under the cursor must go on from its enter clip to the idle one. Update tests the
  // refresh bit after stepping the state, so the change happens in the same update.
  if ((flags & kDmPanelCurrent) && !IsReleased()) flags |= kDmPanelCurrent | kDmPanelRefresh;
  state.Set(nullptr);
}

void dmMapStagePanel::StateLeaveWait() {
  if (!ObjectsDone(false)) return;
  // Only the objects go; the ready bit stays, so the panel can be entered again without another
  // Fill.
  for (CLayoutObject& o : objects) o.Release();
  flags &= ~kDmPanelAnimating;
  state.Set(nullptr);
}

void dmMapStagePanel::StateDecideWait() {
  if (!ObjectsDone(true)) return;
  flags &= ~kDmPanelAnimating;
  state.Set(nullptr);
}

void dmMapStagePanel::Release() {
  if (!IsReady()) return;
  flags &= ~(kDmLayerReady | kDmLayerAlive);
  // Dropping the wait state keeps a half-finished animation from going on after the release.
  state.Set(nullptr);
  for (CLayoutObject& o : objects) o.Release();
}

void dmMapStagePanel::ShowArt() {
  // Guards the table below, which has 32 rows; kDmNoStage (36) ends here and leaves the nodes as
  // they were.
  if (stage < 0 || stage >= 32) return;
  const int8_t* art = dmMapPanelArtTable[stage];
  const bool open = (flags & kDmPanelOpen) != 0;
  setPair(objects[1], kZoneNodes, art[0], art[0] >= 0);
  if (art[1] >= 0) {
    setPair(objects[2], kNumberNodes, open ? art[1] : kLockedNumberFrame, true);
  } else {
    // setPair sets no time when it hides, so the locked frame is written here first.
    for (uint32_t id : kNumberNodes) dmMapNodeTime(dmMapFindNode(objects[2], id), kLockedNumberFrame);
    setPair(objects[2], kNumberNodes, 0.0f, false);
  }
  // A negative entry hides the side nodes whether the stage is open or not. Stage 18, for
  // instance, has zone frame 4 and number frame 18 but no side art.
  setPair(objects[1], kSideNodes, open ? art[2] : kLockedSideFrame, art[2] >= 0);
}

void dmMapStagePanel::ShowResult() {
  const CLayoutObject& o = objects[0];
  if (flags & kDmPanelLook1) {
    float times[6];
    dmMapTimePlaces(bestTime, times);
    // Places run units first while node ids run downward, so the units go to 115 and 130. The
    // times use 110 to 115 and 125 to 130, the scores 101 to 109 and 116 to 124, so the two looks
    // never write the same node.
    for (int k = 0; k < 6; ++k) {
      setShownNode(o, 115 - k, times[k], true);
      setShownNode(o, 130 - k, times[k], true);
    }
    return;
  }
  float times[9];
  bool shown[9];
  dmMapScorePlaces(bestScore, times, shown);
  for (int k = 0; k < 9; ++k) {
    setShownNode(o, 109 - k, times[k], shown[k]);
    setShownNode(o, 124 - k, times[k], shown[k]);
  }
}

void dmMapStagePanel::ShowSpecial() {
  // A special stage takes the place of both extra entries: its node is shown and all four of
  // theirs are hidden. Otherwise each extra entry shows or hides its own pair, one node in each of
  // two objects.
  if (special >= 0 && special <= 6) {
    setShownNode(objects[0], 78, static_cast<float>(special), true);
    setShownNode(objects[1], 69, 0.0f, false);
    setShownNode(objects[1], 70, 0.0f, false);
    setShownNode(objects[0], 79, 0.0f, false);
    setShownNode(objects[0], 80, 0.0f, false);
  } else {
    setShownNode(objects[0], 78, 0.0f, false);
    setShownNode(objects[0], 79, static_cast<float>(extra[0]), extra[0] >= 0);
    setShownNode(objects[1], 69, 0.0f, extra[0] >= 0);
    setShownNode(objects[0], 80, static_cast<float>(extra[1]), extra[1] >= 0);
    setShownNode(objects[1], 70, 0.0f, extra[1] >= 0);
  }
  // Marked outranks having boards, so a stage with both shows frame 2.
  const float mark = (flags & kDmPanelMarked) ? 2.0f : (flags & kDmPanelBoards) ? 1.0f : 0.0f;
  setShownNode(objects[0], 98, mark, true);
  setShownNode(objects[0], 99, mark, true);
}

void dmMapStagePanel::Update() {
  if (IsReleased() || (flags & kDmLayerHidden)) return;
  if (state.fn) StepState();
  if (!(flags & kDmPanelAnimating) && (flags & kDmPanelRefresh)) {
    flags &= ~kDmPanelRefresh;
    const int32_t clip = ClipFor((flags & kDmPanelCurrent) ? kDmPanelIdleCurrent : kDmPanelIdle);
    for (int i = 0; i < 3; ++i)
      if (objects[i].IsReady() && objects[i].clip != clip)
        objects[i].SetClip(clip, dmMapPanelNodeTable[i].objectTrack != 0);
  }
  for (CLayoutObject& o : objects) {
    o.offsetX = pos[0];
    o.offsetY = pos[1];
    o.offsetZ = pos[2];
    if (!(o.flags & er::script::kLayoutHidden)) o.Update();
  }
  // These come after the objects' own update and before Evaluate, so that Evaluate works with the
  // node times and visibility set in this frame.
  ShowArt();
  ShowResult();
  ShowSpecial();
  for (CLayoutObject& o : objects)
    if (o.IsReady()) o.Evaluate();
}

void dmMapStagePanel::Draw() {
  if (IsReleased()) return;
  for (CLayoutObject& o : objects) o.Draw();
}
