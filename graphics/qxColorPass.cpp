#include "graphics/qxColorPass.h"

#include <algorithm>
#include <cstring>

#include "framework/kyRand.h"
#include "graphics/qxDevice.h"
#include "graphics/qxMeshSetup.h"
#include "graphics/qxMeshSetup_local.h"
#include "graphics/qxModelBuffers.h"
#include "graphics/qxPrim.h"
#include "graphics/qxShaderTable.h"
#include "graphics/qxVertexFormat.h"

namespace {
void qxDrawMeshFlat(const QX_VERTEX_LIST_ENTRY* vertexList, const QX_PRIM_LIST_ENTRY* primList,
                    QX_DRAW_CONTEXT* ctx, const float* color, int mode);

constexpr float kWhite[4] = {1, 1, 1, 1};
constexpr float kRigid[4] = {0, 0, 1, 1};
constexpr float kSkinned[4] = {1, 0, 0, 1};
// Texture count 0 .. 7 and more.
constexpr float kTextureCountColors[8][4] = {
    {0, 0, 0, 1}, {0, 0, 1, 1}, {0, 1, 1, 1}, {0, 1, 0, 1},
    {1, 1, 0, 1}, {1, 0, 0, 1}, {1, 0, 1, 1}, {1, 1, 1, 1},
};

constexpr uint32_t kSeedFactor = 986956175u;
// Strip seeds: subobject + strip x 10007 + mesh x 7.
constexpr uint32_t kStripSeedStep = 10007;
constexpr uint32_t kMeshSeedStep = 7;
// 255 / 32767 rounded to single precision, widened for the product: it lies
// just below the exact ratio, so a result of 32767 gives 254 and the strip
// colours never reach full intensity.
constexpr double kByteScale = static_cast<double>(0.007782219909131527f);

// One strip declaration per skin kind: output stride and the bytes copied
// from the front of each source vertex (position, then blend weights and
// indices) before the colour.
struct StripKind {
  uint32_t stride;
  uint32_t copied;
  PlVertexElement elements[5];  // the end marker included
};
// clang-format off
const StripKind kStripKinds[3] = {
  {16, 12, {{0, 0, PL_DECLTYPE_FLOAT3, 0, PL_DECLUSAGE_POSITION, 0},
            {0, 12, PL_DECLTYPE_COLOR, 0, PL_DECLUSAGE_COLOR, 0},
            PL_DECL_END, PL_DECL_END, PL_DECL_END}},
  {28, 24, {{0, 0, PL_DECLTYPE_FLOAT3, 0, PL_DECLUSAGE_POSITION, 0},
            {0, 12, PL_DECLTYPE_FLOAT3, 0, PL_DECLUSAGE_BLENDWEIGHT, 0},
            {0, 24, PL_DECLTYPE_COLOR, 0, PL_DECLUSAGE_COLOR, 0},
            PL_DECL_END, PL_DECL_END}},
  {32, 28, {{0, 0, PL_DECLTYPE_FLOAT3, 0, PL_DECLUSAGE_POSITION, 0},
            {0, 12, PL_DECLTYPE_FLOAT3, 0, PL_DECLUSAGE_BLENDWEIGHT, 0},
            {0, 24, PL_DECLTYPE_UBYTE4, 0, PL_DECLUSAGE_BLENDINDICES, 0},
            {0, 28, PL_DECLTYPE_COLOR, 0, PL_DECLUSAGE_COLOR, 0},
            PL_DECL_END}},
};
// clang-format on
PlVertexDecl* stripDecls[3] = {};

const StripKind* stripKindOfStride(uint32_t outStride) {
  for (const StripKind& k : kStripKinds)
    if (k.stride == outStride) return &k;
  return nullptr;
}

// Copies a piece's vertices into the ring and draws them as one strip.
void drawStripPiece(const StripKind& kind, const uint16_t* indices, uint32_t count, const uint8_t* vertices,
                    uint32_t stride, uint32_t colorA, uint32_t colorB) {
  if (count < 3) return;  // fewer than three indices make no triangle
  void* data = nullptr;
  qxVertexRingLock(&data, count * kind.stride);
  if (!data) return;
  auto* out = static_cast<uint8_t*>(data);
  // A source vertex shorter than the declaration's leading elements (a
  // format with packed weights) is copied as far as it goes, the rest zero.
  const uint32_t copied = std::min(kind.copied, stride);
  for (uint32_t j = 0; j < count; ++j, out += kind.stride) {
    std::memset(out, 0, kind.copied);
    std::memcpy(out, vertices + size_t{indices[j]} * stride, copied);
    const uint32_t color = (j & 1) ? colorB : colorA;
    std::memcpy(out + kind.copied, &color, 4);
  }
  qxVertexRingUnlock();
  PlDevice* d = qxGetDevice();
  plDeviceSetStreamSource(d, 0, qxVertexRingBuffer(), qxVertexRingLastOffset(), kind.stride);
  plDeviceDrawPrimitive(d, PL_PT_TRIANGLESTRIP, 0, count - 2);
  plDeviceSetStreamSource(d, 0, nullptr, 0, 0);
}

uint32_t randomColor() {
  // Blue, green, red, each the truncation of a scaled 15-bit result.
  uint32_t b = static_cast<uint32_t>(kyRand() * kByteScale);
  uint32_t g = static_cast<uint32_t>(kyRand() * kByteScale);
  uint32_t r = static_cast<uint32_t>(kyRand() * kByteScale);
  return 0xFF000000u | r << 16 | g << 8 | b;
}

void drawSeeded(const QX_VERTEX_LIST_ENTRY* vl, const QX_PRIM_LIST_ENTRY* pl, QX_DRAW_CONTEXT* ctx, int mode,
                uint32_t seed) {
  float c[4] = {0, 0, 0, 1};
  qxColorFromSeed(seed, &c[0], &c[1], &c[2]);
  qxDrawMeshFlat(vl, pl, ctx, c, mode);
}

}  // namespace

