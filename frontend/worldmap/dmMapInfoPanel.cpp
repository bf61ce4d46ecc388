/*
 * Shows the stage window's frame as 28 layout objects, each built from the table row with the same
 * index, so the index is how every method picks its object. Calls from outside mostly change
 * flags, the stage, clips or times, and Update turns that state into a picture. It first lets the
 * objects advance, then writes fixed times into single nodes for title, marks, icons and prompts,
 * and evaluates those objects again so the written times take effect. Draw then records the
 * objects from the game thread.
 */
#include "frontend/worldmap/dmMapInfoPanel.h"

#include "framework/kyInput.h"
#include "framework/kyThread.h"
#include "frontend/worldmap/dmWorldMapRules.h"
#include "shell/gsSysSettings.h"

using er::script::CLayoutObject;

namespace {

// The row keeps its place in the table, so the indices after it hold, but its object stays
// unbuilt.
bool buildNone(CLayoutObject&, const DM_MAP_NODE_DESC&, const dmWorldMapAssets*, dmMapTexViews*) { return false; }

// Here the descriptor's clip is a digit position, not a clip number: 0, 1 and 2 select clips 29,
// 28 and 27 for units, tens and hundreds.
bool buildDigit(CLayoutObject& o, const DM_MAP_NODE_DESC& d, const dmWorldMapAssets* a, dmMapTexViews* v) {
  constexpr int32_t kDigitClips[3] = {29, 28, 27};
  if (d.clip < 0 || d.clip > 2) return false;
  return dmMapNodeBuildClip(o, d, kDigitClips[d.clip], a, v);
}

constexpr dmMapNodeBuildFn S = dmMapNodeBuildStandard;

// Column 0 of the title table, the zone frame. The caller checks that the index is within 0..36.
float titleZ(int32_t index) { return dmMapInfoTitleTable[index][0]; }

// A negative value hides the node and leaves its time alone; any other value is the frame to show.
void setTitleNode(DM_LAYOUT_NODE* n, int value) {
  if (value >= 0) dmMapNodeTime(n, static_cast<float>(value));
  dmMapNodeShow(n, value >= 0);
}

}  // namespace

// Rows 0 to 21 come in pairs that share a clip number but take it from different resources and
// texture lists: rows 0 and 1 both use clip 21, from resources 12 and 14. This is why the methods
// below often act on two neighbouring indices. A row inserted in between would shift the
// hard-coded indices.
const DM_MAP_NODE_DESC dmMapInfoNodeTable[kDmInfoObjectCount] = {
    {12, 0, 21, 1, 1, 1, S},         {14, 1, 21, 1, 1, 1, S},         {12, 0, 22, 1, 1, 1, S},
    {14, 1, 22, 1, 1, 1, S},         {12, 0, 46, 1, 1, 0, S},         {14, 1, 46, 1, 1, 0, S},
    {12, 0, 47, 1, 1, 0, S},         {14, 1, 47, 1, 1, 0, S},         {12, 0, 23, 1, 0, 1, S},
    {14, 1, 23, 1, 0, 1, S},         {12, 0, 30, 1, 0, 0, S},         {14, 1, 30, 1, 0, 0, S},
    {12, 0, 45, 1, 0, 0, S},         {14, 1, 45, 1, 0, 0, S},         {20, 4, 20, 1, 0, 0, S},
    {22, 5, 20, 1, 0, 0, S},         {20, 4, 2, 1, 1, 1, S},          {22, 5, 2, 1, 1, 1, S},
    {20, 4, 14, 1, 0, 0, S},         {22, 5, 14, 1, 0, 0, S},         {20, 4, 5, 1, 0, 0, buildNone},
    {22, 5, 5, 1, 0, 0, buildNone},  {24, 6, 23, 0, 0, 1, S},         {24, 6, 24, 0, 0, 1, S},
    {24, 6, 26, 0, 0, 1, S},         {24, 6, 0, 0, 0, 1, buildDigit}, {24, 6, 1, 0, 0, 1, buildDigit},
    {24, 6, 2, 0, 0, 1, buildDigit},
};

// Index 13 gives zone frame 3 and act frame 1, index 20 gives zone frame 5 without an act, and
// index 36, the "none" title, hides both nodes.
const int8_t dmMapInfoTitleTable[37][2] = {
    {0, 0},   {0, 1},   {0, 2},   {0, 3},   {1, 0},   {1, 1},   {1, 2},   {1, 3},   {2, 0},   {2, 1},
    {2, 2},   {2, 3},   {3, 0},   {3, 1},   {3, 2},   {3, 3},   {4, 0},   {4, 3},   {5, -1},  {5, -1},
    {5, -1},  {5, -1},  {5, -1},  {5, -1},  {5, -1},  {-1, -1}, {-1, -1}, {-1, -1}, {6, -1},  {6, -1},
    {6, -1},  {6, -1},  {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1},
};

