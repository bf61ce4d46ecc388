/*
 * Records the path of moving sources as lists of points and draws each path as a ribbon or a
 * screen distortion strip. kyTrailCreate takes a record from the free ring, links it into the live
 * list and assigns it a point buffer. kyTrailUpdate samples one point for each matching trail, and
 * kyTrailDraw collects the points newest first and queues the geometry. Ending a trail only marks
 * it; the record stays linked until the next kyTrailUpdate sweeps it out. The state is global and
 * unlocked, and a trail's source pointer is read again at each update, so it must stay valid while
 * the trail lives.
 */
#include "framework/kyTrail.h"

#include <cmath>
#include <cstring>

#include "framework/kyDraw.h"
#include "framework/kyEffect.h"
#include "framework/kyFxCamera.h"
#include "framework/kyRender.h"
#include "framework/kyRenderState.h"
#include "framework/kyStreak.h"
#include "framework/kyVecColor.h"

namespace {

// A list in order of age over a fixed array. The two sentinels let points be linked and unlinked
// without null tests.
struct PointBuffer {
  KY_TRAIL_POINT points[kKyTrailPoints];
  KY_TRAIL_POINT head, tail;  // head.next is the oldest, tail.prev the newest
};

KY_TRAIL gRecords[kKyTrailCount];
KY_TRAIL* gFree[kKyTrailCount];
// gTake and gGive are equal both when the free ring is full and when it is empty; gFreeCount tells
// the two apart.
int gTake, gGive, gFreeCount;
KY_TRAIL gListHead, gListTail;
PointBuffer gBuffers[kKyTrailCount];
// The trail now writing each buffer, null once that trail has ended.
KY_TRAIL* gOwner[kKyTrailCount];
uint16_t gNextBuffer;
// Trails not yet ended. It can be smaller than the live list, which holds ended trails until the
// sweep. Bit 0x8000 of gTrailState is set while it is above 0.
int gLive;
uint16_t gTrailState;

// The 3D vertex kinds 2 and 4 of the primitive drawer.
struct ColorVertex {
  float x, y, z;
  uint32_t color;
};
struct ColorTexVertex {
  float x, y, z;
  uint32_t color;
  float u, v;
};

uint32_t packRGBA(const float* c, float alphaScale) {
  return kyColorChannel(c[0]) << 24 | kyColorChannel(c[1]) << 16 | kyColorChannel(c[2]) << 8 |
         kyColorChannel(c[3] * alphaScale);
}

void bufferRelease(KY_TRAIL* t) {
  if (gLive > 0 && --gLive == 0) gTrailState &= 0x7FFF;
  // Cleared only while t still owns the buffer, so another trail's claim is left alone.
  if (gOwner[t->desc.buffer] == t) gOwner[t->desc.buffer] = nullptr;
}

// Does nothing the second time, so gLive drops once per trail. The record is not unlinked, which
// lets callers end trails while they walk the list.
void endTrail(KY_TRAIL* t) {
  if (t->ended) return;
  t->ended = 1;
  bufferRelease(t);
}

void readSource(KY_TRAIL* t, float* p) {
  KY_TRAIL_DESC& d = t->desc;
  const float* f = static_cast<const float*>(d.source);
  const int32_t* fx = static_cast<const int32_t*>(d.source);
  if (!d.source) {
    p[0] = p[1] = p[2] = 0.0f;
  } else if (t->flags & kKyTrailNegateY) {
    p[0] = f[0], p[1] = -f[1], p[2] = f[2];
  } else if (t->flags & kKyTrailFixedPoint) {
    // 4096 stands for 1.0: a source x of 8192 gives 2.0, and a source y of 4096 gives -1.0 because
    // y is also flipped.
    p[0] = static_cast<float>(fx[0]) / 4096.0f;
    p[1] = static_cast<float>(-fx[1]) / 4096.0f;
    p[2] = d.viewFactor / 4096.0f;
    d.viewFactor = 1.0f;
  } else {
    p[0] = f[0], p[1] = f[1], p[2] = f[2];
  }
}

void unlinkPoint(KY_TRAIL_POINT* p) {
  p->prev->next = p->next;
  p->next->prev = p->prev;
}

void appendNewest(PointBuffer& b, KY_TRAIL_POINT* p) {
  p->prev = b.tail.prev;
  p->next = &b.tail;
  b.tail.prev->next = p;
  b.tail.prev = p;
}

void addPoint(KY_TRAIL* t) {
  KY_TRAIL_DESC& d = t->desc;
  if (d.state & kKyTrailEmissionOver) return;
  PointBuffer& b = gBuffers[d.buffer];
  KY_TRAIL_POINT* p = &b.points[d.writeSlot];
  // A full trail writes over its oldest point, which must leave the front of the list before it is
  // cleared and appended as the newest.
  if ((p->flags & 1) && p == b.head.next) unlinkPoint(p);
  // Read before the append; afterwards tail.prev would be p itself and each direction would come
  // out 0.
  KY_TRAIL_POINT* former = b.tail.prev;
  std::memset(p, 0, sizeof *p);
  appendNewest(b, p);
  readSource(t, p->position);
  for (int i = 0; i < 3; ++i) p->direction[i] = p->position[i] - former->position[i];
  // A source that has not moved gets the x axis as direction, since a zero direction would give
  // the strip no width.
  if (p->direction[0] == 0.0f && p->direction[1] == 0.0f && p->direction[2] == 0.0f) p->direction[0] = 1.0f;
  p->emitTime = d.emitTime;
  p->slot = d.writeSlot;
  ++d.pointCount;
  ++d.writeSlot;
  int limit = d.pointLimit < kKyTrailPoints ? d.pointLimit : kKyTrailPoints;
  if (d.pointCount >= limit) {
    d.pointCount = static_cast<uint16_t>(limit);
    // At the limit the next point reuses the oldest one's slot. With a limit of 3, slots 0, 1 and
    // 2 fill up, then writing goes on at 0, 1, 2 again, and the slot index never leaves the array.
    d.writeSlot = b.head.next->slot;
  }
  p->flags = 1;
  if (!(t->flags & kKyTrailFrozen)) {
    // Each point costs one time step. At a steady scale of 1 and an emitTime of 30, the 30th added
    // point brings remaining to 0 and the 31st ends the emission. A frozen trail still takes
    // points but does not count down.
    d.remaining -= kyEffectTimeScale();
    if (d.remaining < 0.0f) {
      d.remaining = 0.0f;
      d.state |= kKyTrailEmissionOver;
    }
  }
}

// Wipes what the former owner left and lays the first point in slot 0. Its direction stays 0,
// which does no harm: the strips read directions only of points that have an older neighbour.
void startBuffer(KY_TRAIL* t) {
  PointBuffer& b = gBuffers[t->desc.buffer];
  std::memset(&b, 0, sizeof b);
  b.head.next = &b.tail;
  b.tail.prev = &b.head;
  KY_TRAIL_POINT* p = &b.points[0];
  appendNewest(b, p);
  readSource(t, p->position);
  p->emitTime = t->desc.emitTime;
  p->flags = 1;
  t->desc.pointCount = 1;
  t->desc.writeSlot = 1;
}

void giveBack(KY_TRAIL* t) {
  t->prev->next = t->next;
  t->next->prev = t->prev;
  // Records return at the ring's far end, so the one just freed is reused after the others that
  // are free.
  gFree[gGive] = t;
  gGive = (gGive + 1) % kKyTrailCount;
  ++gFreeCount;
}

void normalize(float* v) {
  float l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  // A zero vector stays zero instead of dividing by 0.
  if (l != 0.0f)
    for (int i = 0; i < 3; ++i) v[i] /= l;
}

void crossInto(const float* a, const float* b, float* out) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}

