// Channel evaluation: segment selection, channel time, the cached key search,
// interpolation, node evaluation with the transform levels, finished masks.
#include <cstring>

#include "graphics/qxMath.h"
#include "platform/plRegion.h"
#include "ui/dmLayout.h"
#include "ui/dmLayout_local.h"

namespace {

// The data region never moves once reserved: its base is read once, so the
// many relocated slots of an evaluation resolve without a call each.
uint8_t* gRegionBase = nullptr;

template <typename T>
T* at(const Rel32<T>& slot) {
  if (!gRegionBase) gRegionBase = plRegionBase();
  return slot.pos ? reinterpret_cast<T*>(gRegionBase + slot.pos) : nullptr;
}

constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;
// Degrees to angle units (0x10000 a full turn).
constexpr float kDegreesToAngle = 182.04443f;

// Where a channel stands at a time: the current key and the one it blends
// into, with the eased factor still to be taken per value.
struct KeyPos {
  int32_t index;   // -1: absent channel
  int32_t next;    // -1: the current value is used as it is
  float u;         // interpolation factor before the ease
  uint32_t kind;   // of the current key
  uint32_t count;  // keys of the channel
};

// A whole frame of a time that may lie outside 0..2^32-1.
uint32_t wholeFrames(float t) {
  if (!(t >= 1.0f)) return 0;
  if (t >= 4294967040.0f) return 4294967040u;
  return static_cast<uint32_t>(t);
}

bool channelPresent(const DM_LAYOUT_CHANNEL& ch) {
  return ch.keyCount != 0 && ch.keys && ch.length != 0;
}

float channelTime(const DM_LAYOUT_CHANNEL& ch, bool loops, float t) {
  if (loops) {
    const uint32_t f = wholeFrames(t);
    return (t - static_cast<float>(f)) + static_cast<float>(f < ch.length ? f : f % ch.length);
  }
  return t >= static_cast<float>(ch.length) ? static_cast<float>(ch.length) : t;
}

KeyPos findKey(const DM_LAYOUT_CHANNEL* ch, bool loops, float localTime, int32_t* cache) {
  if (!ch || !channelPresent(*ch)) return {-1, -1, 0.0f, 0, 0};
  const DM_LAYOUT_KEY* key = at(ch->keys);
  const int32_t n = static_cast<int32_t>(ch->keyCount);
  const float t = channelTime(*ch, loops, localTime);
  int32_t i;
  float keyTime;
  if (t < 1.0f) {
    i = 0;
    keyTime = 0.0f;
  } else {
    const uint32_t f = wholeFrames(t);
    int32_t c = *cache;
    if (c < 0) {
      i = n / 2;
      int32_t step = (n + 1) / 2;
      while (step > 1) {
        const int32_t h = step / 2;
        i = key[i].frame > f ? i - h : i + h;
        if (i < 0) i = 0;
        if (i > n - 1) i = n - 1;
        step = (step + 1) / 2;
      }
      if (key[i].frame > f && i > 0) i = i - 1;
    } else {
      // The cache may come from another segment's channel with fewer keys.
      i = c < n ? c : n - 1;
      for (;;) {
        if (key[i].frame > f) {
          if (--i <= 0) break;
        } else {
          if (i == n - 1 || key[i + 1].frame > f) break;
          if (++i >= n - 1) break;
        }
      }
      if (i < 0) i = 0;
    }
    keyTime = t - static_cast<float>(key[i].frame);
  }
  *cache = i;
  KeyPos k{i, -1, 0.0f, key[i].kind, static_cast<uint32_t>(n)};
  if ((k.kind == kDmKeyLinear || k.kind == kDmKeySpline) && n >= 2) {
    float span;
    if (i + 1 < n) {
      k.next = i + 1;
      span = static_cast<float>(key[i + 1].frame) - static_cast<float>(key[i].frame);
    } else {
      k.next = 0;
      span = static_cast<float>(ch->length) - static_cast<float>(key[i].frame);
    }
    // A key at the very end of its channel (or two keys on one frame) has
    // nothing to blend across: its own value holds.
    k.u = span > 0.0f ? keyTime / span : 0.0f;
  }
  return k;
}

float ease(float u, float e) {
  return u * u * (1.0f - e) + u * e;
}

float lerp(float cur, float next, float u) {
  return u * next + (1.0f - u) * cur;
}

uint32_t lerpColour(uint32_t cur, uint32_t next, float u) {
  float cf = u * 255.0f;
  int32_t c = cf >= 255.0f ? 255 : cf > 0.0f ? static_cast<int32_t>(cf) : 0;
  uint32_t out = 0;
  for (int s = 0; s < 32; s += 8) {
    const uint32_t a = (cur >> s) & 0xFF, b = (next >> s) & 0xFF;
    out |= ((b * uint32_t(c) + a * uint32_t(255 - c)) / 255) << s;
  }
  return out;
}

template <typename V>
const V* valueAt(const DM_LAYOUT_CHANNEL* ch, int32_t i) {
  return reinterpret_cast<const V*>(at(ch->values)) + i;
}

const DM_LAYOUT_CHANNEL* channelOf(const DM_LAYOUT_BLOCK2* b, int c, bool* loops) {
  if (!b) return nullptr;
  *loops = (b->flags >> c) & 1;
  return &b->channel[c];
}
const DM_LAYOUT_CHANNEL* channelOf(const DM_LAYOUT_BLOCK3* b, int c, bool* loops) {
  if (!b) return nullptr;
  *loops = (b->flags >> c) & 1;
  return &b->channel[c];
}

struct Pos {
  float x, y, z;
};

// Position and child translation: linear, or Catmull-Rom for spline keys of
// channels with more than three keys.
Pos evalPos(const DM_LAYOUT_CHANNEL* ch, bool loops, float t, int32_t* cache) {
  const KeyPos k = findKey(ch, loops, t, cache);
  if (k.index < 0) return {0, 0, 0};
  const auto* p1 = valueAt<DM_LAYOUT_VAL_POS>(ch, k.index);
  if (k.next < 0) return {p1->x, p1->y, p1->z};
  const auto* p2 = valueAt<DM_LAYOUT_VAL_POS>(ch, k.next);
  const float s = ease(k.u, p1->ease);
  if (k.kind == kDmKeySpline && k.count > 3) {
    const int32_t n = static_cast<int32_t>(k.count);
    const auto* p0 = valueAt<DM_LAYOUT_VAL_POS>(ch, k.index == 0 ? n - 1 : k.index - 1);
    const auto* p3 = valueAt<DM_LAYOUT_VAL_POS>(ch, k.next + 1 >= n ? 0 : k.next + 1);
    const float s2 = s * s, s3 = s2 * s;
    const float w0 = -0.5f * s + s2 - 0.5f * s3;
    const float w1 = 1.5f * s3 - 2.5f * s2 + 1.0f;
    const float w2 = -1.5f * s3 + 2.0f * s2 + 0.5f * s;
    const float w3 = 0.5f * (s3 - s2);
    return {w0 * p0->x + w1 * p1->x + w2 * p2->x + w3 * p3->x, w0 * p0->y + w1 * p1->y + w2 * p2->y + w3 * p3->y,
            w0 * p0->z + w1 * p1->z + w2 * p2->z + w3 * p3->z};
  }
  return {lerp(p1->x, p2->x, s), lerp(p1->y, p2->y, s), lerp(p1->z, p2->z, s)};
}

struct Colours {
  uint32_t colour, tint;
  int32_t blend;
  bool present;
};

Colours evalColour(const DM_LAYOUT_CHANNEL* ch, bool loops, float t, int32_t* cache) {
  const KeyPos k = findKey(ch, loops, t, cache);
  if (k.index < 0) return {kOpaqueWhite, 0, 1, false};
  const auto* c1 = valueAt<DM_LAYOUT_VAL_COLOUR>(ch, k.index);
  if (k.next < 0) return {c1->colour, c1->tint, c1->blend, true};
  const auto* c2 = valueAt<DM_LAYOUT_VAL_COLOUR>(ch, k.next);
  return {lerpColour(c1->colour, c2->colour, ease(k.u, c1->easeColour)),
          lerpColour(c1->tint, c2->tint, ease(k.u, c1->easeTint)), c1->blend, true};
}

}  // namespace

