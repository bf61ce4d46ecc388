#include "ui/dmLoading.h"

#include "framework/kyDraw.h"
#include "framework/kyRender.h"
#include "framework/kyTask.h"
#include "shell/gsSeq.h"
#include "shell/gsSysSettings.h"
#include "ui/dmArchivePoll.h"
#include "ui/dmFade.h"
#include "ui/dmKitHooks.h"
#include "ui/dmLayout.h"

namespace {
void dmLoadingMain(GS_TASK_HEAD* head);
}  // namespace

GS_TASK_HEAD** dmLoadingSlot = nullptr;

// --- the resource ------------------------------------------------------------------------

namespace {

enum ResState { kResNone, kResArchive, kResTextures, kResReady };

struct LoadingRes {
  dmTexArchive* archive = nullptr;
  ResState state = kResNone;
  const DM_LAYOUT_FILE* layout = nullptr;
  QX_TEXLIST* testTexList = nullptr;  // dmLoadingResUse
  bool given = false;                 // dmLoadingResUse
  GS_TASK_HEAD* published = nullptr;  // what dmLoadingSlot designates
};
LoadingRes gRes;

void resReady() {
  gRes.state = kResReady;
  dmLoadingSlot = &gRes.published;
}

}  // namespace

void dmLoadingResLoad() {
  if (gRes.state == kResReady) return;
  if (!gRes.archive) {
    gRes.archive = dmTexArchiveNew();
    gRes.state = kResArchive;
    if (!gRes.archive) {
      resReady();
      return;
    }
  }
  if (gRes.state == kResArchive) {
    const int polled = dmArchiveHolderPoll(gRes.archive, kDmLoadingArchivePath);
    if (polled == 0) return;
    if (polled < 0) {
      // Ready without a layout: the stage goes on and the screen shows only its fades.
      resReady();
      return;
    }
    const auto* archive = static_cast<const KY_ARCHIVE*>(gRes.archive->buffer);
    gRes.layout = static_cast<const DM_LAYOUT_FILE*>(kyArchiveFindExt(archive, "KYA", nullptr, nullptr));
    gRes.state = kResTextures;
  }
  if (gRes.state == kResTextures) {
    const KY_ARCHIVE* textures = dmLayoutTexArchive(static_cast<const KY_ARCHIVE*>(gRes.archive->buffer));
    if (dmTexHolderLoad(&gRes.archive->holder, textures) == kDmTexLoaded ||
        !gRes.archive->holder.list.texList)
      resReady();
  }
}

int dmLoadingResIsReady() {
  return gRes.state == kResReady ? 1 : 0;
}

void dmLoadingResRelease() {
  if (dmLoadingSlot == &gRes.published) dmLoadingSlot = nullptr;
  gRes.published = nullptr;
  gRes.layout = nullptr;
  gRes.testTexList = nullptr;
  gRes.given = false;
  gRes.state = kResNone;
  if (!gRes.archive) return;
  DM_TEX_HOLDER* holder = &gRes.archive->holder;
  if (holder->state == kDmTexLoading && holder->list.texList) {
    // A texture load still running is finished first, then released.
    dmTexHolderLoad(holder, static_cast<const KY_ARCHIVE*>(gRes.archive->buffer));
    return;
  }
  const int32_t tex = dmTexHolderRelease(holder);
  if (tex == kDmTexReleasing || tex == kDmTexLoaded) return;
  dmTexArchiveDelete(gRes.archive);
  gRes.archive = nullptr;
}

int dmLoadingResIsReleased() {
  return gRes.archive || gRes.state != kResNone ? 0 : 1;
}

const DM_LAYOUT_FILE* dmLoadingLayout() {
  return gRes.layout;
}

QX_TEXLIST* dmLoadingTexList() {
  if (gRes.given) return gRes.testTexList;
  if (gRes.archive && gRes.archive->holder.state == kDmTexLoaded) return gRes.archive->holder.list.texList;
  return nullptr;
}

void dmLoadingResUse(const DM_LAYOUT_FILE* layout, QX_TEXLIST* texList) {
  gRes.layout = layout;
  gRes.testTexList = texList;
  gRes.given = true;
  resReady();
}

GS_TASK_HEAD** dmLoadingPublished() {
  return &gRes.published;
}

