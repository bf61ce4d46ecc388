/*
 * Runs a lobby room's screen from layout frames and text objects, with one class serving host and
 * guest through a spec of frame tables and indices. Open sets everything up hidden and marks the
 * room ready; SetSettings or ShowLobby then restarts and shows the frames, while SetMarks and
 * SetPanel fill the two panels. Update carries that stored state into the layout nodes, and Draw
 * sorts and submits the result. Order counts: SetSettings and ShowLobby do nothing before Open,
 * and SetMarks with shown off wipes the name and region that SetPanel stored.
 */
#include "online/lobby/dmLobbyRooms.h"

#include "frontend/worldmap/dmMapNodeDesc.h"
#include "online/lobby/dmLobby.h"
#include "online/lobby/dmLobbyAssets.h"
#include "online/lobby/dmLobbyListWin.h"
#include "shell/gsSysRecord.h"
#include "ui/dmLayout.h"

namespace {

// An entry's position is its index in frames, and the room specs, SetSettings, ShowLobby, Close
// and UpdateValues use those indices as plain numbers. Inserting or reordering entries means
// renumbering all of them.
constexpr DM_ROOM_FRAME kHostFrames[16] = {
    {18, 7, 75, 1}, {18, 7, 76, 1}, {20, 8, 76, 1}, {18, 7, 87, 1}, {20, 8, 87, 1}, {18, 7, 77, 1},
    {20, 8, 77, 1}, {18, 7, 79, 1}, {20, 8, 79, 1}, {18, 7, 80, 1}, {20, 8, 80, 1}, {18, 7, 82, 1},
    {20, 8, 82, 1}, {18, 7, 85, 1}, {20, 8, 85, 1}, {18, 7, 149, 0},
};
constexpr DM_ROOM_FRAME kGuestFrames[13] = {
    {10, 3, 40, 1}, {10, 3, 44, 1}, {12, 4, 44, 1}, {10, 3, 45, 1}, {12, 4, 45, 1}, {10, 3, 46, 1}, {12, 4, 46, 1},
    {10, 3, 47, 1}, {12, 4, 47, 1}, {10, 3, 49, 1}, {12, 4, 49, 1}, {10, 3, 52, 1}, {12, 4, 52, 1},
};

constexpr int kFontAsset = 16;
constexpr int kFontSlot = 6;
constexpr float kViewLines = 720.0f;

void roomShow(er::script::CLayoutObject& o, bool shown) {
  if (shown)
    o.flags &= ~uint32_t{er::script::kLayoutHidden};
  else
    o.flags |= er::script::kLayoutHidden;
}

void restartShown(er::script::CLayoutObject& o) {
  if (!o.file) return;
  // The scale is kept across Restart so that a frame mirrored in Open (scaleX -1) stays mirrored.
  const float sx = o.scaleX;
  o.startTime = 0;
  if (o.Restart()) o.scaleX = sx;
  roomShow(o, true);
}

// The view's matrix: right-handed, off centre over {0, width} x {height, 0}.
void orthoOffCenterRH(float* m, float l, float r, float b, float t, float zn, float zf) {
  for (int i = 0; i < 16; ++i) m[i] = 0;
  // Needs l != r, b != t and zn != zf. For a 1280 x 720 view with depth -1 to 1, m[0] is 2/1280,
  // m[5] is -2/720, m[12] is -1 and m[13] is 1, so (0, 0) lands at (-1, 1), the top left, and
  // (1280, 720) at (1, -1).
  m[0] = 2.0f / (r - l);
  m[5] = 2.0f / (t - b);
  m[10] = 1.0f / (zn - zf);
  m[12] = (l + r) / (l - r);
  m[13] = (t + b) / (b - t);
  m[14] = zn / (zn - zf);
  m[15] = 1.0f;
}

}  // namespace

