/*
 * Ages a fixed pool of effect slots and draws them as meshes whose texture coordinates are the
 * screen positions of a displaced copy of the mesh. kyStreakCreate fills the next slot,
 * kyStreakUpdateAll advances the live ones, and kyStreakDrawAll sets camera and key, puts the
 * slot's transform on the matrix stack and calls the ring or grid builder, which projects mesh and
 * copy and pushes a block. A life above 0 marks a live slot. gScreen holds the table pointers, so
 * kyStreakReset or kyStreakClear must run before the first draw.
 */
#include "framework/kyStreak.h"

#include <cmath>
#include <cstring>

#include "framework/kyDraw.h"
#include "framework/kyEffect.h"
#include "framework/kyFxCamera.h"
#include "framework/kyMatrixStack.h"
#include "framework/kyScreen.h"
#include "framework/kyVecColor.h"
#include "platform/plFloatInt.h"
#include "platform/plTrig.h"

namespace {

KY_STREAK gStreakSlots[kKyStreakSlots];
KY_STREAK_SCREEN gScreen;
float gSine[kKyStreakTableSize];
float gCosine[kKyStreakTableSize];

constexpr float kTurn = 6.2831853f / 65536.0f;  // radians per 16-bit angle step

void fillTables() {
  // 2047, not 2048: the 32 steps fall short of a full turn, so entry 32 is a
  // copy of entry 0 to close the ring.
  for (int i = 0; i < 32; ++i) {
    // The last step is 31 * 2047 = 63457, so the closing segment spans 2079 angle units where the
    // others span 2047.
    float a = static_cast<float>(static_cast<uint16_t>(i * 2047)) * kTurn;
    gSine[i] = plSinf(a);
    gCosine[i] = plCosf(a);
  }
  gSine[32] = gSine[0];
  gCosine[32] = gCosine[0];
}

void identity(KY_MATRIX* m) {
  std::memset(m, 0, sizeof *m);
  m->m[0] = m->m[5] = m->m[10] = m->m[15] = 1.0f;
}

// Zeroing sets life to 0, which is what makes the slot free for the update and draw loops.
void slotReset(KY_STREAK* s) {
  std::memset(s, 0, sizeof *s);
  identity(&s->matrix);
  for (auto& c : s->color)
    for (float& x : c) x = 1.0f;
}

// Also sets next back to 0, so creation starts again at the first slot.
void screenReset() {
  std::memset(&gScreen, 0, sizeof gScreen);
  gScreen.sine = gSine;
  gScreen.cosine = gCosine;
}

// d := d * m (column-vector notation: m applied first).
void postMul(KY_MATRIX* d, const KY_MATRIX& m) {
  // Built in a temporary because the elements of d are still being read while the product forms.
  KY_MATRIX r;
  for (int c = 0; c < 4; ++c)
    for (int row = 0; row < 4; ++row) {
      float s = 0.0f;
      for (int k = 0; k < 4; ++k) s += d->m[4 * k + row] * m.m[4 * c + k];
      r.m[4 * c + row] = s;
    }
  *d = r;
}

void rotate(KY_MATRIX* d, int axis, float degrees) {
  // 182.04443 is 65536 / 360. The narrowing wraps by whole turns: 270 degrees truncates to 49151
  // and becomes -16385, the same direction.
  int16_t angle = static_cast<int16_t>(plTruncInt32(degrees * 182.04443f));
  float s = plSinf(angle * kTurn), c = plCosf(angle * kTurn);
  KY_MATRIX r;
  identity(&r);
  int a = (axis + 1) % 3, b = (axis + 2) % 3;  // the plane turned
  r.m[4 * a + a] = c;
  r.m[4 * a + b] = s;
  r.m[4 * b + a] = -s;
  r.m[4 * b + b] = c;
  postMul(d, r);
}

void transformPoint(const KY_MATRIX* m, const float* p, float* out) {
  for (int r = 0; r < 3; ++r) out[r] = m->m[r] * p[0] + m->m[4 + r] * p[1] + m->m[8 + r] * p[2] + m->m[12 + r];
}

// Blends three colour keys at t = 0, 0.5 and 1: t = 0.25 gives half of the first and half of the
// second, t = 0.75 half of the second and half of the third.
void lerpColor(float* out, const float (*c)[4], float t) {
  for (int i = 0; i < 4; ++i)
    out[i] = t <= 0.5f ? (1.0f - 2.0f * t) * c[0][i] + 2.0f * t * c[1][i]
                       : 2.0f * (1.0f - t) * c[1][i] + (2.0f * t - 1.0f) * c[2][i];
}

uint32_t pack(const float* c) { return kyColorPack(c[0], c[1], c[2], c[3]); }

void step(KY_STREAK* s) {
  const KY_STREAK_DESC& d = s->desc;
  // Taken before the age advances, so the values belong to the age at entry. With life 10 and time
  // scale 1, the step at age 9 is the last whose result can be drawn; the step at age 10 ends at
  // 11 and resets the slot.
  float t = s->age / s->life;
  switch (s->kind) {
    case 0:
      s->radius = (1.0f - t) * d.radiusStart + t * d.radiusEnd;
      s->displacement[0] *= 1.0f - t;  // compounds on purpose: the wave dies fast
      s->displacement[1] *= 1.0f - t;
      break;
    case 1:
      s->width[0] += kyEffectTimeScale() * d.growth;
      s->width[2] += kyEffectTimeScale() * d.growth;
      // Growth may be negative, and a width below 0 would fold a band over its neighbour.
      for (float& w : s->width)
        if (w < 0.0f) w = 0.0f;
      break;
    case 3:
      s->amplitude = (1.0f - t) * d.waveAmplitude;
      break;
    default:
      break;
  }
  for (int i = 0; i < 4; ++i) lerpColor(s->color[i], d.color[i], t);
  float move[4];
  if (kyVecSetLength(move, s->direction, d.speed) != 0.0f)
    for (int i = 0; i < 3; ++i) s->position[i] += move[i];
  s->age += kyEffectTimeScale();
  if (s->life > 0.0f && s->life < s->age) slotReset(s);
}

void update(KY_STREAK* s) {
  if (s->flags & kKyStreakDelayed) {
    if (s->desc.startDelay > s->age) {
      s->age += kyEffectTimeScale();
      return;
    }
    // The life given at creation includes the delay: with life 30 and delay 10 the streak waits
    // until age 10, then starts over at age 1 with a life of 20.
    s->age = 1.0f;
    s->flags &= ~kKyStreakDelayed;
    s->life -= s->desc.startDelay;
  }
  step(s);
}

KY_SCREEN_VERTEX* allocVertices(int n) {
  return static_cast<KY_SCREEN_VERTEX*>(kyDrawAlloc(static_cast<uint32_t>(n * sizeof(KY_SCREEN_VERTEX))));
}

// Texture coordinates from the displaced copies, then the half-pixel shift.
// Returns 0 when a drawn x passes twice the screen width (and limit is set).
int mapFromCopies(KY_SCREEN_VERTEX* v, const KY_SCREEN_VERTEX* copy, int n, bool limit) {
  // Both arrays must already be projected to pixels. On a 0 return the remaining vertices are
  // unmapped, so the mesh must not be pushed.
  float w = kyStreakScreenWidth(), h = kyStreakScreenHeight();
  for (int i = 0; i < n; ++i) {
    v[i].u = copy[i].x / w;
    v[i].v = copy[i].y / h;
    v[i].x -= 0.5f;
    v[i].y -= 1.0f;
    if (limit && v[i].x > 2.0f * w) return 0;
  }
  return 1;
}

void pushBlock(const KY_STREAK* s, KY_SCREEN_VERTEX* v, int n) {
  KY_STREAK_BLOCK b{};
  b.count = static_cast<uint32_t>(n);
  b.vertices = v;
  b.primKind = 1;
  b.blendMode = 0;
  b.blending = s->desc.blending;
  b.noDepthWrite = s->desc.noDepthWrite;
  b.depthTest = s->desc.depthTest;
  b.screenDepth = s->desc.screenDepth;
  kyDrawPushStreak(gScreen.key, &b);
}

// Builds one band as a strip between circle a (even vertices) and circle b (odd ones), each with
// its own radius, colour and displacement. Table entry 32 repeats entry 0, which closes the band.
void ringMesh(const KY_STREAK* s, float ra, const float* ca, float da, float rb, const float* cb, float db) {
  constexpr int n = 2 * kKyStreakTableSize;  // 66
  KY_SCREEN_VERTEX* v = allocVertices(n);
  if (!v) return;
  KY_SCREEN_VERTEX copy[n];
  const KY_MATRIX* m = kyMatrixCurrent();
  for (int i = 0; i < kKyStreakTableSize; ++i) {
    float sn = gScreen.sine[i], cs = gScreen.cosine[i];
    const float r[2] = {ra, rb}, d[2] = {da, db};
    const float* col[2] = {ca, cb};
    for (int k = 0; k < 2; ++k) {
      float p[3] = {r[k] * sn, r[k] * cs, 0.0f}, out[3];
      transformPoint(m, p, out);
      KY_SCREEN_VERTEX& dv = v[2 * i + k];
      dv = KY_SCREEN_VERTEX{out[0], out[1], out[2], 1.0f, pack(col[k]), 0.0f, 0.0f};
      copy[2 * i + k] = dv;
      // Added after the transform, so the shift follows the world's x and y axes and not the
      // ring's rotation.
      copy[2 * i + k].x += sn * d[k];
      copy[2 * i + k].y += cs * d[k];
    }
  }
  kyStreakProject(copy, n, 0);
  kyStreakProject(v, n, s->desc.screenDepth);
  if (!mapFromCopies(v, copy, n, true)) return;  // reaches too far this frame
  pushBlock(s, v, n);
}

void drawRing(KY_STREAK* s) {
  // Kind 1 keeps its radius near 0 and spreads through its growing widths alone.
  if (s->kind == 1) s->radius = 0.01f;
  float r = s->radius, w1 = s->width[0], w2 = s->width[1], w3 = s->width[2];
  // Two bands with an undrawn gap between them: radius 10 and widths 2, 3 and 4 give bands from 10
  // to 12 and from 15 to 19. The displacement sits on the edges facing the gap and is 0 on the
  // outer ones.
  ringMesh(s, w1 + r, s->color[1], s->displacement[0], r, s->color[0], 0.0f);
  ringMesh(s, w3 + w2 + w1 + r, s->color[3], 0.0f, w2 + w1 + r, s->color[2], s->displacement[1]);
}

void gridVertex(const KY_STREAK* s, float x, float y, float a, KY_SCREEN_VERTEX* dv, KY_SCREEN_VERTEX* cv) {
  const KY_STREAK_DESC& d = s->desc;
  float dist = std::sqrt(x * x + y * y);
  float q = dist / a;
  // The grid's corners lie farther out than a, and a share above 1 would push the colour past its
  // end value.
  if (q > 1.0f) q = 1.0f;
  float col[4];
  for (int i = 0; i < 4; ++i) col[i] = (1.0f - q) * s->color[0][i] + q * s->color[1][i];
  float k2 = 2.0f * d.wavePeriod;
  if (k2 == 0.0f) k2 = 0.001f;
  float speed = d.waveSpeed == 0.0f ? 0.001f : d.waveSpeed;
  float amp = s->kind == 3 ? s->amplitude : d.waveAmplitude;
  // Height factor by distance: 1 in the inner half, a / (dist + 0.1) from there to the rim, 0
  // beyond. With a = 10, distance 4 gives 1 and distance 5 gives about 1.96.
  float g = dist >= a ? 0.0f : dist >= a / 2.0f ? a / (dist + 0.1f) : 1.0f;
  float phi = s->age / k2 - dist / speed;
  int16_t angle = static_cast<int16_t>(plTruncInt32(phi * 10430.378f));
  // Twice sine times cosine is the sine of the doubled angle, so the height is g * amp * sin(2 *
  // phi), which is why the period was doubled above.
  float z = g * 2.0f * amp * plSinf(angle * kTurn) * plCosf(angle * kTurn);
  const KY_MATRIX* m = kyMatrixCurrent();
  float p[3] = {x, y, 0.0f}, out[3];
  transformPoint(m, p, out);
  *dv = KY_SCREEN_VERTEX{out[0], out[1], out[2], 1.0f, pack(col), 0.0f, 0.0f};
  // Only the copy is raised by the wave; the drawn vertex stays in the flat grid, so the height
  // shows in the texture coordinates alone.
  p[2] = z;
  transformPoint(m, p, out);
  *cv = KY_SCREEN_VERTEX{out[0], out[1], out[2], 1.0f, dv->color, 0.0f, 0.0f};
}

void drawGrid(KY_STREAK* s) {
  constexpr int n = 11 * 24 + 10 * 2;  // 284: 11 rows of 12 steps, joined by 2 repeats each
  KY_SCREEN_VERTEX* v = allocVertices(n);
  if (!v) return;
  KY_SCREEN_VERTEX copy[n];
  // Half the side of 11 cells, which centres the grid: with cell size 2 the columns run from -11
  // to 11.
  float e = s->desc.cellSize, a = 5.5f * e;
  int k = 0;
  for (int r = 0; r < 11; ++r) {
    int rowStart = k;
    for (int i = 0; i < 12; ++i) {
      float x = -a + static_cast<float>(i) * e;
      gridVertex(s, x, a - static_cast<float>(r) * e, a, &v[k], &copy[k]);
      ++k;
      gridVertex(s, x, a - static_cast<float>(r + 1) * e, a, &v[k], &copy[k]);
      ++k;
    }
    // The row moves up by two to make room for the repeats. Row 1 is written at 24 to 47 and moved
    // to 26 to 49; 24 then repeats vertex 23, and 25 repeats vertex 26. The ranges overlap, hence
    // memmove.
    if (r > 0) {
      // Degenerate join: the previous row's last vertex and this row's first.
      std::memmove(&v[rowStart + 2], &v[rowStart], 24 * sizeof v[0]);
      std::memmove(&copy[rowStart + 2], &copy[rowStart], 24 * sizeof copy[0]);
      v[rowStart] = v[rowStart - 1];
      copy[rowStart] = copy[rowStart - 1];
      v[rowStart + 1] = v[rowStart + 2];
      copy[rowStart + 1] = copy[rowStart + 2];
      k += 2;
    }
  }
  kyStreakProject(copy, n, s->desc.screenDepth);
  kyStreakProject(v, n, s->desc.screenDepth);
  mapFromCopies(v, copy, n, false);
  pushBlock(s, v, n);
}

void slotPosition(const KY_STREAK* s, float* p) {
  const KY_STREAK_DESC& d = s->desc;
  // Read anew at each draw, so the streak follows its source, which must stay valid while the slot
  // lives.
  const float* f = static_cast<const float*>(d.source);
  const int32_t* fx = static_cast<const int32_t*>(d.source);
  if (d.sourceKind >= 1 && d.sourceKind <= 3 && !d.source) {
    std::memcpy(p, s->position, 3 * sizeof(float));
    return;
  }
  switch (d.sourceKind) {
    case 1:
      p[0] = f[0], p[1] = f[1], p[2] = f[2];
      break;
    case 2:
      // Fixed point with 4096 as 1.0 and y pointing the other way: 8192 becomes 2.0 in x and -2.0
      // in y.
      p[0] = static_cast<float>(fx[0]) / 4096.0f;
      p[1] = static_cast<float>(-fx[1]) / 4096.0f;
      p[2] = d.fixedZ / 4096.0f;
      break;
    case 3:
      p[0] = f[0], p[1] = -f[1], p[2] = f[2];
      break;
    default:
      std::memcpy(p, s->position, 3 * sizeof(float));
      break;
  }
}

using DrawOp = void (*)(KY_STREAK*);
// Indexed by kind; kyStreakDrawAll skips kinds above 3, which would run past the end.
constexpr DrawOp kDrawOps[4] = {drawRing, drawRing, drawGrid, drawGrid};

}  // namespace