QX_ANGLE dmLayoutAngle(float degrees) {
  const float a = degrees * kDegreesToAngle;
  // Rotations come from the file: one beyond the integer range (or not a
  // number) has no angle and counts as none.
  if (!(a > -2147483520.0f && a < 2147483520.0f)) return 0;
  return static_cast<QX_ANGLE>(a);
}

namespace {

// Rotates (x, y) by r degrees.
void rotate(float r, float* x, float* y) {
  float s, c;
  qxSinCosAngle(dmLayoutAngle(r), &s, &c);
  const float nx = *x * c - *y * s, ny = *x * s + *y * c;
  *x = nx;
  *y = ny;
}

uint32_t mulColour(uint32_t mul, uint32_t c) {
  uint32_t out = 0;
  for (int s = 0; s < 32; s += 8) out |= ((((mul >> s) & 0xFF) * ((c >> s) & 0xFF)) / 255) << s;
  return out;
}

uint32_t addColour(uint32_t add, uint32_t c) {
  uint32_t out = 0;
  for (int s = 0; s < 32; s += 8) {
    const uint32_t v = ((add >> s) & 0xFF) + ((c >> s) & 0xFF);
    out |= (v > 255 ? 255 : v) << s;
  }
  return out;
}

// The child transform a node hands down.
struct ChildTransform {
  float x, y, z;
  float posScaleX, posScaleY, sizeScaleX, sizeScaleY, rotation;
  uint32_t colour, tint;
};

ChildTransform evalChild(DM_LAYOUT_NODE* n, const DM_LAYOUT_BLOCK3* b, float t, const DM_LAYOUT_ITEM* item,
                         const Pos& pivot, float sx, float sy) {
  ChildTransform T{};
  bool loops = false;
  const DM_LAYOUT_CHANNEL* ch;
  if (b->flags & kDmChildOwnPos) {
    T.x = pivot.x, T.y = pivot.y, T.z = pivot.z;
  } else {
    ch = channelOf(b, 1, &loops);
    const Pos p = evalPos(ch, loops, t, &n->keyCache[kDmChanChildPos]);
    T.x = p.x, T.y = p.y, T.z = p.z;
  }
  if (b->flags & kDmChildOwnScale) {
    T.posScaleX = T.posScaleY = 1.0f;
    T.sizeScaleX = sx, T.sizeScaleY = sy;
    T.rotation = item->rotation;
  } else {
    ch = channelOf(b, 0, &loops);
    const KeyPos k = findKey(ch, loops, t, &n->keyCache[kDmChanChildScale]);
    if (k.index < 0) {
      T.posScaleX = T.posScaleY = T.sizeScaleX = T.sizeScaleY = 1.0f;
    } else {
      const auto* v1 = valueAt<DM_LAYOUT_VAL_CHILD_SCALE>(ch, k.index);
      T.posScaleX = v1->posScaleX, T.posScaleY = v1->posScaleY;
      T.sizeScaleX = v1->sizeScaleX, T.sizeScaleY = v1->sizeScaleY;
      T.rotation = v1->rotation;
      if (k.next >= 0) {
        const auto* v2 = valueAt<DM_LAYOUT_VAL_CHILD_SCALE>(ch, k.next);
        const float up = ease(k.u, v1->easePos), us = ease(k.u, v1->easeSize), ur = ease(k.u, v1->easeRotation);
        T.posScaleX = lerp(v1->posScaleX, v2->posScaleX, up);
        T.posScaleY = lerp(v1->posScaleY, v2->posScaleY, up);
        T.sizeScaleX = lerp(v1->sizeScaleX, v2->sizeScaleX, us);
        T.sizeScaleY = lerp(v1->sizeScaleY, v2->sizeScaleY, us);
        T.rotation = lerp(v1->rotation, v2->rotation, ur);
      }
    }
  }
  if (b->flags & kDmChildOwnColour) {
    T.colour = item->colour, T.tint = item->tint;
  } else {
    ch = channelOf(b, 2, &loops);
    const Colours c = evalColour(ch, loops, t, &n->keyCache[kDmChanChildColour]);
    T.colour = c.colour, T.tint = c.tint;
  }
  return T;
}

void composeChild(const ChildTransform& T) {
  DM_LAYOUT_LEVEL* L = dmLayoutCurrentLevel();
  L->x += T.x * L->posScaleX;
  L->y += T.y * L->posScaleY;
  L->z += T.z;
  dmLayoutMulColour(T.colour);
  dmLayoutAddColour(T.tint);
  L->posScaleX *= T.posScaleX;
  L->posScaleY *= T.posScaleY;
  L->sizeScaleX *= T.sizeScaleX;
  L->sizeScaleY *= T.sizeScaleY;
  L->rotation += T.rotation;
}

// Whether a channel of a block has ended at local time t.
bool ended(const DM_LAYOUT_CHANNEL* ch, bool loops, float t) {
  if (!ch || !ch->keys || ch->keyCount == 0) return true;
  return !loops && t >= static_cast<float>(ch->length);
}

}  // namespace

