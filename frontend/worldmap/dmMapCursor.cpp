/*
 * Runs a world map's 3D scene and the choice of a node on it, for two maps that share one class
 * and differ by tables and early_. Work is split into states stepped once per Update. They edit
 * the flag words in models and markers, and Update then hands those words to the objects, so a
 * change shows in the same frame. The busy flag is raised by StartCursor and PlayOpening, and
 * result_ is final once it clears. Draw runs on two threads: the game thread records effects and
 * clips under keys, and the render thread draws the models and executes those keys between them.
 */
#include "frontend/worldmap/dmMapCursor.h"

#include <cstring>

#include "framework/gsSnd.h"
#include "framework/kyDraw.h"
#include "framework/kyRender.h"
#include "framework/kyRenderState.h"
#include "framework/kyRenderImmediate.h"
#include "framework/kyRenderTarget.h"
#include "framework/kyScreen.h"
#include "framework/kyThread.h"
#include "framework/kyTrace.h"
#include "graphics/qxCamera.h"
#include "graphics/qxLight.h"
#include "ui/dmDeferred.h"
#include "ui/dmLayout.h"
#include "frontend/worldmap/dmWorldMapRules.h"
#include "game/manager/base/gmGameGlobals.h"
#include "framework/kyPad.h"
#include "shell/aoPad.h"
#include "shell/gsSysSettings.h"
#include "ui/dmFade.h"

// The links are mutual: node 0 has 5 above it and node 5 has 0 below it. A changed entry needs its
// opposite changed too, or the player cannot step back the way they came.
const int8_t dmMapMainNeighbours[kDmMapMainNodes][4] = {
    {2, 5, 3, -1}, {-1, -1, 5, 2}, {-1, 1, 0, -1}, {0, 4, -1, -1}, {5, -1, -1, 3}, {1, -1, 4, 0}};
// A two by two grid: 0 and 1 on top, 2 and 3 below. The indices are the layer's own, 0 to 3, not
// the 6 to 9 of the node table.
const int8_t dmMapEarlyNeighbours[kDmMapEarlyNodes][4] = {{-1, -1, 1, 2}, {0, -1, -1, 3}, {-1, 0, 3, -1}, {2, 1, -1, -1}};

// In each row nodeFrame lies between the end of the white-out and the start of the white-in, so
// the scenery changes behind the white. Second row: out at 120 for 36 frames ends at 156, node 3
// opens at 156, and the white-in starts at 166.
const DM_MAP_OPENING dmMapOpeningsMain[kDmMapOpeningsMain] = {
    {-1, {-1, -1}, 0, 32, 34, 32, 33, {1, 2}, {-1, -1}, {nullptr, nullptr}},
    {0, {10, 11}, 120, 36, 166, 60, 156, {3, -1}, {0, 166}, {"WorldMap1", "WorldMap2"}},
    {0, {12, -1}, 120, 20, 150, 20, 140, {4, -1}, {0, 155}, {"WorldMap3", "WorldMap4"}},
    {0, {14, -1}, 218, 36, 264, 60, 254, {5, -1}, {0, 264}, {"WorldMap1", "WorldMap2"}},
};
// These rows keep the timing of the main map's first row and open one node each, in falling order:
// opening 0 shows node 2, opening 2 shows node 0. They name no markers, since Update ignores the
// marker words on this map.
const DM_MAP_OPENING dmMapOpeningsEarly[kDmMapOpeningsEarly] = {
    {-1, {-1, -1}, 0, 32, 34, 32, 33, {2, -1}, {-1, -1}, {nullptr, nullptr}},
    {-1, {-1, -1}, 0, 32, 34, 32, 33, {1, -1}, {-1, -1}, {nullptr, nullptr}},
    {-1, {-1, -1}, 0, 32, 34, 32, 33, {0, -1}, {-1, -1}, {nullptr, nullptr}},
};

const float dmMapEarlyPlate[kDmMapEarlyNodes][2] = {{410, 250}, {848, 247}, {509, 415}, {810, 420}};

