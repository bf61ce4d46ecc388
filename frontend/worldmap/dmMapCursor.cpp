#include "frontend/worldmap/dmMapCursor.h"

#include "framework/gsSnd.h"
#include "frontend/worldmap/dmWorldMapRules.h"
#include "game/manager/gmSysStandIn.h"
#include "framework/kyPad.h"
#include "shell/aoPad.h"
#include "shell/gsSysSettings.h"
#include "ui/dmFade.h"

const int8_t dmMapMainNeighbours[kDmMapMainNodes][4] = {
    {2, 5, 3, -1}, {-1, -1, 5, 2}, {-1, 1, 0, -1}, {0, 4, -1, -1}, {5, -1, -1, 3}, {1, -1, 4, 0}};
const int8_t dmMapEarlyNeighbours[kDmMapEarlyNodes][4] = {{-1, -1, 1, 2}, {0, -1, -1, 3}, {-1, 0, 3, -1}, {2, 1, -1, -1}};

const DM_MAP_OPENING dmMapOpeningsMain[kDmMapOpeningsMain] = {
    {-1, {-1, -1}, 0, 32, 34, 32, 33, {1, 2}, {-1, -1}, {nullptr, nullptr}},
    {0, {10, 11}, 120, 36, 166, 60, 156, {3, -1}, {0, 166}, {"WorldMap1", "WorldMap2"}},
    {0, {12, -1}, 120, 20, 150, 20, 140, {4, -1}, {0, 155}, {"WorldMap3", "WorldMap4"}},
    {0, {14, -1}, 218, 36, 264, 60, 254, {5, -1}, {0, 264}, {"WorldMap1", "WorldMap2"}},
};
const DM_MAP_OPENING dmMapOpeningsEarly[kDmMapOpeningsEarly] = {
    {-1, {-1, -1}, 0, 32, 34, 32, 33, {2, -1}, {-1, -1}, {nullptr, nullptr}},
    {-1, {-1, -1}, 0, 32, 34, 32, 33, {1, -1}, {-1, -1}, {nullptr, nullptr}},
    {-1, {-1, -1}, 0, 32, 34, 32, 33, {0, -1}, {-1, -1}, {nullptr, nullptr}},
};

const float dmMapEarlyPlate[kDmMapEarlyNodes][2] = {{410, 250}, {848, 247}, {509, 415}, {810, 420}};

namespace {

constexpr int kFadeInWhite = 2;
constexpr int kFadeOutWhite = 3;
constexpr int32_t kHighlightTop = 16;

// Node scenery, each list ending at -1: models when open, markers when open,
// models when closed.
struct NODE_SCENERY {
  int8_t openModels[7];
  int8_t openMarkers[9];
  int8_t closedModels[2];
};
const NODE_SCENERY kMainScenery[kDmMapMainNodes] = {
    {{-1}, {-1}, {-1}},
    {{10, 11, 12, 13, 14, -1}, {-1}, {9, -1}},
    {{15, 16, 18, 19, 20, 21, -1}, {0, 1, -1}, {17, -1}},
    {{3, 22, 23, 24, -1}, {2, 3, 4, 5, 6, 7, 8, 9, -1}, {-1}},
    {{25, -1}, {-1}, {-1}},
    {{26, -1}, {-1}, {-1}},
};
const NODE_SCENERY kEarlyScenery[kDmMapEarlyNodes] = {
    {{6, 9, -1}, {-1}, {21, -1}},
    {{7, 10, 11, 4, -1}, {-1}, {22, -1}},
    {{12, -1}, {-1}, {23, -1}},
    {{13, 14, -1}, {-1}, {24, -1}},
};
// The models a confirm freezes, per node.
const int8_t kMainFrozen[kDmMapMainNodes][5] = {{-1}, {12, 11, 13, 14, -1}, {18, -1}, {23, -1}, {25, -1}, {26, -1}};
const int8_t kEarlyFrozen[kDmMapEarlyNodes][2] = {{6, -1}, {7, -1}, {-1}, {-1}};

void cursorCue(const char* name) { gsSndPlayCue(nullptr, name, 0); }

void showFlags(uint32_t* f, bool shown) {
  if (shown)
    *f &= ~kDmMapFrozen;
  else
    *f |= kDmMapFrozen;
}

bool subCursorPlays() { return gmIsOnlinePlay() && gsSubPadIndex >= 0 && gsSubPadIndex <= 3; }

}  // namespace

