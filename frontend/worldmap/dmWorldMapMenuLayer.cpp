/*
 * Runs the stage window over the map: a ring of zone rows with stage panels, an info window, a
 * hint box and, online, a character choice. Two cursors drive it, zone_ for the row and stage_ for
 * the panel; the Follow functions keep them, the info window and the map's cursor in step. Control
 * goes from Build to idle, then OpenStageWindow leads through opening to input, and from there to
 * play, hint and choice, or to close. The busy flag drops when the window is done, and result_
 * tells the outcome. Drawing is queued under keys that DrawRender later executes on the render
 * thread.
 */
#include "frontend/worldmap/dmWorldMapMenuLayer.h"

#include <algorithm>

#include "framework/gsSnd.h"
#include "framework/kyDevice.h"
#include "framework/kyDraw.h"
#include "framework/kyPad.h"
#include "framework/kyRender.h"
#include "framework/kyThread.h"
#include "framework/kyTrace.h"
#include "frontend/layers/dmLayerDeferred.h"
#include "frontend/worldmap/dmWorldMapNotice.h"
#include "frontend/worldmap/dmWorldMapRules.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmStageHooks.h"
#include "graphics/qxLight.h"
#include "platform/plDevice.h"
#include "shell/aoPad.h"
#include "shell/gsSysSettings.h"
#include "ui/dmDeferred.h"
#include "ui/dmLayout.h"
#include "ui/dmScissor.h"

namespace {

constexpr uint32_t kUp = 0x1, kDown = 0x2;
constexpr uint32_t kLeft = 0x4 | 0x100, kRight = 0x8 | 0x200;
constexpr uint32_t kRanking = 0x8000, kLookToggle = 0x4000;
// The first stage of each map node; a panel's offset is added to it, so node 2 with offset 3 is
// stage 8 + 3 = 11.
constexpr int32_t kNodeStages[kDmMapNodeCount] = {0, 4, 8, 12, 16, 18, 28, 29, 30, 31};
constexpr int32_t kSpecialHint = 1, kStageHint = 0;

void cue(const char* name) { gsSndPlayCue(nullptr, name, 0); }

bool subPlays() { return gmIsOnlinePlay() && gsSubPadIndex >= 0 && gsSubPadIndex <= 3; }

// Upper is exclusive. An empty range is answered with its lower bound before any wrapping, so
// callers may pass upper - 1 = -1 for a row without panels and still get 0.
int32_t wrapInto(int32_t value, GM_CURSOR_RANGE* range) {
  if (range->upper <= range->lower) {
    range->current = range->lower;
    return range->current;
  }
  gmCursorWrap(value, range);
  return range->current;
}

}  // namespace

// Rows 0 to 5 are the nodes of the same number. Row 6 gathers nodes 6 to 9 as its panels, and node
// 9, its first panel, stands for it when the row is tested for being selectable.
int32_t dmMapNodeOfRow(int32_t n) {
  constexpr int32_t kNodes[kDmZoneRowCount] = {0, 1, 2, 3, 4, 5, 9};
  return n >= 0 && n < kDmZoneRowCount ? kNodes[n] : 0;
}

int32_t dmMapNodeStage(int32_t k) { return k >= 0 && k < kDmMapNodeCount ? kNodeStages[k] : kDmNoStage; }

// The light update belongs on the render thread: called there it runs at once, called elsewhere it
// is queued under its own key.
bool dmMapLightsUpdateDeferred() {
  if (kyIsRenderThread(0)) {
    qxLightsUpdate();
    return true;
  }
  dmDeferredCallPushCommand(kDmMenuLightsKey, [] { qxLightsUpdate(); });
  return true;
}

dmWorldMapMenuLayer::dmWorldMapMenuLayer() = default;

// n counts from the ring's first row, not from slot 0. The answer is null outside the filled part,
// so callers have to test it unless they loop up to count_.
dmMapZoneRow* dmWorldMapMenuLayer::Row(int32_t n) {
  if (n < 0 || n >= count_) return nullptr;
  return &rows_[(first_ + n) % kDmZoneRowCount];
}

