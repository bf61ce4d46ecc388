/*
 * Animates a model's materials in a clone laid out in one buffer: object header, entry array, then
 * one block per animated material. Sizing and laying out walk the materials in the same order with
 * the same skip rules, so the buffer size and the written bytes agree. Applying a motion maps the
 * frame, puts the source values back into the copies and then writes the track values over them.
 * The clone must come from the same object, whose records supply the values to restore and whose
 * header pointers tell shared materials from copied ones.
 */
#include "graphics/qxMaterialMotion.h"

#include <cstring>

#include "graphics/qxMotionKey.h"
#include "graphics/qxShaderKey.h"

namespace {
bool qxMaterialMotionTargets(int32_t material, const QX_MOTION* motion);

constexpr uint32_t kObjectBytes = sizeof(QX_OBJECT);
constexpr uint32_t kEntryBytes = sizeof(QX_MATERIAL_ENTRY);
constexpr uint32_t kBlocksBytes = sizeof(QX_COLOR_BLOCK) + sizeof(QX_LOGIC_BLOCK);  // 104
// The fixed part of a material's room: a 28-byte short header plus 104 bytes of blocks. A record
// that changes size fails the build here instead of shifting the clone's layout.
static_assert(kQxMaterialHeaderBytes + kBlocksBytes == 132);

uint32_t headerBytes(const QX_MATERIAL_ENTRY& e) {
  return (e.flags & kQxMaterialHasProfile) ? kQxMaterialHeaderBytesLong : kQxMaterialHeaderBytes;
}

bool animated(int32_t material, const QX_MOTION* motion) {
  return !motion || qxMaterialMotionTargets(material, motion);
}

// Bytes one animated material takes in the clone.
uint64_t materialBytes(const QX_MATERIAL_ENTRY& e) {
  const QX_MATERIAL* h = e.header.get();
  if (!h) return 0;
  // A short header with two textures takes 28 + 104 + 2 * 64 = 260 bytes. The 64 has to equal
  // sizeof(QX_TEXTURE_ENTRY), which restoreMaterial copies by, and both blocks are counted even if
  // the source has none.
  return headerBytes(e) + kBlocksBytes + uint64_t(h->textureCount > 0 ? h->textureCount : 0) * 64u;
}

// The clone's own copy of material i; null when the clone shares the
// source's (the material is not animated, or has no header).
QX_MATERIAL* clonedMaterial(const QX_OBJECT* clone, const QX_OBJECT* object, int32_t i) {
  QX_MATERIAL* copy = clone->materials.get()[i].header.get();
  return copy && copy != object->materials.get()[i].header.get() ? copy : nullptr;
}

// Rewrites the contents of the blocks; the header copy and its redirected slots stay as they are.
void restoreMaterial(QX_MATERIAL* copy, const QX_MATERIAL* source) {
  if (copy->colors && source->colors) *copy->colors.get() = *source->colors.get();
  if (copy->logic && source->logic) *copy->logic.get() = *source->logic.get();
  if (copy->textures && source->textures && source->textureCount > 0)
    std::memcpy(copy->textures.get(), source->textures.get(), size_t(source->textureCount) * sizeof(QX_TEXTURE_ENTRY));
}

// One of three colour components, or all three from vector keys.
void writeColor(float* rgb, uint32_t target, uint32_t group, const QX_TRACK& t, uint32_t kind, float local) {
  const uint8_t* keys = t.keys.get();
  // With all three bits set the keys hold vectors. They go through v so that rgb keeps its value
  // when qxKeyVector returns 0.
  if ((target & group) == group) {
    float v[3];
    if (qxKeyVector(kind, keys, t.keyCount, local, v)) std::memcpy(rgb, v, sizeof v);
    return;
  }
  // For the diffuse group 0xE00 the lowest bit is 0x200, so a target of 0x400 fails the first
  // test, matches low << 1 and writes component 1.
  const uint32_t low = group & (~group + 1);  // the group's first bit
  const int component = (target & low) ? 0 : (target & (low << 1)) ? 1 : 2;
  qxKeyFloat(kind, keys, t.keyCount, local, &rgb[component]);
}

// Writes one applying track into the material's copy.
void applyTrack(QX_MATERIAL* m, const QX_TRACK& t, float local) {
  const uint32_t target = t.target;
  const uint32_t kind = qxTrackKeyKind(&t);
  const uint8_t* keys = t.keys.get();
  if (target & QX_MTARGET_MUTED) return;
  QX_COLOR_BLOCK* c = m->colors.get();
  // A chain of else branches, so a track with both diffuse and alpha bits writes diffuse alone.
  if (target & (QX_MTARGET_DIFFUSE | QX_MTARGET_ALPHA | QX_MTARGET_SPECULAR | QX_MTARGET_SHININESS |
                QX_MTARGET_AMBIENT)) {
    if (!c) return;
    if (target & QX_MTARGET_DIFFUSE)
      writeColor(c->diffuse, target, QX_MTARGET_DIFFUSE, t, kind, local);
    else if (target & QX_MTARGET_ALPHA)
      qxKeyFloat(kind, keys, t.keyCount, local, &c->alpha);
    else if (target & QX_MTARGET_SPECULAR)
      writeColor(c->specular, target, QX_MTARGET_SPECULAR, t, kind, local);
    else if (target & QX_MTARGET_SHININESS)
      qxKeyFloat(kind, keys, t.keyCount, local, &c->shininess);
    else
      writeColor(c->ambient, target, QX_MTARGET_AMBIENT, t, kind, local);
    return;
  }
  if (!(target & QX_MTARGET_TEXTURE)) return;
  // An index of 0x00020005 means texture 2 of material 5. The shift is done unsigned so a set top
  // bit cannot give a negative texture number.
  const uint32_t texture = static_cast<uint32_t>(t.index) >> 16;
  if (!m->textures || m->textureCount <= 0 || texture >= static_cast<uint32_t>(m->textureCount)) return;
  QX_TEXTURE_ENTRY& e = m->textures.get()[texture];
  if (target & QX_MTARGET_TEXINDEX) {
    qxKeyIntFrames(kind, keys, t.keyCount, local, &e.texIndex);
  } else if (target & QX_MTARGET_TEXLEVEL) {
    qxKeyFloat(kind, keys, t.keyCount, local, &e.level);
  } else {
    int wrote;
    if ((target & QX_MTARGET_TEXOFFSET) == QX_MTARGET_TEXOFFSET)
      wrote = qxKeyPair(kind, keys, t.keyCount, local, e.offset);
    else
      wrote = qxKeyFloat(kind, keys, t.keyCount, local, &e.offset[(target & 0x800000) ? 0 : 1]);
    if (wrote) e.kind &= ~kQxTextureNoOffset;
  }
}

// The material a track names (texture tracks: the low 16 bits).
int32_t qxMaterialTrackMaterial(const QX_TRACK& track) {
  return (track.target & QX_MTARGET_TEXTURE) ? static_cast<int32_t>(static_cast<uint32_t>(track.index) & 0xFFFF)
                                             : track.index;
}

// Whether any track of the motion names the material.
bool qxMaterialMotionTargets(int32_t material, const QX_MOTION* motion) {
  if (!motion || motion->trackCount <= 0 || !motion->tracks) return false;
  const QX_TRACK* tracks = motion->tracks.get();
  for (int32_t i = 0; i < motion->trackCount; ++i)
    if (qxMaterialTrackMaterial(tracks[i]) == material) return true;
  return false;
}
}  // namespace

