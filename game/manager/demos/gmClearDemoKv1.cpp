/*
 * Runs the result screen of the earlier campaign as a chain of states over five panels. Play mode
 * picks the result panel: mode 0 gets the tally and prompt, mode 1 the time and the retry
 * question, while a start in mode 1 skips the results and fades straight to the question. The
 * states start, fade and release the panels, which are updated and drawn together each time. All
 * paths meet in StReleasePanels, which hands over to the frame's own release, and OnIdle then
 * reports the outcome through gmMainStatus.
 */
#include "game/manager/demos/gmClearDemoKv1.h"

#include <new>

#include "game/manager/demos/gmDemoHolder.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/play/gmSound.h"
#include "game/manager/base/gmGameGlobals.h"
#include "shell/gsSysSettings.h"
#include "ui/dmFade.h"

uint16_t gmActIndex = 0xFFFF;

namespace {

constexpr int32_t kKv1Languages = 6;
constexpr float kKv1FadeFrames = 32.0f;
// Fade kinds: in from black, out to black, out to white.
constexpr int kFadeInBlack = 0;
constexpr int kFadeOutBlack = 1;
constexpr int kFadeOutWhite = 3;

const char* kv1ResultFile0() { return "G_COM/CPIT/CPIT_KV1_RESULT.KYB"; }
const char* kv1ResultFile1() {
  static const char* const kPaths[kKv1Languages] = {
      "G_COM/CPIT/CPIT_KV1_RESULT_JP.KYB", "G_COM/CPIT/CPIT_KV1_RESULT_US.KYB", "G_COM/CPIT/CPIT_KV1_RESULT_FR.KYB",
      "G_COM/CPIT/CPIT_KV1_RESULT_IT.KYB", "G_COM/CPIT/CPIT_KV1_RESULT_GE.KYB", "G_COM/CPIT/CPIT_KV1_RESULT_SP.KYB"};
  return gsLanguage >= 0 && gsLanguage < kKv1Languages ? kPaths[gsLanguage] : nullptr;
}

const GM_DEMO_PATH_FN kKv1ResultPaths[] = {kv1ResultFile0, kv1ResultFile1};
// Panel tables name rows 2 and 4 by number, as kGmKv1Common and kGmKv1Language, and the list below
// names rows 3 and 5 as textures. Moving a row means changing those numbers too.
const GM_DEMO_FILE_ENTRY kKv1ResultEntries[] = {{0, -1}, {1, -1}, {0, 0}, {0, 1}, {1, 0}, {1, 1}};
const int32_t kKv1ResultTex[] = {3, 5};
const GM_DEMO_KIND kKv1ResultKind = {kKv1ResultPaths, 2, kKv1ResultEntries, 6, kKv1ResultTex, 2, nullptr, 0};

alignas(gm::clear_demo::CClearDemoKv1) unsigned char gKv1Storage[sizeof(gm::clear_demo::CClearDemoKv1)];
gm::clear_demo::CClearDemoKv1* gKv1Screen = nullptr;

void kv1Fade(int kind) { dmFadeStart(kind, 0, kKv1FadeFrames); }

}  // namespace