// Stand-in: the map's light table and the marker rows 0-9 are neutral values.
// Neutral lights: six parallel lights of the table from above and the
// sides, two point lights over the map's middle and a grey ambient colour.
const GM_MAP_LIGHT dmMapLightTable[kDmMapLights] = {
    {kGmMapLightParallel, 0, {1.0f, 1.0f, 1.0f, 1.0f}, 1.0f, {0.0f, -1.0f, 0.0f}, 0.0f},
    {kGmMapLightParallel, 1, {0.5f, 0.5f, 0.5f, 1.0f}, 1.0f, {0.0f, 0.0f, 1.0f}, 0.0f},
    {kGmMapLightParallel, 2, {1.0f, 1.0f, 1.0f, 1.0f}, 1.0f, {0.0f, -1.0f, 0.0f}, 0.0f},
    {kGmMapLightParallel, 3, {0.5f, 0.5f, 0.5f, 1.0f}, 1.0f, {1.0f, 0.0f, 0.0f}, 0.0f},
    {kGmMapLightParallel, 4, {1.0f, 1.0f, 1.0f, 1.0f}, 1.0f, {0.0f, -1.0f, 0.0f}, 0.0f},
    {kGmMapLightParallel, 5, {0.5f, 0.5f, 0.5f, 1.0f}, 1.0f, {-1.0f, 0.0f, 0.0f}, 0.0f},
    {kGmMapLightPoint, 6, {1.0f, 1.0f, 1.0f, 1.0f}, 1.0f, {15.5f, 2.0f, 20.0f}, 8.0f},
    {kGmMapLightPoint, 7, {1.0f, 1.0f, 1.0f, 1.0f}, 1.0f, {25.0f, 14.0f, 40.0f}, 8.0f},
    {kGmMapLightAmbient, 0, {0.2f, 0.2f, 0.2f, 1.0f}, 1.0f, {0.0f, 0.0f, 0.0f}, 0.0f},
};

namespace {

constexpr int kFadeInWhite = 2;
constexpr int kFadeOutWhite = 3;
// The model groups of the main map's scene, drawn in order with the
// commands of key A after the first and of key B after the second: the
// scenery, the node markers with their confirm pairs.
constexpr int kGroupNodes = 27;

// Node scenery, each list ending at -1: models when open, markers when open,
// models when closed.
struct NODE_SCENERY {
  // The -1 must be written out: a shorter list is filled up with zeros, and 0 is a valid model
  // index. The longest lists below fill all seven and all nine entries with their -1, so a longer
  // one needs a larger array.
  int8_t openModels[7];
  int8_t openMarkers[9];
  int8_t closedModels[2];
};
// The model numbers stay below 27, where the node markers and their confirm pairs begin
// (MarkerModel).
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
// Each row holds its -1 within its two entries, which is what ends the loops of StateConfirm.
const int8_t kEarlyFrozen[kDmMapEarlyNodes][2] = {{6, -1}, {7, -1}, {-1}, {-1}};

void cursorCue(const char* name) { gsSndPlayCue(nullptr, name, 0); }

// Changes bit 3 only, which both hides and freezes. An object that also has bit 2 set stays
// hidden: a word of 0xC becomes 0x4 here, and kDmMapHide still matches it.
void showFlags(uint32_t* f, bool shown) {
  if (shown)
    *f &= ~kDmMapFrozen;
  else
    *f |= kDmMapFrozen;
}

bool subCursorPlays() { return gmIsOnlinePlay() && gsSubPadIndex >= 0 && gsSubPadIndex <= 3; }

}  // namespace

dmMapCursor::dmMapCursor(bool early) : early_(early) {}

// Refused by BeginBuild, it returns 0 before touching anything, so a running scene keeps its
// state. Otherwise it resets the words a former run left behind and lets the build states do the
// loading over later updates.
int dmMapCursor::Build() {
  if (!BeginBuild(&dmMapCursor::StateBuildModels)) return 0;
  state.word = 0;
  range_ = {0, Count(), 0};
  for (uint32_t& m : models) m = 0;
  // Markers from 10 up start hidden; the openings' tables name markers of this range and
  // StateOpening reveals them. Those below 10 belong to the nodes' scenery and are set by
  // ShowNode.
  for (int i = 0; i < kDmMapMarkers; ++i) markers[i] = i >= 10 ? kDmMapHide : 0u;
  views_.Set(lists_);
  // Cleared so that a second build sends its lights again and waits for them, instead of ending on
  // the old mark.
  lightsSeen.store(0);
  blend = 0.0f;
  return 1;
}