uint32_t qxObjectCloneSize(const QX_OBJECT* object, const QX_MOTION* motion) {
  if (!object || object->materialCount < 0) return 0;
  // Summed in 64 bits so that large counts do not wrap; a total above UINT32_MAX is reported as 0,
  // the same as a bad object.
  uint64_t bytes = kObjectBytes + uint64_t(object->materialCount) * kEntryBytes;
  const QX_MATERIAL_ENTRY* entries = object->materials.get();
  for (int32_t i = 0; i < object->materialCount; ++i)
    if (animated(i, motion)) bytes += materialBytes(entries[i]);
  return bytes <= UINT32_MAX ? static_cast<uint32_t>(bytes) : 0;
}

QX_OBJECT* qxObjectCloneMaterials(void* buffer, const QX_OBJECT* object, const QX_MOTION* motion) {
  if (!buffer || !object || object->materialCount < 0) return nullptr;
  auto* base = static_cast<uint8_t*>(buffer);
  auto* clone = reinterpret_cast<QX_OBJECT*>(base);
  *clone = *object;
  const int32_t count = object->materialCount;
  auto* entries = reinterpret_cast<QX_MATERIAL_ENTRY*>(base + kObjectBytes);
  if (count > 0) std::memcpy(entries, object->materials.get(), size_t(count) * kEntryBytes);
  clone->materials.set(count > 0 ? entries : nullptr);
  uint8_t* at = base + kObjectBytes + size_t(count) * kEntryBytes;
  for (int32_t i = 0; i < count; ++i) {
    const QX_MATERIAL* source = entries[i].header.get();
    // Skips the same materials as qxObjectCloneSize, where a missing header counts 0 bytes; a
    // difference would run past the buffer or leave a gap.
    if (!source || !animated(i, motion)) continue;
    const uint32_t hb = headerBytes(entries[i]);
    auto* copy = reinterpret_cast<QX_MATERIAL*>(at);
    std::memcpy(copy, source, hb);
    auto* colors = reinterpret_cast<QX_COLOR_BLOCK*>(at + hb);
    auto* logic = reinterpret_cast<QX_LOGIC_BLOCK*>(at + hb + sizeof(QX_COLOR_BLOCK));
    auto* textures = reinterpret_cast<QX_TEXTURE_ENTRY*>(at + hb + kBlocksBytes);
    // A block the source lacks stays absent in the copy; its room is kept so
    // the layout follows the size rule.
    copy->colors.set(source->colors ? colors : nullptr);
    copy->logic.set(source->logic ? logic : nullptr);
    copy->textures.set(source->textures && source->textureCount > 0 ? textures : nullptr);
    restoreMaterial(copy, source);
    entries[i].header.set(copy);
    // The entry already points at the copy here, but the copied header has the same texture count
    // and the entry's flags are unchanged, so the step equals the size counted from the source.
    at += materialBytes(entries[i]);
  }
  return clone;
}

