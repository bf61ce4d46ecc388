// The message part: loads the one or two message files of an open, turns
// their bundles into texture lists, draws the pictures and releases them.
#include <cstring>

#include "framework/kyArchive.h"
#include "framework/kyDraw.h"
#include "framework/kyMalloc.h"
#include "framework/kyRender.h"
#include "framework/kyRenderState.h"
#include "ui/dmLayout.h"
#include "ui/dmMsgBoxParts.h"

namespace {

constexpr float kQuadDepth = -2.0f;
constexpr uint32_t kMsgOpaqueWhite = 0xffffffffu;

struct QuadVertex {
  float x, y, z;
  uint32_t colour;
  float u, v;
};
static_assert(sizeof(QuadVertex) == 24);

}  // namespace

void dmMsgDrawQuad(uint32_t key, QX_TEXLIST* texList, int32_t texIndex, float x, float y, float w, float h) {
  auto* v = static_cast<QuadVertex*>(kyDrawAlloc(4 * sizeof(QuadVertex)));
  if (!v) return;
  const float l = x - w / 2, r = x + w / 2, t = y - h / 2, b = y + h / 2;
  // Strip order: left top, left bottom, right top, right bottom.
  v[0] = QuadVertex{l, t, kQuadDepth, kMsgOpaqueWhite, 0, 0};
  v[1] = QuadVertex{l, b, kQuadDepth, kMsgOpaqueWhite, 0, 1};
  v[2] = QuadVertex{r, t, kQuadDepth, kMsgOpaqueWhite, 1, 0};
  v[3] = QuadVertex{r, b, kQuadDepth, kMsgOpaqueWhite, 1, 1};
  dmLayoutPillarbox(4, kDmPillarCentre, v);

  KY_PRIM_BATCH batch;  // drawn in recording order with the rest of the box
  dmLayoutQuadBatch(&batch, texList, texIndex, 4, kQuadDepth);
  batch.vertices = v;
  kyDrawPushCall(key, dmLayoutSetOrthoCb, nullptr, 0);
  kyDrawPushMatrixBlock(key, &batch);
}

dmMsgBoxMessage::dmMsgBoxMessage() {
  for (AO_TEX_LIST& l : lists) l.job = -1;
  SetState(&dmMsgBoxStep::StateIdle);
  Bind("MsgBoxMessage", 0);
}

dmMsgBoxMessage::~dmMsgBoxMessage() {
  Unbind();
  for (DM_MSG_FILE_LOAD& f : files) dmMsgFileFree(&f);
  // Owners release the box before destroying it. When they did not, the
  // textures are released now and the memory the render thread may still
  // read (list records, archive bytes) is freed only once it no longer can.
  for (int i = 0; i < 2; ++i) {
    dmMsgListDrop(&lists[i], archives[i]);
    lists[i] = AO_TEX_LIST{};
    archives[i] = nullptr;
  }
}

void dmMsgBoxMessage::SetNames(const char* a, const char* b) {
  std::strncpy(name1, a ? a : "", kDmMsgNameMax);
  name1[kDmMsgNameMax] = '\0';
  std::strncpy(name2, b ? b : "", kDmMsgNameMax);
  name2[kDmMsgNameMax] = '\0';
}

void dmMsgBoxMessage::StartLoad() {
  loadFailed = 0;
  releaseRequest = 0;
  SetState(&dmMsgBoxMessage::StateLoad);
}

int dmMsgBoxMessage::Update(int) {
  aoStateStep(this);
  return 0;
}

void dmMsgBoxMessage::FreeFiles() {
  for (DM_MSG_FILE_LOAD& f : files) dmMsgFileFree(&f);
  for (KY_ARCHIVE*& a : archives) {
    if (a) kyHeapFree(a);
    a = nullptr;
  }
  name1[0] = name2[0] = '\0';
  width1 = width2 = height1 = height2 = 0;
}

