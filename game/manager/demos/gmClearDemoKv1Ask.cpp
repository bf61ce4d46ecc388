/*
 * Implements the two panels of the earlier campaign's result screen that take input. The prompt
 * plays its intro, holds until the button is pressed or the screen asks it to finish, then plays
 * out and releases itself. The retry question freezes the stage, lets the main pad move between
 * two answers, and on a retry waits for the player object to leave the view before it reports
 * done. The screen reads their answers afterwards through Choice and Selection.
 */
#include "game/manager/demos/gmClearDemoKv1.h"
#include "game/manager/effects/gmDeferred.h"
#include "game/manager/base/gmGameHooks.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/screens/gmResultFreeze.h"
#include "game/manager/screens/gmResultPanel.h"
#include "game/objects/gmObjSys.h"
#include "shell/aoPad.h"

namespace {

constexpr uint16_t kKv1ButtonY = 0x8000;
constexpr float kPromptHoldTime = 290.0f;

const GM_DEMO_ROW kKv1PromptRows[] = {
    {kGmKv1Language, 21, 0, 1, nullptr}, {kGmKv1Common, 5, 1, 0, nullptr}, {kGmKv1Common, 109, 0, 0, nullptr}};
const GM_DEMO_ROW kKv1RetryRows[] = {{kGmKv1Language, 16, 0, 1, nullptr}, {kGmKv1Language, 17, 0, 1, nullptr}};

}  // namespace

namespace gm::clear_demo {

// --- prompt ---------------------------------------------------------------------------

void CKv1PromptPanel::OnBuild() {
  choice_ = 0;
  BuildRows(kKv1PromptRows, nullptr);
}

void CKv1PromptPanel::OnSettled() {
  Unpause(0);
  Unpause(1);
  for (int32_t i = 0; i < 3; ++i) {
    if (layouts_[i].IsReady()) layouts_[i].flags &= ~er::script::kLayoutHidden;
  }
  SetState(PanelState(&CKv1PromptPanel::StIntro));
}

void CKv1PromptPanel::StIntro() {
  const er::script::CLayoutObject& l = layouts_[1];
  // A layout that is not ready counts as time 0 and keeps the intro waiting. Time 290 itself still
  // waits; the first value above it pauses all three layouts in their held pose.
  const float t = l.IsReady() && l.Tree() ? l.Tree()->time : 0.0f;
  if (t <= kPromptHoldTime) return;
  for (int32_t i = 0; i < 3; ++i) {
    if (layouts_[i].IsReady()) layouts_[i].flags |= er::script::kLayoutPaused;
  }
  SetState(PanelState(&CKv1PromptPanel::StWait));
}

void CKv1PromptPanel::StWait() {
  // A press counts only until the screen's finish request. Layout 2 is unpaused for a press alone,
  // so without one it stays still through the outro.
  if (!(flags_ & kGmKv1PromptFinish)) {
    if (!gmResultPressed(kKv1ButtonY, false)) return;
    choice_ = 1;
    Unpause(2);
  } else if (choice_) {
    Unpause(2);
  }
  SetState(PanelState(&CKv1PromptPanel::StOutro));
}

void CKv1PromptPanel::StOutro() {
  Unpause(0);
  Unpause(1);
  // Layout 1 alone decides when the outro is over.
  if (LayoutDone(1)) BeginReleaseChain();
}

void CKv1PromptPanel::Update() {
  TakeReleaseRequest();
  StepPanel();
  if (!PanelReady() || !layouts_[2].IsReady()) return;
  // Layout 2 is made to follow the root of layout 1, so its offset is copied again on every
  // update.
  const er::script::LAYOUT_POINT at = layouts_[1].RootPosition();
  er::script::CLayoutObject& l = layouts_[2];
  l.offsetX = at.x;
  l.offsetY = at.y;
  l.offsetZ = at.z;
  // Pausing around Evaluate applies the new offset without advancing the animation. Only the pause
  // bit is put back to its former value; other flags stay as Evaluate leaves them.
  const uint32_t paused = l.flags & er::script::kLayoutPaused;
  l.flags |= er::script::kLayoutPaused;
  l.Evaluate();
  l.flags = (l.flags & ~er::script::kLayoutPaused) | paused;
}

// --- retry question -------------------------------------------------------------------

void CKv1RetryPanel::OnBuild() { BuildRows(kKv1RetryRows, nullptr); }

void CKv1RetryPanel::OnSettled() {
  gmClearDemoKv1Freeze();
  flags_ |= kGmKv1RetryShown;
  for (int32_t i = 0; i < 2; ++i) {
    if (layouts_[i].IsReady()) layouts_[i].flags &= ~er::script::kLayoutHidden;
  }
  ShowSelection();
  SetState(PanelState(&CKv1RetryPanel::StInput));
}

// Time 1 shows an answer as chosen and 0 as not chosen. Selection 1 gives layout 0 time 1 and
// layout 1 time 0; selection 0 swaps them.
void CKv1RetryPanel::ShowSelection() {
  if (layouts_[0].IsReady()) layouts_[0].SetTime(selection_ == 1 ? 1.0f : 0.0f);
  if (layouts_[1].IsReady()) layouts_[1].SetTime(selection_ == 1 ? 0.0f : 1.0f);
}

void CKv1RetryPanel::StInput() {
  const uint32_t pressed = aoPadMainPressed();
  bool decided = false;
  // Confirm wins over cancel when both arrive together, and directions are read only when neither
  // does. Cancel also moves the selection to 0, so it ends as a refusal.
  if (pressed & gmClearDemoKv1ConfirmMask()) {
    gmResultCue("Ok");
    decided = true;
  } else if (pressed & gmClearDemoKv1CancelMask()) {
    gmResultCue("Cancel");
    selection_ = 0;
    decided = true;
  } else {
    const uint32_t dir = aoPadMainPressedAny();
    // Bit 0x1 selects retry and takes precedence over 0x2, which selects the other answer. The cue
    // sounds only on a real change.
    const uint8_t next = (dir & 0x1) ? 1 : (dir & 0x2) ? 0 : selection_;
    if (next != selection_) {
      gmResultCue("Cursol");
      selection_ = next;
    }
  }
  // Shown before the return below, so that a cancel is still seen moving the cursor.
  ShowSelection();
  if (!decided) return;
  GM_OBJ_WORK* p1 = gmPlayerObjects[0];
  // A refusal, or a missing player object, ends the panel at once; there is nobody to wait for.
  if (selection_ != 1 || !p1) return Finish();
  const GM_GAME_HOOKS& h = gmGameHooks();
  if (h.plySwitchState) h.plySwitchState(p1, 28);
  SetState(PanelState(&CKv1RetryPanel::StLeave));
}

void CKv1RetryPanel::StLeave() {
  // Fetched again on every run, so a player object that disappears meanwhile ends the wait instead
  // of leaving a stale pointer.
  GM_OBJ_WORK* p1 = gmPlayerObjects[0];
  if (!p1 || gmObjOutOfView(p1)) Finish();
}

void CKv1RetryPanel::Draw() {
  // Keeps the background black from the moment the panel settles until OnRelease drops the bit.
  if (flags_ & kGmKv1RetryShown) gmSetClearColor(0xFF000000u);
  DrawPanel();
}

}  // namespace gm::clear_demo