// ---- Colours ------------------------------------------------------------------------

void qxColorFromSeed(uint32_t seed, float* r, float* g, float* b) {
  kySrand(seed * kSeedFactor);
  *r = static_cast<float>(kyRand() / 32767.0);
  *g = static_cast<float>(kyRand() / 32767.0);
  *b = static_cast<float>(kyRand() / 32767.0);
}

void qxColorFromWords(int count, const uint32_t* words, float* r, float* g, float* b) {
  uint32_t s = 0, R = 0, G = 0, B = 0;
  for (int i = 0; i < count; ++i) {
    s ^= words[i] * kSeedFactor;
    kySrand(s);
    s ^= static_cast<uint32_t>(kyRand());
    s ^= static_cast<uint32_t>(kyRand()) << 10;
    s ^= static_cast<uint32_t>(kyRand()) << 20;
    R ^= static_cast<uint32_t>(kyRand());
    G ^= static_cast<uint32_t>(kyRand());
    B ^= static_cast<uint32_t>(kyRand());
  }
  *r = static_cast<float>(R / 32767.0);
  *g = static_cast<float>(G / 32767.0);
  *b = static_cast<float>(B / 32767.0);
}

// ---- Declarations ---------------------------------------------------------------------

void qxStripDeclsCreate() {
  for (int k = 0; k < 3; ++k) {
    if (stripDecls[k]) continue;
    PlVertexDecl* decl = nullptr;
    if (plSucceeded(plDeviceCreateVertexDecl(qxGetDevice(), kStripKinds[k].elements, &decl))) stripDecls[k] = decl;
  }
}

void qxStripDeclsRelease() {
  for (PlVertexDecl*& decl : stripDecls) {
    if (!decl) continue;
    plRelease(decl);
    decl = nullptr;
  }
  // The current-declaration filter may still name one of them.
  qxVertexDeclInvalidate();
}

// ---- Drawing ----------------------------------------------------------------------------