namespace gm::clear_demo {

CClearDemoKv1::CClearDemoKv1() : CDemoScreen(&kKv1ResultKind) {}

void CClearDemoKv1::Release() {
  // Before loading is complete the request is ignored; afterwards it only sets the cancel in
  // motion, and the states do the releasing.
  if (flags_ & kGmDemoLoaded) Cancel();
}

void CClearDemoKv1::StartMode(int32_t mode) {
  if (flags_ & kGmDemoStarted) return;
  Start();
  if (mode == 1 && (flags_ & kGmDemoStarted)) flags_ |= kGmKv1Mode1;
}

void CClearDemoKv1::Finish() {
  if (flags_ & kGmDemoStarted) flags_ |= kGmDemoFinish;
}

// Visits the panels in a fixed order, which is therefore also their update and draw order, with
// the retry question last. Panels the current play mode does not use are visited too.
template <class F>
void CClearDemoKv1::ForPanels(F f) {
  CElement* panels[5] = {&title_, &tally_, &time_, &prompt_, &retry_};
  for (CElement* p : panels) f(*p);
}

void CClearDemoKv1::OnBuilt() {
  // Remembers that the screen got as far as its panels, so that OnIdle reports an end.
  ran_ = true;
  SetState(static_cast<State>(&CClearDemoKv1::StChoose));
}

void CClearDemoKv1::StChoose() {
  heading_ = &title_;
  // Stays null in play modes other than 0 and 1, which is why later states test it before use.
  result_ = nullptr;
  const CPanelMedia media = Media();
  if (gmPlayMode == 0) {
    result_ = &tally_;
    prompt_.Build(media);
  } else if (gmPlayMode == 1) {
    result_ = &time_;
    // Preselects retry on every run, since the panel keeps the answer of the last one.
    retry_.SetSelection(1);
    retry_.Build(media);
  }
  heading_->Build(media);
  if (result_) result_->Build(media);
  SetState(static_cast<State>(&CClearDemoKv1::StWaitPanels));
}

void CClearDemoKv1::StWaitPanels() {
  // No panel starts until all five have settled, and a cancel is not acted on before that either.
  bool settled = true;
  ForPanels([&](CElement& p) { settled = settled && p.Settled(); });
  if (!settled) return;
  if (Cancelled()) return SetState(static_cast<State>(&CClearDemoKv1::StReleasePanels));
  // Heading and result are built by now but not started; StRetry releases them.
  if (flags_ & kGmKv1Mode1) return SetState(static_cast<State>(&CClearDemoKv1::StMode1Fade));
  const CPanelMedia media = Media();
  heading_->Start(media);
  if (result_) result_->Start(media);
  if (gmClearDemoPromptShown()) prompt_.Start(media);
  gmSoundPlayClearJingle1();
  SetState(static_cast<State>(&CClearDemoKv1::StResults));
}

void CClearDemoKv1::StResults() {
  if (Cancelled()) return SetState(static_cast<State>(&CClearDemoKv1::StReleasePanels));
  // The prompt is not waited for: once heading and result are done the screen moves on, whether or
  // not the button was pressed.
  if (!heading_->IsDone() || (result_ && !result_->IsDone())) return;
  // Sends the prompt into its outro; from then on it takes no press, so the choice is settled
  // before the fade ends.
  if (prompt_.IsStarted()) prompt_.FinishWait();
  kv1Fade((gmMainStatus & kGmStSpecialRing) ? kFadeOutWhite : kFadeOutBlack);
  SetState(static_cast<State>(&CClearDemoKv1::StFadeOut));
}

void CClearDemoKv1::StFadeOut() {
  if (Cancelled()) return SetState(static_cast<State>(&CClearDemoKv1::StReleasePanels));
  if (!dmFadeIsDone()) return;
  // Read before StReleasePanels, while the prompt still holds its answer.
  if (prompt_.Choice()) gmMainStatus |= kGmStKv1NextStage;
  SetState(static_cast<State>(gmPlayMode == 1 ? &CClearDemoKv1::StRetry : &CClearDemoKv1::StReleasePanels));
}

void CClearDemoKv1::StMode1Fade() {
  if (Frame() == 0) kv1Fade(kFadeOutBlack);
  if (dmFadeIsDone()) SetState(static_cast<State>(&CClearDemoKv1::StRetry));
}

void CClearDemoKv1::StRetry() {
  // Runs once, with the screen black: the result panels go, then the fade-in uncovers the question
  // alone.
  if (Frame() == 0) {
    heading_->Release();
    if (result_) result_->Release();
    prompt_.Release();
    kv1Fade(kFadeInBlack);
    retry_.Start(Media());
  }
  // Both must be over, so an answer given during the fade-in does not cut it short.
  if (!dmFadeIsDone() || !retry_.IsDone()) return;
  SetState(static_cast<State>(&CClearDemoKv1::StRetryFadeOut));
}

void CClearDemoKv1::StRetryFadeOut() {
  if (Frame() == 0) kv1Fade(kFadeOutBlack);
  if (dmFadeIsDone()) SetState(static_cast<State>(&CClearDemoKv1::StReleasePanels));
}

void CClearDemoKv1::StReleasePanels() {
  // Release is requested on the first run only; later runs just poll until the slowest panel is
  // done.
  if (Frame() == 0) ForPanels([](CElement& p) { p.Release(); });
  bool released = true;
  ForPanels([&](CElement& p) { released = released && p.IsReleased(); });
  if (!released) return;
  heading_ = result_ = nullptr;
  // Must come after the last panel is released, because the panels were built from Media(), which
  // points at this screen's files and texture lists.
  BeginRelease();
}

void CClearDemoKv1::UpdateLayouts() {
  ForPanels([](CElement& p) { p.Update(); });
}

void CClearDemoKv1::DrawExtra() {
  ForPanels([](CElement& p) { p.Draw(); });
}

void CClearDemoKv1::OnIdle() {
  // Cleared ahead of the early return, so that a run released before its panels existed leaves no
  // mode behind.
  flags_ &= ~kGmKv1Mode1;
  if (!ran_) return;  // released before it was started: no end to report
  ran_ = false;
  // With the special-ring bit up on stage 29 this gives 29; without it, 0xFFFF.
  gmActIndex = (gmMainStatus & kGmStSpecialRing) ? static_cast<uint16_t>(gmStageNo) : uint16_t{0xFFFF};
  gmMainStatus |= kGmStResultDone;
  // The play mode has to be tested as well: the selection defaults to 1, so a play mode 0 run that
  // never asked would otherwise restart the act.
  if (retry_.Selection() == 1 && gmPlayMode == 1) gmMainStatus |= kGmStRestart;
}

}  // namespace gm::clear_demo

gm::clear_demo::CClearDemoKv1* gmClearDemoKv1Screen() {
  if (!gKv1Screen) gKv1Screen = new (gKv1Storage) gm::clear_demo::CClearDemoKv1();
  return gKv1Screen;
}

void gmClearDemoKv1Destroy() {
  if (!gKv1Screen) return;
  gKv1Screen->~CClearDemoKv1();
  gKv1Screen = nullptr;
}

gm::CDemoScreen* gmClearDemoKv1Get() { return gmClearDemoKv1Screen(); }

const char* gmClearDemoKv1Path(int32_t file) {
  // The result is also null for file 1 when the language is outside 0 to 5.
  return file >= 0 && file < kKv1ResultKind.fileCount ? kKv1ResultKind.paths[file]() : nullptr;
}