float kyStreakScreenWidth() { return kyScreen.renderWidth; }
float kyStreakScreenHeight() { return kyScreen.renderHeight; }

void kyStreakProject(KY_SCREEN_VERTEX* v, int count, int depth) {
  if (count < 2) return;
  const KY_FX_CAMERA* cam = kyFxCamera();
  float hw = kyStreakScreenWidth() / 2.0f, hh = kyStreakScreenHeight() / 2.0f;
  for (int i = 0; i < count; ++i) {
    const float* m = cam->view.m;
    float p[3] = {v[i].x, v[i].y, v[i].z};
    float e[3];
    for (int r = 0; r < 3; ++r) e[r] = p[0] * m[r] + p[1] * m[4 + r] + p[2] * m[8 + r] + m[12 + r];
    const float* pr = cam->projection.m;
    float c[4];
    for (int r = 0; r < 4; ++r) c[r] = e[0] * pr[r] + e[1] * pr[4 + r] + e[2] * pr[8 + r] + pr[12 + r];
    // Maps -1 to 1 onto the screen: at width 1280, -1 lands on 0 and 1 on 1280. The y line
    // subtracts because screen rows count downwards.
    v[i].x = hw + hw * c[0] / c[3];
    v[i].y = hh - hh * c[1] / c[3];
    v[i].z = depth ? c[2] / c[3] : 0.0f;
  }
}