int dmWorldMapMenuLayer::Build() {
  if (!BeginBuild(&dmWorldMapMenuLayer::StateBuild)) return 0;
  first_ = count_ = 0;
  for (int32_t z = 0; z < kDmZoneRowCount; ++z) {
    int32_t slot;
    if (count_ == kDmZoneRowCount) {
      slot = first_;
      first_ = (first_ + 1) % kDmZoneRowCount;
    } else {
      slot = (first_ + count_++) % kDmZoneRowCount;
    }
    // A row that fails its setup gives its slot back and the next zone takes it, so the ring has
    // no holes.
    if (!rows_[slot].Setup(z, assets_, lists_)) --count_;
  }
  if (info_.IsReleased()) info_.Build(assets_, lists_);
  if (gmIsOnlinePlay()) choice_.Build(assets_, lists_);
  box_.Build();
  dmScissorRect = DM_SCISSOR_RECT{kDmMenuClipRect[0], kDmMenuClipRect[1], kDmMenuClipRect[2], kDmMenuClipRect[3]};
  return 1;
}

void dmWorldMapMenuLayer::StateBuild() {
  for (int32_t n = 0; n < count_; ++n)
    if (!Row(n)->IsReleased() && !Row(n)->IsReady()) return;
  if (!info_.IsReady()) return;
  // The choice is built only online; offline it stays released, and that has to pass here or the
  // build would never end. The info window has no such way out.
  if (!choice_.IsReleased() && !choice_.IsReady()) return;
  if (!box_.IsBuilt()) return;
  box_.drawKey = static_cast<int32_t>(kDmMenuKeyBox);
  EndBuild(nullptr);
}

void dmWorldMapMenuLayer::ReleaseExtra() {
  info_.Release();
  choice_.Release();
  box_.Release();
  for (int32_t n = 0; n < count_; ++n) Row(n)->Release();
}

bool dmWorldMapMenuLayer::ExtraReleased() const {
  auto* self = const_cast<dmWorldMapMenuLayer*>(this);
  for (int32_t n = 0; n < count_; ++n)
    if (!self->Row(n)->IsReleased()) return false;
  if (!info_.IsReleased() || !choice_.IsReleased() || !box_.IsReleased()) return false;
  // The ring may be emptied only now: Row answers null beyond count_, so an earlier reset would
  // lose rows that are still being released and end the wait too soon.
  self->first_ = self->count_ = 0;
  return true;
}

// --- following the map ---------------------------------------------------------

void dmWorldMapMenuLayer::SetInfoStage(int32_t n, int32_t o) {
  if (n < 0 || n > 9) return;
  const int32_t s = kNodeStages[n] + o;
  if (s < kDmNoStage && !info_.IsReleased()) info_.stage = s;
}

// Moves the menu's cursors to map node k. Offline, nodes 6 to 9 share row 6 in reverse order: node
// 9 is panel 0 and node 6 is panel 3. Online there are only six rows, so k is taken modulo 6 and
// node 7 gives row 1.
void dmWorldMapMenuLayer::FollowNode(int32_t k) {
  if (IsReleased() || k < 0 || k > 9) return;
  SetInfoStage(k, 0);
  if (!gmIsOnlinePlay()) {
    zone_.lower = 0;
    zone_.upper = kDmZoneRowCount;
    wrapInto(std::min(k, 6), &zone_);
    if (k > 5) {
      const dmMapZoneRow* row = CurrentRow();
      stage_.lower = 0;
      stage_.upper = row ? row->PanelCount() : 0;
      wrapInto(9 - k, &stage_);
    }
  } else {
    zone_.lower = 0;
    zone_.upper = 6;
    wrapInto(k % 6, &zone_);
  }
  // The row must be read again after zone_ has moved, because the panel range belongs to the new
  // row. Nodes below 6 start at their first panel.
  const dmMapZoneRow* row = CurrentRow();
  stage_.lower = 0;
  stage_.upper = row ? row->PanelCount() : 0;
  wrapInto(std::min(stage_.current, stage_.upper - 1), &stage_);
  if (k < 6) stage_.current = 0;
  if (!info_.IsReleased()) info_.flags &= ~kDmInfoSwitchLook;
}

// Goes to the stage's zone first, then looks for the panel that shows exactly this stage. When no
// panel matches or the row is not ready, the cursor stays where FollowNode put it.
void dmWorldMapMenuLayer::FollowStage(int32_t s) {
  if (s >= 0 && s < kDmNoStage) FollowNode(gmStageZone(s));
  dmMapZoneRow* row = CurrentRow();
  if (!row || !row->IsReady()) return;
  for (int32_t i = 0; i < row->PanelCount(); ++i) {
    const dmMapStagePanel* p = row->Panel(i);
    const int32_t ps = p->IsReleased() ? kDmNoStage : p->stage;
    if (ps != s) continue;
    wrapInto(i, &stage_);
    if (s <= 35 && !info_.IsReleased()) info_.stage = s;
    return;
  }
}