namespace {
// Copies the source's colour blocks, logic blocks and texture entries back
// into the clone's copies of the animated materials.
void qxMaterialsRestore(QX_OBJECT* clone, const QX_OBJECT* object, const QX_MOTION*) {
  if (!clone || !object) return;
  for (int32_t i = 0; i < object->materialCount; ++i)
    if (QX_MATERIAL* copy = clonedMaterial(clone, object, i))
      restoreMaterial(copy, object->materials.get()[i].header.get());
}
}  // namespace

int qxObjectApplyMaterialMotion(QX_OBJECT* clone, const QX_OBJECT* object, const QX_MOTION* motion, float frame) {
  if (!clone || !object || !motion || !(motion->flags & QX_MOTION_MATERIAL)) return 0;
  float mapped = frame;
  // Returning before the restore is what lets the clone keep its last values when the frame falls
  // outside the play range.
  if (!qxMotionPlayFrame(&mapped, motion->flags, motion->start, motion->end, frame)) return 0;
  // Restoring first drops the values of the previous frame, so a track that does not apply at this
  // frame leaves the source value showing.
  qxMaterialsRestore(clone, object, motion);
  if (motion->trackCount <= 0 || !motion->tracks) return 1;
  const QX_TRACK* tracks = motion->tracks.get();
  const bool clampRule = qxMotionClampRule(motion);
  int32_t cursor = 0;
  for (int32_t i = 0; i < object->materialCount; ++i) {
    QX_MATERIAL* copy = clonedMaterial(clone, object, i);
    // Called for a material without a copy too, since the cursor is handed on from scan to scan;
    // the lambda then writes nothing.
    qxTrackScan(tracks, motion->trackCount, &cursor, i, qxMaterialTrackMaterial,
                [&](const QX_TRACK& t, int32_t) {
                  float local;
                  if (copy && qxTrackFrame(&t, mapped, clampRule, &local)) applyTrack(copy, t, local);
                });
  }
  return 1;
}