void kyStreakReset() {
  for (auto& s : gStreakSlots) slotReset(&s);
  fillTables();
  screenReset();
}

void kyStreakClear() {
  for (auto& s : gStreakSlots) slotReset(&s);
  // The tables are filled once and the record keeps pointing at them: a ring
  // drawn after a clear would otherwise read through null pointers.
  if (gSine[32] == 0.0f && gCosine[32] == 0.0f) fillTables();
  screenReset();
}

void kyStreakCreate(const KY_STREAK_DESC* desc, uint16_t user) {
  // Slots are taken in turn without looking for a free one, so when all are in use the oldest
  // streak is overwritten.
  KY_STREAK* s = &gStreakSlots[gScreen.next];
  gScreen.next = (gScreen.next + 1) % kKyStreakSlots;
  slotReset(s);
  s->desc = *desc;
  // The reset left life at 0, so the slot stays idle until its turn comes round again.
  if (desc->kind == 4) return;  // takes the slot, starts nothing
  s->kind = desc->kind;
  s->life = desc->life;
  s->user = user;
  s->radius = desc->radiusStart;
  for (int i = 0; i < 4; ++i) std::memcpy(s->color[i], desc->color[i][0], sizeof s->color[i]);
  std::memcpy(s->width, desc->width, sizeof s->width);
  std::memcpy(s->displacement, desc->displacement, sizeof s->displacement);
  std::memcpy(s->position, desc->position, sizeof s->position);
  std::memcpy(s->direction, desc->direction, sizeof s->direction);
  if (desc->startDelay > 1.0f) s->flags |= kKyStreakDelayed;
  // The first update runs here, so a streak without a delay is already one step old when first
  // drawn.
  update(s);
}

