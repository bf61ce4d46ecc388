// Channel evaluation: segment selection, the nodes' views of the segment they
// show, channel time, the cached key search, interpolation, node evaluation
// with the transform levels, finished masks.
#include <cstring>

#include "graphics/qxMath.h"
#include "platform/plRegion.h"
#include "ui/dmLayout.h"
#include "ui/dmLayout_local.h"

namespace {

// The data region never moves once reserved; plRegionBase is a plain load.
template <typename T>
T* at(const Rel32<T>& slot) {
  return slot.pos ? reinterpret_cast<T*>(plRegionBase() + slot.pos) : nullptr;
}

constexpr uint32_t kEvalOpaqueWhite = 0xFFFFFFFFu;

// A whole frame of a time that may lie outside 0..2^32-1.
inline uint32_t wholeFrames(float t) {
  if (!(t >= 1.0f)) return 0;
  if (t >= 4294967040.0f) return 4294967040u;
  return static_cast<uint32_t>(t);
}

// --- segment views ---------------------------------------------------------------------

void viewChannel(DM_LAYOUT_SEGMENT_VIEW& v, int slot, const DM_LAYOUT_CHANNEL& ch, bool loops) {
  if (ch.keyCount == 0 || !ch.keys || ch.length == 0) return;  // absent
  DM_LAYOUT_CHANNEL_VIEW& c = v.channel[slot];
  c.keys = at(ch.keys);
  c.values = at(ch.values);
  c.count = ch.keyCount;
  c.length = ch.length;
  c.lengthFrames = static_cast<float>(ch.length);
  c.lengthWhole = wholeFrames(c.lengthFrames);
  if (loops) v.loops |= 1u << slot;
}

// The node's view of segment s. Files are checked whole when they are
// relocated, so the pointers taken here need no further checks per frame.
void viewSegment(DM_LAYOUT_SEGMENT_VIEW& v, const DM_LAYOUT_SEGMENT* s) {
  v = DM_LAYOUT_SEGMENT_VIEW{};
  v.segment = s;
  for (DM_LAYOUT_CHANNEL_VIEW& c : v.channel) c.key = -1;
  if (const DM_LAYOUT_BLOCK2* b = at(s->transform)) {
    viewChannel(v, kDmChanScale, b->channel[0], b->flags & 1);
    viewChannel(v, kDmChanPosition, b->channel[1], b->flags & 2);
  }
  if (const DM_LAYOUT_BLOCK2* b = at(s->appearance)) {
    v.appearance = true;
    viewChannel(v, kDmChanTexture, b->channel[0], b->flags & 1);
    viewChannel(v, kDmChanColour, b->channel[1], b->flags & 2);
  }
  if (const DM_LAYOUT_BLOCK3* b = at(s->childTransform)) {
    v.childTransform = true;
    v.childFlags = b->flags;
    viewChannel(v, kDmChanChildScale, b->channel[0], b->flags & 1);
    viewChannel(v, kDmChanChildPos, b->channel[1], b->flags & 2);
    viewChannel(v, kDmChanChildColour, b->channel[2], b->flags & 4);
  }
}

// --- key search and interpolation --------------------------------------------------

// The local time in a segment with its whole frame, shared by the channels.
struct LocalTime {
  float t;
  uint32_t whole;  // wholeFrames(t)
  float frac;      // t - whole
};

inline LocalTime localTimeOf(float t) {
  const uint32_t whole = wholeFrames(t);
  return {t, whole, t - static_cast<float>(whole)};
}

// Key i of the channel with the key it blends into: linear and spline keys
// blend into the next key, the last one back into key 0 at the length.
void keepKey(DM_LAYOUT_CHANNEL_VIEW& ch, int32_t i) {
  const DM_LAYOUT_KEY* key = ch.keys;
  const int32_t n = static_cast<int32_t>(ch.count);
  ch.key = i;
  ch.from = key[i].frame;
  ch.to = i + 1 < n ? key[i + 1].frame : 0xFFFFFFFFu;  // above every whole frame
  ch.keyFrame = static_cast<float>(key[i].frame);
  ch.kind = key[i].kind;
  ch.next = -1;
  ch.span = 0.0f;
  if ((ch.kind == kDmKeyLinear || ch.kind == kDmKeySpline) && n >= 2) {
    if (i + 1 < n) {
      ch.next = i + 1;
      ch.span = static_cast<float>(key[i + 1].frame) - static_cast<float>(key[i].frame);
    } else {
      ch.next = 0;
      ch.span = static_cast<float>(ch.length) - static_cast<float>(key[i].frame);
    }
  }
}

// The key at whole frame f (at least 1): a binary search without a cached
// index c, else a walk from it.
int32_t searchKey(const DM_LAYOUT_CHANNEL_VIEW& ch, int32_t c, uint32_t f) {
  const DM_LAYOUT_KEY* key = ch.keys;
  const int32_t n = static_cast<int32_t>(ch.count);
  int32_t i;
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
    return i;
  }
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
  return i < 0 ? 0 : i;
}

