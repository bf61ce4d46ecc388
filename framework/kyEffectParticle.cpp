// Particle kinds: node layouts, birth and step. Drawing is in kyEffectDraw.cpp.
#include "framework/kyEffectParticle.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "framework/kyEffectParticleLocal.h"
#include "framework/kyRand.h"
#include "platform/plFloatInt.h"

// Node offsets per kind; -1: not used by that kind.
const uint32_t kKyParticleNodeBytes[kKyParticleKindCount] = {164, 164, 160, 168, 160};

// Entries are byte offsets from the node start. A reader given -1 falls back to a default, but -1
// + 4 would be offset 3 inside the head, so code that adds to an entry must first check that the
// kind has it.
const KY_PN_LAYOUT kyPnLayouts[kKyParticleKindCount] = {
    // quat axis depth speed life delay size len w h spin col col2 blend tex rect scroll count frames scale
    {-1, -1, 64, 68, 72, 76, 80, -1, 88, 96, -1, 116, -1, 124, 130, 132, 148, 160, 164, -1},
    {-1, -1, 64, 68, 72, 76, 80, -1, 88, 96, 104, 116, -1, 124, 130, 132, 148, 160, 164, -1},
    {-1, -1, 64, 68, 72, 76, -1, 80, 88, 96, -1, 104, 112, 120, 126, 128, 144, 156, 160, -1},
    {48, 64, 80, 84, 88, 92, 96, -1, 104, 112, -1, 120, -1, 128, 134, 136, 152, 164, 168, -1},
    {48, 64, 112, 116, 120, 124, -1, -1, -1, -1, -1, 140, -1, 148, -1, -1, 152, -1, -1, 80},
};

namespace {

float rnd() { return float(kyRand()) / 32768.0f; }

// t is not clamped: 0 gives a, 1 gives b, and a value outside that range extrapolates.
float lerp(float a, float b, float t) { return t * b + (1.0f - t) * a; }

void quatFromAxisAngleMath(float* out, const float* axis, float angle) {
  // The half angle goes through the 16-bit angle form, as the table does.
  float s, c;
  // 10430.378 is 65536 / 2π, so a full turn is 65536 units. An angle of π is halved to π/2 and
  // becomes about 16384, a quarter turn.
  kyEffectSinCos(plTruncInt32(angle * 0.5f * 10430.378f), &s, &c);
  out[0] = axis[0] * s;
  out[1] = axis[1] * s;
  out[2] = axis[2] * s;
  out[3] = c;
}

// Hamilton product a⊗b, as the graphics library's quaternions multiply.
void particleQuatMul(float* out, const float* a, const float* b) {
  // The product is built in a local array because kyParticleStep passes the same quaternion as
  // input and output.
  float r[4] = {
      a[3] * b[0] + b[3] * a[0] + (a[1] * b[2] - a[2] * b[1]),
      a[3] * b[1] + b[3] * a[1] + (a[2] * b[0] - a[0] * b[2]),
      a[3] * b[2] + b[3] * a[2] + (a[0] * b[1] - a[1] * b[0]),
      a[3] * b[3] - (a[0] * b[0] + a[1] * b[1] + a[2] * b[2]),
  };
  std::memcpy(out, r, sizeof r);
}

// Normalises a point drawn from a cube, so directions towards the corners come up more often. A
// zero vector stays zero. Four floats are written, the last one 1.
void randomDir(float* out) {
  float x = rnd() - 0.5f, y = rnd() - 0.5f, z = rnd() - 0.5f;
  float l = std::sqrt(x * x + y * y + z * z);
  if (l > 0.0f) {
    x /= l;
    y /= l;
    z /= l;
  }
  out[0] = x;
  out[1] = y;
  out[2] = z;
  out[3] = 1.0f;
}

// A fade of 256 keeps the alpha and 128 halves it: 255 * 128 >> 8 = 127.
void scaleAlpha(uint8_t* c, int32_t fade) { c[3] = uint8_t((int32_t(c[3]) * fade) >> 8); }

// Animation wins over the fixed rectangle. An animated node with no readable frames falls through
// to the fixed rectangle or the whole texture.
void setRect(float* rect, const KY_PN_READER& n, uint32_t flags, int32_t frames, int32_t index) {
  if ((flags & kKyPnAnimate) && frames > 0) {
    n.frameRect(index, rect);
  } else if (flags & kKyPnFixedRect) {
    n.floats(n.l->rect, rect, 4);
  } else {
    rect[0] = 0.0f;
    rect[1] = 0.0f;
    rect[2] = 1.0f;
    rect[3] = 1.0f;
  }
}

// Kind 3 keeps its rotation in lead, so its rectangle lives elsewhere. Don't call this for kind 4,
// whose lead is also a rotation.
float* rectOf(int kind, KY_EFFECT_PARTICLE* p) { return kind == 3 ? kyParticleBody(p)->rect : kyParticleBody(p)->lead; }

void flipRect(float* rect, uint32_t pflags) {
  if (pflags & KY_PARTICLE_FLIP_H) std::swap(rect[0], rect[2]);
  if (pflags & KY_PARTICLE_FLIP_V) std::swap(rect[1], rect[3]);
}

// Zero-initialised, so the pointer is null and kyPnQuatFromAxisAngle uses the local sine until a
// hook is set.
KY_PARTICLE_QUAT_HOOKS quatHooks{};

}  // namespace

