/*
 * Runs a window in which the player picks one of two options with left and right, confirms or
 * cancels. Build sets up the layout clips from a table and waits until they are ready; Open then
 * starts a chain of states: the frame's opening animation, input, and either the confirm animation
 * or a short closing wait. The busy flag stays set from Open until that chain ends, and result_
 * holds the chosen option or the cancel value. Update steps the state, then the clips, then the
 * player names, which follow the frame.
 */
#include "frontend/worldmap/dmMapChoiceWindow.h"

#include <cstring>
#include <initializer_list>

#include "framework/gsSnd.h"
#include "framework/kyPad.h"
#include "frontend/worldmap/dmWorldMapAssets.h"
#include "game/manager/base/gmGameGlobals.h"
#include "shell/aoPad.h"
#include "shell/gsSysSettings.h"
#include "ui/dmLayout.h"
#include "ui/dmText.h"

using er::script::CLayoutObject;

// A row's position is the clip's index in clips_ and its bit in built_. StateConfirm addresses
// rows 10 to 13 by number, so reordering the table means changing it too.
const DM_CHOICE_CLIP_ROW dmChoiceClipTable[kDmChoiceClipCount] = {
    // layout, list, object track, clip      clip
    {12, 0, 1, 10},  //  0 the frame
    {12, 0, 1, 13},  //  1
    {14, 1, 1, 13},  //  2
    {12, 0, 1, 11},  //  3
    {14, 1, 1, 11},  //  4
    {12, 0, 1, 12},  //  5
    {14, 1, 1, 12},  //  6
    {12, 0, 1, 14},  //  7 the cursor
    {12, 0, 0, 22},  //  8 highlight of option 0
    {12, 0, 0, 22},  //  9 highlight of option 1
    {12, 0, 1, 15},  // 10 confirm animation
    {14, 1, 1, 15},  // 11
    {12, 0, 1, 18},  // 12
    {14, 1, 1, 18},  // 13
};

namespace {

// The frame is already showing by then, SetHighlight brings in 7 to 9, and 10 and 11 wait for the
// confirmation.
constexpr int kDmChoiceShownOnOpen[] = {1, 2, 3, 4, 5, 6, 12, 13};
// A clip that is off is both paused and hidden, so it does not run on unseen.
constexpr uint32_t kDmChoiceClipOff = er::script::kLayoutPaused | er::script::kLayoutHidden;
constexpr uint32_t kDmDirLeft = 0x4;
constexpr uint32_t kDmDirRight = 0x8;
constexpr int32_t kDmConfirmClip10 = 17;  // clips 10 and 11
constexpr int32_t kDmConfirmClip12 = 20;  // clips 12 and 13

// The window's cues play on the default cue player, over the effect sheet
// the world map's sound object loaded, stopping what it played.
void dmChoiceCue(const char* name) { gsSndPlayCue(nullptr, name, 0); }

bool dmChoiceSubCounts() { return gmIsOnlinePlay() && gsSubPadIndex >= 0 && gsSubPadIndex <= 3; }

// Buttons and directions are merged into one mask, so StepChoice can test kDmDirLeft in it.
uint32_t dmChoiceSubHeld() {
  if (gsSubPadIndex < 0 || gsSubPadIndex > 3) return 0;
  const KY_PAD& p = kyPads[gsSubPadIndex];
  return static_cast<uint32_t>(p.held) | p.dirHeld;
}

}  // namespace

dmMapChoiceWindow::dmMapChoiceWindow() {
  for (CLayoutObject& c : clips_) members.Hold(&c);
  for (dmNamePlate& p : plates_) members.Hold(&p.icon);
}

int dmMapChoiceWindow::Build(const dmWorldMapAssets* assets, const dmWorldMapTexLists* lists) {
  if (!BeginBuild(&dmMapChoiceWindow::StateBuild)) return 0;
  assets_ = assets;
  lists_ = lists;
  // The views wrap texture lists that are already loaded: the state is set by hand and job -1
  // marks that no load is running. Without a list the view is empty and its clips get no holder.
  for (int v = 0; v < 2; ++v) {
    views_[v] = DM_TEX_HOLDER{};
    views_[v].list.job = -1;
    views_[v].list.texList = lists ? lists->TexList(v) : nullptr;
    views_[v].state = views_[v].list.texList ? int32_t{kDmTexLoaded} : int32_t{kDmTexEmpty};
  }
  built_ = 0;
  for (int i = 0; i < kDmChoiceClipCount; ++i) BuildClip(i);
  plates_[0].icon.Load(gsMainPadIndex);
  if (gsSubPadIndex >= 0) plates_[1].icon.Load(gsSubPadIndex);
  font_.SetTexList(lists ? lists->TexList(kDmChoiceFontTexList) : nullptr);
  return 1;
}