// The view's forward axis and the eye position from the camera's view matrix.
void viewAxes(float* forward, float* eye) {
  const float* m = kyFxCamera()->view.m;
  forward[0] = m[2], forward[1] = m[6], forward[2] = m[10];
  // Undoes the view's translation with the transposed rotation, which holds for a view matrix
  // without scale. No rotation and a translation of (0, 0, -10) give an eye at (0, 0, 10).
  for (int i = 0; i < 3; ++i) eye[i] = -(m[4 * i] * m[12] + m[4 * i + 1] * m[13] + m[4 * i + 2] * m[14]);
}

void fillBatch(const KY_TRAIL* t, KY_PRIM_BATCH* b, int kind, const void* v, int count, int texIndex, float depth) {
  *b = KY_PRIM_BATCH{};
  b->vertices = v;
  b->kind = kind;
  b->primType = 0;
  b->count = count;
  b->texList = t->desc.texList;
  b->texIndex = texIndex;
  b->blend = 1;
  kyBlendPreset(t->desc.blendPreset, b);
  b->depthTest = t->desc.depthTest;
  b->noDepthWrite = t->desc.noDepthWrite;
  b->depth = depth;
}

// pts runs from newest to oldest and f is the fade. Segment k joins pts[k - 1] to pts[k] and
// starts from the previous segment's side vector, colour and u, so neighbouring quads share an
// edge without gaps.
void drawRibbon(KY_TRAIL* t, KY_TRAIL_POINT** pts, int n, float f) {
  KY_TRAIL_DESC& d = t->desc;
  float forward[3], eye[3];
  viewAxes(forward, eye);
  const float* p0 = pts[0]->position;
  // The whole trail is sorted by one depth, the distance from the eye to its newest point.
  float depth = std::sqrt((p0[0] - eye[0]) * (p0[0] - eye[0]) + (p0[1] - eye[1]) * (p0[1] - eye[1]) +
                          (p0[2] - eye[2]) * (p0[2] - eye[2]));
  // The head is a square along the world's x and y axes, not turned to the camera. It comes before
  // the point test, so a trail of two points shows its head alone.
  if (d.headOn && d.headTexIndex != -1) {
    auto* v = static_cast<ColorTexVertex*>(kyDrawAlloc(6 * sizeof(ColorTexVertex)));
    if (v) {
      float h = d.headSize / 2.0f;
      uint32_t c = packRGBA(d.headColor, f);
      ColorTexVertex tl{p0[0] - h, p0[1] + h, p0[2], c, 0, 0}, tr{p0[0] + h, p0[1] + h, p0[2], c, 1, 0};
      ColorTexVertex bl{p0[0] - h, p0[1] - h, p0[2], c, 0, 1}, br{p0[0] + h, p0[1] - h, p0[2], c, 1, 1};
      v[0] = tl, v[1] = tr, v[2] = bl, v[3] = tr, v[4] = bl, v[5] = br;
      KY_PRIM_BATCH b;
      fillBatch(t, &b, 4, v, 6, d.headTexIndex, depth);
      kyDrawPushMatrixBlock(t->key, &b);
    }
  }
  if (n <= 2) return;
  bool textured = d.texList && d.texIndex != -1;
  // n points make n - 1 quads of six vertices: 5 points need 24. The first quad and the loop below
  // write exactly that many.
  int count = (n - 1) * 6;
  void* mem = kyDrawAlloc(static_cast<uint32_t>(count * (textured ? sizeof(ColorTexVertex) : sizeof(ColorVertex))));
  if (!mem) return;
  // Crossing the view axis with the direction turns the ribbon's flat side to the camera.
  // Normalizing removes the size of viewFactor, so only its sign matters, and 0 would collapse the
  // width.
  float fwd[3] = {forward[0] * d.viewFactor, forward[1] * d.viewFactor, forward[2] * d.viewFactor};
  auto side = [&](const float* dir, float width, float* out) {
    crossInto(fwd, dir, out);
    normalize(out);
    for (int i = 0; i < 3; ++i) out[i] *= width;
  };
  int w = 0;
  auto put = [&](const float* p, const float* s, float sign, uint32_t c, float u, float v) {
    float x = p[0] + sign * s[0], y = p[1] + sign * s[1], z = p[2] + sign * s[2];
    if (textured)
      static_cast<ColorTexVertex*>(mem)[w++] = ColorTexVertex{x, y, z, c, u, v};
    else
      static_cast<ColorVertex*>(mem)[w++] = ColorVertex{x, y, z, c};
  };
  float s0[3];
  side(pts[0]->direction, d.widthNew, s0);
  uint32_t c0 = packRGBA(d.colorNew, f);
  float u1 = static_cast<float>(n - 1) / static_cast<float>(n) * f;
  const float* p1 = pts[1]->position;
  put(p0, s0, 1, c0, 1, 0), put(p1, s0, 1, c0, u1, 0), put(p0, s0, -1, c0, 1, 1);
  put(p1, s0, 1, c0, u1, 0), put(p0, s0, -1, c0, 1, 1), put(p1, s0, -1, c0, u1, 1);
  // The old end of the previous segment: its side, colour and u.
  float prevSide[3] = {s0[0], s0[1], s0[2]};
  uint32_t prevColor = c0;
  float prevU = u1;
  for (int k = 2; k < n; ++k) {
    pts[k]->flags &= ~2u;
    d.segment = static_cast<uint16_t>(k);
    // With 5 points bk is 0.6, 0.4 and 0.2 for k = 2, 3 and 4. Width follows bk alone, while
    // colour and u follow tk, so a fading trail shifts towards colorOld without getting narrower.
    float bk = static_cast<float>(n - k) / static_cast<float>(n);
    float tk = bk * f;
    float width = (1.0f - bk) * d.widthOld + bk * d.widthNew;
    float col[4];
    for (int i = 0; i < 4; ++i) col[i] = tk * d.colorNew[i] + (1.0f - tk) * d.colorOld[i];
    uint32_t c = packRGBA(col, 1.0f);
    float s[3];
    side(pts[k - 1]->direction, width, s);
    const float* pn = pts[k - 1]->position;
    const float* po = pts[k]->position;
    put(pn, prevSide, 1, prevColor, prevU, 0), put(po, s, 1, c, tk, 0), put(pn, prevSide, -1, prevColor, prevU, 1);
    put(po, s, 1, c, tk, 0), put(pn, prevSide, -1, prevColor, prevU, 1), put(po, s, -1, c, tk, 1);
    std::memcpy(prevSide, s, sizeof s);
    prevColor = c;
    prevU = tk;
  }
  KY_PRIM_BATCH b;
  fillBatch(t, &b, textured ? 4 : 2, mem, count, d.texIndex, depth);
  kyDrawPushMatrixBlock(t->key, &b);
}

