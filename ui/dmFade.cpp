#include "ui/dmFade.h"

#include <cmath>
#include <cstring>

#include "framework/kyRender.h"
#include "framework/kyScreen.h"
#include "ui/dmLayout.h"

namespace {
void dmFadeTaskMain(GS_TASK_HEAD* head);

// Colour rows by kind / 2 and the alpha pair by kind & 1.
constexpr int kColour[2][3] = {{0, 0, 0}, {255, 255, 255}};
constexpr int kAlpha[2] = {255, 0};

GS_TASK_HEAD* gHead = nullptr;

DM_FADE* recordOf(GS_TASK_HEAD* head) {
  return head ? static_cast<DM_FADE*>(head->extra) : nullptr;
}

// The task keeps nothing else; it only lets go of the global when it ends,
// so no later start writes into a record that went with its task.
void fadeTaskDestroy(GS_TASK_HEAD* head) {
  if (gHead == head) gHead = nullptr;
}

uint32_t colourWord(const float c[4]) {
  uint32_t word = 0;
  for (int i = 0; i < 4; ++i) {
    const auto byte = static_cast<uint32_t>(static_cast<int32_t>(c[i] + 0.5f)) & 0xffu;
    word = (word << 8) | byte;
  }
  return word;
}

// Render thread: the batch of the key goes into the sorted list (it is
// blended), is drawn in the layout projection, and the 2D primitive state is
// left at its defaults.
int fadeDrawTask(KY_TCB* task) {
  const auto key = static_cast<uint32_t>(kyDrawTaskUser(task)[0]);
  dmLayoutSetOrtho();
  kyDrawExecute(key, 0, 0);
  kyDrawSortedFlush();
  const KY_PRIM_STATE_HOOKS& prim = kyDrawBackend().prim2D;
  if (prim.alphaTestEnable) prim.alphaTestEnable(0);
  if (prim.depthMask) prim.depthMask(1);
  if (prim.depthTestEnable) prim.depthTestEnable(1);
  if (prim.depthFunc) prim.depthFunc(KY_GL_LEQUAL);
  if (prim.blendFunc) prim.blendFunc(KY_GL_SRC_ALPHA, KY_GL_ONE_MINUS_SRC_ALPHA, KY_GL_FUNC_ADD);
  return 0;
}

}  // namespace

int dmFadeStart(int kind, int mode, float frames) {
  return dmFadeStartEx(kind, 0, mode, frames);
}

int dmFadeStartEx(int kind, int pauseLevel, int mode, float frames) {
  const int* rgb = kColour[(kind / 2) & 1];
  const int a0 = kAlpha[kind & 1];
  const int a1 = kAlpha[(kind & 1) ^ 1];
  return dmFadeSet(pauseLevel, mode, rgb[0], rgb[1], rgb[2], a0, rgb[0], rgb[1], rgb[2], a1, frames);
}

int dmFadeSet(int pauseLevel, int mode, int r0, int g0, int b0, int a0, int r1, int g1, int b1, int a1,
              float frames) {
  int cont = 1;
  if (!gHead) {
    gHead = gsTaskCreate(kDmFadeSysTaskName, 0, dmFadeTaskMain, fadeTaskDestroy, 0,
                         static_cast<uint16_t>(pauseLevel), kDmFadeSysTaskPriority, sizeof(DM_FADE));
    if (!gHead) return 0;
    cont = 0;
  }
  dmFadeInit(recordOf(gHead), kDmFadeSysDrawPriority, kDmFadeSysKey, mode, r0, g0, b0, a0, r1, g1, b1, a1, frames,
             1, cont);
  return 0;
}

int dmFadeIsDone() {
  const DM_FADE* fade = recordOf(gHead);
  return !fade || fade->elapsed >= fade->length ? 1 : 0;
}

GS_TASK_HEAD* dmFadeTask() {
  return gHead;
}

DM_FADE* dmFadeRecord() {
  return recordOf(gHead);
}