dmMapInfoPanel::dmMapInfoPanel() {
  for (CLayoutObject& o : objects) members.Hold(&o);
}

void dmMapInfoPanel::Build(const dmWorldMapAssets* assets, const dmWorldMapTexLists* lists) {
  if (!IsReleased()) return;
  assets_ = assets;
  views_.Set(lists);
  // Assigned rather than combined, so mode flags left from an earlier run are gone; modes have to
  // be set after Build.
  flags = kDmLayerAlive;
  stage = kDmInfoTitleNone;
  number = 0;
  // The results are not checked: an object that could not be built stays not ready, and later
  // steps pass over it. The views are filled before this loop because each object takes its
  // texture holder from them.
  for (int i = 0; i < kDmInfoObjectCount; ++i)
    dmMapInfoNodeTable[i].build(objects[i], dmMapInfoNodeTable[i], assets_, &views_);
  SetNumber(number);
  flags |= kDmLayerReady;
}

void dmMapInfoPanel::Release() {
  if (!IsReady()) return;
  flags &= ~kDmLayerReady;
  for (CLayoutObject& o : objects) o.Release();
  flags &= ~kDmLayerAlive;
}

// Value 507 sets the three objects to times 7, 0 and 5. With 1234 they show 234, while the number
// field keeps the whole value. The division runs even for an object that is not ready, so the
// other digits stay in their places.
void dmMapInfoPanel::SetNumber(uint32_t value) {
  number = value;
  for (int i = 25; i <= 27; ++i) {
    if (objects[i].IsReady()) objects[i].SetTime(static_cast<float>(value % 10));
    value /= 10;
  }
}

// The table's object-track byte goes along, so a changed clip plays in the same mode as the one
// first built. The index is not checked and must be within 0..27.
void dmMapInfoPanel::PlayObject(int i, int32_t clip) {
  if (!IsReady()) return;
  dmMapObjPlay(objects[i], clip, dmMapInfoNodeTable[i].objectTrack != 0);
}

void dmMapInfoPanel::SetObjectTime(int i, float t) {
  if (objects[i].IsReady()) objects[i].SetTime(t);
}

void dmMapInfoPanel::SetRankPrompt(bool on) {
  if (!IsReady()) return;
  // Clip 2 is the one these objects are built with, so switching on returns them to it.
  for (int i : {16, 17}) PlayObject(i, on ? 2 : 3);
}

void dmMapInfoPanel::ShowFrame(bool on) {
  if (!IsReady()) return;
  for (int i : {10, 11}) {
    // Rewound only when shown; hiding freezes the object at the time it has reached.
    if (on) SetObjectTime(i, 0.0f);
    dmMapObjShow(objects[i], on, on);
  }
}

void dmMapInfoPanel::ShowRowFrame(bool on) {
  if (!IsReady()) return;
  for (int i : {12, 13}) {
    if (on) SetObjectTime(i, 0.0f);
    dmMapObjShow(objects[i], on, on);
  }
}

void dmMapInfoPanel::SetArrows(bool up, bool down) {
  if (!IsReady()) return;
  for (uint32_t id : {507u, 508u}) dmMapNodeShow(dmMapFindObjNode(objects[12], id), up);
  for (uint32_t id : {509u, 510u}) dmMapNodeShow(dmMapFindObjNode(objects[12], id), down);
}

void dmMapInfoPanel::PlayShowHide(bool show, bool hide) {
  // The hidden state is read and passed back unchanged, so only the running state follows the
  // arguments: with (true, false) objects 4 and 5 run while 6 and 7 freeze.
  for (int i : {4, 5}) dmMapObjShow(objects[i], !(objects[i].flags & er::script::kLayoutHidden), show);
  for (int i : {6, 7}) dmMapObjShow(objects[i], !(objects[i].flags & er::script::kLayoutHidden), hide);
}

void dmMapInfoPanel::SetShowHideTime(float t) {
  for (int i = 4; i <= 7; ++i) SetObjectTime(i, t);
}