const DM_LOBBY_ROOM_SPEC dmLobbyHostRoomSpec = {
    true, 16, kHostFrames, {7, 9}, {{11, 12}, {13, 14}}, {{81, 83}, {84, 86}}, {101, 102}, 112,
};
const DM_LOBBY_ROOM_SPEC dmLobbyGuestRoomSpec = {
    false, 13, kGuestFrames, {5, 7}, {{9, 10}, {11, 12}}, {{48, 50}, {51, 53}}, {60, 61}, 54,
};

// Turns a setting into the time at which its node is posed, each node having its own order of
// values. Node 678 keeps time 0 for out-of-range values, so 0 gives 1 and 24 gives 25; node 250
// has no such spare, so 25 or -1 looks the same as 0.
float dmRoomValueTime(uint32_t node, int32_t v) {
  switch (node) {
    case 615:
      return v ? 1.0f : 0.0f;
    case 676:
      return v == 0 ? 1.0f : v == 1 ? 2.0f : 0.0f;
    case 677:
      return v == 0 ? 2.0f : v == 1 ? 0.0f : 1.0f;
    case 678:
      return v >= 0 && v <= 24 ? static_cast<float>(v + 1) : 0.0f;
    case 679:
      return v == 1 ? 1.0f : 0.0f;
    case 680:
      return v == 0 ? 1.0f : v == 1 ? 0.0f : 2.0f;
    case 249:
      return v == 1 ? 1.0f : 0.0f;
    case 250:
      return v >= 0 && v <= 24 ? static_cast<float>(v) : 0.0f;
    default:
      return 0.0f;
  }
}

// Anything outside 0 to 3 falls back to icon 3, the region ClearPanel also sets.
int32_t dmRoomRegionIcon(int32_t region) { return region >= 0 && region <= 3 ? region : 3; }

void dmLobbyRoom::Open() {
  if (!IsReleased()) return;
  flags = kDmLayerAlive;
  for (int i = 0; i < spec_.frameCount; ++i) {
    const DM_ROOM_FRAME& f = spec_.frames[i];
    er::script::CLayoutObject& o = frames[i];
    // A missing asset leaves file null; that frame is not started, yet the room still becomes
    // ready.
    o.file = static_cast<const DM_LAYOUT_FILE*>(files_ ? files_->Asset(f.asset) : nullptr);
    o.holder = lists_ ? lists_->Slot(f.slot) : nullptr;
    o.clip = f.clip;
    o.startTime = 0;
    o.flags = 0;
    if (o.file && o.Restart()) {
      if (f.flip) o.scaleX = -1.0f;
      roomShow(o, false);
    }
  }
  for (er::script::CLayoutObject& o : texts) {
    o.file = static_cast<const DM_LAYOUT_FILE*>(files_ ? files_->Asset(kFontAsset) : nullptr);
    o.holder = lists_ ? lists_->Slot(kFontSlot) : nullptr;
    o.clip = 0;
    o.startTime = 0;
    o.flags = 0;
    if (o.file && o.Restart()) roomShow(o, false);
  }
  ClearPanel(0);
  ClearPanel(1);
  panels[0].shown = panels[1].shown = 0;
  panels[0].ready = panels[1].ready = 0;
  arrangement = true;
  if (spec_.host) {
    const float h = gsSysRecord.viewHeight > 0 ? gsSysRecord.viewHeight : kViewLines;
    // The view is 720 units high whatever the screen size, and only its width follows the aspect:
    // 1920 x 1080 gives 1280, 1024 x 768 gives 960. An unknown width counts as 16:9.
    const float aspect = gsSysRecord.viewWidth > 0 ? gsSysRecord.viewWidth / h : 16.0f / 9.0f;
    view.height = kViewLines;
    view.width = kViewLines * aspect;
    view.nearZ = -1.0f;
    view.farZ = 1.0f;
    orthoOffCenterRH(view.matrix, 0, view.width, view.height, 0, view.nearZ, view.farZ);
    view.key = kDmLobbyKeyViews;
  }
  flags |= kDmLayerReady;
}

