/*
 * Builds, updates and draws the window of found lobbies. Open runs the build callback of each
 * table record, prepares the text objects and sets the entry step; from then on Update steps the
 * state and pushes the row records into the layout objects, and Draw submits them. The owner sets
 * the layout pointers before Open and then fills the rows, the selection and the arrows, which
 * reach the objects on the next Update. StartClosing spreads the end over several updates, Release
 * does it at once, and both leave the same flags cleared.
 */
#include "online/lobby/dmLobbyListWin.h"

#include "frontend/worldmap/dmMapNodeDesc.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/base/gmGameGlobals.h"
#include "ui/dmLayout.h"

namespace {

// Indexed by column like the value array in Update, so the order must stay that of a row's six
// table records. A change of clip keeps the object's layout file, so both clips of a column must
// exist in the file the table gave it.
constexpr int32_t kSelectedClips[kDmListRowNodes] = {121, 122, 137, 123, 138, 139};
// The same clips the table builds the rows with (0x7e is 126, 0x8c is 140), so a row that is not
// selected needs no clip change after Open.
constexpr int32_t kOtherClips[kDmListRowNodes] = {126, 127, 140, 128, 141, 142};
// The width one character of a name takes.
constexpr float kTextAdvance = 24.0f;
// The two objects that mark the selected row.
constexpr int kSelectionA = 9;
constexpr int kSelectionB = 10;

void listShow(er::script::CLayoutObject& o, bool shown) {
  if (shown)
    o.flags &= ~uint32_t{er::script::kLayoutHidden};
  else
    o.flags |= er::script::kLayoutHidden;
}

// Plays clip on a built object unless it plays it already.
void playClip(er::script::CLayoutObject& o, int32_t clip) {
  if (!o.IsReady()) return;
  if (o.clip != clip) o.SetClip(clip, false);
}

// The flags are cleared first so that a hidden bit from an earlier opening does not survive.
// Without a layout file the object is not started, which is why later code tests IsReady.
void buildNode(dmLobbyListWin& win, er::script::CLayoutObject& object, const DM_LOBBY_LIST_NODE& node) {
  object.file = node.alternate ? win.alternate : win.primary;
  object.holder = node.alternate ? win.alternateTex : win.primaryTex;
  object.clip = node.clip;
  object.startTime = 0;
  object.flags = 0;
  if (!object.file) return;
  object.Restart();
  // The flip byte mirrors the object horizontally.
  if (node.flip) object.scaleX = -1.0f;
}

}  // namespace

