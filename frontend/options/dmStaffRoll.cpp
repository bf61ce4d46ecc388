/*
 * Runs the credits roll as a chain of stages and holds the files it shows. The files code loads
 * the staff list and the textures one poll at a time into gFiles, which the pages read. A roll
 * lives in gRoll with its drawer in gDrawer: the start stage waits for kind 7, mode 1 adds a
 * fade-in, pages follow one by one, and an end stage closes it. Each frame the program runs the
 * stage's Frame, which queues the drawing, then its Step, which picks the next stage. The files
 * are only released once the roll has gone.
 */
#include "frontend/options/dmStaffRoll.h"

#include "framework/kyDebug.h"
#include "framework/kyPad.h"
#include "framework/kyRender.h"
#include "frontend/boot/dmTitleSound.h"
#include "frontend/dmScreenState.h"
#include "shell/gsSysSettings.h"
#include "ui/dmArchivePoll.h"
#include "ui/dmDeferred.h"
#include "ui/dmFade.h"
#include "ui/dmKitHooks.h"
#include "ui/dmPreload.h"
#include "ui/dmProgram.h"

// --- kind 13: the files --------------------------------------------------------------------

namespace {

constexpr uint16_t kStaffRollPriority = 0x3000;
constexpr uint16_t kStaffSkipButton = 0x10;
// Half of the 960 x 720 frame, so mode 1 pages sit in the middle of the screen.
constexpr float kMenuCentreX = 480.0f;
constexpr float kMenuCentreY = 360.0f;

struct dmStaffFiles {
  // Both holders are set up, even the list's, which never loads a texture, because releaseArchive
  // decides by holder.state for either archive.
  dmStaffFiles() {
    dmTexHolderInit(&list.holder);
    dmTexHolderInit(&textures.holder);
  }
  dmTexArchive list;      // the staff list, read as it is
  dmTexArchive textures;  // the texture archive and its texture list
  // The two failure marks stop further polls and count as ready, so a missing file cannot hold up
  // the preload.
  int32_t listFailed = 0;
  int32_t texturesFailed = 0;
  // Filled from list.buffer once the list has been checked, and emptied before that buffer is
  // freed.
  DM_STAFF_LIST view{};
};

dmStaffFiles* gFiles = nullptr;

// One poll per call: negative is final, 0 means ask again next call, anything else means the
// buffer has arrived. A refused list keeps its buffer, so the first test ends the polling in that
// case too.
void loadList(dmStaffFiles* f) {
  if (f->list.buffer || f->listFailed) return;
  const int got = dmArchiveHolderPollPlain(&f->list, kDmStaffListFile);
  if (got < 0) {
    f->listFailed = 1;
    kyDebugPrintf("%s is missing: the staff roll has no pages.\n", kDmStaffListFile);
    return;
  }
  if (got == 0) return;
  if (!dmStaffListOpen(static_cast<const uint8_t*>(f->list.buffer), f->list.size, &f->view))
    kyDebugPrintf("%s is no staff list or does not fit its size: the staff roll has no pages.\n", kDmStaffListFile);
}

// Works in two phases over many calls: first the archive is polled in, then the texture holder is
// stepped until it is loaded. The call that receives the archive returns at once, so the holder
// gets its first step on a later call.
void loadTextures(dmStaffFiles* f) {
  if (f->texturesFailed) return;
  DM_TEX_HOLDER& tex = f->textures.holder;
  if (!f->textures.buffer) {
    const int got = dmArchiveHolderPoll(&f->textures, kDmStaffTextureArchive);
    if (got < 0) f->texturesFailed = 1;  // the poll said why
    return;
  }
  if (tex.state == kDmTexLoaded) return;
  // Taken before dmTexHolderLoad, which moves the state on. Only the first step can tell an
  // archive without textures, by finding no texList after it.
  const bool starting = tex.state == kDmTexEmpty || tex.state == kDmTexReleased;
  dmTexHolderLoad(&tex, static_cast<const KY_ARCHIVE*>(f->textures.buffer));
  if (starting && !tex.list.texList) {
    kyDebugPrintf("%s has no usable texture bundle: the staff roll draws nothing.\n", kDmStaffTextureArchive);
    // The holder goes back to its initial state before the buffer is freed, so a later
    // releaseArchive finds no textures to release.
    dmTexHolderInit(&tex);
    dmArchiveHolderFree(&f->textures);
    f->texturesFailed = 1;
  }
}

// Moves one archive towards empty and returns true once buffer, request and textures are all gone;
// until then it has to be called again. The state is read afresh at each step, so one call may
// pass through several of them.
bool releaseArchive(dmTexArchive* a) {
  DM_TEX_HOLDER& tex = a->holder;
  // A list still loading is loaded to the end first.
  if (tex.state == kDmTexLoading) dmTexHolderLoad(&tex, static_cast<const KY_ARCHIVE*>(a->buffer));
  if (tex.state == kDmTexLoaded || tex.state == kDmTexReleasing) dmTexHolderRelease(&tex);
  // The buffer goes last, since the texture holder is loaded and stepped from it.
  if (tex.state == kDmTexEmpty || tex.state == kDmTexReleased) dmArchiveHolderFree(a);
  return (tex.state == kDmTexEmpty || tex.state == kDmTexReleased) && !a->buffer && !a->request;
}

}  // namespace