// A clip whose layout is missing or whose Restart fails keeps its built_ bit clear, and the later
// steps pass over it.
void dmMapChoiceWindow::BuildClip(int i) {
  const DM_CHOICE_CLIP_ROW& row = dmChoiceClipTable[i];
  const auto* file = static_cast<const DM_LAYOUT_FILE*>(assets_ ? assets_->Resource(row.layoutRes) : nullptr);
  CLayoutObject& c = clips_[i];
  if (!file) return;
  c.file = file;
  c.clip = row.clip;
  c.startTime = 0.0f;
  c.flags = row.objectTrack ? uint32_t{er::script::kLayoutObjectTrack} : 0u;
  c.holder = views_[row.texList].list.texList ? &views_[row.texList] : nullptr;
  if (!c.Restart()) return;
  // Set after Restart, so a ready clip stays off until Open shows it.
  c.flags |= kDmChoiceClipOff;
  built_ |= 1u << i;
}

// Waits only for clips that were built; a missing one would otherwise block the window for good.
void dmMapChoiceWindow::StateBuild() {
  for (int i = 0; i < kDmChoiceClipCount; ++i)
    if (ClipBuilt(i) && !clips_[i].IsReady()) return;
  EndBuild(&dmMapChoiceWindow::StateIdle);
}

void dmMapChoiceWindow::FillNames() {
  plates_[0].FillFor(gsMainPadIndex);
  plates_[1].FillFor(gsSubPadIndex);
}

void dmMapChoiceWindow::ShowClip(int i, bool shown) {
  CLayoutObject& c = clips_[i];
  if (shown)
    c.flags &= ~kDmChoiceClipOff;
  else
    c.flags |= kDmChoiceClipOff;
}

// Refused while the window is not ready or still busy. The upper bound is exclusive: lower 0 and
// upper 2 offer options 0 and 1.
bool dmMapChoiceWindow::Open(int32_t lower, int32_t upper, int32_t current) {
  if (!IsReady() || IsBusy()) return false;
  range_ = DM_CURSOR_RANGE{lower, upper, current};
  result_ = kDmLayerResultCancel;
  flags |= kDmLayerBusy;
  // Busy is set at once, but kDmChoiceOpen only after the frame's animation, which keeps the names
  // from being drawn before it.
  flags &= ~kDmChoiceOpen;
  for (int i = 0; i < kDmChoiceClipCount; ++i) {
    if (!ClipBuilt(i) || !clips_[i].Tree()) continue;
    // A confirm animation switched some clips: every open starts from the table.
    const DM_CHOICE_CLIP_ROW& row = dmChoiceClipTable[i];
    if (clips_[i].clip != row.clip) clips_[i].SetClip(row.clip, row.objectTrack != 0);
    clips_[i].SetTime(0.0f);
    ShowClip(i, false);
  }
  ShowClip(kDmChoiceFrameClip, true);
  dmChoiceCue("Window");
  state.Set(&dmMapChoiceWindow::StateOpening);
  return true;
}

void dmMapChoiceWindow::StateOpening() {
  const CLayoutObject& frame = clips_[kDmChoiceFrameClip];
  // A frame that is missing has nothing to wait for.
  if (frame.Tree() && !dmLayoutIsDone(frame.Tree())) return;
  flags |= kDmChoiceOpen;
  for (int i : kDmChoiceShownOnOpen) ShowClip(i, true);
  SetHighlight();
  state.Set(&dmMapChoiceWindow::StateInput);
}

// The highlight of the current option is held at time 0 and the other at time 1. With current 0,
// the first gets 0.0 and the second 1.0.
void dmMapChoiceWindow::SetHighlight() {
  const bool first = range_.current == 0;
  const int a = kDmChoiceHighlightClips[0], b = kDmChoiceHighlightClips[1];
  clips_[a].SetTime(first ? 0.0f : 1.0f);
  clips_[b].SetTime(first ? 1.0f : 0.0f);
  // The cursor and the highlights show; the highlights hold their times.
  ShowClip(kDmChoiceCursorClip, true);
  // Only the hidden bit is cleared; paused stays set, or Update would move the clips off these
  // times.
  for (int i : kDmChoiceHighlightClips) clips_[i].flags = (clips_[i].flags & ~er::script::kLayoutHidden) | er::script::kLayoutPaused;
}