// Objects 0 and 1 carry the current title, 2 and 3 the one it replaces. A change to another zone
// rewinds all four, so the swap can follow in the same update, as from index 1 to 4. A change
// within a zone, as from 1 to 2, has no rewind and waits for an update that finds object 2 at time
// 0.
void dmMapInfoPanel::UpdateTitle() {
  // While the maps switch, the wanted title is "none", but the stage itself is kept and comes back
  // when the flag goes.
  const int32_t wanted = (flags & kDmInfoSwitchLook) ? kDmInfoTitleNone : stage;
  if (wanted != shownTitle) {
    if (wanted >= 0 && wanted <= 36 && shownTitle >= 0 && shownTitle <= 36 && titleZ(wanted) != titleZ(shownTitle))
      for (int i : {2, 3, 0, 1}) SetObjectTime(i, 0.0f);
    // An object that is not ready counts as time 0, so a missing layout does not hold up the
    // change.
    const float t2 = objects[2].IsReady() && objects[2].Tree() ? objects[2].Tree()->time : 0.0f;
    if (t2 == 0.0f) {
      previousTitle = shownTitle;
      const bool prevRuns = previousTitle <= 36;
      for (int i : {2, 3}) dmMapObjShow(objects[i], !(objects[i].flags & er::script::kLayoutHidden), prevRuns);
      shownTitle = wanted;
      const bool runs = shownTitle <= 36;
      for (int i : {0, 1}) dmMapObjShow(objects[i], !(objects[i].flags & er::script::kLayoutHidden), runs);
    }
  }
  // The trees are set to their own current time first and the zone and act nodes get their frames
  // afterwards, so those frames are what Evaluate sees.
  for (int i = 0; i < 4; ++i)
    if (objects[i].IsReady() && objects[i].Tree()) objects[i].SetTime(objects[i].Tree()->time);
  if (shownTitle >= 0 && shownTitle <= 36) {
    setTitleNode(dmMapFindNode(objects[1], 52), dmMapInfoTitleTable[shownTitle][0]);
    setTitleNode(dmMapFindNode(objects[1], 51), dmMapInfoTitleTable[shownTitle][1]);
  }
  if (previousTitle >= 0 && previousTitle <= 36) {
    setTitleNode(dmMapFindNode(objects[3], 52), dmMapInfoTitleTable[previousTitle][0]);
    setTitleNode(dmMapFindNode(objects[3], 51), dmMapInfoTitleTable[previousTitle][1]);
  }
  for (int i = 0; i < 4; ++i)
    if (objects[i].IsReady()) objects[i].Evaluate();
}

void dmMapInfoPanel::UpdateLookMarks() {
  const bool look1 = (flags & kDmInfoLook1) != 0;
  const bool shown = (flags & kDmInfoWindowShown) != 0;
  dmMapNodeTime(dmMapFindNode(objects[5], 50), look1 ? 1.0f : 0.0f);
  // Time 1 when exactly one of the two flags is set, 0 when both or neither are.
  dmMapNodeTime(dmMapFindNode(objects[7], 50), shown != look1 ? 1.0f : 0.0f);
  for (int i : {5, 7})
    if (objects[i].IsReady()) objects[i].Evaluate();
}

void dmMapInfoPanel::UpdateIcons() {
  if (!(flags & kDmInfoMapMode)) {
    // Outside map mode the objects are only paused; the icon nodes keep their last state until the
    // mode returns.
    for (int i : {8, 9}) objects[i].flags |= er::script::kLayoutPaused;
    return;
  }
  for (int i = 0; i < 7; ++i) {
    // For i = 2 this is the node with object id 159, shown at time 2 if the check for stage 20
    // holds.
    DM_LAYOUT_NODE* n = dmMapFindObjNode(objects[8], 155 + 2 * i);
    const bool cleared = dmStageClearedBoth(18 + i);
    if (cleared) dmMapNodeTime(n, static_cast<float>(i));
    dmMapNodeShow(n, cleared);
  }
  for (int i : {8, 9}) {
    if (objects[i].IsReady()) objects[i].Evaluate();
    objects[i].flags &= ~uint32_t{er::script::kLayoutPaused};
  }
}

// The keyboard adds 8 to a prompt's frame and the button layout adds 1 on object 16, whose node
// therefore takes 0, 1, 8 or 9. The frames are written on each update, so a change of input device
// shows without any further call.
void dmMapInfoPanel::UpdatePrompts() {
  const int k = kyInputIsKeyboard() ? 1 : 0;
  const int f = gsButtonLayout ? 1 : 0;
  const bool look1 = (flags & kDmInfoLook1) != 0;
  const struct {
    int object;
    uint32_t node;
    int time;
  } rows[] = {
      {16, 18, f + 8 * k}, {14, 45, 2 + 8 * k},    {15, 25, look1 ? 1 : 0},
      {18, 40, 3 + 8 * k}, {19, 23, 2},            {20, 20, 3 + 8 * k},
      {21, 15, 0},
  };
  for (const auto& r : rows) dmMapNodeTime(dmMapFindNode(objects[r.object], r.node), static_cast<float>(r.time));
  for (int i = 14; i <= 21; ++i)
    if (objects[i].IsReady()) objects[i].Evaluate();
}

void dmMapInfoPanel::Update() {
  if (IsReleased()) return;
  StepState();
  // A hidden panel stops advancing its objects, yet the steps below still run, so title and
  // prompts are current when it is shown again.
  if (!(flags & kDmLayerHidden))
    for (CLayoutObject& o : objects) o.Update();
  UpdateTitle();
  UpdateLookMarks();
  UpdateIcons();
  UpdatePrompts();
}

void dmMapInfoPanel::Draw() {
  if (IsReleased() || !IsReady() || (flags & kDmLayerDrawOff) || kyIsRenderThread(0)) return;
  for (CLayoutObject& o : objects) o.Draw();
}
