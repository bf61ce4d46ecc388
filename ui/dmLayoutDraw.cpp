// Handing the draw list to the render thread: the DRAW task over copies of
// the items, or primitive batches recorded on the game thread in command
// mode; the quads, the horizontal anchoring and the layout projection.
#include <cstring>

#include "framework/kyDraw.h"
#include "framework/kyMalloc.h"
#include "framework/kyRender.h"
#include "framework/kyRenderState.h"
#include "framework/kyScreen.h"
#include "graphics/qxMath.h"
#include "ui/dmLayout.h"
#include "ui/dmLayout_local.h"

namespace {
int dmLayoutDrawTask(KY_TCB* task);

// Blend factors and equation (OpenGL numbering).
constexpr uint32_t kSrcColor = 768, kDstColor = 774;
constexpr uint32_t kSrcAlpha = 770, kOneMinusSrcAlpha = 771, kFuncAdd = 32774;
constexpr int kBlendMultiply = 2;
// Every quad lies at this depth; the tint's fog range is placed around it.
constexpr float kQuadZ = -2.0f;
// Primitive drawer vertex kinds.
constexpr int kKindColoured = 2, kKindTextured = 4;

struct TexVertex {
  float x, y, z;
  uint32_t colour;
  float u, v;
};
struct ColVertex {
  float x, y, z;
  uint32_t colour;
};
static_assert(sizeof(TexVertex) == 24 && sizeof(ColVertex) == 16);

// What dmLayoutSubmit hands to its DRAW task: behind the item copies.
struct DrawTrailer {
  uint32_t count;
  const DM_LAYOUT_ITEM* items;
};

bool textured(const DM_LAYOUT_ITEM& it) {
  return it.texIndex >= 0 && it.texList;
}

// Items that draw with the same state. The DRAW task also keeps textured and
// untextured items apart; command mode compares only the state words.
bool sameRun(const DM_LAYOUT_ITEM& a, const DM_LAYOUT_ITEM& b, bool splitUntextured) {
  if (a.blend != b.blend || a.tint != b.tint) return false;
  if (splitUntextured && !textured(a)) return !textured(b);
  return a.texList == b.texList && a.texIndex == b.texIndex && a.address == b.address;
}

void blendOf(int32_t blend, uint32_t* src, uint32_t* dst) {
  if (blend == kBlendMultiply) {
    *src = kSrcColor, *dst = kDstColor;
  } else {
    *src = kSrcAlpha, *dst = kOneMinusSrcAlpha;
  }
}

// The tint's fog: the strength byte s mixes s / 255 of the tint colour into
// quads at depth 2.
struct Fog {
  bool on;
  float r, g, b, start, end;
};
Fog fogOf(uint32_t tint) {
  const uint32_t s = tint & 0xFF;
  if (s == 0) return {false, 0, 0, 0, 0, 0};
  const float start = 2.0f - static_cast<float>(s) / 255.0f;
  return {true, static_cast<float>(tint >> 24) / 255.0f, static_cast<float>((tint >> 16) & 0xFF) / 255.0f,
          static_cast<float>((tint >> 8) & 0xFF) / 255.0f, start, start + 1.0f};
}

// How an anchor mode moves x: kept, shifted or scaled by the value.
enum AnchorOp { kAnchorKeep, kAnchorShift, kAnchorScale };
struct AnchorMap {
  AnchorOp op;
  float value;
};

inline AnchorMap anchorMap(int mode) {
  // A 4:3 display shows the 960-wide picture centred in the 1280 frame.
  if (!kyScreen.widescreen) return {kAnchorShift, 160.0f};
  switch (mode) {
    case kDmPillarStretch:
      return {kAnchorScale, 1.3333334f};
    case kDmPillarCentre:
      return {kAnchorShift, 160.0f};
    case kDmPillarRight:
      return {kAnchorShift, 320.0f};
    case kDmPillarLeftMargin:
      return {kAnchorShift, 24.0f};
    case kDmPillarRightMargin:
      return {kAnchorShift, 296.0f};
    default:
      return {kAnchorKeep, 0.0f};
  }
}

inline float anchored(const AnchorMap& m, float x) {
  return m.op == kAnchorShift ? x + m.value : m.op == kAnchorScale ? x * m.value : x;
}

// The sine and cosine of the rotation met last in one pass over a list:
// neighbouring quads often turn alike.
struct Turn {
  bool valid;
  QX_ANGLE angle;
  float s, c;
};

void put(TexVertex& v, float x, float y, uint32_t colour, float u, float tv) {
  v = {x, y, kQuadZ, colour, u, tv};
}
void put(ColVertex& v, float x, float y, uint32_t colour, float, float) {
  v = {x, y, kQuadZ, colour};
}

// The six vertices (corners 0, 1, 2, 2, 1, 3) of one item: x y z colour,
// and u v for a textured one.
template <typename V>
void quadVertices(const DM_LAYOUT_ITEM& it, Turn& turn, V* out) {
  float s = 0.0f, co = 1.0f;
  const bool rotated = it.rotation != 0.0f;
  if (rotated) {
    const QX_ANGLE a = dmLayoutAngle(it.rotation);
    if (!turn.valid || a != turn.angle) {
      turn.valid = true;
      turn.angle = a;
      qxSinCosAngle(a, &turn.s, &turn.c);
    }
    s = turn.s, co = turn.c;
  }
  // The corners around the pivot: turned, moved to the pivot, anchored.
  float x0 = it.left, y0 = it.top, x1 = it.left, y1 = it.bottom;
  float x2 = it.right, y2 = it.top, x3 = it.right, y3 = it.bottom;
  if (rotated) {
    auto turn2 = [s, co](float& x, float& y) {
      const float rx = x * co - y * s, ry = x * s + y * co;
      x = rx, y = ry;
    };
    turn2(x0, y0), turn2(x1, y1), turn2(x2, y2), turn2(x3, y3);
  }
  x0 += it.x, x1 += it.x, x2 += it.x, x3 += it.x;
  y0 += it.y, y1 += it.y, y2 += it.y, y3 += it.y;
  const AnchorMap anchor = anchorMap(dmLayoutAnchorMode(it.anchor));
  x0 = anchored(anchor, x0), x1 = anchored(anchor, x1), x2 = anchored(anchor, x2), x3 = anchored(anchor, x3);
  // Each vertex is written whole (copying one just written back from draw
  // data would wait for the stores).
  put(out[0], x0, y0, it.colour, it.u0, it.v0);
  put(out[1], x1, y1, it.colour, it.u0, it.v1);
  put(out[2], x2, y2, it.colour, it.u1, it.v0);
  put(out[3], x2, y2, it.colour, it.u1, it.v0);
  put(out[4], x1, y1, it.colour, it.u0, it.v1);
  put(out[5], x3, y3, it.colour, it.u1, it.v1);
}

// Command mode: fog commands, the run's vertices in draw data and one
// primitive batch per run, all under dmLayoutCommandKey.
int recordRuns(const DM_LAYOUT_PAIR* pairs, int32_t count) {
  const uint32_t key = dmLayoutCommandKey;
  Turn turn{};
  int32_t i = 0;
  while (i < count) {
    const DM_LAYOUT_ITEM& first = *pairs[i].item;
    int32_t end = i + 1;
    while (end < count && sameRun(first, *pairs[end].item, false)) ++end;
    const int32_t quads = end - i;
    const Fog fog = fogOf(first.tint);
    if (fog.on) {
      kyDrawPushFogColor(key, fog.r, fog.g, fog.b);
      kyDrawPushFogRange(key, fog.start, fog.end);
      kyDrawPushFogEnable(key, 1);
    } else {
      kyDrawPushFogEnable(key, 0);
    }
    const bool tex = textured(first);
    const uint32_t stride = tex ? sizeof(TexVertex) : sizeof(ColVertex);
    void* data = kyDrawAlloc(stride * 6 * uint32_t(quads));
    if (data) {
      for (int32_t q = 0; q < quads; ++q) {
        if (tex)
          quadVertices(*pairs[i + q].item, turn, static_cast<TexVertex*>(data) + 6 * q);
        else
          quadVertices(*pairs[i + q].item, turn, static_cast<ColVertex*>(data) + 6 * q);
      }
      KY_PRIM_BATCH batch{};
      batch.vertices = data;
      batch.kind = tex ? kKindTextured : kKindColoured;
      batch.primType = 0;
      batch.count = 6 * quads;
      batch.texList = tex ? first.texList : nullptr;
      batch.texIndex = tex ? first.texIndex : -1;
      batch.blend = first.blend != 0;
      batch.depth = 0.0f;
      blendOf(first.blend, &batch.srcFactor, &batch.dstFactor);
      batch.equation = kFuncAdd;
      batch.alphaTest = 0;
      batch.noDepthWrite = 1;
      batch.depthTest = 0;
      batch.noSort = 1;
      batch.clampU = (first.address >> 1) & 1;
      batch.clampV = first.address & 1;
      kyDrawPushMatrixBlock(key, &batch);
    }
    i = end;
  }
  kyDrawPushFogEnable(key, 0);
  return 1;
}

}  // namespace