// Safe to repeat: the holder is made once and each call moves both loads on by one step, so it has
// to be called until dmStaffFilesReady returns 1.
void dmStaffFilesCreate() {
  if (!gFiles) gFiles = new dmStaffFiles();
  loadList(gFiles);
  loadTextures(gFiles);
}

int dmStaffFilesReady() {
  if (!gFiles) return 0;
  const bool list = gFiles->listFailed || (gFiles->list.buffer && !gFiles->list.request);
  const bool textures = gFiles->texturesFailed || gFiles->textures.holder.state == kDmTexLoaded;
  return list && textures ? 1 : 0;
}

// Also called until done. The view is emptied first, so that a caller of dmStaffFilesList gets no
// pages rather than a view of a freed buffer.
void dmStaffFilesRelease() {
  if (!gFiles) return;
  // A roll still reads the files: it is sent to its end and they wait.
  if (!dmStaffRollMenuGone()) {
    dmStaffRollResetStage();
    return;
  }
  gFiles->view = DM_STAFF_LIST{};
  // Both results are stored before they are tested, so the textures advance even while the list is
  // still waiting.
  const bool list = releaseArchive(&gFiles->list);
  const bool textures = releaseArchive(&gFiles->textures);
  if (!list || !textures) return;
  delete gFiles;
  gFiles = nullptr;
}

int dmStaffFilesGone() {
  return gFiles ? 0 : 1;
}

// Create and release each do one step per call; isReady and isReleased tell when to stop calling
// them.
void dmStaffRollPreloadOps(DM_PRELOAD_KIND* kind) {
  kind->create = dmStaffFilesCreate;
  kind->isReady = dmStaffFilesReady;
  kind->release = dmStaffFilesRelease;
  kind->isReleased = dmStaffFilesGone;
}

DM_STAFF_LIST dmStaffFilesList() {
  return gFiles ? gFiles->view : DM_STAFF_LIST{};
}

dmTexArchive* dmStaffFilesTextures() {
  return gFiles ? &gFiles->textures : nullptr;
}

// --- kind 7 ----------------------------------------------------------------------------------

namespace {

// At most one of the two is set, because requestMenuKind drops the opposite program before it
// makes its own.
dmPreloadKindProg* gMenuLoad = nullptr;
dmPreloadKindProg* gMenuRelease = nullptr;

void dropProgram(dmPreloadKindProg** p) {
  if (!*p) return;
  dmPreloadKindProgramDelete(*p);
  *p = nullptr;
}

// One direction of kind 7: the program that steps it (action until test)
// and the one of the other direction, which it replaces.
void requestMenuKind(bool load) {
  DM_PRELOAD_KIND k{};
  dmPreloadKindProg** mine = load ? &gMenuLoad : &gMenuRelease;
  // A repeated request keeps the program already running. Dropping the opposite one first prevents
  // kind 7 from being created and released in turns.
  if (!dmPreloadDescribe(kDmKindMainMenu, &k) || *mine) return;
  dropProgram(load ? &gMenuRelease : &gMenuLoad);
  *mine = load ? dmPreloadKindProgram(k.create, k.isReady, kDmPreloadLoadPriority)
               : dmPreloadKindProgram(k.release, k.isReleased, kDmPreloadReleasePriority);
}

// Has to be polled after a request: besides answering, it deletes the finished program, and until
// then the same direction cannot be requested anew.
int menuKindDone(bool load) {
  DM_PRELOAD_KIND k{};
  int (*test)() = nullptr;
  if (dmPreloadDescribe(kDmKindMainMenu, &k)) test = load ? k.isReady : k.isReleased;
  if (!test) return 1;
  if (!test()) return 0;
  dropProgram(load ? &gMenuLoad : &gMenuRelease);
  return 1;
}

}  // namespace