void kyParticleQuatHooksSet(const KY_PARTICLE_QUAT_HOOKS& hooks) { quatHooks = hooks; }
const KY_PARTICLE_QUAT_HOOKS& kyParticleQuatHooks() { return quatHooks; }

namespace {
void kyPnQuatFromAxisAngle(float* out, const float* axis, float angle) {
  if (quatHooks.quatFromAxisAngle)
    quatHooks.quatFromAxisAngle(out, axis, angle);
  else
    quatFromAxisAngleMath(out, axis, angle);
}
}  // namespace

// Expects a unit quaternion. The layout is column by column with the translation in elements 12 to
// 14; (0, 0, 0, 1) gives no rotation.
void kyPnQuatMatrix(KY_MATRIX* m, const float* q, const float* t) {
  float x = q[0], y = q[1], z = q[2], w = q[3];
  float* e = m->m;
  e[0] = 1.0f - 2.0f * (y * y + z * z);
  e[1] = 2.0f * (x * y + z * w);
  e[2] = 2.0f * (x * z - y * w);
  e[3] = 0.0f;
  e[4] = 2.0f * (x * y - z * w);
  e[5] = 1.0f - 2.0f * (x * x + z * z);
  e[6] = 2.0f * (y * z + x * w);
  e[7] = 0.0f;
  e[8] = 2.0f * (x * z + y * w);
  e[9] = 2.0f * (y * z - x * w);
  e[10] = 1.0f - 2.0f * (x * x + y * y);
  e[11] = 0.0f;
  e[12] = t[0];
  e[13] = t[1];
  e[14] = t[2];
  e[15] = 1.0f;
}

// Forms a × b for column vectors, so b acts first. The local result lets d be the same matrix as a
// or b.
void kyPnMatrixMul(KY_MATRIX* d, const KY_MATRIX* a, const KY_MATRIX* b) {
  KY_MATRIX r;
  for (int c = 0; c < 4; ++c)
    for (int row = 0; row < 4; ++row) {
      float v = 0.0f;
      for (int k = 0; k < 4; ++k) v += a->m[4 * k + row] * b->m[4 * c + k];
      r.m[4 * c + row] = v;
    }
  *d = r;
}

// A read that is not wholly inside the node gives 0. The copy through memcpy needs no alignment.
float KY_PN_READER::f(int off) const {
  float v = 0.0f;
  if (off >= 0 && uint32_t(off) + 4 <= n.size) std::memcpy(&v, n.bytes + off, 4);
  return v;
}
int32_t KY_PN_READER::i32(int off) const {
  int32_t v = 0;
  if (off >= 0 && uint32_t(off) + 4 <= n.size) std::memcpy(&v, n.bytes + off, 4);
  return v;
}
// Unlike the other readers this one gives -1 when the value is absent, so a missing value differs
// from a stored 0.
int16_t KY_PN_READER::i16(int off) const {
  int16_t v = -1;
  if (off >= 0 && uint32_t(off) + 2 <= n.size) std::memcpy(&v, n.bytes + off, 2);
  return v;
}
// A negative base is passed on as -1 for each element; adding 4 * i to it would read bytes of the
// node head.
void KY_PN_READER::floats(int off, float* out, int count) const {
  for (int i = 0; i < count; ++i) out[i] = f(off < 0 ? -1 : off + 4 * i);
}
void KY_PN_READER::color(int off, uint8_t* out) const {
  if (off >= 0 && uint32_t(off) + 4 <= n.size)
    std::memcpy(out, n.bytes + off, 4);
  else
    std::memset(out, 0, 4);
}
// A frame record is 20 bytes: the duration, then the four floats of its rectangle.
float KY_PN_READER::frameDuration(int32_t index) const { return f(l->frames + 20 * index); }
void KY_PN_READER::frameRect(int32_t index, float* rect) const { floats(l->frames + 20 * index + 4, rect, 4); }