int dmLayoutSubmitRange(int32_t first, int32_t count) {
  if (count <= 0 || !dmLayoutPools.pairs) return 0;
  const DM_LAYOUT_PAIR* pairs = dmLayoutPools.pairs + first;
  if (dmLayoutCommandMode) return recordRuns(pairs, count);
  const uint32_t itemBytes = kyAlignUp(uint32_t(sizeof(DM_LAYOUT_ITEM)) * uint32_t(count), 16);
  auto* data = static_cast<uint8_t*>(kyDrawAlloc(itemBytes + sizeof(DrawTrailer)));
  if (!data) return 0;
  auto* items = reinterpret_cast<DM_LAYOUT_ITEM*>(data);
  for (int32_t i = 0; i < count; ++i) items[i] = *pairs[i].item;
  auto* trailer = reinterpret_cast<DrawTrailer*>(data + itemBytes);
  *trailer = {uint32_t(count), items};
  return kyDrawTaskPush(dmLayoutDrawTask, dmLayoutDrawPriority, reinterpret_cast<uintptr_t>(trailer)) ? 1 : 0;
}

namespace {
// The DRAW task of dmLayoutSubmit (render thread).
int dmLayoutDrawTask(KY_TCB* task) {
  const auto* trailer = reinterpret_cast<const DrawTrailer*>(kyDrawTaskUser(task)[0]);
  if (!trailer) return 0;
  const KY_DRAW_BACKEND& b = kyDrawBackend();
  dmLayout2DStateBegin(true);
  const DM_LAYOUT_ITEM* items = trailer->items;
  const uint32_t count = trailer->count;
  Turn turn{};
  uint32_t i = 0;
  while (i < count) {
    const DM_LAYOUT_ITEM& first = items[i];
    uint32_t end = i + 1;
    while (end < count && sameRun(first, items[end], true)) ++end;
    uint32_t src, dst;
    blendOf(first.blend, &src, &dst);
    if (b.prim3D.blendFunc) b.prim3D.blendFunc(src, dst, kFuncAdd);
    const Fog fog = fogOf(first.tint);
    if (fog.on) {
      kyRenderSetFogColor(fog.r, fog.g, fog.b);
      kyRenderSetFogRange(fog.start, fog.end);
    }
    kyRenderSetFogEnable(fog.on ? 1 : 0);
    const bool tex = textured(first);
    if (tex) {
      if (b.primSetTexture) b.primSetTexture(first.texList, first.texIndex);
      if (b.primSetTextureMode) b.primSetTextureMode(0, 0, (first.address >> 1) & 1, first.address & 1);
      if (b.prim3DBegin) b.prim3DBegin(kKindTextured, first.blend != 0, 0, 0);
    } else {
      if (b.primSetTexture) b.primSetTexture(nullptr, -1);
      if (b.prim3DBegin) b.prim3DBegin(kKindColoured, first.blend != 0, 0, 0);
    }
    for (uint32_t q = i; q < end; ++q) {
      if (tex) {
        TexVertex v[6];
        quadVertices(items[q], turn, v);
        if (b.prim3DDraw) b.prim3DDraw(0, v, 6);
      } else {
        ColVertex v[6];
        quadVertices(items[q], turn, v);
        if (b.prim3DDraw) b.prim3DDraw(0, v, 6);
      }
    }
    if (b.primEnd) b.primEnd();
    if (fog.on) kyRenderSetFogEnable(0);
    i = end;
  }
  kyRenderStatePop();
  return 0;
}
}  // namespace