// Stand-in: the host room makes the panels' view but no panel quad: it would
// show the player icon, and its place in the panel is not known.
void dmLobbyRoom::ClearPanel(int p) {
  // Leaves shown and ready alone; callers that need them reset do it themselves.
  panels[p].plate.SetName(nullptr);
  panels[p].valid = 0;
  panels[p].region = 3;
}

void dmLobbyRoom::SetSettings(const DM_LOBBY_SETTINGS& s) {
  if (!IsReady()) return;
  settings = s;
  if (s.privateFlag) {
    for (int i : {5, 6})
      if (frames[i].IsReady()) frames[i].SetClip(78, false);
  }
  // Frames 11 to 14 are the host's panel marks and are left out here, since SetMarks decides when
  // they show.
  for (int i = 0; i <= 10; ++i) restartShown(frames[i]);
  restartShown(frames[15]);
  flags |= kDmRoomShown | kDmRoomBusy;
}

void dmLobbyRoom::ShowLobby(const AO_LOBBY_INFO& info, bool quick) {
  if (!IsReady()) return;
  lobby = info;
  lobby.position = 0;
  quickMatch = quick;
  for (int i = 0; i <= 8; ++i) restartShown(frames[i]);
  if (!quick) {
    // The loop above has just shown these two, so they must be hidden after it.
    roomShow(frames[2], false);
    roomShow(frames[3], false);
  }
  flags |= kDmRoomShown | kDmRoomBusy;
  // A guest room is busy only until its next Update; the host waits for frame 0 instead.
  busyOneUpdate_ = true;
}

void dmLobbyRoom::SetMarks(bool first, bool shown, bool ready) {
  const int p = first ? 0 : 1;
  DM_ROOM_PANEL& panel = panels[p];
  panel.shown = shown ? 1 : 0;
  panel.ready = ready ? 1 : 0;
  for (int m = 0; m < 2; ++m) {
    er::script::CLayoutObject& o = frames[spec_.marks[p][m]];
    roomShow(o, shown);
    const int32_t clip = spec_.markClips[p][ready ? 1 : 0];
    // The clip is set only when it differs, so repeating the same state leaves the running clip
    // alone.
    if (shown && o.IsReady() && o.clip != clip) o.SetClip(clip, false);
  }
  if (!shown) ClearPanel(p);
}

void dmLobbyRoom::SetPanel(bool first, const char* name, int32_t region, int32_t pad) {
  DM_ROOM_PANEL& panel = panels[first ? 0 : 1];
  panel.plate.SetName(name);
  // A null or empty name makes the panel invalid, and UpdatePanels then writes an empty text.
  panel.valid = name && name[0] ? 1 : 0;
  panel.region = region;
  panel.pad = pad;
}

void dmLobbyRoom::Close() {
  if (!(flags & kDmRoomShown)) return;
  for (int p = 0; p < 2; ++p) {
    ClearPanel(p);
    panels[p].shown = panels[p].ready = 0;
    for (int m = 0; m < 2; ++m) roomShow(frames[spec_.marks[p][m]], false);
  }
  // The guest table has 13 entries, so the bound keeps index 15 to the host.
  for (int i : {5, 6, 15})
    if (i < spec_.frameCount) roomShow(frames[i], false);
  flags &= ~kDmRoomShown;
}

void dmLobbyRoom::ReleaseExtra() {
  for (er::script::CLayoutObject& o : frames) o.Release();
  for (er::script::CLayoutObject& o : texts) o.Release();
  ClearPanel(0);
  ClearPanel(1);
  flags &= ~(kDmRoomShown | kDmRoomBusy);
}

