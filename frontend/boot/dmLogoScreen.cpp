/*
 * Plays the boot notices, each as a small chain of states. A create function resets the players
 * and starts a dmLogoScreen, whose held state goes from waiting for the preload set through
 * fade-in and hold to fade-out; once the slot is empty, Run leaves the scene and deletes the
 * program. The pictures belong to the preload kinds, whose functions load and release them in
 * steps over repeated calls. States look their picture up afresh and keep their timings when it is
 * absent.
 */
#include "framework/kyPad.h"
#include "frontend/boot/dmLogoScreen.h"

#include <new>

#include "framework/kyMalloc.h"
#include "frontend/dmScreenState.h"
#include "shell/aoPad.h"
#include "shell/gsMain.h"
#include "shell/gsSeq.h"
#include "shell/gsSysSettings.h"
#include "shell/gsUserSetup.h"
#include "ui/dmFade.h"
#include "ui/dmLayoutClip.h"
#include "ui/dmPreload.h"
#include "ui/dmProgram.h"

namespace {

constexpr uint16_t kLogoPriority = 4096;
constexpr int kLogoFadeToWhite = 3;
constexpr uint32_t kLogoStartButton = 0x0010;

// Indexed by language: 2 and 5 have archives of their own, the other four share one.
const char* const kRatingArchives[6] = {
    "DEMO/LOGO/D_LOGO_ESRB_US.KYB", "DEMO/LOGO/D_LOGO_ESRB_US.KYB", "DEMO/LOGO/D_LOGO_ESRB_FR.KYB",
    "DEMO/LOGO/D_LOGO_ESRB_US.KYB", "DEMO/LOGO/D_LOGO_ESRB_US.KYB", "DEMO/LOGO/D_LOGO_ESRB_SP.KYB",
};

// The pictures by kind (15, 16, 17, 18), made by their preload kind.
dmPicture* gLogoPictures[4] = {};

// The index serves both gLogoPictures and gLogoScreens. Only dmLogoPicture checks for -1; the
// other callers pass kinds fixed in the code.
int pictureIndex(int kind) {
  switch (kind) {
    case kDmKindProductLogo: return 0;
    case kDmKindBootNotice2: return 1;
    case kDmKindBootNotice: return 2;
    case kDmKindLegal: return 3;
    default: return -1;
  }
}

// Kind 16 serves both the rating and the language screen. The rating row can stand for both
// because the kind functions use only its kind and slots.
const DM_LOGO_SCREEN_DESC& descOfKind(int kind) {
  switch (kind) {
    case kDmKindProductLogo: return kDmProductDesc;
    case kDmKindBootNotice2: return kDmRatingDesc;
    case kDmKindBootNotice: return kDmBootNoticeDesc;
    default: return kDmWarningDesc;
  }
}

template <int N>
dmPicture* logoPictureMake() {
  void* p = kyNew(sizeof(dmPictureN<N>));
  // Slot k plays track k of the layout.
  return p ? new (p) dmPictureN<N>(0) : nullptr;
}

void logoPictureDelete(dmPicture* picture) {
  if (!picture) return;
  // Mirrors logoPictureMake: the object was built by placement new in kyNew memory, so it is
  // destroyed by hand and given back through kyDelete.
  picture->~dmPicture();
  kyDelete(picture);
}

// --- the screen program and its states ------------------------------------------------------

class dmLogoScreen;
dmLogoScreen* gLogoScreens[4] = {};
int32_t gLogoSkipped = 0;

class dmLogoScreen final : public dmStateProgram<dmLogoScreen> {
 public:
  explicit dmLogoScreen(const DM_LOGO_SCREEN_DESC& d) : desc(d) { state.Set(&dmLogoScreen::Run); }
  ~dmLogoScreen() override {
    // Clearing the entry lets a later visit create this screen again.
    for (dmLogoScreen*& s : gLogoScreens)
      if (s == this) s = nullptr;
  }
  dmPicture* Picture() const { return dmLogoPicture(desc.kind); }

  const DM_LOGO_SCREEN_DESC desc;
  dmProgramSlot slot;

 private:
  void Run() {
    // The state runs its frame before the slot steps, so it still draws in the frame in which it
    // ends.
    if (slot.held) slot.held->Frame();
    dmProgramSlotStep(&slot);
    if (slot.held) return;
    gsSeqExit(0);
    gsSeqSwitch();
    // Must stay last, as no member may be touched after it.
    delete this;
  }
};

class dmLogoState : public dmScreenState {
 public:
  explicit dmLogoState(dmLogoScreen* s) : screen(s) {}