// Main: every row at once. Earlier map: one group of rows per state run,
// each once the one before has settled.
void dmMapCursor::StateBuildModels() {
  // Tests the models from first up to, but not including, last.
  auto settled = [&](int first, int last) {
    for (int m = first; m < last; ++m)
      if (!lit[m].Settled()) return false;
    return true;
  };
  if (!early_) {
    if (state.frame == 0)
      for (int m = 0; m < kDmMapMainModels; ++m) lit[m].Build(dmMapLitModelRows[m], assets_);
    if (settled(0, kDmMapMainModels)) state.Set(&dmMapCursor::StateBuildObjects);
    return;
  }
  int first = 0;
  // state.word is the current group, and first is the sum of the sizes before it. The first run
  // starts group 0 without waiting; a later run that finds the group settled moves first and word
  // on and starts the next one.
  for (int g = 0; g < state.word; ++g) first += dmMapEarlyGroupSize[g];
  if (state.frame == 0 || settled(first, first + dmMapEarlyGroupSize[state.word])) {
    if (state.frame != 0) {
      first += dmMapEarlyGroupSize[state.word];
      ++state.word;
    }
    if (state.word >= kDmMapEarlyGroups) {
      // The word goes back to 0 because StateConfirm uses it as its phase and expects to begin at
      // 0.
      state.word = 0;
      state.Set(&dmMapCursor::StateBuildObjects);
      return;
    }
    for (int m = first; m < first + dmMapEarlyGroupSize[state.word]; ++m) lit[m].Build(dmMapEarlyModelRows[m], assets_);
  }
}