// Where a channel stands at a time: the current key and the one it blends
// into, with the eased factor still to be taken per value.
struct KeyPos {
  int32_t index;
  int32_t next;   // -1: the current value is used as it is
  float u;        // interpolation factor before the ease
  uint32_t kind;  // of the current key
};

// The key of channel slot at the local time, from the node's cached index;
// false for an absent channel (the cache is left as it is). Inlined into each
// caller, where the slot is a constant.
[[gnu::always_inline]] inline bool findKey(DM_LAYOUT_NODE* node, int slot, const LocalTime& lt, KeyPos* k) {
  DM_LAYOUT_CHANNEL_VIEW& ch = node->view.channel[slot];
  if (ch.count == 0) return false;
  // Channel time t and its whole frame f: a looping channel plays
  // (t - trunc(t)) + trunc(t) mod length, one that does not loop stops at its
  // length. The remainder comes from the round met last, or the one after it,
  // without a division while the time moves on by less than a round a frame.
  float t;
  uint32_t f;
  if ((node->view.loops >> slot) & 1) {
    const uint32_t whole = lt.whole;
    uint32_t m;
    if (whole >= ch.round && whole - ch.round < ch.length) {
      m = whole - ch.round;
    } else if (whole >= ch.round && whole - ch.round - ch.length < ch.length) {
      ch.round += ch.length;
      m = whole - ch.round;
    } else {
      m = whole % ch.length;
      ch.round = whole - m;
    }
    t = lt.frac + static_cast<float>(m);
    // Below 2^24 frames both parts are exact, so the sum's whole frame is m.
    f = lt.t < 16777216.0f ? m : wholeFrames(t);
  } else if (lt.t >= ch.lengthFrames) {
    t = ch.lengthFrames;
    f = ch.lengthWhole;
  } else {
    t = lt.t;
    f = lt.whole;
  }
  int32_t* cache = &node->keyCache[slot];
  int32_t i = 0;
  if (!(t < 1.0f)) {
    // With a cached index, the walk ends on the last key at or before f, so
    // a frame inside the kept key's range needs no walk.
    const int32_t c = *cache;
    i = c >= 0 && f >= ch.from && f < ch.to ? ch.key : searchKey(ch, c, f);
  }
  if (i != ch.key) keepKey(ch, i);
  const float keyTime = t < 1.0f ? 0.0f : t - ch.keyFrame;
  *cache = i;
  k->index = i;
  k->next = ch.next;
  k->kind = ch.kind;
  // A key at the very end of its channel (or two keys on one frame) has
  // nothing to blend across: its own value holds.
  k->u = ch.next >= 0 && ch.span > 0.0f ? keyTime / ch.span : 0.0f;
  return true;
}

inline float ease(float u, float e) {
  return u * u * (1.0f - e) + u * e;
}

inline float lerp(float cur, float next, float u) {
  return u * next + (1.0f - u) * cur;
}

inline uint32_t lerpColour(uint32_t cur, uint32_t next, float u) {
  const float cf = u * 255.0f;
  const int32_t c = cf >= 255.0f ? 255 : cf > 0.0f ? static_cast<int32_t>(cf) : 0;
  return dmColourBlend(cur, next, static_cast<uint32_t>(c));
}

template <typename V>
inline const V* valueAt(const DM_LAYOUT_NODE* node, int slot, int32_t i) {
  return reinterpret_cast<const V*>(node->view.channel[slot].values) + i;
}