const DM_LAYOUT_SEGMENT* dmLayoutSelectSegment(const DM_LAYOUT_SEGMENT* s, float time, float* local) {
  while (s->next && time >= static_cast<float>(s->length)) {
    time -= static_cast<float>(s->length);
    s = at(s->next);
  }
  *local = time;
  return s;
}

DM_LAYOUT_EVAL dmLayoutEvalItem(DM_LAYOUT_NODE* n, const DM_LAYOUT_SEGMENT* track, float time, DM_LAYOUT_ITEM* item) {
  DM_LAYOUT_EVAL e{};
  e.segment = dmLayoutSelectSegment(track, time, &e.localTime);
  const DM_LAYOUT_SEGMENT* s = e.segment;
  const float t = e.localTime;
  item->anchor = s->anchor;
  item->left = s->left, item->top = s->top, item->right = s->right, item->bottom = s->bottom;

  e.scaleX = e.scaleY = 1.0f;
  item->rotation = 0.0f;
  bool loops = false;
  const DM_LAYOUT_BLOCK2* tb = at(s->transform);
  const DM_LAYOUT_CHANNEL* ch = channelOf(tb, 1, &loops);
  const Pos p = evalPos(ch, loops, t, &n->keyCache[kDmChanPosition]);
  item->x = p.x, item->y = p.y, item->z = p.z;
  ch = channelOf(tb, 0, &loops);
  const KeyPos k = findKey(ch, loops, t, &n->keyCache[kDmChanScale]);
  if (k.index >= 0) {
    const auto* v1 = valueAt<DM_LAYOUT_VAL_SCALE>(ch, k.index);
    e.scaleX = v1->scaleX, e.scaleY = v1->scaleY, item->rotation = v1->rotation;
    if (k.next >= 0) {
      const auto* v2 = valueAt<DM_LAYOUT_VAL_SCALE>(ch, k.next);
      const float us = ease(k.u, v1->easeScale), ur = ease(k.u, v1->easeRotation);
      e.scaleX = lerp(v1->scaleX, v2->scaleX, us);
      e.scaleY = lerp(v1->scaleY, v2->scaleY, us);
      item->rotation = lerp(v1->rotation, v2->rotation, ur);
    }
  }
  item->left *= e.scaleX, item->right *= e.scaleX;
  item->top *= e.scaleY, item->bottom *= e.scaleY;

  const DM_LAYOUT_BLOCK2* ab = at(s->appearance);
  if (!ab) {
    item->texIndex = -1;
    item->colour = kOpaqueWhite;
    item->tint = 0;
    return e;
  }
  ch = channelOf(ab, 0, &loops);
  const KeyPos kt = findKey(ch, loops, t, &n->keyCache[kDmChanTexture]);
  if (kt.index < 0) {
    item->texIndex = -1;  // window and address flags stay
  } else {
    const auto* v1 = valueAt<DM_LAYOUT_VAL_TEX>(ch, kt.index);
    item->texIndex = v1->index;
    item->address = v1->address;
    item->u0 = v1->u0, item->v0 = v1->v0, item->u1 = v1->u1, item->v1 = v1->v1;
    if (kt.next >= 0) {
      const auto* v2 = valueAt<DM_LAYOUT_VAL_TEX>(ch, kt.next);
      const float u = ease(kt.u, v1->ease);
      item->u0 = lerp(v1->u0, v2->u0, u), item->v0 = lerp(v1->v0, v2->v0, u);
      item->u1 = lerp(v1->u1, v2->u1, u), item->v1 = lerp(v1->v1, v2->v1, u);
    }
  }
  ch = channelOf(ab, 1, &loops);
  const Colours c = evalColour(ch, loops, t, &n->keyCache[kDmChanColour]);
  item->colour = c.colour, item->tint = c.tint, item->blend = c.blend;
  return e;
}