// Builds a strip with two vertices per point and a second copy shifted by the offset. Both are
// projected, and the copy's screen position becomes the texture coordinate, so each vertex samples
// from a displaced place.
void drawDistortion(KY_TRAIL* t, KY_TRAIL_POINT** pts, int n, float f) {
  if (n <= 2) return;
  KY_TRAIL_DESC& d = t->desc;
  int count = 2 * n;
  auto* v = static_cast<KY_SCREEN_VERTEX*>(kyDrawAlloc(static_cast<uint32_t>(count * sizeof(KY_SCREEN_VERTEX))));
  if (!v) return;
  // Large enough because kyTrailDraw collects at most kKyTrailPoints points.
  KY_SCREEN_VERTEX copy[2 * kKyTrailPoints];
  const float zAxis[3] = {0.0f, 0.0f, 1.0f};
  auto sideOf = [&](const float* dir, float width, float* out) {
    crossInto(zAxis, dir, out);
    normalize(out);
    for (int i = 0; i < 3; ++i) out[i] *= width;
  };
  auto pair = [&](int k, const float* p, const float* s, uint32_t c, const float* off) {
    v[2 * k] = KY_SCREEN_VERTEX{p[0] + s[0], p[1] + s[1], p[2] + s[2], 1.0f, c, 0, 0};
    v[2 * k + 1] = KY_SCREEN_VERTEX{p[0] - s[0], p[1] - s[1], p[2] - s[2], 1.0f, c, 0, 0};
    copy[2 * k] = v[2 * k];
    copy[2 * k + 1] = v[2 * k + 1];
    for (int j = 0; j < 2; ++j) copy[2 * k + j].x += off[0], copy[2 * k + j].y += off[1], copy[2 * k + j].z += off[2];
  };
  float s0[3];
  sideOf(pts[0]->direction, d.widthNew, s0);
  const float* c = d.colorNew;
  uint32_t c0 = kyColorPack(c[0], c[1], c[2], c[3] * f);
  const float zero[3] = {0, 0, 0};
  // The two newest points get no offset, so the displacement begins at the third.
  pair(0, pts[0]->position, s0, c0, zero);
  pair(1, pts[1]->position, s0, c0, zero);
  for (int k = 2; k < n; ++k) {
    float tk = static_cast<float>(n - k) / static_cast<float>(n) * f;
    float width = (1.0f - tk) * d.widthOld + tk * d.widthNew;
    const float* dir = pts[k - 1]->direction;
    float s[3];
    sideOf(dir, width, s);
    float col[4];
    for (int i = 0; i < 4; ++i) col[i] = tk * d.colorNew[i] + (1.0f - tk) * d.colorOld[i];
    float off[3];
    // Mode 0 scales with the distance moved between two samples. The other modes use the unit
    // direction and weaken towards the old end and with the fade.
    if (d.offsetMode == 0) {
      for (int i = 0; i < 3; ++i) off[i] = dir[i] * d.offset;
    } else {
      std::memcpy(off, dir, sizeof off);
      normalize(off);
      for (int i = 0; i < 3; ++i) off[i] *= d.offset * tk;
    }
    pair(k, pts[k]->position, s, kyColorPack(col[0], col[1], col[2], col[3]), off);
  }
  kyStreakProject(copy, count, 0);
  kyStreakProject(v, count, d.screenDepth);
  for (int i = 0; i < count; ++i) {
    // Only valid after the projection, when x and y are in pixels: half the screen width gives u
    // 0.5.
    v[i].u = copy[i].x / kyStreakScreenWidth();
    v[i].v = copy[i].y / kyStreakScreenHeight();
  }
  KY_STREAK_BLOCK b{};
  b.count = static_cast<uint32_t>(count);
  b.vertices = v;
  b.primKind = 1;
  b.blendMode = 0;
  b.blending = 1;
  b.noDepthWrite = d.noDepthWrite;
  b.depthTest = d.depthTest;
  b.screenDepth = d.screenDepth;
  kyDrawPushStreak(t->key, &b);
}

}  // namespace