// The first run starts all the loads and returns; later runs only poll until the markers and the
// capture have settled, then set the scenery.
void dmMapCursor::StateBuildObjects() {
  if (state.frame == 0) {
    highlight.Build(assets_, &views_, KeyTop());
    if (early_) {
      plateClips.Build(assets_, &views_);
      for (int i = 0; i < 2; ++i) marks[i].Build(dmMapEarlyEffectRows[i], assets_, lists_, KeyA());
    } else {
      // The key decides when DrawScene plays a marker's effect: markers 0 to 9 between the two
      // model groups, 10 to 14 after the second.
      for (int i = 0; i < kDmMapMarkers; ++i)
        marks[i].Build(dmMapMarkerRows[i], assets_, lists_, i < 10 ? KeyA() : KeyB());
    }
    capture.Create(kDmMapCaptureWidth, kDmMapCaptureHeight);
    dmScreenQuad::Init(&captureQuad);
    // Half a texel of the capture, about 0.00054 across and 0.00098 down, added to the texture
    // coordinates but not to the corner positions.
    const float hu = 0.5f / kDmMapCaptureWidth, hv = 0.5f / kDmMapCaptureHeight;
    const float corner[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (int i = 0; i < 4; ++i)
      captureQuad.vertices[i] = {corner[i][0], corner[i][1], 0.0f, 0xffffffffu, corner[i][0] + hu, corner[i][1] + hv};
    return;
  }
  for (int i = 0; i < MarkerCount(); ++i)
    if (!marks[i].Settled()) return;
  // A capture texture that cannot be made leaves the scene uncaptured.
  if (!capture.IsReady() && !capture.IsReleased()) return;
  // Without a capture the quad gets no target, and DrawScene then draws the scene straight into
  // the current target.
  captureQuad.SetTarget(capture.IsReady() ? capture.texture.ReadyTarget() : nullptr);
  for (int k = 0; k < Count(); ++k) ShowNode(k, dmMapNodeSelectable(TableNode(k)));
  // The earlier map ends here, as it never applies the light table; DrawScene leaves it out for
  // this map too.
  if (early_) {
    EndBuild(nullptr);
    return;
  }
  for (int i = 0; i < kDmMapLights; ++i) lights[i] = dmMapLightTable[i];
  state.Set(&dmMapCursor::StateLights);
}

// The lights go to the render thread every frame until it has applied them
// once.
void dmMapCursor::StateLights() {
  if (lightsSeen.load() != 0) {
    EndBuild(nullptr);
    return;
  }
  // The task carries its own copy of the lights and reaches back through the cursor pointer only
  // to set lightsSeen. That is atomic because the render thread writes it while this state reads
  // it. Several tasks may be queued before the first one runs; the later ones just repeat the same
  // work.
  struct Apply {
    dmMapCursor* cursor;
    GM_MAP_LIGHT lights[kDmMapLights];
    void operator()() {
      for (const GM_MAP_LIGHT& l : lights) gmMapLightApply(l);
      cursor->lightsSeen.store(1);
    }
  };
  Apply a{this, {}};
  for (int i = 0; i < kDmMapLights; ++i) a.lights[i] = lights[i];
  dmDeferredCallPushTask(0, a);
}

// The loops run over the full arrays, whichever map was built, and ExtraReleased polls the same
// models and markers along with the capture.
void dmMapCursor::ReleaseExtra() {
  for (int m = 0; m < kDmMapMainModels; ++m) lit[m].object.Release();
  for (dmMapMarker& k : marks) k.Release();
  highlight.Release();
  plateClips.Release();
  capture.Release();
  captureQuad.Release();
}

bool dmMapCursor::ExtraReleased() const {
  for (const dmMapLitModel& m : lit)
    if (!m.object.IsReleased()) return false;
  for (const dmMapMarker& k : marks)
    if (!k.IsReleased()) return false;
  return capture.IsReleased();
}

// Takes the layer's own index and ignores one out of range. Open and closed models get opposite
// settings, so a node shows one set or the other: opening main node 2 reveals models 15, 16, 18 to
// 21 and markers 0 and 1, and hides model 17.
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

// Sets busy at once, although input begins only after the highlight has gone out, so a caller that
// polls busy does not take the old result for a new one.
void dmMapCursor::StartCursor() {
  if (!IsReady()) return;
  result_ = kDmLayerResultCancel;
  flags |= kDmLayerBusy;
  highlight.SetLit(false);
  state.Set(&dmMapCursor::StateStart);
}

void dmMapCursor::StateStart() {
  // Waits until the highlight's clip has run back to 0. The blend derived from it is then 0 too,
  // and the scene is drawn without the capture.
  if (highlight.time != 0) return;
  range_.lower = 0;
  range_.upper = Count();
  // Wraps any value into the range. The added Count() is needed because % keeps the sign in C++:
  // with six nodes, -1 gives -1, then 5.
  range_.current = ((range_.current % Count()) + Count()) % Count();
  if (early_) {
    plateShown = true;
    plateClips.flags = (plateClips.flags | 0x2) & ~(kDmPlateShowRequest | kDmPlateShown);
  }
  MoveTo(range_.current);
  state.Set(&dmMapCursor::StateInput);
}

// Bit 3 hides as well as freezes, so no node shows its marker until MoveTo clears the bit for one
// of them.
void dmMapCursor::SetIdleLook() {
  for (int k = 0; k < kDmMapMainNodes; ++k) models[MarkerModel(k)] |= kDmMapFrozen;
}

// Only stores the node; the marker and the plate follow when StateStart calls MoveTo. On the
// earlier map, k = 7 with node 7 closed and node 8 open gives 2. With nothing selectable from k to
// 9 the current node stays.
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

// Hides the old marker before showing the new one. The order matters when k is already the current
// node, as on entry from StateStart: the marker must end up shown. Neither the range nor
// availability is checked here; the callers do that.
void dmMapCursor::MoveTo(int32_t k) {
  models[MarkerModel(range_.current)] |= kDmMapFrozen;
  models[MarkerModel(k)] &= ~(kDmMapHide | kDmMapPlaying);
  range_.current = k;
  if (early_) {
    // Node 0 at (410, 250) puts the plate at (240, 210).
    plate[0] = dmMapEarlyPlate[k][0] - 170.0f;
    plate[1] = dmMapEarlyPlate[k][1] - 40.0f;
    plateClips.position[0] = plate[0];
    plateClips.position[1] = plate[1];
    // The plate plays its opening clips at every node it comes to.
    plateClips.Show();
  }
  // The link gets the node table's index, so node 2 of the earlier map is reported as 8.
  if (link_.followNode) link_.followNode(link_.object, TableNode(k));
}

// Only proposes a target and leaves the cursor where it is; *to is written only on true. The
// vertical step goes first and the horizontal one starts from the node it reached: on the main
// map, up and right together lead from 0 to 5 and on to 4. Up wins over down, and left over right.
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

// A confirm stays busy until its animation ends, while a switch or cancel clears busy at once.
// result_ is set early in both cases, so it should be read only after busy clears.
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
  if (state.frame == 0) kyTraceState("world map input", "world map takes input: the map");
  // The order sets the priority: switching maps, then the main player's decide or cancel, then
  // their direction. The main map allows the switch only outside online play.
  const uint32_t pressed = aoPadMainPressed();
  const uint32_t switchButton = early_ ? kDmPadRightShoulder : kDmPadLeftShoulder;
  if ((pressed & switchButton) && (early_ || !gmIsOnlinePlay())) {
    Finish(kDmCursorSwitch);
    return;
  }
  // Decide is tested before cancel, so pressing both confirms. A true return means the state has
  // already changed and the caller must stop.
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
  // The sub player is read only when the main player's directions gave no target. A main direction
  // towards a closed node counts as a target, so it still holds the sub player back for that run.
  if (!moved && !early_ && subCursorPlays()) {
    if (decide(aoPadSubPressed())) return;
    moved = Move(aoPadSubRepeat(), &to);
  }
  // Only the final node is tested, so a diagonal may pass over a closed one. A closed target gives
  // neither a move nor a sound.
  if (moved && dmMapNodeSelectable(TableNode(to))) {
    cursorCue("Cursol");
    MoveTo(to);
  }
}

