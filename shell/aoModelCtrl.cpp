/*
 * Drives one model from loading to release through a single controller record. Loading and
 * unloading queue render requests and keep the last ticket, which the two polling functions test.
 * Setting motions or material animations replaces the player and starts entry 0. After that, Play
 * chooses the motion, SetFrame places it, Step passes both to the player and Draw records the
 * result. Frames in the controller count from 0 and are shifted to the motion's own range only
 * when handed to the player.
 */
#include "shell/aoModelCtrl.h"

#include <algorithm>
#include <cmath>

#include "framework/kyArchive.h"
#include "framework/kyMalloc.h"
#include "framework/kyModel.h"
#include "framework/kyRender.h"

namespace {

// Index -1 differs from every real motion, so the first Play after a reset is not skipped as
// already current.
constexpr AO_MOTION_PLAY kNoMotion = {-1, 0.0f, 0.0f, 1};

// The player's motions: bound skeletal motions, or material-table entries.
int32_t motionCount(const AO_MODEL_CTRL* c) {
  // A player that could not be created counts as 0 motions, which keeps the callers from playing
  // or stepping anything.
  if (!c->player) return 0;
  return c->motions ? kyMotionCount(c->player) : kyMatAnimCount(c->player);
}

const QX_MOTION* motionOf(const AO_MODEL_CTRL* c, int32_t index) {
  if (c->motions) return kyMotionRecord(c->player, kyMotionId(0, index));
  if (c->anims) return kyMatAnimRecordAt(c->player, index);
  return nullptr;
}

float firstFrame(const AO_MODEL_CTRL* c, int32_t index) {
  float first = 0;
  kyMotionRecordFrames(motionOf(c, index), &first, nullptr);
  return first;
}

// The loop flag survives; only the motion and the fade are cleared.
void forgetPrevious(AO_MODEL_CTRL* c) {
  c->previous = {-1, 0.0f, 0.0f, c->previous.loop};
  c->fadeLength = 0;
  c->fadeRemaining = 0;
}

void dropPlayer(AO_MODEL_CTRL* c) {
  kyMotionDestroy(c->player);
  c->player = nullptr;
}

}  // namespace

void aoModelCtrlInit(AO_MODEL_CTRL* c, void* model, uint32_t modelSize, const KY_ARCHIVE* archive, uint32_t wordA,
                     uint32_t wordB) {
  *c = AO_MODEL_CTRL{};
  c->current = kNoMotion;
  c->previous = kNoMotion;
  c->request = -1;
  c->model = model;
  c->modelSize = modelSize;
  c->archive = archive;
  c->wordA = wordA;
  c->wordB = wordB;
}

int aoModelCtrlLoad(AO_MODEL_CTRL* c, const AO_OPTION_PAIR* extra, int32_t count) {
  // A second load is refused while a record is held, since it would overwrite the only pointer to
  // it.
  if (c->record || !c->model) return 0;
  if (kyModelLoad(&c->record, &c->texList, &c->texMemory, c->model, c->modelSize, c->wordA, c->wordB, nullptr,
                  c->archive) < 0)
    return 0;
  c->request = kyModelRequest(c->record, c->wordA, c->wordB);
  // Each request replaces the ticket, so aoModelCtrlIsLoaded waits for the last one queued. A null
  // extra adds none.
  for (int32_t i = 0; extra && i < count; ++i) c->request = kyModelRequest(c->record, extra[i].a, extra[i].b);
  return 1;
}

int aoModelCtrlIsLoaded(const AO_MODEL_CTRL* c) { return !c->record || kyRenderRequestDone(c->request) ? 1 : 0; }

void aoModelCtrlUnload(AO_MODEL_CTRL* c) {
  if (!c->record) return;
  dropPlayer(c);
  // The ticket now stands for the release. The record stays set because aoModelCtrlRelease still
  // has to free its memory, which must wait until aoModelCtrlIsUnloaded gives 1.
  c->request = c->texList ? kyModelRelease(c->record, c->texList) : kyModelReleaseRequest(c->record);
}

int aoModelCtrlIsUnloaded(const AO_MODEL_CTRL* c) { return kyRenderRequestDone(c->request); }

void aoModelCtrlRelease(AO_MODEL_CTRL* c) {
  kyHeapFree(c->record);
  kyHeapFree(c->texMemory);
  dropPlayer(c);
  // Must come last: it clears the pointers that the lines above free.
  aoModelCtrlInit(c, nullptr, 0, nullptr, 0, 0);
}

void aoModelCtrlSetMotion(AO_MODEL_CTRL* c, const KY_ARCHIVE* motions) {
  if (!c->record) return;
  dropPlayer(c);
  c->motions = motions;
  c->anims = nullptr;
  c->current = kNoMotion;
  c->previous = kNoMotion;
  if (motions) {
    // Between 64 and 65536: 10 files give 64, 200 give 200. The upper limit is applied while the
    // count is still unsigned, so a huge one cannot turn negative in the cast.
    const int32_t capacity = std::max(static_cast<int32_t>(std::min<uint32_t>(motions->count, 0x10000)), 64);
    c->player = kyMotionCreate(c->record, capacity, kKyMotionDefaultMaterials, kKyMotionTwoSlots);
    if (c->player) kyMotionBindFiles(c->player, 0, motions);
  }
  if (motionCount(c) > 0) aoModelCtrlPlay(0, c, 0);
}