void dmLayoutApplyLevel(DM_LAYOUT_ITEM* item) {
  const DM_LAYOUT_LEVEL* L = dmLayoutCurrentLevel();
  item->left *= L->sizeScaleX, item->right *= L->sizeScaleX;
  item->top *= L->sizeScaleY, item->bottom *= L->sizeScaleY;
  if (L->rotation != 0.0f) {
    rotate(L->rotation, &item->x, &item->y);
    item->rotation += L->rotation;
  }
  item->x *= L->posScaleX, item->y *= L->posScaleY;
  item->x += L->x, item->y += L->y, item->z += L->z;
  if (L->colourMul != 0xFFFFFFFFu) item->colour = mulColour(L->colourMul, item->colour);
  if (L->tintAdd != 0) item->tint = addColour(L->tintAdd, item->tint);
}

void dmLayoutEvalNode(DM_LAYOUT_NODE* node) {
  for (DM_LAYOUT_NODE* n = node; n; n = n->sibling) {
    const bool pushed = dmLayoutLevelPush();
    const DM_LAYOUT_SEGMENT* track = dmLayoutTrackOf(n);
    if (track && n->item && (n->flags & kDmNodeTimeChanged)) {
      DM_LAYOUT_ITEM* item = n->item;
      const DM_LAYOUT_EVAL e = dmLayoutEvalItem(n, track, n->time, item);
      item->texList = dmLayoutTexList;
      if (const DM_LAYOUT_BLOCK3* cb = at(e.segment->childTransform)) {
        const Pos pivot{item->x, item->y, item->z};
        const ChildTransform T = evalChild(n, cb, e.localTime, item, pivot, e.scaleX, e.scaleY);
        dmLayoutApplyLevel(item);
        composeChild(T);
      } else {
        dmLayoutApplyLevel(item);
      }
    }
    n->flags &= ~kDmNodeTimeChanged;
    if (n->child) dmLayoutEvalNode(n->child);
    if (pushed) dmLayoutPopMatrix();
  }
}