// Runs in three phases: the first run starts the animation, later runs with word 0 wait for it and
// restore the scenery, and one more run with word 1 reports the end.
void dmMapCursor::StateConfirm() {
  const int32_t k = range_.current;
  // Each node owns three models in a row, the marker and then its pair: main node 2 has marker 33
  // and pair 34 and 35.
  const int32_t pair[2] = {MarkerModel(k) + 1, MarkerModel(k) + 2};
  if (state.frame == 0) {
    for (int32_t m : pair) models[m] = (models[m] | kDmMapPlaying) & ~kDmMapHide;
    const int8_t* frozen = early_ ? kEarlyFrozen[k] : kMainFrozen[k];
    for (int i = 0; i < 5 && frozen[i] >= 0; ++i) {
      if (early_ && i >= 2) break;
      // Bit 3 also hides, so these scenery models disappear while the confirm pair plays.
      models[frozen[i]] |= kDmMapFrozen;
    }
    models[MarkerModel(k)] |= kDmMapHide;
    for (int32_t m : pair) {
      er::script::CModelObject& o = lit[m].object;
      // The motion is put back to its first frame, since the pair may already have played in an
      // earlier confirm.
      o.SetStateBits(er::script::kErModelHoldEnd);
      o.SetFrame(0.0f);
    }
    return;
  }
  if (state.word == 0) {
    // Every confirm pair has run its motion (a model without one at once)
    // or is hidden.
    for (int n = 0; n < Count(); ++n)
      for (int32_t m : {MarkerModel(n) + 1, MarkerModel(n) + 2})
        if ((models[m] & kDmMapPlaying) && !(models[m] & kDmMapHide) && !lit[m].object.IsMotionDone()) return;
    const int8_t* frozen = early_ ? kEarlyFrozen[k] : kMainFrozen[k];
    for (int i = 0; i < 5 && frozen[i] >= 0; ++i) {
      if (early_ && i >= 2) break;
      models[frozen[i]] &= ~kDmMapFrozen;
    }
    // Hides the pairs of all nodes, not just the chosen one, and clears their playing bit so the
    // wait above will not count them next time.
    for (int n = 0; n < Count(); ++n)
      for (int32_t m : {MarkerModel(n) + 1, MarkerModel(n) + 2}) models[m] = (models[m] | kDmMapHide) & ~kDmMapPlaying;
    state.word = 1;
    return;
  }
  // Reset for the next confirm, which would otherwise skip its wait and restore phase.
  state.word = 0;
  // Lighting the highlight raises blend through its clip time, which switches the scene over to
  // the capture.
  highlight.SetLit(true);
  flags &= ~kDmLayerBusy;
  state.Set(nullptr);
}

void dmMapCursor::StateEnd() {
  if (state.frame >= 1) state.Set(nullptr);
}

// An index outside the current map's table is ignored, and busy is then never set.
void dmMapCursor::PlayOpening(int32_t n) {
  if (!IsReady() || n < 0 || n >= (early_ ? kDmMapOpeningsEarly : kDmMapOpeningsMain)) return;
  opening = n;
  result_ = kDmLayerResultCancel;
  flags |= kDmLayerBusy;
  whiteInStarted_ = false;
  state.Set(&dmMapCursor::StateOpening);
}