void aoModelCtrlSetAnim(AO_MODEL_CTRL* c, const KY_ARCHIVE* anims) {
  if (!c->record) return;
  dropPlayer(c);
  c->anims = anims;
  c->motions = nullptr;
  c->current = kNoMotion;
  c->previous = kNoMotion;
  if (anims) {
    c->player = kyMotionCreateDefault(c->record, 0);
    if (c->player) kyMatAnimSetList(c->player, 0, anims);
  }
  if (motionCount(c) > 0) aoModelCtrlPlay(0, c, 0);
}

void aoModelCtrlPlay(uint32_t fadeFrames, AO_MODEL_CTRL* c, int32_t motion) {
  if (!c->player || motion == c->current.index) return;
  // The outgoing motion keeps the frame it had reached; aoModelCtrlSetFrame moves only the current
  // one, so it holds still during the fade.
  c->previous = c->current;
  c->fadeLength = fadeFrames;
  c->fadeRemaining = fadeFrames;
  float first = 0, last = 1;
  if (c->motions || c->anims) kyMotionRecordFrames(motionOf(c, motion), &first, &last);
  c->current.index = motion;
  // Motion records may start at a frame other than 0: one running from 10 to 40 gets length 30,
  // and Step adds the 10 back.
  c->current.length = last - first;
  c->current.frame = 0;
}

void aoModelCtrlSetFrame(AO_MODEL_CTRL* c, float frame) {
  c->current.frame = aoMotionWrapFrame(frame, c->current.length, 0, c->current.loop);
}

void aoModelCtrlStep(AO_MODEL_CTRL* c) {
  const int32_t count = motionCount(c);
  if (!c->player || c->current.index < 0 || c->current.index >= count) return;
  if (c->motions) {
    // Counted down before the weight is taken. With a fade of 10 the first step leaves 9 and
    // weighs the previous motion 0.9; the tenth reaches 0, ends the fade and forgets the previous
    // motion.
    if (c->fadeLength && c->fadeRemaining && --c->fadeRemaining == 0) c->fadeLength = 0;
    if (!c->fadeLength) forgetPrevious(c);
    const bool fading = c->fadeLength && c->previous.index >= 0;
    const float w = fading ? float(c->fadeRemaining) / float(c->fadeLength) : 0.0f;
    kyMotionSet(c->player, 0, kyMotionId(0, c->current.index));
    kyMotionSetFrame(c->player, 0, firstFrame(c, c->current.index) + c->current.frame);
    const bool previous = c->previous.index >= 0 && c->previous.index < count;
    // Without a usable previous motion, slot 1 gets the current one too, so both slots hold a
    // valid motion for the blend.
    const AO_MOTION_PLAY& other = previous ? c->previous : c->current;
    kyMotionSet(c->player, 1, kyMotionId(0, other.index));
    kyMotionSetFrame(c->player, 1, firstFrame(c, other.index) + other.frame);
    kyMotionEvaluate(c->player, ~0u);
    kyMotionBlend(c->player, w, 1);
    return;
  }
  // Material animations do not cross-fade: any fade begun by Play is dropped here and the blend
  // weight is 0.
  forgetPrevious(c);
  kyMatAnimSelect(c->player, c->current.index);
  kyMatAnimSetFrame(c->player, firstFrame(c, c->current.index) + c->current.frame);
  // Does its work only on the render thread; the draw applies the animation there.
  kyMatAnimEvaluate(c->player);
  kyMotionBlend(c->player, 0, 1);
}

float aoModelCtrlBlendWeight(const AO_MODEL_CTRL* c) {
  // The complement of the weight in aoModelCtrlStep: 9 of 10 frames remaining gives 0.1 for the
  // current motion.
  if (c->fadeLength && c->current.index >= 0 && c->previous.index >= 0)
    return 1.0f - float(c->fadeRemaining) / float(c->fadeLength);
  return 1.0f;
}

void aoModelCtrlDraw(AO_MODEL_CTRL* c, uint32_t key) {
  if (!c->record) return;
  if (!c->player)
    kyDrawPushModel(key, c->record, c->texList, c->wordA, c->wordB, nullptr);
  else if (c->motions)
    kyDrawMotionModel(key, c->player, c->texList, c->wordA, c->wordB, nullptr);
  else
    kyDrawMotionModelMat(key, c->player, c->texList, c->wordA, c->wordB, nullptr);
}

float aoMotionWrapFrame(float frame, float length, float delta, int32_t loop) {
  // Also keeps the looping case from dividing by zero.
  if (length == 0) return 0;
  const float r = frame + delta;
  // With length 60, a frame of 65 becomes 5 and exactly 60 becomes 0.
  if (loop) return r - length * std::trunc(r / length);
  // Without looping, 65 of 60 stops at 59.99, just short of the end.
  return std::min(r, length - 0.01f);
}