// Drops all trails at once without ending them singly. A null gListHead.next marks the state
// before the first reset: kyTrailCreate then resets by itself and the list walks return early.
void kyTrailReset() {
  std::memset(gBuffers, 0, sizeof gBuffers);
  std::memset(gOwner, 0, sizeof gOwner);
  std::memset(gRecords, 0, sizeof gRecords);
  gNextBuffer = 0;
  gLive = 0;
  gTrailState = 0;
  gTake = gGive = 0;
  gFreeCount = kKyTrailCount;
  for (int i = 0; i < kKyTrailCount; ++i) gFree[i] = &gRecords[i];
  gListHead = KY_TRAIL{};
  gListTail = KY_TRAIL{};
  gListHead.next = &gListTail;
  gListTail.prev = &gListHead;
}

int kyTrailCreate(const KY_TRAIL_DESC* desc, uint16_t group, uint16_t flags, int16_t tag) {
  if (!gListHead.next) kyTrailReset();
  // All records live: refuse rather than take a record still in the list.
  if (gFreeCount == 0) return 0;
  // Counted before the buffer's old owner is ended below, so that ending cannot bring gLive to 0
  // and clear the state bit.
  ++gLive;
  gTrailState |= 0x8000;
  KY_TRAIL* t = gFree[gTake];
  gTake = (gTake + 1) % kKyTrailCount;
  --gFreeCount;
  std::memset(t, 0, sizeof *t);
  t->prev = gListTail.prev;
  t->next = &gListTail;
  gListTail.prev->next = t;
  gListTail.prev = t;
  t->group = group;
  // kyTrailUpdate tests age only against a life above 0, so -1 means no age limit.
  t->life = -1.0f;
  t->flags = flags;
  if (desc->startFrozen) t->flags |= kKyTrailFrozen;
  t->desc = *desc;
  t->desc.remaining = kyEffectTimeScale() * desc->emitTime;
  t->desc.state = 0;
  t->desc.buffer = gNextBuffer;
  // Buffers are handed out in turn, so a long-lived trail may still own this one. It is ended
  // first, since two trails must not write the same buffer.
  if (gOwner[gNextBuffer]) endTrail(gOwner[gNextBuffer]);
  gOwner[gNextBuffer] = t;
  // Needs the copied description with its buffer index, as it samples the source straight away.
  startBuffer(t);
  t->desc.tag = tag;
  gNextBuffer = static_cast<uint16_t>((gNextBuffer + 1) % kKyTrailCount);
  return 1;
}