// Events fire on the exact frame, so each happens once, and -1 never matches. Main opening 1:
// markers 10 and 11 with the first cue at 0, white-out at 120, node 3 at 156, white-in with the
// second cue at 166, and the end after the fade, at frame 826 at the latest for the markers' sake.
void dmMapCursor::StateOpening() {
  const DM_MAP_OPENING& o = (early_ ? dmMapOpeningsEarly : dmMapOpeningsMain)[opening];
  const int32_t f = state.frame;
  for (int i = 0; i < 2; ++i)
    if (o.cue[i] && f == o.cueFrame[i]) cursorCue(o.cue[i]);
  // The wait bit is cleared along with the hiding bits; Update then sets it afresh from what the
  // marker is really doing.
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
  // The effect ends once the white-in has run and none of its markers still
  // plays; a marker whose effect never dies out is waited for a while only.
  if (f < o.inFrame || !whiteInStarted_ || !dmFadeIsDone()) return;
  // For main opening 1 the limit is 166 + 60 + 600 = 826.
  if (f < o.inFrame + o.inLength + kDmMapMarkerWaitMax)
    for (int8_t m : o.markers)
      if (m >= 0 && (markers[m] & kDmMapMarkerWait)) return;
  dmFadeEnd();
  state.Set(nullptr);
  flags &= ~kDmLayerBusy;
}

// The state goes first, so that flag words it changes reach the objects in this same update.
void dmMapCursor::Update() {
  StepState();
  const uint32_t state3 = er::script::kErHidden | er::script::kErPaused;
  // Clears both bits before setting them, so the flag word alone decides them. A word of 0x8 hides
  // and pauses, while 0x4 hides but lets the object run on.
  auto hand = [&](er::script::CSceneObject& o, uint32_t f) {
    o.ClearStateBits(state3);
    if (f & kDmMapHide) o.SetStateBits(er::script::kErHidden);
    if (f & kDmMapFrozen) o.SetStateBits(er::script::kErPaused);
  };
  for (int m = 0; m < ModelCount(); ++m) {
    hand(lit[m].object, models[m]);
    lit[m].object.Update();
  }
  highlight.Update();
  plateClips.Update();
  // A clip time of 16 gives 1.0. At 8 the blend is exactly 0.5, which DrawScene still draws
  // without the capture.
  blend = static_cast<float>(highlight.time) / 16.0f;
  for (int i = 0; i < MarkerCount(); ++i) {
    dmMapMarker& k = marks[i];
    const uint32_t f = early_ ? 0u : markers[i];
    // Read after the models' update above, so the marker sits on this frame's pose of the node it
    // follows.
    if (k.row.follow < kDmMapMainModels && k.row.node >= 0 && !(f & kDmLayerBusy)) {
      const er::script::ErNodeTransform t = lit[k.row.follow].object.NodeTransform(k.row.node);
      k.Place(QX_VECTOR{t.translation[0], t.translation[1], t.translation[2]});
    }
    hand(k.effect, f);
    hand(k.model, f);
    k.effect.Update();
    k.model.Update();
    // A shown marker still plays while its effect runs or its model moves.
    if (early_) continue;
    // A marker counts as playing until its effect instance is gone and its model's motion is done.
    // StateOpening reads the bit on the next update.
    const bool playing = !(markers[i] & kDmMapHide) &&
                         (k.effect.Instance() != nullptr || !k.model.IsMotionDone());
    markers[i] = playing ? markers[i] | kDmMapMarkerWait : markers[i] & ~kDmMapMarkerWait;
  }
}

void dmMapCursor::Draw() {
  if (!IsReady() || (flags & (kDmLayerHidden | kDmLayerDrawOff))) return;
  if (kyIsRenderThread(0)) {
    DrawScene();
    return;
  }
  for (int i = 0; i < MarkerCount(); ++i) marks[i].effect.Draw();
  highlight.Draw();
  if (early_) plateClips.Draw();
}

void dmMapCursor::ApplyLights() const {
  for (const GM_MAP_LIGHT& l : lights) gmMapLightApply(l);
}