// The opposite way to FollowNode: the menu's cursors move the map's. In row 6, panel 2 is node 9 -
// 2 = 7, whose stage is 29. Either link callback may be unset.
void dmWorldMapMenuLayer::FollowCursor() {
  const int32_t r = zone_.current;
  if (r < 6) {
    SetInfoStage(r, stage_.current);
    if (link_.mainCursorTo) link_.mainCursorTo(link_.program, r);
  } else if (r == 6) {
    SetInfoStage(9 - stage_.current, 0);
    if (link_.placeEarlyCursor) link_.placeEarlyCursor(link_.program, 9 - stage_.current);
  }
}

// The look is kept in three places, the layer's flag, the info window's flag and the rows, so
// change it through here to keep them alike.
void dmWorldMapMenuLayer::SetLook(int look) {
  flags = (flags & ~kDmMenuLook1) | (look ? kDmMenuLook1 : 0u);
  if (!info_.IsReleased()) {
    info_.flags = (info_.flags & ~kDmInfoLook1) | (look ? kDmInfoLook1 : 0u);
    for (int i = 4; i <= 7; ++i) info_.SetObjectTime(i, 0.0f);
  }
  for (int32_t n = 0; n < count_; ++n) Row(n)->SetLook(look);
}

void dmWorldMapMenuLayer::ShowMainSide() {
  if (!info_.IsReady()) return;
  info_.PlayObject(22, 23);
  info_.objects[23].flags &= ~uint32_t{er::script::kLayoutPaused};
}

void dmWorldMapMenuLayer::ShowEarlySide() {
  if (!info_.IsReady()) return;
  info_.PlayObject(22, 25);
  info_.objects[23].flags |= er::script::kLayoutPaused;
}

// Counts within zone_'s current range, so the range must be set first; online its upper bound of 6
// leaves row 6 out.
int dmWorldMapMenuLayer::ReachableRows() const {
  int n = 0;
  for (int32_t r = zone_.lower; r < zone_.upper; ++r)
    if (dmMapNodeSelectable(dmMapNodeOfRow(r))) ++n;
  return n;
}

void dmWorldMapMenuLayer::ShowInfo() {
  if (info_.IsReleased()) return;
  info_.flags &= ~kDmInfoMapMode;
  // The show animation plays only when the window is not up yet. CloseInfo leaves this flag set,
  // so reopening after it skips the animation; HideInfo clears the flag.
  if (!(info_.flags & kDmInfoWindowShown)) {
    info_.flags |= kDmInfoWindowShown;
    info_.PlayShowHide(true, false);
    info_.SetShowHideTime(0.0f);
  }
  info_.ShowFrame(true);
  if (ReachableRows() > 1) info_.ShowRowFrame(true);
  if (info_.IsReady()) {
    for (int i : {14, 15}) info_.PlayObject(i, 20);
    for (int i : {18, 19}) info_.PlayObject(i, 14);
  }
}

void dmWorldMapMenuLayer::HideInfo() {
  if (info_.IsReleased()) return;
  info_.flags |= kDmInfoMapMode;
  if (info_.flags & kDmInfoWindowShown) {
    info_.flags &= ~kDmInfoWindowShown;
    info_.PlayShowHide(false, true);
    info_.SetShowHideTime(0.0f);
  }
}

void dmWorldMapMenuLayer::CloseInfo() {
  if (!info_.IsReady()) return;
  info_.ShowFrame(false);
  info_.ShowRowFrame(false);
  for (int i : {14, 15}) info_.PlayObject(i, 21);
  for (int i : {18, 19}) info_.PlayObject(i, 16);
}

// --- the stage window ---------------------------------------------------------