void kyTrailUpdate(uint16_t group) {
  if (!gListHead.next) return;
  for (KY_TRAIL* t = gListHead.next; t != &gListTail; t = t->next) {
    if (t->ended || !(t->group & group)) continue;
    addPoint(t);
    if (t->desc.state & kKyTrailEmissionOver) {
      endTrail(t);
      continue;
    }
    t->age += kyEffectTimeScale();
    if (t->life > 0.0f && t->life < t->age) endTrail(t);
  }
  // The sweep ignores the group, so it also collects trails ended by group, by tag or by losing
  // their buffer.
  for (KY_TRAIL* t = gListHead.next; t != &gListTail;) {
    KY_TRAIL* next = t->next;
    if (t->ended) giveBack(t);
    t = next;
  }
}

void kyTrailEndGroup(uint16_t group) {
  if (!gListHead.next) return;
  for (KY_TRAIL* t = gListHead.next; t != &gListTail; t = t->next)
    if (t->group & group) endTrail(t);
}

void kyTrailEndTag(int16_t tag) {
  // Negative tags cannot be ended this way, which leaves them free for untagged trails.
  if (tag < 0 || !gListHead.next) return;
  for (KY_TRAIL* t = gListHead.next; t != &gListTail; t = t->next)
    if (t->desc.tag == tag) endTrail(t);
}