void kyStreakUpdateAll() {
  for (auto& s : gStreakSlots)
    if (s.life > 0.0f) update(&s);
}

void kyStreakDrawAll(uint32_t key, const KY_MATRIX* projection, const KY_MATRIX* view) {
  kyFxSetCamera(view, projection);
  gScreen.key = key;
  for (auto& s : gStreakSlots) {
    if (s.life <= 0.0f || (s.flags & kKyStreakDelayed) || s.kind > 3) continue;
    kyMatrixPush(nullptr);
    KY_MATRIX* m = kyMatrixCurrent();
    identity(m);
    float p[3];
    slotPosition(&s, p);
    m->m[12] = p[0], m->m[13] = p[1], m->m[14] = p[2];
    // Each turn is multiplied on the right, so a vertex is turned about y first, then x, then z,
    // and moved to the slot's position last.
    rotate(m, 2, s.desc.rotation[2]);
    rotate(m, 0, s.desc.rotation[0]);
    rotate(m, 1, s.desc.rotation[1]);
    kDrawOps[s.kind](&s);
    kyMatrixPop();
  }
}

void kyStreakDrawWith(uint32_t key, const KY_MATRIX* projection, const KY_MATRIX* view) {
  kyFxSetCamera(view, projection);
  gScreen.key = key;
  KY_SCREEN_VERTEX* v = allocVertices(4);
  if (!v) return;
  float w = kyStreakScreenWidth(), h = kyStreakScreenHeight();
  // A full-screen quad with the whole texture across it, moved by the same half and whole pixel
  // that mapFromCopies applies. It uses no slot.
  v[0] = {-0.5f, -1.0f, 0.0f, 1.0f, 0xFFFFFFFFu, 0.0f, 0.0f};
  v[1] = {w - 0.5f, -1.0f, 0.0f, 1.0f, 0xFFFFFFFFu, 1.0f, 0.0f};
  v[2] = {-0.5f, h - 1.0f, 0.0f, 1.0f, 0xFFFFFFFFu, 0.0f, 1.0f};
  v[3] = {w - 0.5f, h - 1.0f, 0.0f, 1.0f, 0xFFFFFFFFu, 1.0f, 1.0f};
  KY_STREAK_BLOCK b{};
  b.count = 4;
  b.vertices = v;
  b.primKind = 1;
  b.blendMode = 1;
  b.blending = 1;
  b.noDepthWrite = 1;
  b.depthTest = 0;
  kyDrawPushStreak(key, &b);
}

const KY_STREAK* kyStreakSlot(int n) { return n >= 0 && n < kKyStreakSlots ? &gStreakSlots[n] : nullptr; }
const KY_STREAK_SCREEN* kyStreakScreen() { return &gScreen; }