// Records 0 to 10 are the frame and marks, then come eight rows of six: row k starts at record 11
// + 6 * k and lies at y 370 + 32 * k, so row 7 is records 53 to 58 at y 594.
const DM_LOBBY_LIST_NODE dmLobbyListNodes[kDmListNodeCount] = {
    {0, 1, 0x4b, dmLobbyNodeClip, 0.0f}, {1, 1, 0x4c, dmLobbyNodeClip, 0.0f}, {0, 1, 0x4c, dmLobbyNodeClip, 0.0f},
    {1, 1, 0x57, dmLobbyNodeClip, 0.0f}, {0, 1, 0x57, dmLobbyNodeClip, 0.0f}, {1, 1, 0x5e, dmLobbyNodeClip, 0.0f},
    {0, 1, 0x5e, dmLobbyNodeClip, 0.0f}, {0, 0, 0x95, dmLobbyNodeClipHidden, 0.0f},
    {0, 0, 0x90, dmLobbyNodeClip, 0.0f}, {0, 0, 0x83, dmLobbyNodeClip, 0.0f}, {0, 0, 0x84, dmLobbyNodeClip, 0.0f},
    {1, 0, 0x7e, dmLobbyNodeClipWide, 370.0f}, {1, 0, 0x7f, dmLobbyNodeClipWide, 370.0f}, {0, 0, 0x8c, dmLobbyNodeClipWide, 370.0f},
    {1, 0, 0x80, dmLobbyNodeClipWide, 370.0f}, {0, 0, 0x8d, dmLobbyNodeClipWide, 370.0f}, {0, 0, 0x8e, dmLobbyNodeClipWide, 370.0f},
    {1, 0, 0x7e, dmLobbyNodeClipWide, 402.0f}, {1, 0, 0x7f, dmLobbyNodeClipWide, 402.0f}, {0, 0, 0x8c, dmLobbyNodeClipWide, 402.0f},
    {1, 0, 0x80, dmLobbyNodeClipWide, 402.0f}, {0, 0, 0x8d, dmLobbyNodeClipWide, 402.0f}, {0, 0, 0x8e, dmLobbyNodeClipWide, 402.0f},
    {1, 0, 0x7e, dmLobbyNodeClipWide, 434.0f}, {1, 0, 0x7f, dmLobbyNodeClipWide, 434.0f}, {0, 0, 0x8c, dmLobbyNodeClipWide, 434.0f},
    {1, 0, 0x80, dmLobbyNodeClipWide, 434.0f}, {0, 0, 0x8d, dmLobbyNodeClipWide, 434.0f}, {0, 0, 0x8e, dmLobbyNodeClipWide, 434.0f},
    {1, 0, 0x7e, dmLobbyNodeClipWide, 466.0f}, {1, 0, 0x7f, dmLobbyNodeClipWide, 466.0f}, {0, 0, 0x8c, dmLobbyNodeClipWide, 466.0f},
    {1, 0, 0x80, dmLobbyNodeClipWide, 466.0f}, {0, 0, 0x8d, dmLobbyNodeClipWide, 466.0f}, {0, 0, 0x8e, dmLobbyNodeClipWide, 466.0f},
    {1, 0, 0x7e, dmLobbyNodeClipWide, 498.0f}, {1, 0, 0x7f, dmLobbyNodeClipWide, 498.0f}, {0, 0, 0x8c, dmLobbyNodeClipWide, 498.0f},
    {1, 0, 0x80, dmLobbyNodeClipWide, 498.0f}, {0, 0, 0x8d, dmLobbyNodeClipWide, 498.0f}, {0, 0, 0x8e, dmLobbyNodeClipWide, 498.0f},
    {1, 0, 0x7e, dmLobbyNodeClipWide, 530.0f}, {1, 0, 0x7f, dmLobbyNodeClipWide, 530.0f}, {0, 0, 0x8c, dmLobbyNodeClipWide, 530.0f},
    {1, 0, 0x80, dmLobbyNodeClipWide, 530.0f}, {0, 0, 0x8d, dmLobbyNodeClipWide, 530.0f}, {0, 0, 0x8e, dmLobbyNodeClipWide, 530.0f},
    {1, 0, 0x7e, dmLobbyNodeClipWide, 562.0f}, {1, 0, 0x7f, dmLobbyNodeClipWide, 562.0f}, {0, 0, 0x8c, dmLobbyNodeClipWide, 562.0f},
    {1, 0, 0x80, dmLobbyNodeClipWide, 562.0f}, {0, 0, 0x8d, dmLobbyNodeClipWide, 562.0f}, {0, 0, 0x8e, dmLobbyNodeClipWide, 562.0f},
    {1, 0, 0x7e, dmLobbyNodeClipWide, 594.0f}, {1, 0, 0x7f, dmLobbyNodeClipWide, 594.0f}, {0, 0, 0x8c, dmLobbyNodeClipWide, 594.0f},
    {1, 0, 0x80, dmLobbyNodeClipWide, 594.0f}, {0, 0, 0x8d, dmLobbyNodeClipWide, 594.0f}, {0, 0, 0x8e, dmLobbyNodeClipWide, 594.0f},
};

void dmLobbyNodeClip(dmLobbyListWin& win, er::script::CLayoutObject& object, const DM_LOBBY_LIST_NODE& node) {
  buildNode(win, object, node);
}

void dmLobbyNodeClipHidden(dmLobbyListWin& win, er::script::CLayoutObject& object, const DM_LOBBY_LIST_NODE& node) {
  buildNode(win, object, node);
  // Only record 7 is built this way; the lobby takes the hidden bit away when a search runs on.
  listShow(object, false);
}