void dmStaffRollPreload() {
  requestMenuKind(true);
}

int dmStaffRollIsLoaded() {
  return menuKindDone(true);
}

void dmStaffRollRelease7() {
  requestMenuKind(false);
}

int dmStaffRollIsReleased7() {
  return menuKindDone(false);
}

// --- the drawer ------------------------------------------------------------------------------

namespace {

// The hook is optional; without one no invite is ever pending.
int invitePending() {
  const DM_KIT_HOOKS& h = dmKitHooks();
  return h.invitePending && h.invitePending() ? 1 : 0;
}

void drawQuad(void* user, const DM_STAFF_QUAD& q) {
  dmTexArchiveDrawImage(static_cast<const dmTexArchive*>(user), q.picture, q.color, q.x, q.y, q.w, q.h, q.u, q.v, q.uw,
                        q.vh);
}

// Turns the current page into render-thread draws. The page stage switches it on and off through
// enabled, and its mode decides the background and where pages sit.
class dmStaffDrawer {
 public:
  explicit dmStaffDrawer(int32_t mode) : mode_(mode) {}
  virtual ~dmStaffDrawer() = default;

  // Mode 1: the frame is cleared to black.
  virtual void Background() {
    if (!enabled || mode_ != 1) return;
    dmDeferredCallPushTask(kDmStaffPageDrawPriority, [] {
      kyRenderClearColorSet(KY_COLOR_BYTES{0, 0, 0, 0xff});
    });
  }
  // The page: centred in mode 1, where its record says in mode 0.
  virtual void DrawLine(uint32_t line, int32_t frames) {
    if (!enabled) return;
    DM_STAFF_PAGE page{dmStaffFilesList(), line, mode_, frames, kMenuCentreX, kMenuCentreY, gsRegion};
    if (mode_ == 0) {
      DM_STAFF_LINE record;
      dmStaffListLine(&page.list, line, &record);
      dmStaffLinePosition(record, &page.x, &page.y);
    } else if (!invitePending()) {
      // A fade still running is finished at once.
      if (DM_FADE* fade = dmFadeRecord(); fade && !dmFadeIsDone()) fade->elapsed = fade->length;
    }
    // Without a texture archive nothing is queued and drawnFrame stays 0.
    dmTexArchive* textures = dmStaffFilesTextures();
    if (!textures) return;
    drawn = page;
    drawnFrame = 1;
    // The page is captured by value, so later frames cannot change a queued draw. The textures go
    // in as a pointer, so the archive has to outlive that draw.
    dmDeferredCallPushTask(kDmStaffPageDrawPriority, [page, textures] { dmStaffPageLayout(page, drawQuad, textures); });
  }

  int32_t enabled = 0;
  DM_STAFF_PAGE drawn{};
  int32_t drawnFrame = 0;  // 1 when the last frame queued a page

 private:
  int32_t mode_;
};

dmStaffDrawer* gDrawer = nullptr;

// --- the roll and its stages ----------------------------------------------------------------------

class dmStaffRollProgram;
dmStaffRollProgram* gRoll = nullptr;

// Base of the stages. Step returns this to stay, another stage to move on, or null to end the
// roll.
class dmStaffStage : public dmScreenState {
 public:
  explicit dmStaffStage(dmStaffRollProgram* r) : roll(r) {}
  virtual DM_STAFF_STAGE Kind() const = 0;

 protected:
  dmStaffRollProgram* roll;
};

class dmStaffRollProgram final : public dmStateProgram<dmStaffRollProgram> {
 public:
  explicit dmStaffRollProgram(int32_t m);
  ~dmStaffRollProgram() override;

  // The cast holds because only dmStaffStage objects are ever put into the slot.
  dmStaffStage* Held() const { return static_cast<dmStaffStage*>(stage_.held); }
  // The end stage of the mode now (its Exit and Enter run); deferred while
  // the stage itself runs.
  void Reset();
  // The first page, or the end when the list has none.
  dmSubProgram* PageOrEnd(uint32_t n);
  dmSubProgram* EndStage();

  const int32_t mode;
  const int32_t soundReady;  // the title sound was ready when the roll was made