void dmMsgBoxMessage::StateLoad() {
  const bool two = name2[0] != '\0';
  if (FramesBefore() == 0) {
    dmMsgFileStart(&files[0], name1);
    if (two) dmMsgFileStart(&files[1], name2);
  }
  if (releaseRequest) {
    FreeFiles();
    SetState(&dmMsgBoxStep::StateIdle);
    return;
  }
  const DM_MSG_LOAD_STATUS s1 = dmMsgFilePoll(&files[0]);
  const DM_MSG_LOAD_STATUS s2 = two ? dmMsgFilePoll(&files[1]) : kDmMsgLoadDone;
  if (s1 == kDmMsgLoadWaiting || s2 == kDmMsgLoadWaiting) {
    // A file that failed already waits for its partner, so that both
    // requests leave the queue before the part goes idle.
    return;
  }
  bool ok = s1 == kDmMsgLoadDone && s2 == kDmMsgLoadDone;
  for (int i = 0; ok && i < (two ? 2 : 1); ++i) {
    // A file that is no archive (or a damaged one) is refused like a
    // missing one: nothing of it is shown.
    if (kyDataRelocate(files[i].data, files[i].size) != 1) ok = false;
  }
  if (!ok) {
    FreeFiles();
    loadFailed = 1;
    SetState(&dmMsgBoxStep::StateIdle);
    return;
  }
  for (int i = 0; i < 2; ++i) {
    archives[i] = static_cast<KY_ARCHIVE*>(files[i].data);
    files[i] = DM_MSG_FILE_LOAD{};
  }
  dmMsgImageSize(archives[0], &width1, &height1);
  if (archives[1]) {
    dmMsgImageSize(archives[1], &width2, &height2);
  } else {
    width2 = height2 = 0;
  }
  SetState(&dmMsgBoxMessage::StateRegister);
}

void dmMsgBoxMessage::StateRegister() {
  if (FramesBefore() == 0) SetSubState(0);
  if (SubState() == 0) {
    if (!dmMsgRequestsBelow(kDmMsgLimitMessageLoad)) return;
    for (int i = 0; i < 2; ++i) {
      lists[i] = AO_TEX_LIST{};
      lists[i].job = -1;
      if (!archives[i]) continue;
      aoTexListInit(&lists[i], archives[i]);
      aoTexListLoad(&lists[i]);
    }
    SetSubState(1);
  }
  for (AO_TEX_LIST& l : lists) {
    if (l.job >= 0 && !kyRenderRequestDone(l.job)) return;
    l.job = -1;
  }
  if (releaseRequest) {
    SetState(&dmMsgBoxMessage::StateRelease);
  } else {
    SetState(&dmMsgBoxMessage::StateLoaded);
  }
}

void dmMsgBoxMessage::StateLoaded() {
  if (releaseRequest) SetState(&dmMsgBoxMessage::StateRelease);
}

void dmMsgBoxMessage::StateRelease() {
  if (FramesBefore() == 0) SetSubState(0);
  if (SubState() == 0) {
    if (!dmMsgRequestsBelow(kDmMsgLimitMessageRelease)) return;
    for (AO_TEX_LIST& l : lists) aoTexListRelease(&l);
    SetSubState(1);
  }
  for (AO_TEX_LIST& l : lists) {
    if (!aoTexListIsReleased(&l)) return;
  }
  for (AO_TEX_LIST& l : lists) {
    l = AO_TEX_LIST{};
    l.job = -1;
  }
  FreeFiles();
  SetState(&dmMsgBoxStep::StateIdle);
}

void dmMsgBoxMessage::DrawImage(uint32_t key, int index, float x, float y) {
  if (!archives[index]) return;
  const float w = static_cast<float>(index == 0 ? width1 : width2);
  const float h = static_cast<float>(index == 0 ? height1 : height2);
  dmMsgDrawQuad(key, dmMsgLoadedList(&lists[index]), 0, x, y, w, h);
}

void dmMsgBoxMessage::Draw(uint32_t key, float x, float y) {
  if (!archives[1]) {
    DrawImage(key, 0, x, y);
    return;
  }
  const float h1 = static_cast<float>(height1), h2 = static_cast<float>(height2);
  const float y1 = y - (h1 + h2) / 2 + h1 / 2;
  DrawImage(key, 0, x, y1);
  DrawImage(key, 1, x, y1 + h1 / 2 + h2 / 2);
}