void dmLobbyNodeClipWide(dmLobbyListWin& win, er::script::CLayoutObject& object, const DM_LOBBY_LIST_NODE& node) {
  buildNode(win, object, node);
  object.offsetX = 480.0f;
  object.offsetY = node.y;
}

float dmLobbyListValueTime(int32_t k, int32_t v) {
  switch (k) {
    case 0:
      return v == 0 ? 1.0f : v == 1 ? 2.0f : v == 2 ? 3.0f : 0.0f;
    case 1:
      // Values 0 to 24 map to times 1 to 25; time 0 is left for a value outside that range.
      return v >= 0 && v <= 24 ? static_cast<float>(v + 1) : 0.0f;
    case 2:
      return v == 0 ? 0.0f : v == 1 ? 1.0f : 2.0f;
    case 3:
      return v == 0 ? 0.0f : v == 1 ? 2.0f : 1.0f;
    case 4:
      return v == 0 ? 1.0f : v == 1 ? 0.0f : 2.0f;
    default:
      // Bands with inclusive upper bounds: 25 gives 0, 26 and 75 give 1, 76 gives 2 and 121 gives
      // 3.
      return v <= 25 ? 0.0f : v <= 75 ? 1.0f : v <= 120 ? 2.0f : 3.0f;
  }
}

void dmLobbyTextObjects(er::script::CLayoutObject* objects, const char* text, float x, float y, uint32_t colour) {
  bool ended = text == nullptr;
  for (int i = 0; i < kDmListTextPerRow; ++i) {
    er::script::CLayoutObject& o = objects[i];
    // The byte is taken unsigned so that one above 0x7F gives a time of 128 to 255 and not a
    // negative one. After the terminator the text is not read again, yet the loop runs on to hide
    // what a longer name left shown.
    const auto b = ended ? uint8_t{0} : static_cast<uint8_t>(text[i]);
    if (b == 0) ended = true;
    listShow(o, !ended);
    if (ended) continue;
    o.offsetX = x + kTextAdvance * static_cast<float>(i);
    o.offsetY = y;
    o.mulColour = colour;
    if (o.IsReady()) o.SetTime(static_cast<float>(b));
  }
}

void dmLobbyListWin::Open() {
  if (!IsReleased()) Release();
  if (!IsReleased()) return;
  flags = kDmLayerAlive;
  selected = 0;
  ClearRows();
  for (int i = 0; i < kDmListNodeCount; ++i) dmLobbyListNodes[i].build(*this, nodes[i], dmLobbyListNodes[i]);
  for (er::script::CLayoutObject& o : rowObjects) {
    o.file = rowLayout;
    o.holder = rowTex;
    o.clip = 0;
    o.startTime = 0;
    o.flags = 0;
    // A text object's time chooses its character, so it is paused, and it stays hidden until
    // Update writes a name into it.
    if (o.file && o.Restart()) o.flags |= er::script::kLayoutHidden | er::script::kLayoutPaused;
  }
  arrowUp = arrowDown = false;
  state.Set(&dmLobbyListWin::StEntry);
  // Busy lasts until StEntry has run in an Update; the lobby waits for that before it polls the
  // search.
  flags |= kDmLayerReady | kDmLayerBusy;
}

void dmLobbyListWin::StEntry() {
  state.Set(nullptr);
  flags &= ~kDmLayerBusy;
}

void dmLobbyListWin::StartClosing() {
  if (!IsReady()) return;
  flags |= kDmLayerBusy;
  state.Set(&dmLobbyListWin::StClosing);
}

void dmLobbyListWin::StClosing() {
  // Frames 0 and 1 pass here and StRelease runs on the update after, while the window still counts
  // as ready.
  if (state.frame >= 1) state.Set(&dmLobbyListWin::StRelease);
}

void dmLobbyListWin::StRelease() {
  ReleaseObjects();
  ClearRows();
  flags &= ~(kDmLayerReady | kDmLayerAlive | kDmLayerBusy);
  state.Set(nullptr);
}