namespace {
// One strip of `count` indices through the vertex ring, in overlapping pieces
// when it is longer than the ring holds. Each vertex is copied with the
// output stride's layout (16 rigid, 28 and 32 skinned: the source's leading
// position and blend data, then the colour), colour A (0xAARRGGBB) at even
// and colour B at odd positions of its piece.
void qxDrawStripBatched(uint32_t outStride, const uint16_t* indices, uint32_t n, const uint8_t* vertices,
                        uint32_t stride, uint32_t colorA, uint32_t colorB) {
  const StripKind* kind = stripKindOfStride(outStride);
  if (!kind) return;
  uint32_t v = qxVertexRingSize() / outStride;
  if (v < 3) return;
  if (n <= v) {
    drawStripPiece(*kind, indices, n, vertices, stride, colorA, colorB);
    return;
  }
  // Pieces overlap by two indices and start at even positions, so each
  // keeps the strip's triangles and their winding.
  v &= ~1u;
  if (v < 3) return;
  const uint32_t l = v - 2;
  const uint32_t q = n / l;
  if (l >= 3) drawStripPiece(*kind, indices, l, vertices, stride, colorA, colorB);
  for (uint32_t k = 1; k < q; ++k)
    drawStripPiece(*kind, indices + k * l - 2, l + 2, vertices, stride, colorA, colorB);
  const uint32_t r = n - q * l;
  if (r > 0) drawStripPiece(*kind, indices + q * l - 2, r + 2, vertices, stride, colorA, colorB);
}

// The mesh drawn in one colour (r, g, b, a) through the flat permutation.
void qxDrawMeshFlat(const QX_VERTEX_LIST_ENTRY* vl, const QX_PRIM_LIST_ENTRY* pl, QX_DRAW_CONTEXT* ctx,
                    const float* color, int mode) {
  qxVertexListSelectDecl(vl);
  qxShaderSelectFlat(ctx, color, mode, 0);
  qxDrawMeshStrips(vl, pl);
}

// The pass routines (QX_MESH_DRAW), as object drawing calls them for one mesh
// when the draw flags' pass value is 0x1000 .. 0x7000.
void qxDrawPassWire(const QX_VERTEX_LIST_ENTRY* vl, const QX_PRIM_LIST_ENTRY* pl, QX_DRAW_CONTEXT* ctx,
                    int mode) {
  qxDrawMeshFlat(vl, pl, ctx, kWhite, mode);
}

void qxDrawPassTextureCount(const QX_VERTEX_LIST_ENTRY* vl, const QX_PRIM_LIST_ENTRY* pl, QX_DRAW_CONTEXT* ctx,
                            int mode) {
  const QX_MATERIAL* m = qxCtxShaded(ctx) ? qxCtxMaterial(ctx) : nullptr;
  int n = m ? std::clamp(m->textureCount, 0, 7) : 0;
  qxDrawMeshFlat(vl, pl, ctx, kTextureCountColors[n], mode);
}

void qxDrawPassMeshColor(const QX_VERTEX_LIST_ENTRY* vl, const QX_PRIM_LIST_ENTRY* pl, QX_DRAW_CONTEXT* ctx,
                         int mode) {
  drawSeeded(vl, pl, ctx, mode,
             static_cast<uint32_t>(ctx->mesh) * kMeshSeedStep + static_cast<uint32_t>(ctx->subobject));
}

void qxDrawPassMaterialColor(const QX_VERTEX_LIST_ENTRY* vl, const QX_PRIM_LIST_ENTRY* pl, QX_DRAW_CONTEXT* ctx,
                             int mode) {
  drawSeeded(vl, pl, ctx, mode, static_cast<uint32_t>(ctx->material));
}

void qxDrawPassSkinColor(const QX_VERTEX_LIST_ENTRY* vl, const QX_PRIM_LIST_ENTRY* pl, QX_DRAW_CONTEXT* ctx,
                         int mode) {
  qxDrawMeshFlat(vl, pl, ctx, (qxCtxVertexFormat(ctx) & 0xF000) == 0x7000 ? kSkinned : kRigid, mode);
}

void qxDrawPassShaderColor(const QX_VERTEX_LIST_ENTRY* vl, const QX_PRIM_LIST_ENTRY* pl, QX_DRAW_CONTEXT* ctx,
                           int mode) {
  // The permutation the normal draw of this mesh would use.
  QX_SHADER_STATE state;
  qxShaderStateFromMaterial(&state, ctx->materialEntry, ctx->drawFlags & ~kQxDrawPassMask, ctx->userValue,
                            qxCtxPassBits(ctx), qxCtxVertexFormat(ctx));
  if (mode == 1) state.VTX_TFM_MODE = 0;
  ShaderKey key;
  qxShaderKeyPack(&key, &state);
  float c[4] = {0, 0, 0, 1};
  if (qxShaderFind(key)) {
    const uint32_t words[4] = {static_cast<uint32_t>(key.word[0]), static_cast<uint32_t>(key.word[0] >> 32),
                               static_cast<uint32_t>(key.word[1]), static_cast<uint32_t>(key.word[1] >> 32)};
    qxColorFromWords(4, words, &c[0], &c[1], &c[2]);
  }
  qxDrawMeshFlat(vl, pl, ctx, c, mode);
}

void qxDrawPassStripColor(const QX_VERTEX_LIST_ENTRY* vle, const QX_PRIM_LIST_ENTRY* ple, QX_DRAW_CONTEXT* ctx,
                          int mode) {
  // Only strip lists that got an index buffer are drawn.
  if (!ple || !(ple->flags & kQxPrimListBuffered)) return;
  const QX_PRIM_LIST* pl = ple->list.get();
  const QX_VERTEX_LIST* vl =
      vle && (vle->flags & kQxVertexListPlain) && !(vle->flags & kQxVertexListStreams) ? vle->plain() : nullptr;
  if (!pl || !vl) return;
  const int kind = qxSkinKind(vl->format);
  if (!stripDecls[kind]) return;
  qxSetVertexDecl(stripDecls[kind]);
  qxShaderSelectFlat(ctx, kWhite, mode, 1);

  PlVertexBuffer* vb = nullptr;
  const uint8_t* vertices = vl->data.get();
  if (vl->listFlags & kQxListReadBuffer) {
    vb = qxVertexListGetBuffer(vl);
    void* locked = nullptr;
    if (!vb || plFailed(plVertexBufferLock(vb, 0, 0, &locked, 0))) return;
    vertices = static_cast<const uint8_t*>(locked);
  }
  const uint16_t* lengths = pl->stripLengths.get();
  const uint16_t* indices = pl->indices.get();
  if (vertices && lengths && indices) {
    for (uint32_t k = 0; k < pl->stripCount; ++k) {
      // Seeding picks the strip's place in the generator's sequence; the
      // colour itself is not used.
      float unused[3];
      qxColorFromSeed(static_cast<uint32_t>(ctx->subobject) + k * kStripSeedStep +
                          static_cast<uint32_t>(ctx->mesh) * kMeshSeedStep,
                      &unused[0], &unused[1], &unused[2]);
      const uint32_t a = randomColor();
      const uint32_t b = randomColor();
      qxDrawStripBatched(kStripKinds[kind].stride, indices, lengths[k], vertices, vl->stride, a, b);
      indices += lengths[k];
    }
  }
  if (vb) plVertexBufferUnlock(vb);
}
}  // namespace

QX_MESH_DRAW qxColorPassRoutine(uint32_t drawFlags) {
  static constexpr QX_MESH_DRAW kRoutines[8] = {
      nullptr,
      qxDrawPassWire,
      qxDrawPassTextureCount,
      qxDrawPassStripColor,
      qxDrawPassMeshColor,
      qxDrawPassMaterialColor,
      qxDrawPassSkinColor,
      qxDrawPassShaderColor,
  };
  return kRoutines[(drawFlags & kQxDrawPassMask) >> 12];
}