 protected:
  // A picture that gave up draws nothing.
  dmPicture* live() const {
    dmPicture* p = screen->Picture();
    return p && p->IsReady() ? p : nullptr;
  }
  void draw(bool advance) {
    dmPicture* p = live();
    if (!p) return;
    // Drawn before advancing, so the picture's starting position is seen for one frame.
    p->Draw();
    if (advance) p->Advance();
  }
  dmLogoScreen* screen;
};

class dmLogoFadeOut final : public dmLogoState {
 public:
  dmLogoFadeOut(dmLogoScreen* s, bool skipped) : dmLogoState(s), skipped_(skipped) {}
  void Enter() override {
    const DM_LOGO_SCREEN_DESC& d = screen->desc;
    dmFadeStart(kLogoFadeToWhite, 0, static_cast<float>(skipped_ ? d.fadeOutSkipped : d.fadeOut));
    // Of the screen rows only the product logo's has a holdMin of 0 or more. Its picture moves on
    // once here and then stands still through the fade, because its advanceInFade is 0.
    if (d.holdMin >= 0)
      if (dmPicture* p = live()) p->Advance();
  }
  void Frame() override { draw(screen->desc.advanceInFade != 0); }
  // Null ends the chain. A missing fade task counts as finished, otherwise the screen would wait
  // for ever.
  dmSubProgram* Step() override { return !dmFadeTask() || dmFadeIsDone() ? nullptr : this; }
  void Leave() override {
    // Takes the picture even when it is not ready, unlike live(). It can outlast this screen, so
    // the slots enabled by the fade-in are switched off again.
    dmPicture* p = screen->Picture();
    if (!p) return;
    for (int k = 0; k < p->Count(); ++k) {
      p->Enable(k) = 0;
      dmClipAdvance(p->Clip(k), 0);
    }
    dmPictureClearInstances(p);
  }

 private:
  bool skipped_;
};

class dmLogoHold final : public dmLogoState {
 public:
  using dmLogoState::dmLogoState;
  void Frame() override {
    draw(true);
    ++count_;
  }
  dmSubProgram* Step() override {
    const DM_LOGO_SCREEN_DESC& d = screen->desc;
    // Frame has already counted this frame. For the product logo (holdMin 30, hold 120) a press is
    // heeded from count 30, and one at count 120 still counts as a skip because this test comes
    // first. Rows with holdMin -1 never look at the pad.
    if (d.holdMin >= 0 && count_ >= d.holdMin && aoPadFindPressed(gsButtonDecide | kLogoStartButton) >= 0) {
      gLogoSkipped = 1;
      return new dmLogoFadeOut(screen, true);
    }
    return count_ >= d.hold ? static_cast<dmSubProgram*>(new dmLogoFadeOut(screen, false)) : this;
  }

