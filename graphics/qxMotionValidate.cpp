// Validation of motions from files: every array a motion walk, a pose or a
// material motion reads must lie inside the loaded file.
#include <algorithm>
#include <cstdint>

#include "graphics/qxMotion.h"
#include "graphics/qxMotionKey.h"
#include "platform/plRegion.h"

namespace {

// Bytes and alignment of one key.
struct KeyShape {
  uint32_t bytes;
  uint32_t align;
};

template <class Key>
constexpr KeyShape shape() {
  return {sizeof(Key), alignof(Key)};
}

KeyShape larger(KeyShape a, KeyShape b) { return {std::max(a.bytes, b.bytes), std::max(a.align, b.align)}; }

// Key shapes by value type and kind; {0, 1} when the type does not take the
// kind (the evaluators then read nothing).
KeyShape floatKeys(uint32_t kind) {
  switch (kind) {
    case kQxKeyLinear:
    case kQxKeyStep:
      return shape<QX_KEY_FLOAT>();
    case kQxKeyBezier:
      return shape<QX_KEY_FLOAT_BEZIER>();
    case kQxKeyHermite:
      return shape<QX_KEY_FLOAT_HERMITE>();
    default:
      return {0, 1};
  }
}
bool linearOrStep(uint32_t kind) { return kind == kQxKeyLinear || kind == kQxKeyStep; }
bool rotationKind(uint32_t kind) { return kind == kQxKeyNlerp || kind == kQxKeySlerp || kind == kQxKeySquad; }
KeyShape vectorKeys(uint32_t kind) { return linearOrStep(kind) ? shape<QX_KEY_VECTOR>() : KeyShape{0, 1}; }
KeyShape pairKeys(uint32_t kind) { return linearOrStep(kind) ? shape<QX_KEY_PAIR>() : KeyShape{0, 1}; }
KeyShape stepKeys(uint32_t kind) { return kind == kQxKeyStep ? shape<QX_KEY_INT>() : KeyShape{0, 1}; }
KeyShape angleKeys(uint32_t kind, bool shortKeys) {
  switch (kind) {
    case kQxKeyLinear:
    case kQxKeyStep:
      return shortKeys ? shape<QX_KEY_SHORT>() : shape<QX_KEY_INT>();
    case kQxKeyBezier:
      return shortKeys ? KeyShape{0, 1} : shape<QX_KEY_INT_BEZIER>();
    case kQxKeyHermite:
      return shortKeys ? shape<QX_KEY_SHORT_HERMITE>() : shape<QX_KEY_INT_HERMITE>();
    default:
      return {0, 1};
  }
}
KeyShape angleTripleKeys(uint32_t kind, bool shortKeys) {
  if (linearOrStep(kind) || rotationKind(kind)) return shortKeys ? shape<QX_KEY_SHORT3>() : shape<QX_KEY_INT3>();
  return {0, 1};
}
KeyShape quatKeys(uint32_t kind) {
  return kind == kQxKeyStep || rotationKind(kind) ? shape<QX_KEY_QUAT>() : KeyShape{0, 1};
}

// A three-bit group: vector keys when all its bits are set, else scalars.
KeyShape groupKeys(uint32_t target, uint32_t group, KeyShape scalar, KeyShape vector) {
  const uint32_t g = target & group;
  if (!g) return {0, 1};
  return g == group ? vector : scalar;
}

// The key a node track is read with. A track with bits of several target
// groups is read by one of them; the largest key of those groups counts, so
// the answer does not hang on which group wins.
KeyShape nodeTrackKeys(uint32_t target, uint32_t kind) {
  const bool shortKeys = (target & QX_TARGET_ANGLE_SIZE) == QX_TARGET_SHORT_ANGLES;
  KeyShape k = groupKeys(target, QX_TARGET_T, floatKeys(kind), vectorKeys(kind));
  k = larger(k, groupKeys(target, QX_TARGET_R, angleKeys(kind, shortKeys), angleTripleKeys(kind, shortKeys)));
  if (target & QX_TARGET_QUAT) k = larger(k, quatKeys(kind));
  k = larger(k, groupKeys(target, QX_TARGET_S, floatKeys(kind), vectorKeys(kind)));
  if (target & QX_TARGET_HIDE) k = larger(k, stepKeys(kind));
  return k;
}

// The same for material tracks: diffuse, specular and ambient colours as
// scalars or vectors, alpha, shininess and the texture level as scalars, the
// texture coordinate offset as scalars or a pair, and the texture index as
// whole-frame steps.
KeyShape materialTrackKeys(uint32_t target, uint32_t kind) {
  const KeyShape scalar = floatKeys(kind), vector = vectorKeys(kind);
  KeyShape k = groupKeys(target, 0xE00, scalar, vector);
  if (target & (0x1000 | 0x20000 | 0x400000)) k = larger(k, scalar);
  k = larger(k, groupKeys(target, 0xE000, scalar, vector));
  k = larger(k, groupKeys(target, 0x1C0000, scalar, vector));
  if (target & 0x200000) k = larger(k, stepKeys(kind));
  k = larger(k, groupKeys(target, 0x1800000, scalar, pairKeys(kind)));
  return k;
}

struct Block {
  uintptr_t begin;
  uint64_t size;
  // Whether count records of n bytes at position pos lie inside, aligned.
  bool holds(uint32_t pos, uint64_t count, uint64_t n, uint32_t align) const {
    const auto* p = static_cast<const uint8_t*>(plRegionAt(pos));
    if (!p) return false;
    const uintptr_t at = reinterpret_cast<uintptr_t>(p);
    if (at < begin || at % align != 0) return false;
    const uint64_t offset = at - begin;
    return offset <= size && count * n <= size - offset;
  }
};

int refuse(const char** why, const char* text) {
  if (why) *why = text;
  return -1;
}

}  // namespace

int qxMotionValidate(const QX_MOTION* motion, const void* block, size_t blockSize, const char** why) {
  if (!motion || !block) return refuse(why, "no motion");
  const Block b = {reinterpret_cast<uintptr_t>(block), blockSize};
  const uintptr_t at = reinterpret_cast<uintptr_t>(motion);
  if (at < b.begin || at % 4 != 0 || at - b.begin > blockSize || sizeof(QX_MOTION) > blockSize - (at - b.begin))
    return refuse(why, "motion record outside the file");
  if (motion->trackCount < 0) return refuse(why, "negative track count");
  if (motion->trackCount == 0) return 0;
  if (!b.holds(motion->tracks.pos, uint64_t(motion->trackCount), sizeof(QX_TRACK), 4))
    return refuse(why, "track array outside the file");
  const QX_TRACK* tracks = motion->tracks.get();
  for (int32_t i = 0; i < motion->trackCount; ++i) {
    const QX_TRACK& t = tracks[i];
    if (t.keyCount == 0) continue;  // inert
    const uint32_t kind = qxTrackKeyKind(&t);
    KeyShape k = {0, 1};
    if (motion->flags & QX_MOTION_NODE) k = larger(k, nodeTrackKeys(t.target, kind));
    if (motion->flags & QX_MOTION_MATERIAL) k = larger(k, materialTrackKeys(t.target, kind));
    if (k.bytes == 0) continue;  // read by nothing
    if (!b.holds(t.keys.pos, t.keyCount, k.bytes, k.align)) return refuse(why, "key array outside the file");
  }
  return 0;
}