uint32_t dmLayoutDoneMask(const DM_LAYOUT_SEGMENT* track, float time) {
  if (!track) return 0;
  float t;
  const DM_LAYOUT_SEGMENT* s = dmLayoutSelectSegment(track, time, &t);
  uint32_t mask = t >= static_cast<float>(s->length) ? uint32_t(kDmDoneSegment) : 0u;
  bool loops = false;
  const DM_LAYOUT_CHANNEL* ch;
  const DM_LAYOUT_BLOCK2* tb = at(s->transform);
  ch = channelOf(tb, 1, &loops);
  if (ended(ch, loops, t)) mask |= kDmDonePosition;
  ch = channelOf(tb, 0, &loops);
  const bool scaleEnded = ended(ch, loops, t);
  if (scaleEnded) mask |= kDmDoneScale;
  const DM_LAYOUT_BLOCK2* ab = at(s->appearance);
  ch = channelOf(ab, 0, &loops);
  if (ended(ch, loops, t)) mask |= kDmDoneTexture;
  ch = channelOf(ab, 1, &loops);
  const bool colourEnded = ended(ch, loops, t);
  if (colourEnded) mask |= kDmDoneColour;
  if (const DM_LAYOUT_BLOCK3* cb = at(s->childTransform)) {
    ch = channelOf(cb, 1, &loops);
    if ((cb->flags & kDmChildOwnPos) ? (mask & kDmDonePosition) != 0 : ended(ch, loops, t)) mask |= kDmDoneChildPos;
    ch = channelOf(cb, 0, &loops);
    if ((cb->flags & kDmChildOwnScale) ? scaleEnded : ended(ch, loops, t)) mask |= kDmDoneChildScale;
    ch = channelOf(cb, 2, &loops);
    if ((cb->flags & kDmChildOwnColour) ? colourEnded : ended(ch, loops, t)) mask |= kDmDoneChildColour;
  }
  for (int i = 0; i < 2; ++i) {
    const DM_LAYOUT_BLOCK1* b = i == 0 ? at(s->extraA) : at(s->extraB);
    const bool done = !b || ended(&b->channel[0], b->flags & 1, t);
    if (done) mask |= i == 0 ? uint32_t(kDmDoneExtraA) : uint32_t(kDmDoneExtraB);
  }
  return mask;
}