namespace {
// Node kind (0x2xx) of the head.
uint16_t kyParticleNodeKind(const KY_PARTICLE_NODE& n) {
  // Stays 0 for a node too short to hold the kind word, which kyParticleTakeOver rejects as below
  // 0x200.
  uint16_t v = 0;
  if (n.size >= 4) std::memcpy(&v, n.bytes + 2, 2);
  return v;
}
}  // namespace

uint32_t kyParticleNodeFlags(const KY_PARTICLE_NODE& n) {
  uint32_t v = 0;
  if (n.size >= 8) std::memcpy(&v, n.bytes + 4, 4);
  return v;
}

int32_t kyParticleFrameCount(int kind, const KY_PARTICLE_NODE& n) {
  if (kind < 0 || kind >= kKyParticleKindCount) return 0;
  const KY_PN_LAYOUT& l = kyPnLayouts[kind];
  if (l.count < 0) return 0;
  // For kind 0 frames start at 164, so a 220-byte node has room for 56 / 20 = 2 of them, and a
  // stored count of 5 becomes 2.
  int32_t count = KY_PN_READER{n, &l}.i32(l.count);
  if (count <= 0) return 0;
  // Only frames that lie wholly inside the node's bytes can be read.
  int64_t room = (int64_t(n.size) - l.frames) / 20;
  if (room < 0) room = 0;
  return count > room ? int32_t(room) : count;
}

void kyEffectLerpColor(uint8_t* out, const uint8_t* a, const uint8_t* b, float t) {
  // A factor far outside 0..1 (a node's life near 0, a long delay) wraps as
  // the 32-bit sum always did: the sum is formed unsigned, whose bits 8-15
  // are the same, so nothing overflows.
  const uint32_t ti = static_cast<uint32_t>(plTruncInt32(t * 256.0f));
  for (int i = 0; i < 4; ++i) {
    const uint32_t delta = static_cast<uint32_t>(int32_t(b[i]) - int32_t(a[i]));
    // With a 200, b 100 and t 0.5 the sum is 51200 - 12800 = 38400, and the shift gives 150.
    out[i] = uint8_t((uint32_t(a[i]) * 256u + delta * ti) >> 8);
  }
}