// Limits last to the current map's model count, so callers can pass the main map's 45 on either
// map. Models hidden or not yet ready are skipped.
void dmMapCursor::DrawGroup(int first, int last) {
  for (int m = first; m < last && m < ModelCount(); ++m) {
    if (!ModelShown(m) || !lit[m].object.IsReady()) continue;
    if (!early_) {
      // Bit n of the mask switches light slot n: a mask of 0x5 leaves slots 0 and 2 on. Slots 6
      // and 7 are not touched here.
      for (int slot = 0; slot < 6; ++slot) qxLightEnable(slot, (lit[m].lightMask >> slot) & 1);
      qxLightsUpdate();
    }
    lit[m].object.Draw();
    // Flushed after each model, before the next one changes the light slots.
    kyDrawSortedFlush();
  }
}

// Render thread, into the map layer's texture: above a blend of 0.5 the
// scene goes through the capture, whose picture is then drawn in its place.
void dmMapCursor::DrawScene() {
  const bool captured = blend > 0.5f && capture.IsReady() && (captureQuad.flags & kDmQuadReady);
  KY_RENDER_TARGET* kept = nullptr;
  if (captured) kept = kyRenderSetTarget(capture.texture.ReadyTarget(), 0, nullptr, 1.0f, 0);
  // The camera of lit model 0: its "camera_pos" node looks at "target_pos".
  QX_CAMERA cam{};
  cam.fov = static_cast<QX_ANGLE>(kDmMapCameraFov);
  // A render height of 0 falls back to 16:9 instead of dividing by zero.
  cam.aspect = kyScreen.renderHeight > 0.0f ? kyScreen.renderWidth / kyScreen.renderHeight : 16.0f / 9.0f;
  cam.nearZ = kDmMapCameraNear;
  cam.farZ = kDmMapCameraFar;
  cam.position = QX_VECTOR{0.0f, 0.0f, -100.0f};
  cam.target = QX_VECTOR{0.0f, 0.0f, 0.0f};
  cam.up = QX_VECTOR{0.0f, 1.0f, 0.0f};
  const er::script::CModelObject& eye = lit[0].object;
  const int32_t from = eye.FindNode("camera_pos");
  const int32_t to = eye.FindNode("target_pos");
  // Both nodes are needed; with only one, the camera keeps the default set above, 100 units back
  // and looking at the origin.
  if (from >= 0 && to >= 0) {
    cam.position = eye.NodeTranslation(from);
    cam.target = eye.NodeTranslation(to);
  }
  QX_MATRIX view;
  QX_MATRIX projection;
  qxCameraViewUp(&view, &cam);
  qxMatrixPerspective(&projection, cam.fov, cam.aspect, cam.nearZ, cam.farZ);
  // The matrices are copied as raw bytes below, so their sizes must match.
  static_assert(sizeof(QX_MATRIX) == sizeof(KY_MATRIX));
  std::memcpy(&kyViewMatrix, &view, sizeof view);
  if (kyDrawBackend().primSetMatrix) kyDrawBackend().primSetMatrix(&view);
  KY_MATRIX p;
  std::memcpy(&p, &projection, sizeof p);
  kyRenderSetProjection(&p, 0);
  qxSetLightViewMatrix(&view);
  if (!early_) ApplyLights();
  qxLightsUpdate();
  // The order fixes what covers what: first models 0 to 26 and key A, then the remaining models
  // and key B, then the marker models. The split at 27 is the main map's first node marker.
  DrawGroup(0, kGroupNodes);
  kyDrawExecute(KeyA(), 0, 0);
  DrawGroup(kGroupNodes, kDmMapMainModels);
  kyDrawExecute(KeyB(), 0, 0);
  for (int i = 0; i < MarkerCount(); ++i)
    if (marks[i].model.IsReady()) marks[i].model.Draw();
  kyDrawSortedFlush();
  if (captured) {
    // The former target has to be back before the quad is drawn, because the quad shows the
    // texture that was the target until now.
    kyRenderSetTarget(kept, 0, nullptr, 1.0f, 0);
    dmScreenQuad::Draw(&captureQuad);
  }
  dmLayoutSetOrtho();
  // The highlight's clips come last and in the layout projection, so they lie over the captured
  // picture and are not part of it.
  kyDrawExecute(KeyTop(), 0, 0);
}