void dmWorldMapMenuLayer::OpenStageWindow() {
  if (!IsReady()) return;
  // The window was kept open without input. Only the input is given back, with no second opening;
  // if the opening still runs, StateOpening sees the cleared flag and enters the input state
  // itself.
  if (flags & kDmMenuKeepInput) {
    flags &= ~kDmMenuKeepInput;
    if (!InOpening()) state.Set(&dmWorldMapMenuLayer::StateInput);
    return;
  }
  // Cancel is the result until Input picks another, and busy stays set until the hint, the choice
  // or the close ends the window.
  result_ = kDmLayerResultCancel;
  flags |= kDmLayerBusy;
  zone_.lower = 0;
  if (!gmIsOnlinePlay()) {
    zone_.upper = kDmZoneRowCount;
    wrapInto(zone_.current, &zone_);
  } else {
    zone_.upper = 6;
    wrapInto(zone_.current % 6, &zone_);
  }
  dmMapZoneRow* row = CurrentRow();
  stage_.lower = 0;
  stage_.upper = row ? row->PanelCount() : 0;
  wrapInto(std::min(stage_.current, stage_.upper - 1), &stage_);
  SetLook((flags & kDmMenuLook1) ? 1 : 0);
  ShowInfo();
  if (row) {
    row->Highlight(stage_.current);
    row->RefreshMarks();
    if (row->IsReady()) row->Enter(false);
    // The row is placed directly at the panel's offset here, whereas MovePanel scrolls to it over
    // several frames.
    if (!row->IsReleased()) row->PlaceAt(dmMapZoneRowOffset(stage_.current, stage_.upper));
  }
  state.Set(&dmWorldMapMenuLayer::StateOpening);
}

void dmWorldMapMenuLayer::StateOpening() {
  const dmMapZoneRow* row = CurrentRow();
  if (row && row->IsReady() && row->IsAnimating()) return;
  // With the input withheld the layer goes idle, until OpenStageWindow clears the flag and enters
  // the input state.
  state.Set((flags & kDmMenuKeepInput) ? nullptr : &dmWorldMapMenuLayer::StateInput);
}

void dmWorldMapMenuLayer::CursorStep() {
  cue("Cursol");
  FollowCursor();
}

// A held direction repeats but stops at the ends; only a fresh press wraps. With five panels,
// holding down rests on panel 4, and pressing down again goes to panel 0. False means that nothing
// moved, so Input tries the rows next.
bool dmWorldMapMenuLayer::MovePanel(uint32_t repeat, uint32_t fresh) {
  const int32_t last = stage_.upper - 1;
  if (last < 0) return false;
  int32_t next = stage_.current;
  if (repeat & kUp) {
    if (stage_.current != stage_.lower || (fresh & kUp)) next = stage_.current == stage_.lower ? last : next - 1;
  } else if (repeat & kDown) {
    if (stage_.current != last || (fresh & kDown)) next = stage_.current == last ? stage_.lower : next + 1;
  } else {
    return false;
  }
  if (next == stage_.current) return false;
  stage_.previous = stage_.current;
  stage_.current = next;
  if (dmMapZoneRow* row = CurrentRow()) {
    row->Highlight(next);
    row->ScrollTo(dmMapZoneRowOffset(next, stage_.upper), kDmRowScrollFrames, kDmRowScrollStrength);
  }
  CursorStep();
  return true;
}

bool dmWorldMapMenuLayer::MoveRow(uint32_t repeat, uint32_t fresh) {
  const bool left = (repeat & kLeft) != 0;
  if (!left && !(repeat & kRight)) return false;
  const bool isFresh = (fresh & (left ? kLeft : kRight)) != 0;
  const int32_t size = zone_.upper - zone_.lower;
  int32_t r = zone_.current;
  bool found = false;
  // Steps over rows that cannot be selected, at most once round the range, and crosses an end only
  // on a fresh press. From row 0 a fresh left tries row 6, then 5 and so on. If the search comes
  // back to the current row, the press counts as handled but nothing changes.
  for (int32_t step = 0; step < size; ++step) {
    if (left) {
      if (r == zone_.lower) {
        if (!isFresh) break;
        r = zone_.upper - 1;
      } else {
        --r;
      }
    } else {
      if (r == zone_.upper - 1) {
        if (!isFresh) break;
        r = zone_.lower;
      } else {
        ++r;
      }
    }
    if (dmMapNodeSelectable(dmMapNodeOfRow(r))) {
      found = true;
      break;
    }
  }
  if (!found || r == zone_.current) return found;
  // Taken before zone_ moves, since CurrentRow follows zone_ and the old row still has to play its
  // leaving.
  dmMapZoneRow* old = CurrentRow();
  wrapInto(r, &zone_);
  dmMapZoneRow* row = CurrentRow();
  stage_.lower = 0;
  stage_.upper = row ? row->PanelCount() : 0;
  // Keeps the panel number where the new row allows it: panel 3 becomes panel 1 in a row of two,
  // and 0 in an empty row.
  stage_.current = std::max(0, std::min(stage_.current, stage_.upper - 1));
  if (old && old->IsReady()) old->Leave(!left);
  if (row) {
    row->Highlight(stage_.current);
    row->RefreshMarks();
    if (row->IsReady()) row->Enter(left);
    if (!row->IsReleased()) row->PlaceAt(dmMapZoneRowOffset(stage_.current, stage_.upper));
  }
  CursorStep();
  return true;
}