// --- anchoring and projection ---------------------------------------------------------

int dmLayoutAnchorMode(uint32_t anchor) {
  switch (anchor & kDmAnchorModeMask) {
    case kDmAnchorStretch:
      return kDmPillarStretch;
    case kDmAnchorCentre:
      return kDmPillarCentre;
    case kDmAnchorLeft:
      return (anchor & kDmAnchorMargin) ? kDmPillarLeftMargin : kDmPillarLeft;
    default:
      return (anchor & kDmAnchorMargin) ? kDmPillarRightMargin : kDmPillarRight;
  }
}

float dmLayoutAnchorX(int mode, float x) {
  return anchored(anchorMap(mode), x);
}

void dmLayoutPillarbox(int count, int mode, void* vertices) {
  auto* v = static_cast<uint8_t*>(vertices);
  for (int i = 0; i < count; ++i, v += 24) {
    float x;
    std::memcpy(&x, v, 4);
    x = dmLayoutAnchorX(mode, x);
    std::memcpy(v, &x, 4);
  }
}

void dmLayoutSetOrtho() {
  KY_MATRIX m;
  qxMatrixOrtho(&m, 0.0f, 1280.0f, 720.0f, 0.0f, 1.0f, 3.0f);
  kyRenderSetProjection(&m, 1);
  qxMatrixIdentity(&kyViewMatrix);
  KY_MATRIX identity;
  qxMatrixIdentity(&identity);
  if (kyDrawBackend().primSetMatrix) kyDrawBackend().primSetMatrix(&identity);
}