struct Pos {
  float x, y, z;
};

// Position and child translation: linear, or Catmull-Rom for spline keys of
// channels with more than three keys.
[[gnu::always_inline]] inline Pos evalPos(DM_LAYOUT_NODE* node, int slot, const LocalTime& lt) {
  KeyPos k;
  if (!findKey(node, slot, lt, &k)) return {0, 0, 0};
  const auto* p1 = valueAt<DM_LAYOUT_VAL_POS>(node, slot, k.index);
  if (k.next < 0) return {p1->x, p1->y, p1->z};
  const auto* p2 = valueAt<DM_LAYOUT_VAL_POS>(node, slot, k.next);
  const float s = ease(k.u, p1->ease);
  const int32_t n = static_cast<int32_t>(node->view.channel[slot].count);
  if (k.kind == kDmKeySpline && n > 3) {
    const auto* p0 = valueAt<DM_LAYOUT_VAL_POS>(node, slot, k.index == 0 ? n - 1 : k.index - 1);
    const auto* p3 = valueAt<DM_LAYOUT_VAL_POS>(node, slot, k.next + 1 >= n ? 0 : k.next + 1);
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
};

[[gnu::always_inline]] inline Colours evalColour(DM_LAYOUT_NODE* node, int slot, const LocalTime& lt) {
  KeyPos k;
  if (!findKey(node, slot, lt, &k)) return {kEvalOpaqueWhite, 0, 1};
  const auto* c1 = valueAt<DM_LAYOUT_VAL_COLOUR>(node, slot, k.index);
  if (k.next < 0) return {c1->colour, c1->tint, c1->blend};
  const auto* c2 = valueAt<DM_LAYOUT_VAL_COLOUR>(node, slot, k.next);
  return {lerpColour(c1->colour, c2->colour, ease(k.u, c1->easeColour)),
          lerpColour(c1->tint, c2->tint, ease(k.u, c1->easeTint)), c1->blend};
}

// The sine and cosine of the angle rotated last: the items below one
// rotating level all turn by the same angle. Game thread only.
struct SinCosMemo {
  bool valid;
  QX_ANGLE angle;
  float s, c;
};
SinCosMemo gLevelTurn = {};

// Rotates (x, y) by r degrees.
[[gnu::always_inline]] inline void rotate(float r, float* x, float* y) {
  const QX_ANGLE a = dmLayoutAngle(r);
  if (!gLevelTurn.valid || a != gLevelTurn.angle) {
    gLevelTurn.valid = true;
    gLevelTurn.angle = a;
    qxSinCosAngle(a, &gLevelTurn.s, &gLevelTurn.c);
  }
  const float s = gLevelTurn.s, c = gLevelTurn.c;
  const float nx = *x * c - *y * s, ny = *x * s + *y * c;
  *x = nx;
  *y = ny;
}

// The child transform a node hands down.
struct ChildTransform {
  float x, y, z;
  float posScaleX, posScaleY, sizeScaleX, sizeScaleY, rotation;
  uint32_t colour, tint;
};

ChildTransform evalChild(DM_LAYOUT_NODE* n, const LocalTime& t, const DM_LAYOUT_ITEM* item, const Pos& pivot,
                         float sx, float sy) {
  ChildTransform T{};
  const uint32_t flags = n->view.childFlags;
  if (flags & kDmChildOwnPos) {
    T.x = pivot.x, T.y = pivot.y, T.z = pivot.z;
  } else {
    const Pos p = evalPos(n, kDmChanChildPos, t);
    T.x = p.x, T.y = p.y, T.z = p.z;
  }
  if (flags & kDmChildOwnScale) {
    T.posScaleX = T.posScaleY = 1.0f;
    T.sizeScaleX = sx, T.sizeScaleY = sy;
    T.rotation = item->rotation;
  } else {
    KeyPos k;
    if (!findKey(n, kDmChanChildScale, t, &k)) {
      T.posScaleX = T.posScaleY = T.sizeScaleX = T.sizeScaleY = 1.0f;
    } else {
      const auto* v1 = valueAt<DM_LAYOUT_VAL_CHILD_SCALE>(n, kDmChanChildScale, k.index);
      T.posScaleX = v1->posScaleX, T.posScaleY = v1->posScaleY;
      T.sizeScaleX = v1->sizeScaleX, T.sizeScaleY = v1->sizeScaleY;
      T.rotation = v1->rotation;
      if (k.next >= 0) {
        const auto* v2 = valueAt<DM_LAYOUT_VAL_CHILD_SCALE>(n, kDmChanChildScale, k.next);
        const float up = ease(k.u, v1->easePos), us = ease(k.u, v1->easeSize), ur = ease(k.u, v1->easeRotation);
        T.posScaleX = lerp(v1->posScaleX, v2->posScaleX, up);
        T.posScaleY = lerp(v1->posScaleY, v2->posScaleY, up);
        T.sizeScaleX = lerp(v1->sizeScaleX, v2->sizeScaleX, us);
        T.sizeScaleY = lerp(v1->sizeScaleY, v2->sizeScaleY, us);
        T.rotation = lerp(v1->rotation, v2->rotation, ur);
      }
    }
  }
  if (flags & kDmChildOwnColour) {
    T.colour = item->colour, T.tint = item->tint;
  } else {
    const Colours c = evalColour(n, kDmChanChildColour, t);
    T.colour = c.colour, T.tint = c.tint;
  }
  return T;
}

void composeChild(DM_LAYOUT_LEVEL* L, const ChildTransform& T) {
  L->x += T.x * L->posScaleX;
  L->y += T.y * L->posScaleY;
  L->z += T.z;
  L->colourMul = dmColourMul(L->colourMul, T.colour);
  L->tintAdd = dmColourAdd(L->tintAdd, T.tint);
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

// The segment reached at time and the local time in it.
const DM_LAYOUT_SEGMENT* dmLayoutSelectSegment(const DM_LAYOUT_SEGMENT* s, float time, float* local) {
  while (s->next && time >= static_cast<float>(s->length)) {
    time -= static_cast<float>(s->length);
    s = at(s->next);
  }
  *local = time;
  return s;
}

// dmLayoutEvalItem, inlined into the node walk.
[[gnu::always_inline]] inline DM_LAYOUT_EVAL evalItem(DM_LAYOUT_NODE* n, const DM_LAYOUT_SEGMENT* track, float time,
                                                      DM_LAYOUT_ITEM* item) {
  DM_LAYOUT_EVAL e;
  e.segment = dmLayoutSelectSegment(track, time, &e.localTime);
  const DM_LAYOUT_SEGMENT* s = e.segment;
  if (n->view.segment != s) viewSegment(n->view, s);
  const LocalTime t = localTimeOf(e.localTime);
  item->anchor = s->anchor;
  item->left = s->left, item->top = s->top, item->right = s->right, item->bottom = s->bottom;

  e.scaleX = e.scaleY = 1.0f;
  item->rotation = 0.0f;
  const Pos p = evalPos(n, kDmChanPosition, t);
  item->x = p.x, item->y = p.y, item->z = p.z;
  KeyPos k;
  if (findKey(n, kDmChanScale, t, &k)) {
    const auto* v1 = valueAt<DM_LAYOUT_VAL_SCALE>(n, kDmChanScale, k.index);
    e.scaleX = v1->scaleX, e.scaleY = v1->scaleY, item->rotation = v1->rotation;
    if (k.next >= 0) {
      const auto* v2 = valueAt<DM_LAYOUT_VAL_SCALE>(n, kDmChanScale, k.next);
      const float us = ease(k.u, v1->easeScale), ur = ease(k.u, v1->easeRotation);
      e.scaleX = lerp(v1->scaleX, v2->scaleX, us);
      e.scaleY = lerp(v1->scaleY, v2->scaleY, us);
      item->rotation = lerp(v1->rotation, v2->rotation, ur);
    }
  }
  item->left *= e.scaleX, item->right *= e.scaleX;
  item->top *= e.scaleY, item->bottom *= e.scaleY;

  if (!n->view.appearance) {
    item->texIndex = -1;
    item->colour = kEvalOpaqueWhite;
    item->tint = 0;
    return e;
  }
  if (!findKey(n, kDmChanTexture, t, &k)) {
    item->texIndex = -1;  // window and address flags stay
  } else {
    const auto* v1 = valueAt<DM_LAYOUT_VAL_TEX>(n, kDmChanTexture, k.index);
    item->texIndex = v1->index;
    item->address = v1->address;
    item->u0 = v1->u0, item->v0 = v1->v0, item->u1 = v1->u1, item->v1 = v1->v1;
    if (k.next >= 0) {
      const auto* v2 = valueAt<DM_LAYOUT_VAL_TEX>(n, kDmChanTexture, k.next);
      const float u = ease(k.u, v1->ease);
      item->u0 = lerp(v1->u0, v2->u0, u), item->v0 = lerp(v1->v0, v2->v0, u);
      item->u1 = lerp(v1->u1, v2->u1, u), item->v1 = lerp(v1->v1, v2->v1, u);
    }
  }
  const Colours c = evalColour(n, kDmChanColour, t);
  item->colour = c.colour, item->tint = c.tint, item->blend = c.blend;
  return e;
}

[[gnu::always_inline]] inline void applyLevel(const DM_LAYOUT_LEVEL* L, DM_LAYOUT_ITEM* item) {
  item->left *= L->sizeScaleX, item->right *= L->sizeScaleX;
  item->top *= L->sizeScaleY, item->bottom *= L->sizeScaleY;
  if (L->rotation != 0.0f) {
    rotate(L->rotation, &item->x, &item->y);
    item->rotation += L->rotation;
  }
  item->x *= L->posScaleX, item->y *= L->posScaleY;
  item->x += L->x, item->y += L->y, item->z += L->z;
  if (L->colourMul != 0xFFFFFFFFu) item->colour = dmColourMul(L->colourMul, item->colour);
  if (L->tintAdd != 0) item->tint = dmColourAdd(L->tintAdd, item->tint);
}

}  // namespace

DM_LAYOUT_EVAL dmLayoutEvalItem(DM_LAYOUT_NODE* n, const DM_LAYOUT_SEGMENT* track, float time, DM_LAYOUT_ITEM* item) {
  return evalItem(n, track, time, item);
}

void dmLayoutApplyLevel(DM_LAYOUT_ITEM* item) {
  applyLevel(dmLayoutCurrentLevel(), item);
}

void dmLayoutEvalNode(DM_LAYOUT_NODE* node) {
  const DM_LAYOUT_POOLS& pools = dmLayoutPools;
  for (DM_LAYOUT_NODE* n = node; n; n = n->sibling) {
    // Each node works on a copy of its parent's level and composes into it
    // what it hands its children; a node without children composes nothing,
    // as nothing would see it. At full depth the push fails and the node
    // works on the shared top level: that is put back once its children are
    // done, so later siblings still see their parent's level, and only what
    // was pushed is popped.
    const bool pushed = n->child && dmLayoutLevelPush();
    DM_LAYOUT_LEVEL* const L = pools.levelDepth > 0 ? pools.levels + pools.levelDepth - 1 : nullptr;
    const bool shared = n->child && !pushed && L;
    const DM_LAYOUT_LEVEL parentLevel = shared ? *L : DM_LAYOUT_LEVEL{};
    const DM_LAYOUT_SEGMENT* track;
    if (n->item && (n->flags & kDmNodeTimeChanged) && (track = dmLayoutTrackOf(n))) {
      // Worked on in a copy and stored once: fields read back from the
      // item right after being stored one by one would wait for the stores.
      DM_LAYOUT_ITEM item = *n->item;
      const DM_LAYOUT_EVAL e = evalItem(n, track, n->time, &item);
      item.texList = dmLayoutTexList;
      if (n->view.childTransform) {
        const Pos pivot{item.x, item.y, item.z};
        const ChildTransform T = evalChild(n, localTimeOf(e.localTime), &item, pivot, e.scaleX, e.scaleY);
        applyLevel(L, &item);
        if (n->child) composeChild(L, T);
      } else {
        applyLevel(L, &item);
      }
      *n->item = item;
    }
    n->flags &= ~kDmNodeTimeChanged;
    if (n->child) dmLayoutEvalNode(n->child);
    if (pushed) dmLayoutLevelPop();
    if (shared) *L = parentLevel;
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