void dmLobbyListWin::ReleaseObjects() {
  for (er::script::CLayoutObject& o : nodes) o.Release();
  for (er::script::CLayoutObject& o : rowObjects) o.Release();
}

void dmLobbyListWin::SetArrows(bool up, bool down) {
  const bool wide = (gmGameFlags & kGmGfWide) != 0;
  arrowUp = up && wide;
  arrowDown = down && wide;
}

void dmLobbyListWin::ClearRows() {
  for (DM_LOBBY_LIST_ROW& r : rows) r = DM_LOBBY_LIST_ROW{};
}

void dmLobbyListWin::SetRow(int32_t k, const AO_LOBBY_INFO& info) {
  if (k < 0 || k >= kDmListRows) return;
  rows[k].info = info;
  rows[k].position = info.position;
  rows[k].valid = 1;
}

void dmLobbyListWin::Release() {
  if (IsReleased()) return;
  ReleaseObjects();
  ClearRows();
  state.Set(nullptr);
  flags &= ~(kDmLayerReady | kDmLayerAlive | kDmLayerBusy);
}

void dmLobbyListWin::Update() {
  // A hidden layer does not step its state either, so a closing asked for while hidden waits until
  // it is shown.
  if (flags & kDmLayerHidden) return;
  StepState();
  // StRelease may just have run in StepState, and then there are no built objects left to update.
  if (!IsReady()) return;
  for (er::script::CLayoutObject& o : nodes) {
    if (!o.IsReady()) continue;
    dmMapNodeTime(dmMapFindNode(o, 615), privateFlag ? 1.0f : 0.0f);
    dmMapNodeShow(dmMapFindNode(o, 711), arrowUp);
    dmMapNodeShow(dmMapFindNode(o, 712), arrowUp);
    dmMapNodeShow(dmMapFindNode(o, 713), arrowDown);
    dmMapNodeShow(dmMapFindNode(o, 714), arrowDown);
  }
  for (int k = 0; k < kDmListRows; ++k) {
    const DM_LOBBY_LIST_ROW& r = rows[k];
    er::script::CLayoutObject* six = &nodes[kDmListFirstRowNode + kDmListRowNodes * k];
    er::script::CLayoutObject* text = &rowObjects[kDmListTextPerRow * k];
    const int32_t values[kDmListRowNodes] = {r.info.region, r.info.act, r.info.player,
                                             r.info.change, r.info.mode, r.info.zero};
    for (int i = 0; i < kDmListRowNodes; ++i) {
      listShow(six[i], r.valid != 0);
      if (!r.valid) continue;
      // The clip goes before the time, so that the time set next applies to the clip now chosen.
      playClip(six[i], k == selected ? kSelectedClips[i] : kOtherClips[i]);
      if (six[i].IsReady()) six[i].SetTime(dmLobbyListValueTime(i, values[i]));
    }
    // An empty string hides all sixteen text objects of a row without a record. The y is read from
    // the row's first table record, for row 3 record 29 with y 466.
    dmLobbyTextObjects(text, r.valid ? r.info.name : "", six[0].offsetX, dmLobbyListNodes[kDmListFirstRowNode + 6 * k].y);
  }
  const bool selShown = selected >= 0 && selected < kDmListRows && rows[selected].valid;
  for (int s : {kSelectionA, kSelectionB}) {
    listShow(nodes[s], selShown);
    if (selShown) nodes[s].offsetY = dmLobbyListNodes[kDmListFirstRowNode + 6 * selected].y;
  }
  for (er::script::CLayoutObject& o : nodes) o.Update();
  for (er::script::CLayoutObject& o : rowObjects) o.Update();
}

void dmLobbyListWin::Draw() {
  if (!IsReady() || (flags & kDmLayerDrawOff)) return;
  for (er::script::CLayoutObject& o : nodes) o.Draw();
  for (er::script::CLayoutObject& o : rowObjects) o.Draw();
  dmLayoutSortDrawList();
  dmLayoutSubmit();
  dmLayoutDrawCount = 0;
}