 private:
  int32_t count_ = 0;
};

class dmLogoFadeIn final : public dmLogoState {
 public:
  using dmLogoState::dmLogoState;
  void Enter() override {
    dmFadeStart(screen->desc.fadeInKind, 0, static_cast<float>(screen->desc.fadeIn));
    dmPicture* p = screen->Picture();
    if (!p) return;
    for (int k = 0; k < p->Count(); ++k) {
      p->Enable(k) = 1;
      dmClipAdvance(p->Clip(k), 0);
    }
  }
  void Frame() override { draw(screen->desc.advanceInFade != 0); }
  dmSubProgram* Step() override { return dmFadeIsDone() ? static_cast<dmSubProgram*>(new dmLogoHold(screen)) : this; }
  void Leave() override { dmFadeRetire(); }
};

class dmLogoWaitPreload final : public dmLogoState {
 public:
  using dmLogoState::dmLogoState;
  void Enter() override {
    if (dmPreloadIface* p = dmPreloaderGet()) p->StartSet(screen->desc.preloadSet);
  }
  dmSubProgram* Step() override {
    // Without a preloader nothing could report the set as ready, so the screen moves on at once.
    dmPreloadIface* p = dmPreloaderFind();
    return !p || p->IsSetReady(screen->desc.preloadSet) ? static_cast<dmSubProgram*>(new dmLogoFadeIn(screen)) : this;
  }
};

void logoScreenCreate(const DM_LOGO_SCREEN_DESC& desc) {
  gsMainPadIndex = -1;
  gsSubPadIndex = -1;
  gsUserResetAll();
  // Only the product logo clears the flag, so its answer survives the screens that follow.
  if (desc.holdMin >= 0) gLogoSkipped = 0;
  const int i = pictureIndex(desc.kind);
  // Scenes 10 and 11 share kind 16 and therefore one entry: while the program of either lives, the
  // other is not created.
  if (gLogoScreens[i]) return;
  dmLogoScreen* s = new (kLogoPriority) dmLogoScreen(desc);
  if (!s) {
    // Without a program the scene ends at once.
    gsSeqExit(0);
    gsSeqSwitch();
    return;
  }
  gLogoScreens[i] = s;
  // A state that cannot be allocated leaves the slot empty: the program
  // then ends in its first run.
  s->slot.held = new dmLogoWaitPreload(s);
  // The first state is put into the slot by hand, so its Enter is called by hand too.
  if (s->slot.held) s->slot.held->Enter();
}

// --- the kinds -----------------------------------------------------------------------------------

template <int Kind>
void kindLoad() {
  const char* archive = dmLogoArchive(descOfKind(Kind));
  if (!archive) return;
  const int i = pictureIndex(Kind);
  // Made on the first call; later calls find it and carry on loading, one LoadStep each, until it
  // is settled.
  if (!gLogoPictures[i]) gLogoPictures[i] = descOfKind(Kind).slots == 1 ? logoPictureMake<1>() : logoPictureMake<2>();
  if (gLogoPictures[i] && !gLogoPictures[i]->Settled()) gLogoPictures[i]->LoadStep(archive);
}

template <int Kind>
int kindReady() {
  if (!dmLogoArchive(descOfKind(Kind))) return 1;
  dmPicture* p = gLogoPictures[pictureIndex(Kind)];
  // Settled covers a failed load as well, so a missing archive does not hold up the screen waiting
  // for this set.
  return p && p->Settled() ? 1 : 0;
}

template <int Kind>
void kindRelease() {
  dmPicture*& p = gLogoPictures[pictureIndex(Kind)];
  if (!p) return;
  // Each call does one release step and returns; the delete comes on a later call, and only then
  // does kindGone answer 1.
  if (!p->IsReleased()) {
    p->ReleaseStep();
    return;
  }
  logoPictureDelete(p);
  p = nullptr;
}

template <int Kind>
int kindGone() {
  return gLogoPictures[pictureIndex(Kind)] ? 0 : 1;
}

template <int Kind>
void kindOps(DM_PRELOAD_KIND* out) {
  *out = DM_PRELOAD_KIND{kindLoad<Kind>, kindReady<Kind>, kindRelease<Kind>, kindGone<Kind>};
}

}  // namespace

const char* dmRatingArchive(int language) {
  return dmLanguagePath(kRatingArchives, language);
}

const char* dmLogoArchive(const DM_LOGO_SCREEN_DESC& desc) {
  switch (desc.kind) {
    case kDmKindProductLogo: return kDmProductArchive;
    case kDmKindBootNotice2: return dmRatingArchive(gsLanguage);
    case kDmKindLegal: return kDmWarningArchive;
    // The first boot notice (kind 17) ends here: with no archive kindLoad makes no picture and
    // kindReady answers 1.
    default: return nullptr;
  }
}

void dmWarningScreen(void*) {
  logoScreenCreate(kDmWarningDesc);
}
void dmRatingLogo(void*) {
  logoScreenCreate(kDmRatingDesc);
}
void dmProductLogo(void*) {
  logoScreenCreate(kDmProductDesc);
}
void dmLanguageNotice(void*) {
  logoScreenCreate(kDmLanguageNoticeDesc);
}
void dmBootNotice(void*) {
  logoScreenCreate(kDmBootNoticeDesc);
}

dmPicture* dmLogoPicture(int kind) {
  const int i = pictureIndex(kind);
  return i >= 0 ? gLogoPictures[i] : nullptr;
}

int dmLogoScreenRunning(int scene) {
  // Compares scenes rather than entries, since scenes 10 and 11 use the same entry.
  for (dmLogoScreen* s : gLogoScreens)
    if (s && s->desc.scene == scene) return 1;
  return 0;
}

int dmProductLogoSkipped() {
  return gLogoSkipped;
}

void dmLogoPreloadOps(int kind, DM_PRELOAD_KIND* out) {
  // Turns the run-time kind into the matching template instance; an unknown kind gets an empty
  // record.
  switch (kind) {
    case kDmKindProductLogo: kindOps<kDmKindProductLogo>(out); break;
    case kDmKindBootNotice2: kindOps<kDmKindBootNotice2>(out); break;
    case kDmKindBootNotice: kindOps<kDmKindBootNotice>(out); break;
    case kDmKindLegal: kindOps<kDmKindLegal>(out); break;
    default: *out = DM_PRELOAD_KIND{}; break;
  }
}