// Handles at most one action per call, in the order of the tests, and answers whether it used the
// input. A decide on a panel that cannot be chosen falls through to the other buttons. Cancel and
// ranking both go through StateClose, so only result_ tells them apart.
bool dmWorldMapMenuLayer::Input(uint32_t pressed, uint32_t repeat, uint32_t fresh, bool sub) {
  dmMapZoneRow* row = CurrentRow();
  if ((pressed & gsButtonDecide) && row && row->CanChoose(stage_.current)) {
    result_ = kDmMenuResultPlay;
    cue("Ok");
    state.Set(&dmWorldMapMenuLayer::StatePlay);
    return true;
  }
  if (pressed & gsButtonCancel) {
    result_ = kDmLayerResultCancel;
    cue("Cancel");
    state.Set(&dmWorldMapMenuLayer::StateClose);
    return true;
  }
  if (pressed & kRanking) {
    result_ = kDmMenuResultRanking;
    rankingBySub_ = sub ? 1 : 0;
    if (!sub && info_.IsReady())
      for (int i : {16, 17}) info_.PlayObject(i, 3);
    cue("Ok");
    state.Set(&dmWorldMapMenuLayer::StateClose);
    return true;
  }
  if (pressed & kLookToggle) {
    SetLook((flags & kDmMenuLook1) ? 0 : 1);
    return true;
  }
  if (MovePanel(repeat, fresh)) return true;
  return MoveRow(repeat, fresh);
}

void dmWorldMapMenuLayer::StateInput() {
  if (state.frame == 0) kyTraceState("world map input", "world map takes input: the stage window");
  // The sub pad is read only when the main pad did nothing; otherwise two actions in one frame
  // could overwrite each other's state and result.
  if (Input(aoPadMainPressed(), aoPadMainRepeat(), aoPadMainPressedAny(), false)) return;
  if (subPlays()) Input(aoPadSubPressed(), aoPadSubRepeat(), aoPadSubPressedAny(), true);
}

void dmWorldMapMenuLayer::StatePlay() {
  if (state.frame == 0)
    if (dmMapZoneRow* row = CurrentRow()) row->DecidePanel(stage_.current);
  // The + 1 counts the running frame: were the constant 30, the change would come at frame 29.
  if (state.frame + 1 >= kDmMenuPlayFrames) state.Set(&dmWorldMapMenuLayer::StateHint);
}

void dmWorldMapMenuLayer::StateHint() {
  if (state.frame == 1) {
    const bool special = info_.stage >= 18 && info_.stage <= 24;
    dmWorldMapOpenHint(&box_, special ? kSpecialHint : kStageHint);
  }
  // The box opens on frame 1, so frame 0 must be kept out: it has no box task yet and would pass
  // for an answered hint.
  if (state.frame < 1 || box_.BoxTask()) return;
  // A hint that could not be shown goes on into the stage, as its "yes".
  if (box_.Answer(0) != 0) {
    state.Set(&dmWorldMapMenuLayer::StateInput);
    return;
  }
  // Offline the window ends here, with result_ still saying play from Input; online the players
  // first choose their characters.
  if (!gmIsOnlinePlay()) {
    flags &= ~kDmLayerBusy;
    state.Set(nullptr);
    return;
  }
  state.Set(&dmWorldMapMenuLayer::StateCharChoice);
}

void dmWorldMapMenuLayer::StateCharChoice() {
  if (choice_.IsReady()) {
    choice_.Open(0, 2, gmCampaignValue[0] == 1 ? 1 : 0);
    choice_.FillNames();
  }
  if (info_.IsReady()) {
    for (int i : {14, 15}) info_.PlayObject(i, 21);
    for (int i : {18, 19}) info_.PlayObject(i, 16);
    for (int i : {20, 21}) info_.PlayObject(i, 5);
  }
  state.Set(&dmWorldMapMenuLayer::StateChoiceWait);
}

// Undoes what StateCharChoice did to the prompts, when the choice ends without a pick and the
// input resumes.
void dmWorldMapMenuLayer::RestorePrompts() {
  if (!info_.IsReady()) return;
  for (int i : {14, 15}) info_.PlayObject(i, 20);
  for (int i : {18, 19}) info_.PlayObject(i, 14);
  for (int i : {20, 21}) info_.PlayObject(i, 6);
}