void dmLobbyRoom::UpdateValues() {
  if (spec_.host) {
    dmMapNodeTime(dmMapFindNode(frames[2], 615), dmRoomValueTime(615, settings.privateFlag));
    // The order must match nodes 676 to 680: act is at k = 2, so it drives node 678, and act 3
    // gives time 4.
    const int32_t v[5] = {settings.session.player, settings.session.change, settings.session.act,
                          settings.session.range, settings.session.mode};
    for (uint32_t k = 0; k < 5; ++k) dmMapNodeTime(dmMapFindNode(frames[4], 676 + k), dmRoomValueTime(676 + k, v[k]));
  } else {
    dmMapNodeTime(dmMapFindNode(frames[4], 249), dmRoomValueTime(249, lobby.change));
    dmMapNodeTime(dmMapFindNode(frames[4], 250), dmRoomValueTime(250, lobby.act));
  }
}

void dmLobbyRoom::UpdatePanels() {
  for (int p = 0; p < 2; ++p) {
    DM_ROOM_PANEL& panel = panels[p];
    er::script::CLayoutObject& mark = frames[spec_.marks[p][0]];
    er::script::CLayoutObject& icon = frames[spec_.marks[p][1]];
    DM_LAYOUT_NODE* anchor = dmMapFindNode(mark, spec_.nameNodes[p]);
    // The anchor node only marks where the name goes; it is hidden, and its position and colour
    // are passed to the text objects.
    dmMapNodeShow(anchor, false);
    const er::script::LAYOUT_POINT at = mark.NodePosition(spec_.nameNodes[p], false);
    const bool shown = panel.shown && !(mark.flags & er::script::kLayoutHidden);
    // The name takes the anchor node's colour.
    dmLobbyTextObjects(&texts[kDmRoomTextPerPanel * p], shown && panel.valid ? panel.plate.Name() : "", at.x, at.y,
                       mark.NodeColor(spec_.nameNodes[p]));
    dmMapNodeTime(dmMapFindNode(icon, spec_.regionNode), static_cast<float>(dmRoomRegionIcon(panel.region)));
  }
}

void dmLobbyRoom::Update() {
  StepState();
  if (!IsReady() || (flags & kDmRoomUpdateOff)) return;
  er::script::CLayoutObject& a0 = frames[spec_.anchors[0]];
  er::script::CLayoutObject& a1 = frames[spec_.anchors[1]];
  // The anchors are evaluated first because the marks take their offsets from them before their
  // own Update; the frame loop below then skips both.
  a0.Evaluate();
  a1.Evaluate();
  const er::script::LAYOUT_POINT p0 = a0.RootPosition();
  const er::script::LAYOUT_POINT p1 = a1.RootPosition();
  for (int p = 0; p < 2; ++p) {
    // Panel 0 at the first anchor while the arrangement flag is set.
    const er::script::LAYOUT_POINT& at = (p == 0) == arrangement ? p0 : p1;
    for (int m = 0; m < 2; ++m) {
      er::script::CLayoutObject& o = frames[spec_.marks[p][m]];
      o.offsetX = at.x;
      o.offsetY = at.y;
    }
  }
  for (int i = 0; i < spec_.frameCount; ++i)
    if (i != spec_.anchors[0] && i != spec_.anchors[1]) frames[i].Update();
  if (flags & kDmRoomBusy) {
    if (spec_.host) {
      // A frame 0 that is not ready also ends the busy state, so a missing layout cannot hold it
      // for ever.
      if (!frames[0].IsReady() || frames[0].IsDone()) flags &= ~kDmRoomBusy;
    } else if (busyOneUpdate_) {
      busyOneUpdate_ = false;
      flags &= ~kDmRoomBusy;
    }
  }
  UpdateValues();
  UpdatePanels();
  // Comes last because UpdatePanels has just filled these texts.
  for (er::script::CLayoutObject& o : texts) o.Update();
}

void dmLobbyRoom::Draw() {
  if (!IsReady() || (flags & kDmRoomDrawOff)) return;
  for (int i = 0; i < spec_.frameCount; ++i) frames[i].Draw();
  for (er::script::CLayoutObject& o : texts) o.Draw();
  dmLayoutSortDrawList();
  dmLayoutSubmit();
  // The draw list is shared, so its count returns to zero once submitted, or these entries would
  // be counted again by the next user.
  dmLayoutDrawCount = 0;
}