namespace {

constexpr float kFadeFrames = 32.0f;
constexpr float kLoopMinFrames = 60.0f;   // the loop ends in the first frame whose counter is above this
constexpr float kSlideFrames = 32.0f;     // the slide's last frame begins with a counter above this
constexpr float kSlideStep = 50.0f;       // x offset per slide frame
constexpr float kAnimFrames = 12.0f;      // the looping picture's frames

bool loadFinished() {
  const DM_KIT_HOOKS& h = dmKitHooks();
  return h.loadFinished ? h.loadFinished() != 0 : true;
}

int fadePauseLevel(const DM_LOADING* s) {
  return s->fadeMode == 1 ? kDmFadeNoPause : 0;
}

// 1 when there is no screen fade or it has run its length.
bool fadeRunOut() {
  const DM_FADE* f = dmFadeRecord();
  return !dmFadeTask() || !f || f->elapsed >= f->length;
}

void stepAnimation(DM_LOADING* s) {
  if (s->animFrame >= kAnimFrames) s->animFrame = 0.0f;
  s->animFrame += 1.0f;
}

QX_TEXLIST* readyTexList() {
  return dmLoadingResIsReady() ? dmLoadingTexList() : nullptr;
}

void draw(DM_LOADING* s);
void step2(DM_LOADING* s);
void step3(DM_LOADING* s);
void step4(DM_LOADING* s);
void step5(DM_LOADING* s);
void step6(DM_LOADING* s);
void step7(DM_LOADING* s);

void step1(DM_LOADING* s) {
  s->step = step2;
}

void step2(DM_LOADING* s) {
  dmLayoutTexList = readyTexList();
  const DM_LAYOUT_FILE* layout = dmLoadingLayout();
  for (int i = 0; i < kDmLoadingInstances; ++i)
    s->instance[i] = layout ? dmLayoutCreate(layout, kDmLoadingTracks[i], 0.0f) : nullptr;
  s->step = step3;
  s->draw = draw;
  dmFadeSet(fadePauseLevel(s), s->fadeMode, 0, 0, 0, 255, 0, 0, 0, 0, kFadeFrames);
}

// The fade-in has run: the fade task retires (a later start makes a new one).
void step3(DM_LOADING* s) {
  if (dmFadeTask()) {
    if (!fadeRunOut()) return;
    dmFadeRetire();
  }
  s->step = step4;
}

// The loop: at least 62 frames, and until the stage's files are loaded. The
// frame that leaves it does not step the picture, so the slide starts from
// counter 0 and lasts 34 frames.
void step4(DM_LOADING* s) {
  if (loadFinished() && s->counter > kLoopMinFrames) {
    s->counter = 0.0f;
    s->step = step5;
    if (s->fadeMode == 1)
      dmFadeStartEx(kDmFadeOutToWhite, kDmFadeNoPause, 0, kFadeFrames);
    else
      dmFadeStart(kDmFadeOutToWhite, 0, kFadeFrames);
    return;
  }
  stepAnimation(s);
  s->counter += 1.0f;
}

void step5(DM_LOADING* s) {
  if (s->counter > kSlideFrames) {
    s->counter = 0.0f;
    s->step = step6;
  }
  stepAnimation(s);
  s->xOffset += kSlideStep;
  s->counter += 1.0f;
}

void step6(DM_LOADING* s) {
  if (!fadeRunOut()) return;
  s->step = step7;
  s->draw = nullptr;
}

void step7(DM_LOADING* s) {
  for (DM_LAYOUT_NODE*& node : s->instance) {
    if (node) dmLayoutDestroy(node);
    node = nullptr;
  }
  s->step = nullptr;
  s->done = 1;
}

// DRAW task of the command mode: the commands the layout submit recorded
// under the key copied at creation, drawn with the layout projection.
int commandDrawTask(KY_TCB* task) {
  const uint32_t key = static_cast<uint32_t>(kyDrawTaskUser(task)[0]);
  dmLayoutSetOrtho();
  kyDrawExecute(key, 0, 0);
  kyDrawSortedFlush();
  return 0;
}

void advance(DM_LAYOUT_NODE* node, float dt) {
  if (node) dmLayoutAdvance(node, dt);
}

void draw(DM_LOADING* s) {
  dmLayoutDrawPriority = kDmLoadingDrawPriority;
  for (DM_LAYOUT_NODE* node : s->instance)
    if (node) dmLayoutCollect(node);
  if (s->instance[3]) dmLayoutSetTime(s->instance[3], s->animFrame);
  if (s->instance[7]) dmLayoutSetTime(s->instance[7], static_cast<float>(s->language));
  dmLayoutTexList = readyTexList();
  for (int i = 0; i < 3; ++i) advance(s->instance[i], 0.0f);
  DM_LAYOUT_LEVEL* level = dmLayoutPushMatrix();
  *level = DM_LAYOUT_LEVEL{s->xOffset, 0, 0, 0xFFFFFFFFu, 0, 1, 1, 1, 1, 0};
  advance(s->instance[3], 0.0f);
  dmLayoutPopMatrix();
  for (int i = 4; i < 7; ++i) advance(s->instance[i], 1.0f);
  advance(s->instance[7], 0.0f);
  dmLayoutSortDrawList();
  dmLayoutSubmit();
  dmLayoutDrawCount = 0;
  if (s->commandMode) kyDrawTaskPush(commandDrawTask, kDmLoadingCommandPriority, s->commandKey);
}

}  // namespace

GS_TASK_HEAD* dmLoadingStart() {
  GS_TASK_HEAD* head = gsTaskCreate(kDmLoadingTaskName, kDmLoadingGroup, dmLoadingMain, nullptr, 0,
                                    kDmLoadingPauseLevel, kDmLoadingPriority, sizeof(DM_LOADING));
  if (!head) return nullptr;
  DM_LOADING* s = dmLoadingOf(head);
  // No slot: nobody waits for the screen, and it ends its own task.
  if (dmLoadingSlot) *dmLoadingSlot = head;
  s->commandMode = dmLayoutCommandMode;
  if (s->commandMode) s->commandKey = dmLayoutCommandKey;
  const int entry = gsSeqState.currentNo;
  s->fadeMode = entry == 6 || entry == 7 || entry == 13 ? 1 : 0;
  s->language = gsLanguage;
  if (dmKitHooks().loadFinishedSet) dmKitHooks().loadFinishedSet(0);
  s->step = step1;
  return head;
}

namespace {
// The task's main: ends the published task once done, then the step and
// the draw function.
void dmLoadingMain(GS_TASK_HEAD* head) {
  DM_LOADING* s = dmLoadingOf(head);
  if (s->done) {
    // The task ends here and its block goes with it: nothing of it is read
    // after the end. The published variable is cleared when it names this
    // screen, so the load-wait task goes on.
    if (dmLoadingSlot && *dmLoadingSlot == head) *dmLoadingSlot = nullptr;
    kyTaskEnd(head->task);
    return;
  }
  if (s->step) s->step(s);
  if (s->draw) s->draw(s);
}
}  // namespace