void dmLayoutSetOrthoCb(void*, uint32_t, uint32_t) {
  dmLayoutSetOrtho();
}

void dmLayout2DStateBegin(bool ortho) {
  const KY_DRAW_BACKEND& b = kyDrawBackend();
  kyRenderStatePush();
  kyRenderStateReset();
  if (ortho) dmLayoutSetOrtho();
  if (b.prim3D.alphaTestEnable) b.prim3D.alphaTestEnable(0);
  if (b.prim3D.depthMask) b.prim3D.depthMask(0);
  if (b.prim3D.depthTestEnable) b.prim3D.depthTestEnable(0);
}

void dmLayout2DAlphaBlend() {
  const KY_DRAW_BACKEND& b = kyDrawBackend();
  if (b.prim3D.blendFunc) b.prim3D.blendFunc(KY_GL_SRC_ALPHA, KY_GL_ONE_MINUS_SRC_ALPHA, KY_GL_FUNC_ADD);
  kyRenderSetFogEnable(0);
}

void dmLayoutQuadBatch(KY_PRIM_BATCH* batch, QX_TEXLIST* texList, int32_t texIndex, int32_t count, float depth) {
  *batch = KY_PRIM_BATCH{.matrix = nullptr, .vertices = nullptr, .kind = 4, .primType = 1, .count = count,
                         .texList = texList, .texIndex = texIndex, .blend = 1, .depth = depth,
                         .srcFactor = KY_GL_SRC_ALPHA, .dstFactor = KY_GL_ONE_MINUS_SRC_ALPHA,
                         .equation = KY_GL_FUNC_ADD, .alphaTest = 0, .noDepthWrite = 1, .depthTest = 0,
                         .noSort = 1, .clampU = 1, .clampV = 1};
}