// Moves the cursor and returns whether to play the cue. A repeat steps within the range, but
// wrapping needs a fresh press: with options 0 and 1, holding left stops at 0, and pressing left
// again goes to 1. Right is ignored while left is held.
bool dmMapChoiceWindow::StepChoice(uint32_t repeat, uint32_t pressed, uint32_t held) {
  const int32_t last = range_.upper - 1;
  if (repeat & kDmDirLeft) {
    if (range_.current != range_.lower) {
      --range_.current;
      return true;
    }
    if (pressed & kDmDirLeft) {
      range_.current = last;
      return true;
    }
    return false;
  }
  if ((repeat & kDmDirRight) && !(held & kDmDirLeft)) {
    if (range_.current != last) {
      ++range_.current;
      return true;
    }
    if (pressed & kDmDirRight) {
      range_.current = range_.lower;
      return true;
    }
  }
  return false;
}

void dmMapChoiceWindow::StateInput() {
  const bool sub = dmChoiceSubCounts();
  const uint32_t buttons = aoPadMainPressed() | (sub ? aoPadSubPressed() : 0u);
  // Decide is tested before cancel, so it wins when both are pressed in the same frame.
  if (buttons & gsButtonDecide) {
    result_ = range_.current;
    dmChoiceCue("Ok");
    state.Set(&dmMapChoiceWindow::StateConfirm);
    return;
  }
  if (buttons & gsButtonCancel) {
    result_ = kDmLayerResultCancel;
    dmChoiceCue("Cancel");
    for (int i = 0; i < kDmChoiceClipCount; ++i) ShowClip(i, false);
    flags &= ~kDmChoiceOpen;
    state.Set(&dmMapChoiceWindow::StateClosing);
    return;
  }
  const uint32_t directions = kDmDirLeft | kDmDirRight;
  bool moved = false;
  // The second pad moves the cursor only in frames where the main pad has no direction repeat.
  if (aoPadMainRepeat() & directions)
    moved = StepChoice(aoPadMainRepeat(), aoPadMainPressedAny(), aoPadMainHeld());
  else if (sub)
    moved = StepChoice(aoPadSubRepeat(), aoPadSubPressedAny(), dmChoiceSubHeld());
  if (!moved) return;
  dmChoiceCue("Cursol");
  SetHighlight();
}

void dmMapChoiceWindow::StateConfirm() {
  // Done once, on the state's first frame: 10 and 11 change clip and appear, 12 and 13 change clip
  // while already showing. Open puts the table's clips back.
  if (state.frame == 0) {
    for (int i : {10, 11}) {
      if (ClipBuilt(i)) clips_[i].SetClip(kDmConfirmClip10, true);
      ShowClip(i, true);
    }
    for (int i : {12, 13})
      if (ClipBuilt(i)) clips_[i].SetClip(kDmConfirmClip12, true);
    ShowClip(kDmChoiceCursorClip, false);
  }
  for (int i = 10; i <= 13; ++i)
    if (clips_[i].Tree() && !dmLayoutIsDone(clips_[i].Tree())) return;
  // Finished animations are not enough; the state also lasts past kDmChoiceConfirmFrames. Unlike
  // cancel, this path leaves kDmChoiceOpen set and the clips shown.
  if (state.frame <= kDmChoiceConfirmFrames) return;
  flags &= ~kDmLayerBusy;
  state.Set(&dmMapChoiceWindow::StateIdle);
}

// StateInput has already hidden the clips, so this only keeps the window busy for a few more
// frames.
void dmMapChoiceWindow::StateClosing() {
  if (state.frame < kDmChoiceCloseFrames) return;
  flags &= ~kDmLayerBusy;
  state.Set(&dmMapChoiceWindow::StateIdle);
}

// The state runs first, so clips it switches are updated in the same call, and the names come
// after the clips to read the frame's new node positions.
void dmMapChoiceWindow::Update() {
  StepState();
  if (IsReleased()) return;
  for (CLayoutObject& c : clips_) c.Update();
  if (IsReady() && IsOpen() && !(flags & (kDmLayerHidden | kDmLayerDrawOff))) DrawNames();
  // After the layouts' own draw task.
  font_.Flush(static_cast<uint16_t>(dmLayoutDrawPriority + 1));
}

// Position and colour come from nodes of the frame clip, so the names move and fade with it.
void dmMapChoiceWindow::DrawNames() {
  const CLayoutObject& frame = clips_[kDmChoiceFrameClip];
  for (int p = 0; p < kDmChoicePlateCount; ++p) {
    const er::script::LAYOUT_POINT at = frame.NodePosition(kDmChoicePlateNodes[p], false);
    plates_[p].DrawName(&font_, DM_TEXT_POS{at.x, at.y, at.z}, frame.NodeColor(kDmChoicePlateNodes[p]));
  }
}

// Draws the clips and then the plate icons; the name texts are queued from Update instead.
void dmMapChoiceWindow::Draw() {
  if (!IsReady() || (flags & kDmLayerDrawOff)) return;
  for (CLayoutObject& c : clips_) c.Draw();
  for (dmNamePlate& p : plates_) p.icon.Draw();
}