// Flag bits are only added here, so the particle must arrive zeroed. The random draws share one
// generator; reordering them changes the values later draws get.
int kyParticleBirth(int kind, KY_EFFECT_PARTICLE* p, const KY_PARTICLE_NODE& node, const KY_PARTICLE_BIRTH& b) {
  if (kind < 0 || kind >= kKyParticleKindCount) return 0;
  const KY_PN_LAYOUT& l = kyPnLayouts[kind];
  KY_PN_READER n{node, &l};
  uint32_t nf = kyParticleNodeFlags(node);
  KY_EFFECT_PARTICLE& h = *p;
  KY_PARTICLE_BODY& s = *kyParticleBody(p);

  // 1. time, position, velocity.
  h.time = -n.f(l.delay);
  float off[3];
  n.floats(32, off, 3);
  for (int i = 0; i < 3; ++i) h.pos[i] = b.position[i] + b.origin[i] + off[i];
  h.pos[3] = b.position[3];
  float speed = n.f(l.speed);
  for (int i = 0; i < 3; ++i) h.vel[i] = speed * b.direction[i] + b.velocity[i];
  h.vel[3] = b.direction[3];

  // 2. colours.
  n.color(l.col, s.color);
  if (kind == 2) n.color(l.col2, s.color2);
  // Kind 4 starts with the node's own alpha; kyParticleStep applies the fade when it recomputes
  // the colour.
  if (kind != 4) {
    scaleAlpha(s.color, b.fade);
    if (kind == 2) scaleAlpha(s.color2, b.fade);
  }

  // 5 (before 3 for kinds 3 and 4): rotation and spin axis.
  if (kind >= 3) {
    if (nf & kKyPnRandomSpin) {
      float axis[4], angle;
      // The two kinds draw angle and axis in opposite order, which decides which random numbers
      // each one gets.
      if (kind == 3) {
        angle = rnd() * 2.0f * 3.1415927f;
        randomDir(axis);
      } else {
        randomDir(axis);
        angle = rnd() * 2.0f * 3.1415927f;
      }
      kyPnQuatFromAxisAngle(s.lead, axis, angle);
    } else {
      n.floats(l.quat, s.lead, 4);
    }
    if (nf & kKyPnRandomAxis)
      randomDir(s.axis);
    else
      n.floats(l.axis, s.axis, 3);
    // Must follow the axis, since randomDir also writes the fourth element, which holds the spin
    // speed.
    s.axis[3] = n.f(l.axis + 12);
  }

  // 3. sizes.
  if (kind == 0 || kind == 1 || kind == 3) {
    float f = n.f(l.size) + rnd() * n.f(l.size + 4);
    // The drawn size is kept apart from width and height because each step recomputes both from
    // it. A base of 2, a range of 1 and a draw of 0.5 give 2.5.
    s.size = f;
    s.width = f * n.f(l.w);
    s.height = f * n.f(l.h);
    s.zero = 0;
  } else if (kind == 2) {
    s.length = n.f(l.len);
    s.nearWidth = n.f(l.w);
    s.farWidth = n.f(l.h);
  } else {
    n.floats(l.scale, s.scale, 4);
  }

  // 4. spin of kind 1.
  if (kind == 1) {
    s.spin = n.f(l.spin) + rnd() * n.f(l.spin + 4);
    if ((nf & kKyPnRandomSpin) && rnd() > 0.5f) h.flags |= KY_PARTICLE_SPIN_REVERSED;
    s.spinSpeed = n.f(l.spin + 8);
    if (h.flags & KY_PARTICLE_SPIN_REVERSED) s.spinSpeed = -s.spinSpeed;
  }

  // 6. texture rectangle.
  if (kind <= 3) {
    float* rect = rectOf(kind, p);
    int32_t frames = kyParticleFrameCount(kind, node);
    if (nf & kKyPnAnimate) {
      s.frameTime = 0.0f;
      s.frameIndex = 0;
      // The random first frame draws from 0..99 only.
      if ((nf & kKyPnRandomFrame) && frames > 0) s.frameIndex = int32_t(rnd() * 100.0f) % frames;
    }
    // The rectangle has to be set before the flips below, which swap its edges in place. The flags
    // record the flips for later frames.
    setRect(rect, n, nf, frames, s.frameIndex);
    // A fixed flip short-circuits the test, so no random number is drawn for it.
    if ((nf & kKyPnFlipH) || ((nf & kKyPnRandomFlipH) && rnd() > 0.5f)) {
      std::swap(rect[0], rect[2]);
      h.flags |= KY_PARTICLE_FLIP_H;
    }
    if ((nf & kKyPnFlipV) || ((nf & kKyPnRandomFlipV) && rnd() > 0.5f)) {
      std::swap(rect[1], rect[3]);
      h.flags |= KY_PARTICLE_FLIP_V;
    }
  }
  return 1;
}