void dmWorldMapMenuLayer::StateChoiceWait() {
  if (choice_.IsBusy()) return;
  const int32_t r = choice_.Result();
  if (r != 0 && r != 1) {
    RestorePrompts();
    state.Set(&dmWorldMapMenuLayer::StateInput);
    return;
  }
  const int16_t main = static_cast<int16_t>(gsMainPadIndex), sub = static_cast<int16_t>(gsSubPadIndex);
  // Answer 0 puts the main pad first, answer 1 the sub pad: with main 0 and sub 1, answer 1 stores
  // 1 and 0. The values after it are the same for both answers.
  gmStartValue[0] = r == 0 ? main : sub;
  gmStartValue[1] = r == 0 ? sub : main;
  gmGameFlags |= 0x1u;
  gmCampaignValue[0] = 0;
  gmCampaignValue[1] = 1;
  gmOnlinePlay = 1;
  gmCoopPairWord = 0x00010001u;
  flags &= ~kDmLayerBusy;
  state.Set(nullptr);
}

void dmWorldMapMenuLayer::StateClose() {
  if (state.frame == 0) {
    CloseInfo();
    if (dmMapZoneRow* row = CurrentRow(); row && row->IsReady()) row->Leave(false);
  }
  // Waits for every row, not just the current one, because a row left by an earlier move may still
  // be animating.
  for (int32_t n = 0; n < count_; ++n)
    if (Row(n)->IsReady() && Row(n)->IsAnimating()) return;
  flags &= ~kDmLayerBusy;
  state.Set(nullptr);
}

// --- parts -----------------------------------------------------------------------

void dmWorldMapMenuLayer::Update() {
  // A hidden layer does not step its state either, so its waits stand still until it is shown
  // again.
  if (IsReleased() || (flags & kDmLayerHidden)) return;
  StepState();
  if (ReachableRows() > 1) {
    // The arrows need five panels or more, and each goes out at its own end: with five panels,
    // panel 0 passes false and true, panel 4 true and false.
    const bool many = stage_.upper - stage_.lower >= 5;
    info_.SetArrows(many && stage_.current != stage_.lower, many && stage_.current != stage_.upper - 1);
  }
  for (int32_t n = 0; n < count_; ++n) Row(n)->Update();
  info_.Update();
  choice_.Update();
}

void dmWorldMapMenuLayer::Draw() {
  if (!IsReady() || (flags & kDmLayerDrawOff)) return;
  if (kyIsRenderThread(0)) {
    DrawRender();
    return;
  }
  const int32_t mode = dmLayoutCommandMode;
  const uint32_t key = dmLayoutCommandKey;
  dmLayoutCommandMode = 1;
  // Empties the shared draw list after each group, so that a group's draws are submitted under its
  // own key and not again under the next. The command mode and key are shared too, hence the
  // restore at the end.
  auto submit = [] {
    dmLayoutSortDrawList();
    dmLayoutSubmit();
    dmLayoutDrawCount = 0;
  };
  dmLayoutCommandKey = kDmMenuKeyInfo;
  info_.Draw();
  submit();
  dmLayoutCommandKey = kDmMenuKeyRows;
  for (int32_t n = 0; n < count_; ++n) Row(n)->Draw();
  submit();
  dmLayoutCommandKey = kDmMenuKeyChoice;
  choice_.Draw();
  submit();
  dmLayoutCommandKey = key;
  dmLayoutCommandMode = mode;
}

// This order, not the one in which Draw queued the groups, decides what is drawn first. The rows
// are clipped to the rectangle that Build stored; the scissor test goes off before the info
// window, the choice and the box, which would otherwise be cut to it as well.
void dmWorldMapMenuLayer::DrawRender() {
  dmLayoutSetOrtho();
  dmScissorApply();
  for (uint32_t key : {kDmMenuKeyRows, kDmMenuKeyOther}) {
    kyDrawExecute(key, 0, 0);
    kyDrawSortedFlush();
  }
  if (PlDevice* d = kyDevice()) plDeviceSetRenderState(d, PL_RS_SCISSORTESTENABLE, 0);
  dmLayoutSetOrtho();
  for (uint32_t key : {kDmMenuKeyInfo, kDmMenuKeyChoice, kDmMenuKeyBox}) {
    kyDrawExecute(key, 0, 0);
    kyDrawSortedFlush();
  }
}