 private:
  void Run();
  dmProgramSlot stage_;
  // Set only while the stage's Frame runs; Reset then leaves resetPending_ for Run instead of
  // replacing a stage that is still executing.
  int32_t running_ = 0;
  int32_t resetPending_ = 0;
};

// End of mode 0: gives back the kind 7 that dmStaffStart asked for and keeps the roll alive until
// its release is complete.
class dmStaffEnd0 final : public dmStaffStage {
 public:
  using dmStaffStage::dmStaffStage;
  DM_STAFF_STAGE Kind() const override { return kDmStaffStageEnd0; }
  void Enter() override {
    if (gDrawer) gDrawer->enabled = 0;
    dmStaffRollRelease7();
    dmTitleMusicStop(0);
  }
  dmSubProgram* Step() override { return dmStaffRollIsReleased7() ? nullptr : this; }
};

// End of mode 1: fades out together with the music. Kind 7 is not released here, because the menu
// follows.
class dmStaffEnd1 final : public dmStaffStage {
 public:
  using dmStaffStage::dmStaffStage;
  DM_STAFF_STAGE Kind() const override { return kDmStaffStageEnd1; }
  void Enter() override {
    if (!invitePending()) dmFadeStart(1, 0, static_cast<float>(kDmStaffFadeFrames));
    dmTitleMusicStop(kDmStaffFadeFrames);
  }
  dmSubProgram* Step() override { return dmFadeIsDone() ? nullptr : this; }
  void Leave() override {
    // With an invite pending, the fade record and the music are left as they are.
    if (invitePending()) return;
    dmFadeRetire();
    if (roll->soundReady) dmTitleMusicPlayCue(kDmStaffBackMusic);
  }
};

// Shows one page for its time. Frame draws before Step counts, so a page with time 3 is drawn with
// frames 0, 1 and 2, and the third Step moves on.
class dmStaffPageStage final : public dmStaffStage {
 public:
  dmStaffPageStage(dmStaffRollProgram* r, uint32_t n) : dmStaffStage(r), n_(n) {}
  DM_STAFF_STAGE Kind() const override { return kDmStaffStagePage; }
  uint32_t Number() const { return n_; }
  void Enter() override {
    frames_ = 0;
    if (gDrawer) gDrawer->enabled = 1;
  }
  // Draw.
  void Frame() override {
    if (gDrawer) {
      gDrawer->Background();
      gDrawer->DrawLine(n_, frames_);
    }
    // Frame runs with running_ set, so this only marks the reset; Run carries it out once Frame
    // has returned.
    if (roll->mode == 1 && startPressed()) roll->Reset();
  }
  dmSubProgram* Step() override {
    ++frames_;
    const DM_STAFF_LIST list = dmStaffFilesList();
    DM_STAFF_LINE line;
    DM_STAFF_ITEM first;
    const bool listed = dmStaffListLine(&list, n_, &line) != 0;
    // In mode 1 a page that begins with a kDmStaffEnd item is left at its first Step, whatever its
    // time.
    const bool endMarker = roll->mode == 1 && dmStaffListItem(&list, &line, 0, &first) && first.kind == kDmStaffEnd;
    if (listed && !endMarker && static_cast<int64_t>(frames_) < static_cast<int64_t>(line.time)) return this;
    return roll->PageOrEnd(n_ + 1);
  }
  void Leave() override {
    if (gDrawer) gDrawer->enabled = 0;
  }