// Sizes and colours are recomputed from the node at the current age, while position, rotation and
// texture scroll accumulate from step to step.
int kyParticleStep(int kind, KY_EFFECT_PARTICLE* p, const KY_PARTICLE_NODE& node, const KY_PARTICLE_STEP& st) {
  if (kind < 0 || kind >= kKyParticleKindCount) return 0;
  const KY_PN_LAYOUT& l = kyPnLayouts[kind];
  KY_PN_READER n{node, &l};
  uint32_t nf = kyParticleNodeFlags(node);
  KY_EFFECT_PARTICLE& h = *p;
  KY_PARTICLE_BODY& s = *kyParticleBody(p);
  float hstep = st.frameStep;

  h.time += st.timeScale;
  for (int i = 0; i < 3; ++i) h.pos[i] += h.vel[i] * hstep;

  float life = n.f(l.life);
  // A negative life never expires and holds t at 0, so the start values stay. Otherwise a life of
  // 60 at time 15 gives t = 0.25. A dying particle has already moved, but its looks are not
  // updated.
  if (!(life < 0.0f) && h.time >= life) return 1;
  float t = life < 0.0f ? 0.0f : h.time / life;

  uint8_t c0[4], c1[4];
  if (kind == 0 || kind == 1 || kind == 3) {
    s.width = s.size * st.scale * lerp(n.f(l.w), n.f(l.w + 4), t);
    s.height = s.size * st.scale * lerp(n.f(l.h), n.f(l.h + 4), t);
    if (kind == 1) s.spin += s.spinSpeed * hstep;
    if (kind == 3) {
      float q[4];
      kyPnQuatFromAxisAngle(q, s.axis, s.axis[3] * hstep);
      // The step rotation goes on the left, so the spin axis stays fixed in the outer frame. Kind
      // 4 multiplies on the right, which makes the axis turn with the particle.
      particleQuatMul(s.lead, q, s.lead);
    }
  } else if (kind == 2) {
    s.length = st.scale * lerp(n.f(l.len), n.f(l.len + 4), t);
    s.nearWidth = st.scale * lerp(n.f(l.w), n.f(l.w + 4), t);
    s.farWidth = st.scale * lerp(n.f(l.h), n.f(l.h + 4), t);
    n.color(l.col2, c0);
    n.color(l.col2 + 4, c1);
    kyEffectLerpColor(s.color2, c0, c1, t);
    scaleAlpha(s.color2, st.fade);
  } else {
    float q[4];
    kyPnQuatFromAxisAngle(q, s.axis, s.axis[3] * hstep);
    particleQuatMul(s.lead, s.lead, q);
    // The start scale is at the entry and the end scale 16 bytes further on. The fourth value is
    // neither interpolated nor scaled.
    for (int i = 0; i < 3; ++i) s.scale[i] = st.scale * lerp(n.f(l.scale + 4 * i), n.f(l.scale + 16 + 4 * i), t);
    s.scale[3] = n.f(l.scale + 12);
    s.texU += n.f(l.scroll) * hstep;
    s.texV += n.f(l.scroll + 4) * hstep;
  }
  n.color(l.col, c0);
  n.color(l.col + 4, c1);
  kyEffectLerpColor(s.color, c0, c1, t);
  scaleAlpha(s.color, st.fade);

  if (kind <= 3) {
    float* rect = rectOf(kind, p);
    int32_t frames = kyParticleFrameCount(kind, node);
    bool animated = (nf & kKyPnAnimate) && frames > 0;
    if (animated && !(h.flags & KY_PARTICLE_ANIM_HELD)) {
      // Keeps the index within the readable frames before the duration is looked up.
      if (s.frameIndex >= frames) s.frameIndex = frames - 1;
      s.frameTime += st.timeScale;
      if (n.frameDuration(s.frameIndex) <= s.frameTime) {
        // The timer restarts from 0 and drops any excess, so at most one frame passes per step,
        // even with a large time scale.
        s.frameTime = 0.0f;
        if (++s.frameIndex >= frames) {
          if (nf & kKyPnLoop) {
            s.frameIndex = 0;
          } else {
            s.frameIndex = frames - 1;
            // Once held, the particle skips this branch and, being animated, the scroll branch
            // too, so the last rectangle stays.
            h.flags |= KY_PARTICLE_ANIM_HELD;
          }
        }
      }
      n.frameRect(s.frameIndex, rect);
      // The rectangle just read from the node is unflipped, so the flips recorded at birth are
      // applied again.
      flipRect(rect, h.flags);
    } else if (!animated && (nf & kKyPnScroll)) {
      float du = n.f(l.scroll) * hstep, dv = n.f(l.scroll + 4) * hstep;
      // A flipped rectangle has its edges swapped; negating the offset keeps the texture moving
      // the same way on screen.
      if (h.flags & KY_PARTICLE_FLIP_H) du = -du;
      if (h.flags & KY_PARTICLE_FLIP_V) dv = -dv;
      rect[0] += du;
      rect[2] += du;
      rect[1] += dv;
      rect[3] += dv;
    }
  }
  return 0;
}

void kyParticleTakeOver(KY_EFFECT_PARTICLE* born, const KY_PARTICLE_NODE& bornNode, const KY_EFFECT_PARTICLE* dying,
                        const KY_PARTICLE_NODE& dyingNode) {
  uint16_t kind = kyParticleNodeKind(bornNode);
  // Both nodes must be of one kind from 0x200 to 0x203; kind 0x204 has no quad rectangle to match.
  if (kind != kyParticleNodeKind(dyingNode) || kind < 0x200 || kind > 0x203) return;
  int k = kind - 0x200;
  uint32_t a = kyParticleNodeFlags(bornNode), b = kyParticleNodeFlags(dyingNode);
  uint32_t& f = born->flags;
  if (k == 1 && (a & b & kKyPnRandomSpin)) f = (f & ~KY_PARTICLE_SPIN_REVERSED) | (dying->flags & KY_PARTICLE_SPIN_REVERSED);
  float* rect = rectOf(k, born);
  // Acts only when both nodes flip at random and the two results differ. Swapping the edges and
  // toggling the flag together keeps the flag true to the rectangle, so the born particle must
  // already have been through kyParticleBirth.
  if ((a & b & kKyPnRandomFlipH) && ((f ^ dying->flags) & KY_PARTICLE_FLIP_H)) {
    std::swap(rect[0], rect[2]);
    f ^= KY_PARTICLE_FLIP_H;
  }
  if ((a & b & kKyPnRandomFlipV) && ((f ^ dying->flags) & KY_PARTICLE_FLIP_V)) {
    std::swap(rect[1], rect[3]);
    f ^= KY_PARTICLE_FLIP_V;
  }
}