// Moves the recorded points but not the source; unless the source moves by v too, the next segment
// stretches across the gap. Directions are differences of positions and need no change.
void kyTrailShift(const float* v) {
  if (!gListHead.next) return;
  for (KY_TRAIL* t = gListHead.next; t != &gListTail; t = t->next) {
    if (t->ended) continue;
    if (t->desc.pointCount > 1 && !(t->desc.remaining > 0.0f)) continue;
    PointBuffer& b = gBuffers[t->desc.buffer];
    for (KY_TRAIL_POINT* p = b.head.next; p != &b.tail; p = p->next)
      for (int i = 0; i < 3; ++i) p->position[i] += v[i];
  }
}

void kyTrailUnfreeze() {
  if (!gListHead.next) return;
  for (KY_TRAIL* t = gListHead.next; t != &gListTail; t = t->next) t->flags &= ~kKyTrailFrozen;
}

void kyTrailDraw(uint16_t group, QX_TEXLIST* texList, uint32_t key) {
  if (!gListHead.next) return;
  for (KY_TRAIL* t = gListHead.next; t != &gListTail; t = t->next) {
    if (t->ended || !(t->group & group)) continue;
    t->key = key;
    t->desc.texList = texList;
    KY_TRAIL_DESC& d = t->desc;
    if (d.pointCount < 2 || !(d.remaining > 0.0f)) continue;
    // With 5 left of a fadeTime of 20 the fade is 0.25. A fadeTime of 0 never reaches the
    // division, because remaining is above 0 here.
    d.fade = d.remaining < d.fadeTime ? d.remaining / d.fadeTime : 1.0f;
    KY_TRAIL_POINT* pts[kKyTrailPoints];
    int n = 0;
    PointBuffer& b = gBuffers[d.buffer];
    for (KY_TRAIL_POINT* p = b.tail.prev; p != &b.head && n < kKyTrailPoints; p = p->prev) pts[n++] = p;
    // Compares the whole group value, not a bit: a trail in groups 1 and 2 together is drawn as a
    // ribbon.
    if (t->group == 2)
      drawDistortion(t, pts, n, d.fade);
    else
      drawRibbon(t, pts, n, d.fade);
  }
}

int kyTrailLiveCount() { return gLive; }

// Returns the earliest created match. The record may be reused once the trail has ended, so the
// pointer should not be kept across updates.
const KY_TRAIL* kyTrailFind(int16_t tag) {
  if (!gListHead.next) return nullptr;
  for (KY_TRAIL* t = gListHead.next; t != &gListTail; t = t->next)
    if (!t->ended && t->desc.tag == tag) return t;
  return nullptr;
}

// The results point into the trail's buffer, where later updates overwrite them. After the trail
// has ended, the buffer may already hold another trail's points.
int kyTrailPoints(const KY_TRAIL* t, const KY_TRAIL_POINT** out, int max) {
  const PointBuffer& b = gBuffers[t->desc.buffer];
  int n = 0;
  for (const KY_TRAIL_POINT* p = b.tail.prev; p != &b.head && n < max; p = p->prev) out[n++] = p;
  return n;
}