void dmFadeInit(DM_FADE* fade, uint16_t priority, uint32_t key, int mode, int r0, int g0, int b0, int a0, int r1,
                int g1, int b1, int a1, float frames, int visible, int cont) {
  if (!cont) std::memset(fade, 0, sizeof *fade);
  if (!cont || mode != kDmFadeContinue) {
    const float from[4] = {float(r0), float(g0), float(b0), float(a0)};
    std::memcpy(fade->start, from, sizeof from);
    fade->bankIndex = 1;
  } else {
    std::memcpy(fade->start, fade->current, sizeof fade->start);
  }
  const float to[4] = {float(r1), float(g1), float(b1), float(a1)};
  std::memcpy(fade->end, to, sizeof to);
  std::memcpy(fade->current, fade->start, sizeof fade->current);
  fade->elapsed = 0.0f;
  // The step divides by the length: a fade of no length runs one frame.
  fade->length = frames > 0.0f ? frames : 1.0f;
  fade->step = 1.0f;
  fade->priority = priority;
  fade->key = key;
  std::memset(&fade->identity, 0, sizeof fade->identity);
  for (int i = 0; i < 4; ++i) fade->identity.m[i * 5] = 1.0f;
  fade->flags = visible ? kDmFadeVisible : 0u;

  KY_PRIM_BATCH& b = fade->batch;
  b = KY_PRIM_BATCH{};
  b.matrix = &fade->identity;
  b.vertices = fade->bank[fade->bankIndex];
  b.kind = 1;
  b.primType = 1;
  b.count = 4;
  b.texList = nullptr;
  b.texIndex = -1;
  b.blend = 1;
  b.depth = -1.0f;
  kyBlendPreset(0, &b);
  b.alphaTest = 0;
  b.noDepthWrite = 1;
  b.depthTest = 0;
  b.noSort = 0;

  // The quad reaches one unit past the frame's left edge.
  const float w = kyScreen.virtualWidth;
  const float h = kyScreen.virtualHeight;
  const float xy[4][2] = {{-1.0f, 0.0f}, {-1.0f, h}, {w, 0.0f}, {w, h}};
  for (auto& bank : fade->bank) {
    for (int i = 0; i < 4; ++i) {
      bank[i].x = xy[i][0];
      bank[i].y = xy[i][1];
    }
  }
}

void dmFadeStep(DM_FADE* fade) {
  if (fade->flags & kDmFadeHold) {
    fade->flags &= ~kDmFadeHold;
  } else {
    fade->elapsed += fade->step;
    if (fade->elapsed > fade->length) fade->elapsed = fade->length;
  }
  const float t = fade->elapsed / fade->length;
  for (int i = 0; i < 4; ++i) fade->current[i] = t * fade->end[i] + (1.0f - t) * fade->start[i];
  fade->bankIndex ^= 1;
  const uint32_t word = colourWord(fade->current);
  for (DM_FADE_VERTEX& v : fade->bank[fade->bankIndex]) v.color = word;
}

void dmFadeDraw(DM_FADE* fade) {
  fade->batch.vertices = fade->bank[fade->bankIndex];
  // The render thread may draw a list some frames old, after the step has
  // written this bank again: the list gets its own copy of the vertices.
  auto* copy = static_cast<DM_FADE_VERTEX*>(kyDrawAlloc(sizeof fade->bank[0]));
  if (!copy) return;
  std::memcpy(copy, fade->bank[fade->bankIndex], sizeof fade->bank[0]);
  KY_PRIM_BATCH batch = fade->batch;
  batch.vertices = copy;
  kyDrawPushMatrixBlockB(fade->key, &batch);
  if (fade->flags & kDmFadeVisible) {
    const uintptr_t pair[2] = {fade->key, 0};
    kyDrawTaskPush2(fadeDrawTask, fade->priority, pair);
  }
}

namespace {
// The screen fade task's main: step, then draw.
void dmFadeTaskMain(GS_TASK_HEAD* head) {
  DM_FADE* fade = recordOf(head);
  if (!fade) return;
  dmFadeStep(fade);
  dmFadeDraw(fade);
}

// A main that ends the fade task in the second frame after it was installed
// (the record's elapsed frames count up from 0 and the task ends once they
// pass 1). dmFadeRetire installs it.
void dmTaskEndNextFrame(GS_TASK_HEAD* head) {
  DM_FADE* fade = recordOf(head);
  if (!fade) return;
  fade->elapsed += 1.0f;
  if (fade->elapsed > 1.0f) kyTaskEnd(head->task);
}
}  // namespace

void dmFadeRetire() {
  if (!gHead) return;
  if (DM_FADE* fade = recordOf(gHead)) fade->elapsed = 0.0f;
  gHead->main = dmTaskEndNextFrame;
  gHead = nullptr;
}

void dmFadeEnd() {
  GS_TASK_HEAD* head = gHead;
  gHead = nullptr;
  if (head) kyTaskEnd(head->task);
}
