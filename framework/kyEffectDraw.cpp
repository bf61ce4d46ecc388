// Drawing of the particle kinds: quads into one 3D primitive batch per group
// (kinds 0-3) and one tinted model draw per particle (kind 4).
#include <cmath>
#include <cstring>

#include "framework/kyDraw.h"
#include "framework/kyEffectParticle.h"
#include "framework/kyEffectParticleLocal.h"
#include "framework/kyMatrixStack.h"
#include "framework/kyRender.h"
#include "framework/kyRenderState.h"
#include "platform/plFloatInt.h"

namespace {

// OpenGL numbering of the render-state block.
constexpr uint32_t kGlSrcAlpha = 0x302, kGlOneMinusSrcAlpha = 0x303, kGlOne = 1;
constexpr uint32_t kGlAdd = 0x8006, kGlReverseSubtract = 0x800B;

struct V3 {
  float x, y, z;
};
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator*(V3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
V3 normalised(V3 a) {
  float l = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
  return l > 0.0f ? a * (1.0f / l) : V3{0.0f, 0.0f, 0.0f};
}
V3 posOf(const KY_EFFECT_PARTICLE* p) { return {p->pos[0], p->pos[1], p->pos[2]}; }

uint32_t colourWord(const uint8_t* c) {
  return uint32_t(c[0]) << 24 | uint32_t(c[1]) << 16 | uint32_t(c[2]) << 8 | uint32_t(c[3]);
}

struct Writer {
  uint8_t* at;
  bool textured;
  void put(V3 p, uint32_t colour, float u, float v) {
    float f[3] = {p.x, p.y, p.z};
    std::memcpy(at, f, 12);
    std::memcpy(at + 12, &colour, 4);
    if (textured) {
      std::memcpy(at + 16, &u, 4);
      std::memcpy(at + 20, &v, 4);
      at += 24;
    } else {
      at += 16;
    }
  }
  // TL, TR, BL, TR, BL, BR.
  void quad(const V3* c, const uint32_t* colour, const float* rect) {
    put(c[0], colour[0], rect[0], rect[1]);
    put(c[1], colour[1], rect[2], rect[1]);
    put(c[2], colour[2], rect[0], rect[3]);
    put(c[1], colour[1], rect[2], rect[1]);
    put(c[2], colour[2], rect[0], rect[3]);
    put(c[3], colour[3], rect[2], rect[3]);
  }
};

void transform(V3* out, const KY_MATRIX& m, V3 v) {
  const float* e = m.m;
  *out = {e[0] * v.x + e[4] * v.y + e[8] * v.z + e[12], e[1] * v.x + e[5] * v.y + e[9] * v.z + e[13],
          e[2] * v.x + e[6] * v.y + e[10] * v.z + e[14]};
}

// Packs six vertices per particle into one block and hands over a single batch, so the whole group
// shares one blend state, texture and sort depth. Returns 0 when memory, the executor or the push
// fails.
int drawQuads(int kind, KY_EFFECT_PARTICLE* first, int32_t count, const KY_PARTICLE_NODE& node, const KY_PARTICLE_DRAW& d) {
  const KY_PN_LAYOUT& l = kyPnLayouts[kind];
  KY_PN_READER n{node, &l};
  uint32_t nf = kyParticleNodeFlags(node);
  bool textured = (nf & kKyPnTextured) != 0;
  uint32_t stride = textured ? 24 : 16;
  uint32_t bytes = uint32_t(count) * 6 * stride;
  void* mem = d.immediate ? kyRenderScratchAlloc(bytes) : kyDrawAlloc(bytes);
  if (!mem) return 0;

  const float* m = d.view->m;
  // Rows of the view matrix's 3x3 part, which are the camera's axes in world space as long as the
  // view holds only rotation and translation. Corners built from right and up therefore face the
  // viewer.
  V3 right{m[0], m[4], m[8]}, up{m[1], m[5], m[9]}, forward{m[2], m[6], m[10]};
  V3 eye{d.eye[0], d.eye[1], d.eye[2]};
  float depthOffset = n.f(l.depth);
  Writer w{static_cast<uint8_t*>(mem), textured};
  // Feeds the batch depth at the end: textured groups use only the z distance to the eye, others
  // the full distance. With the eye at the origin, (3, 4, 2) gives 2 or about 5.39.
  V3 last{0.0f, 0.0f, 0.0f};

  KY_EFFECT_PARTICLE* p = first;
  // count must match the list: batch.count is taken from it, and a sentinel list ends in its tail
  // record, which is not null, so only count stops the walk in time.
  for (int32_t i = 0; i < count && p; ++i, p = p->next) {
    const KY_PARTICLE_BODY& s = *kyParticleBody(p);
    V3 c = posOf(p) + forward * depthOffset;
    V3 corner[4];
    uint32_t col[4];
    col[0] = col[1] = col[2] = col[3] = colourWord(s.color);
    // Kind 3 keeps its rotation quaternion in lead, so its texture rectangle sits in rect; the
    // other kinds have the rectangle in lead.
    const float* rect = kind == 3 ? s.rect : s.lead;
    if (kind == 0 || kind == 1) {
      // Width and height are half sizes: the corners lie at c ± X ± Y, so a width of 1 spans 2
      // units.
      V3 X = right * s.width, Y = up * s.height;
      if (kind == 1) {
        // The spin angle goes through the 16-bit angle form.
        float sn, cs;
        // 10430.378 is 65536 / 2π, so 1.5708 radians becomes about 16384, a quarter turn. X then
        // points along -up and Y along right.
        kyEffectSinCos(plTruncInt32(s.spin * 10430.378f), &sn, &cs);
        X = (right * cs - up * sn) * s.width;
        Y = (right * sn + up * cs) * s.height;
      }
      corner[0] = c - X + Y;
      corner[1] = c + X + Y;
      corner[2] = c - X - Y;
      corner[3] = c + X - Y;
      last = c;
    } else if (kind == 2) {
      V3 dir = normalised({p->vel[0], p->vel[1], p->vel[2]});
      // The quad runs from the particle's position to length units along its velocity. nrm is
      // perpendicular to both the motion and the view axis, so the strip turns its width to the
      // viewer. With no velocity, or motion exactly along that axis, nrm is zero and the quad has
      // no area.
      V3 F = c + dir * s.length;
      V3 nrm = normalised(cross(dir, forward));
      corner[0] = F - nrm * s.farWidth;
      corner[1] = F + nrm * s.farWidth;
      corner[2] = c - nrm * s.nearWidth;
      corner[3] = c + nrm * s.nearWidth;
      col[0] = col[1] = colourWord(s.color2);
      last = F;
    } else {
      // The quad lies in its own XY plane, turned by the particle's quaternion and moved to c,
      // then carried through the current matrix; it does not turn toward the viewer.
      KY_MATRIX r, full;
      float t[3] = {c.x, c.y, c.z};
      kyPnQuatMatrix(&r, s.lead, t);
      kyPnMatrixMul(&full, kyMatrixCurrent(), &r);
      transform(&corner[0], full, {-s.width, s.height, 0.0f});
      transform(&corner[1], full, {s.width, s.height, 0.0f});
      transform(&corner[2], full, {-s.width, -s.height, 0.0f});
      transform(&corner[3], full, {s.width, -s.height, 0.0f});
      last = c;
    }
    w.quad(corner, col, rect);
  }

  KY_PRIM_BATCH batch{};
  batch.vertices = mem;
  batch.kind = textured ? 4 : 2;
  batch.primType = 0;
  batch.count = count * 6;
  batch.texList = d.texList;
  batch.texIndex = textured ? n.i16(l.tex) : -1;
  int32_t blend = n.i32(l.blend);
  if (nf & kKyPnBlend) {
    batch.blend = 1;
    if (blend == 50) {
      batch.srcFactor = kGlSrcAlpha, batch.dstFactor = kGlOneMinusSrcAlpha, batch.equation = kGlAdd;
    } else if (blend == 162) {
      batch.srcFactor = kGlSrcAlpha, batch.dstFactor = kGlOne, batch.equation = kGlAdd;
    } else if (blend == 674) {
      // Reverse subtract takes the source from the destination: destination 0.8 and source 0.5 at
      // alpha 0.5 give 0.8 - 0.25 = 0.55, so the particles darken what is behind them.
      batch.srcFactor = kGlSrcAlpha, batch.dstFactor = kGlOne, batch.equation = kGlReverseSubtract;
    }
  }
  batch.alphaTest = (nf & kKyPnAlphaTest) ? 1 : 0;
  batch.noDepthWrite = (nf & kKyPnNoDepthWrite) ? 1 : 0;
  batch.depthTest = (nf & kKyPnDepthTest) ? 1 : 0;
  // The group sorts by its last particle in list order.
  batch.depth = textured ? std::fabs(last.z - eye.z) : std::sqrt((last.x - eye.x) * (last.x - eye.x) +
                                                                 (last.y - eye.y) * (last.y - eye.y) +
                                                                 (last.z - eye.z) * (last.z - eye.z));
  if (d.immediate) {
    KY_DRAW_EXECUTOR fn = kyDrawExecutorGet(KY_EXEC_PRIM_3D);
    if (!fn) return 0;
    batch.matrix = kyMatrixCurrent();
    // The command carries the executor number negated and points at a batch on this stack frame,
    // so the executor must be done with it on return.
    KY_DRAW_CMD cmd{d.quadKey, -KY_EXEC_PRIM_3D, &batch};
    fn(&cmd, d.a, d.b);
    return 1;
  }
  return kyDrawPushMatrixBlock(d.quadKey, &batch) != nullptr;
}

int drawModels(KY_EFFECT_PARTICLE* first, int32_t count, const KY_PARTICLE_NODE& node, const KY_PARTICLE_DRAW& d) {
  if (!d.model) return 0;
  const KY_PN_LAYOUT& l = kyPnLayouts[4];
  KY_PN_READER n{node, &l};
  uint32_t nf = kyParticleNodeFlags(node);
  int32_t blend = n.i32(l.blend);
  int32_t preset = -1;
  // Same three blend codes as in drawQuads, here passed on as a preset number; -1 means no preset
  // and goes out as 0xFFFFFFFF after the cast.
  if (nf & kKyPnBlend) preset = blend == 50 ? 0 : blend == 162 ? 1 : blend == 674 ? 2 : -1;
  uint32_t flagsA = 0x10300000u | ((nf & kKyPnBlend) ? 0x800400u : 0u);
  const float* m = d.view->m;
  float depthOffset = n.f(l.depth);
  float forward[3] = {m[2], m[6], m[10]};
  int drawn = 0;

  KY_EFFECT_PARTICLE* p = first;
  for (int32_t i = 0; i < count && p; ++i, p = p->next) {
    const KY_PARTICLE_BODY& s = *kyParticleBody(p);
    // The particle's transform is multiplied into the top matrix in place, so the push and pop
    // keep it from carrying over to the next particle. No path may leave the loop body between
    // them.
    kyMatrixPush(nullptr);
    KY_MATRIX r;
    float t[3];
    for (int k = 0; k < 3; ++k) t[k] = p->pos[k] + forward[k] * depthOffset;
    kyPnQuatMatrix(&r, s.lead, t);
    KY_MATRIX* cur = kyMatrixCurrent();
    kyPnMatrixMul(cur, cur, &r);
    for (int k = 0; k < 3; ++k) {
      float sc = s.scale[k];
      // Scales the first three columns and leaves the translation column alone, so the model
      // stretches along its own axes and stays in place.
      for (int row = 0; row < 3; ++row) cur->m[4 * k + row] *= sc;
    }
    float u = s.texU, v = s.texV;
    // Wraps the texture offset into one repeat: 2.25 becomes 0.25 and -0.25 becomes 0.75.
    if (u >= 1.0f) u -= std::floor(u);
    while (u < 0.0f) u += 1.0f;
    if (v >= 1.0f) v -= std::floor(v);
    while (v < 0.0f) v += 1.0f;
    constexpr float kByte = 0.003921569f;
    float cr = s.color[0] * kByte, cg = s.color[1] * kByte, cb = s.color[2] * kByte, ca = s.color[3] * kByte;
    if (d.immediate) {
      KY_DRAW_EXECUTOR fn = kyDrawExecutorGet(KY_EXEC_MODEL_TINTED);
      if (fn) {
        KY_MODEL_DRAW md{};
        md.object = d.model;
        md.texList = d.texList;
        md.flagsA = flagsA;
        md.tinted.depthFactor = -s.scale[2];
        md.tinted.r = cr, md.tinted.g = cg, md.tinted.b = cb, md.tinted.alpha = ca;
        std::memcpy(md.tinted.position, s.scale, sizeof md.tinted.position);
        md.tinted.texOffset[0] = u;
        md.tinted.texOffset[1] = v;
        md.tinted.extra = uint32_t(preset);
        KY_DRAW_CMD cmd{d.modelKey, -KY_EXEC_MODEL_TINTED, &md};
        fn(&cmd, d.a, d.b);
        drawn = 1;
      }
    } else if (kyDrawPushModelTinted(d.modelKey, d.model, d.texList, s.scale, cr, cg, cb, ca, u, v,
                                     uint32_t(preset), flagsA, 0, nullptr)) {
      drawn = 1;
    }
    kyMatrixPop();
  }
  return drawn;
}

}  // namespace

// Bad kinds and empty lists are turned away here, so both helpers can index kyPnLayouts and rely
// on at least one particle.
int kyParticleDraw(int kind, KY_EFFECT_PARTICLE* first, int32_t count, const KY_PARTICLE_NODE& n, const KY_PARTICLE_DRAW& d) {
  if (kind < 0 || kind >= kKyParticleKindCount || !first || count <= 0) return 0;
  if (kind == 4) return drawModels(first, count, n, d);
  return drawQuads(kind, first, count, n, d);
}