void DM_MAP_HIGHLIGHT::SetLit(bool on) {
  if (!ready) return;
  lit = on;
  time = on ? kHighlightTop - 1 : 0;
}

void DM_MAP_HIGHLIGHT::Step() {
  if (lit && time < kHighlightTop) ++time;
  if (!lit && time > 0) --time;
}

dmMapCursor::dmMapCursor(bool early) : early_(early) {}

int dmMapCursor::Build() {
  if (!BeginBuild(nullptr)) return 0;
  range_ = {0, Count(), 0};
  for (uint32_t& m : models) m = 0;
  for (int i = 0; i < kDmMapMarkers; ++i) markers[i] = i >= 10 ? kDmMapHide : 0u;
  for (int k = 0; k < Count(); ++k) ShowNode(k, dmMapNodeSelectable(TableNode(k)));
  highlight = DM_MAP_HIGHLIGHT{};
  highlight.ready = true;
  EndBuild(nullptr);
  return 1;
}

void dmMapCursor::ShowNode(int32_t k, bool open) {
  if (k < 0 || k >= Count()) return;
  const NODE_SCENERY& s = early_ ? kEarlyScenery[k] : kMainScenery[k];
  for (int8_t m : s.openModels) {
    if (m < 0) break;
    showFlags(&models[m], open);
  }
  for (int8_t m : s.openMarkers) {
    if (m < 0) break;
    showFlags(&markers[m], open);
  }
  for (int8_t m : s.closedModels) {
    if (m < 0) break;
    showFlags(&models[m], !open);
  }
}

void dmMapCursor::StartCursor() {
  if (!IsReady()) return;
  result_ = kDmLayerResultCancel;
  flags |= kDmLayerBusy;
  highlight.SetLit(false);
  state.Set(&dmMapCursor::StateStart);
}

void dmMapCursor::StateStart() {
  if (highlight.time != 0) return;
  range_.lower = 0;
  range_.upper = Count();
  range_.current = ((range_.current % Count()) + Count()) % Count();
  if (early_) plateShown = true;
  MoveTo(range_.current);
  state.Set(&dmMapCursor::StateInput);
}

void dmMapCursor::SetIdleLook() {
  for (int k = 0; k < kDmMapMainNodes; ++k) models[MarkerModel(k)] |= kDmMapFrozen;
}

void dmMapCursor::PlaceCursorOnStage(int32_t k) {
  if (!early_) {
    if (k >= 0 && k < kDmMapMainNodes) range_.current = k;
    return;
  }
  for (int32_t n = k < 6 ? 6 : k; n <= 9; ++n) {
    if (dmMapNodeSelectable(n)) {
      range_.current = n - 6;
      return;
    }
  }
}

void dmMapCursor::MoveTo(int32_t k) {
  models[MarkerModel(range_.current)] |= kDmMapFrozen;
  models[MarkerModel(k)] &= ~(kDmMapHide | kDmMapPlaying);
  range_.current = k;
  if (early_) {
    plate[0] = dmMapEarlyPlate[k][0] - 170.0f;
    plate[1] = dmMapEarlyPlate[k][1] - 40.0f;
  }
  if (link_.followNode) link_.followNode(link_.object, TableNode(k));
}

bool dmMapCursor::Move(uint32_t repeat, int32_t* to) const {
  const auto& table = early_ ? dmMapEarlyNeighbours : dmMapMainNeighbours;
  int32_t at = range_.current;
  auto step = [&](int dir) {
    const int32_t n = table[at][dir];
    if (n >= 0 && n < Count()) at = n;
  };
  if (repeat & 0x1)
    step(1);
  else if (repeat & 0x2)
    step(3);
  if (repeat & 0x4)
    step(0);
  else if (repeat & 0x8)
    step(2);
  if (at == range_.current) return false;
  *to = at;
  return true;
}

void dmMapCursor::Finish(int32_t result) {
  result_ = result;
  if (result == kDmCursorConfirm) {
    state.Set(&dmMapCursor::StateConfirm);
    return;
  }
  flags &= ~kDmLayerBusy;
  state.Set(&dmMapCursor::StateEnd);
}