 private:
  static bool startPressed() {
    // A press on either pad counts; an index outside 0 to 3 is passed over before kyPads is read.
    for (int32_t pad : {gsMainPadIndex, gsSubPadIndex})
      if (pad >= 0 && pad < 4 && (kyPads[pad].pressed & kStaffSkipButton)) return true;
    return false;
  }
  uint32_t n_;
  int32_t frames_ = 0;
};

// Mode 1 only: fades in before page 0. The music starts on leaving, so the fade itself runs
// without the new cue.
class dmStaffFadeIn final : public dmStaffStage {
 public:
  using dmStaffStage::dmStaffStage;
  DM_STAFF_STAGE Kind() const override { return kDmStaffStageFadeIn; }
  void Enter() override { dmFadeStart(0, 0, static_cast<float>(kDmStaffFadeFrames)); }
  dmSubProgram* Step() override { return dmFadeIsDone() ? roll->PageOrEnd(0) : this; }
  void Leave() override { dmTitleMusicPlayCue(kDmStaffMenuMusic); }
};

// Holds back the first page until kind 7 is loaded.
class dmStaffStart final : public dmStaffStage {
 public:
  using dmStaffStage::dmStaffStage;
  DM_STAFF_STAGE Kind() const override { return kDmStaffStageStart; }
  void Enter() override { dmStaffRollPreload(); }
  dmSubProgram* Step() override {
    if (!dmStaffRollIsLoaded()) return this;
    if (roll->mode == 1) return new dmStaffFadeIn(roll);
    return roll->PageOrEnd(0);
  }
  void Leave() override {
    if (roll->mode == 0) dmTitleMusicPlayCue(kDmStaffEndingMusic);
  }
};

dmStaffRollProgram::dmStaffRollProgram(int32_t m) : mode(m), soundReady(dmTitleSoundReady()) {
  state.Set(&dmStaffRollProgram::Run);
  dmProgramSlotReplace(&stage_, new dmStaffStart(this));
}

// Covers a roll deleted by something other than Run, so that dmStaffRollMenuGone still reports it
// gone.
dmStaffRollProgram::~dmStaffRollProgram() {
  if (gRoll == this) gRoll = nullptr;
}

// With 3 lines, pages 0 to 2 are made and n = 3 gives the end stage. An empty list ends the roll
// at n = 0.
dmSubProgram* dmStaffRollProgram::PageOrEnd(uint32_t n) {
  const DM_STAFF_LIST list = dmStaffFilesList();
  if (n < list.lineCount) return new dmStaffPageStage(this, n);
  return EndStage();
}

dmSubProgram* dmStaffRollProgram::EndStage() {
  if (mode == 1) return new dmStaffEnd1(this);
  return new dmStaffEnd0(this);
}

void dmStaffRollProgram::Reset() {
  dmStaffStage* held = Held();
  if (!held || held->Kind() == kDmStaffStageEnd1 || held->Kind() == kDmStaffStageEnd0) return;
  if (running_) {
    resetPending_ = 1;
    return;
  }
  // Leave comes before the end stage's Enter: leaving the start or fade-in stage may start a cue,
  // which the end stage then stops.
  held->Leave();
  dmProgramSlotReplace(&stage_, EndStage());
}

void dmStaffRollProgram::Run() {
  // Cleared before the stage draws, so dmStaffRollDrawn speaks for the latest frame only.
  if (gDrawer) gDrawer->drawnFrame = 0;
  if (dmSubProgram* held = stage_.held) {
    running_ = 1;
    held->Frame();
    running_ = 0;
  }
  // A pending reset takes the place of this frame's step; running_ is 0 again, so Reset goes
  // through.
  if (resetPending_) {
    resetPending_ = 0;
    Reset();
  } else {
    dmProgramSlotStep(&stage_);
  }
  if (stage_.held) return;
  // No stage left: the roll ends.
  delete gDrawer;
  gDrawer = nullptr;
  gRoll = nullptr;
  // Globals and state are cleared before the object deletes itself; no member may be touched after
  // that.
  state.Set(nullptr);
  delete this;
}

void makeRoll(int32_t mode) {
  if (gRoll) return;
  // The roll's destructor leaves the drawer alone, so one may remain from a roll that did not end
  // through Run.
  delete gDrawer;
  gDrawer = new dmStaffDrawer(mode);
  gRoll = new (kStaffRollPriority) dmStaffRollProgram(mode);
  // If no roll could be allocated, the drawer is dropped again.
  if (gRoll) return;
  delete gDrawer;
  gDrawer = nullptr;
}

}  // namespace

void dmStaffRollMenuCreate() {
  makeRoll(1);
}

int dmStaffRollMenuGone() {
  return gRoll ? 0 : 1;
}

void dmStaffRollCreate() {
  makeRoll(0);
}

void dmStaffRollResetStage() {
  if (gRoll) gRoll->Reset();
}

DM_STAFF_STAGE dmStaffRollStage() {
  return gRoll && gRoll->Held() ? gRoll->Held()->Kind() : kDmStaffStageNone;
}

int32_t dmStaffRollPageNo() {
  // Only dmStaffPageStage reports this kind, which makes the cast below valid.
  if (!gRoll || !gRoll->Held() || gRoll->Held()->Kind() != kDmStaffStagePage) return -1;
  return static_cast<int32_t>(static_cast<dmStaffPageStage*>(gRoll->Held())->Number());
}

int dmStaffRollDrawn(DM_STAFF_PAGE* out) {
  if (!gDrawer || !gDrawer->drawnFrame) return 0;
  *out = gDrawer->drawn;
  return 1;
}