void dmMapCursor::StateInput() {
  const uint32_t pressed = aoPadMainPressed();
  const uint32_t switchButton = early_ ? kDmPadRightShoulder : kDmPadLeftShoulder;
  if ((pressed & switchButton) && (early_ || !gmIsOnlinePlay())) {
    Finish(kDmCursorSwitch);
    return;
  }
  auto decide = [&](uint32_t p) {
    if (p & gsButtonDecide) {
      cursorCue("Ok");
      Finish(kDmCursorConfirm);
      return true;
    }
    if (p & gsButtonCancel) {
      cursorCue("Cancel");
      Finish(kDmLayerResultCancel);
      return true;
    }
    return false;
  };
  if (decide(pressed)) return;
  int32_t to = -1;
  bool moved = Move(aoPadMainRepeat(), &to);
  if (!moved && !early_ && subCursorPlays()) {
    if (decide(aoPadSubPressed())) return;
    moved = Move(aoPadSubRepeat(), &to);
  }
  if (moved && dmMapNodeSelectable(TableNode(to))) {
    cursorCue("Cursol");
    MoveTo(to);
  }
}

void dmMapCursor::StateConfirm() {
  const int32_t k = range_.current;
  const int32_t pair[2] = {MarkerModel(k) + 1, MarkerModel(k) + 2};
  if (state.frame == 0) {
    for (int32_t m : pair) models[m] = (models[m] | kDmMapPlaying) & ~kDmMapHide;
    const int8_t* frozen = early_ ? kEarlyFrozen[k] : kMainFrozen[k];
    for (int i = 0; i < 5 && frozen[i] >= 0; ++i) {
      if (early_ && i >= 2) break;
      models[frozen[i]] |= kDmMapFrozen;
    }
    models[MarkerModel(k)] |= kDmMapHide;
    return;
  }
  if (state.frame == 1) {
    // The confirm motions have no length without their models: they are
    // taken as finished here.
    const int8_t* frozen = early_ ? kEarlyFrozen[k] : kMainFrozen[k];
    for (int i = 0; i < 5 && frozen[i] >= 0; ++i) {
      if (early_ && i >= 2) break;
      models[frozen[i]] &= ~kDmMapFrozen;
    }
    for (int n = 0; n < Count(); ++n)
      for (int32_t m : {MarkerModel(n) + 1, MarkerModel(n) + 2}) models[m] = (models[m] | kDmMapHide) & ~kDmMapPlaying;
    return;
  }
  highlight.SetLit(true);
  flags &= ~kDmLayerBusy;
  state.Set(nullptr);
}

void dmMapCursor::StateEnd() {
  if (state.frame >= 1) state.Set(nullptr);
}

void dmMapCursor::PlayOpening(int32_t n) {
  if (!IsReady() || n < 0 || n >= (early_ ? kDmMapOpeningsEarly : kDmMapOpeningsMain)) return;
  opening = n;
  result_ = kDmLayerResultCancel;
  flags |= kDmLayerBusy;
  whiteInStarted_ = false;
  state.Set(&dmMapCursor::StateOpening);
}

void dmMapCursor::StateOpening() {
  const DM_MAP_OPENING& o = (early_ ? dmMapOpeningsEarly : dmMapOpeningsMain)[opening];
  const int32_t f = state.frame;
  for (int i = 0; i < 2; ++i)
    if (o.cue[i] && f == o.cueFrame[i]) cursorCue(o.cue[i]);
  if (f == o.markerFrame)
    for (int8_t m : o.markers)
      if (m >= 0) markers[m] &= ~(kDmMapHide | kDmMapMarkerWait);
  if (f == o.outFrame) dmFadeStart(kFadeOutWhite, 0, static_cast<float>(o.outLength));
  if (f == o.nodeFrame)
    for (int8_t k : o.nodes)
      if (k >= 0) ShowNode(k, true);
  if (f == o.inFrame) {
    dmFadeStart(kFadeInWhite, 0, static_cast<float>(o.inLength));
    whiteInStarted_ = true;
  }
  // The effect ends once the white-in has run; its markers have no clips
  // here, so none is still playing.
  if (f < o.inFrame || !whiteInStarted_ || !dmFadeIsDone()) return;
  dmFadeEnd();
  state.Set(nullptr);
  flags &= ~kDmLayerBusy;
}

void dmMapCursor::Update() {
  StepState();
  highlight.Step();
}
