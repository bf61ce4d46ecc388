// Material motion: the clone's size and layout, and the colours and texture
// settings a material motion writes into it.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "framework/kyModel.h"
#include "graphics/qxMaterialMotion.h"
#include "graphics/qxMotionKey.h"
#include "graphics/qxShaderKey.h"
#include "tests/support/writers/graphics/modelRecordWriter.h"
#include "tests/support/writers/graphics/motionWriter.h"
#include "tests/support/writers/common/regionBytes.h"

namespace {

QX_TEXTURE_ENTRY textureEntry(int32_t index) {
  QX_TEXTURE_ENTRY t{};
  t.kind = 0x2 | kQxTextureNoOffset;
  t.texIndex = index;
  t.level = 1;
  return t;
}

// Three materials: a plain one, one with two textures, one whose header has
// the eighth word.
RecordObjectDesc threeMaterials() {
  RecordObjectDesc d;
  d.nodes = {{.matrix = 0}};
  RecordMaterialDesc plain;
  RecordMaterialDesc textured;
  textured.textures = {textureEntry(0), textureEntry(1)};
  RecordMaterialDesc profiled;
  profiled.entryFlags = 0x10000000 | kQxMaterialHasProfile;
  d.materials = {plain, textured, profiled};
  return d;
}

// A motion file in the data region and its first record, validated.
struct MotionFile {
  explicit MotionFile(const MotionDesc& m) : bytes(modelWrite({.chunks = {motionChunk(m)}})) {
    void* r = nullptr;
    EXPECT_EQ(kyModelParseMotions(bytes.data(), bytes.size(), &r, 1), 1);
    record = static_cast<const QX_MOTION*>(r);
    EXPECT_EQ(qxMotionValidate(record, bytes.data(), bytes.size(), nullptr), 0);
  }
  RegionBytes bytes;
  const QX_MOTION* record = nullptr;
};

// A clone buffer in the data region: the clone's slots are region positions.
struct Clone {
  Clone(const QX_OBJECT* source, const QX_MOTION* motion)
      : size(qxObjectCloneSize(source, motion)), buffer(std::vector<uint8_t>(size)) {
    object = qxObjectCloneMaterials(buffer.data(), source, motion);
  }
  uint32_t size;
  RegionBytes buffer;
  QX_OBJECT* object = nullptr;
  QX_MATERIAL* material(int i) const { return object->materials.get()[i].header.get(); }
};

const QX_MATERIAL* sourceMaterial(const ModelRecordBlock& m, int i) {
  return m.object()->materials.get()[i].header.get();
}

constexpr uint32_t kMaterialLinear = QX_MOTION_MATERIAL | QX_PLAY_FRAMES_AS_IS;

// Tracks play at the motion frame as it is.
MotionTrackDesc track(uint32_t target, int32_t index, KeyArray keys, uint32_t kind = kQxKeyLinear) {
  return {.target = target, .kind = QX_PLAY_FRAMES_AS_IS | kind, .index = index, .keys = std::move(keys)};
}

TEST(QxMaterialMotion, CloneSizeFollowsTheRuleAndOnlyAnimatedMaterialsAreCopied) {
  ModelRecordBlock m(threeMaterials());
  // Material 1 (two textures) and material 2 (eight-word header) animated.
  MotionDesc d{.flags = kMaterialLinear};
  d.tracks = {track(QX_MTARGET_ALPHA, 1, writeKeys<FloatKey>({{0, 1}})),
              track(QX_MTARGET_ALPHA, 2, writeKeys<FloatKey>({{0, 1}}))};
  MotionFile f(d);
  struct Case {
    const QX_MOTION* motion;
    uint32_t bytes;
  } cases[] = {
      {f.record, 88 + 3 * 8 + (132 + 2 * 64) + (132 + 4)},
      {nullptr, 88 + 3 * 8 + 132 + (132 + 2 * 64) + (132 + 4)},  // every material
  };
  for (const Case& c : cases) EXPECT_EQ(qxObjectCloneSize(m.object(), c.motion), c.bytes);

  Clone clone(m.object(), f.record);
  ASSERT_NE(clone.object, nullptr);
  EXPECT_EQ(clone.material(0), sourceMaterial(m, 0));  // shared
  for (int i : {1, 2}) {
    SCOPED_TRACE(i);
    const auto* at = reinterpret_cast<const uint8_t*>(clone.material(i));
    EXPECT_GE(at, clone.buffer.data());
    EXPECT_LT(at, clone.buffer.data() + clone.size);
    EXPECT_NE(clone.material(i)->colors.get(), sourceMaterial(m, i)->colors.get());
    EXPECT_EQ(std::memcmp(clone.material(i)->colors.get(), sourceMaterial(m, i)->colors.get(), 76), 0);
  }
  // Material 2's logic block (it has no textures) is the clone's last record.
  const auto* logicEnd = reinterpret_cast<const uint8_t*>(clone.material(2)->logic.get() + 1);
  EXPECT_EQ(logicEnd, clone.buffer.data() + clone.size);
  EXPECT_EQ(clone.object->nodes.get(), m.object()->nodes.get());
}

TEST(QxMaterialMotion, ColoursAndTextureSettingsAreWrittenIntoTheClone) {
  ModelRecordBlock m(threeMaterials());
  MotionDesc d{.flags = kMaterialLinear};
  d.tracks = {
      // Material 0: diffuse as a vector, ambient red twice (the later wins),
      // specular green alone, a muted track.
      track(QX_MTARGET_DIFFUSE, 0, writeKeys<VectorKey>({{0, 0, 0, 0}, {10, 1, 0.5f, 0.25f}})),
      track(0x40000, 0, writeKeys<FloatKey>({{0, 7}})),
      track(QX_MTARGET_AMBIENT, 0, writeKeys<VectorKey>({{0, 0.5f, 0.6f, 0.7f}})),
      track(0x4000, 0, writeKeys<FloatKey>({{0, 0}, {10, 2}})),
      track(QX_MTARGET_MUTED | QX_MTARGET_ALPHA, 0, writeKeys<FloatKey>({{0, 0.25f}})),
      // Material 1: texture 1's offset pair to 0 (the offset turns on), its
      // texture index stepping on whole frames, shininess with a step key,
      // and a texture past the material's two.
      track(QX_MTARGET_TEXOFFSET, 1 | (1 << 16), writeKeys<PairKey>({{0, 0, 0}})),
      track(QX_MTARGET_TEXINDEX, 1 | (1 << 16), writeKeys<IntKey>({{0, 3}, {5, 4}}), kQxKeyStep),
      track(QX_MTARGET_SHININESS, 1, writeKeys<FloatKey>({{0, 9}, {10, 11}}), kQxKeyStep),
      track(QX_MTARGET_TEXLEVEL, 1 | (2 << 16), writeKeys<FloatKey>({{0, 5}})),
      // A material the object does not have.
      track(QX_MTARGET_ALPHA, 7, writeKeys<FloatKey>({{0, 0}})),
  };
  MotionFile f(d);
  Clone clone(m.object(), f.record);
  ASSERT_EQ(qxObjectApplyMaterialMotion(clone.object, m.object(), f.record, 5.5f), 1);

  const QX_COLOR_BLOCK& c0 = *clone.material(0)->colors.get();
  EXPECT_FLOAT_EQ(c0.diffuse[0], 0.55f);
  EXPECT_FLOAT_EQ(c0.diffuse[1], 0.275f);
  EXPECT_FLOAT_EQ(c0.diffuse[2], 0.1375f);
  EXPECT_EQ(c0.ambient[0], 0.5f);
  EXPECT_EQ(c0.ambient[1], 0.6f);
  EXPECT_FLOAT_EQ(c0.specular[1], 1.1f);
  EXPECT_EQ(c0.alpha, 1.0f);  // muted
  const QX_MATERIAL& m1 = *clone.material(1);
  const QX_TEXTURE_ENTRY& t1 = m1.textures.get()[1];
  EXPECT_EQ(t1.kind & kQxTextureNoOffset, 0u);
  EXPECT_EQ(t1.texIndex, 4);
  EXPECT_EQ(m1.textures.get()[0].kind & kQxTextureNoOffset, kQxTextureNoOffset);
  EXPECT_EQ(m1.colors->shininess, 9.0f);
  EXPECT_EQ(clone.material(2), sourceMaterial(m, 2));  // not named by any track

  // The source is never written, and the next frame starts from it again.
  EXPECT_EQ(sourceMaterial(m, 0)->colors->diffuse[0], 1.0f);
  EXPECT_EQ(sourceMaterial(m, 1)->textures.get()[1].kind & kQxTextureNoOffset, kQxTextureNoOffset);
  ASSERT_EQ(qxObjectApplyMaterialMotion(clone.object, m.object(), f.record, 0), 1);
  EXPECT_EQ(clone.material(1)->textures.get()[1].texIndex, 3);
  EXPECT_EQ(clone.material(0)->colors->diffuse[0], 0.0f);
}

TEST(QxMaterialMotion, AFrameOutsideAOnceRangeOrANodeMotionChangesNothing) {
  ModelRecordBlock m(threeMaterials());
  MotionDesc d{.flags = QX_MOTION_MATERIAL | QX_PLAY_ONCE, .start = 0, .end = 10};
  d.tracks = {track(QX_MTARGET_ALPHA, 0, writeKeys<FloatKey>({{0, 0.5f}, {10, 0.5f}}))};
  MotionFile once(d);
  d.flags = QX_MOTION_NODE | QX_PLAY_FRAMES_AS_IS;
  MotionFile node(d);
  Clone clone(m.object(), once.record);
  ASSERT_EQ(qxObjectApplyMaterialMotion(clone.object, m.object(), once.record, 3), 1);
  EXPECT_EQ(clone.material(0)->colors->alpha, 0.5f);
  clone.material(0)->colors->alpha = 0.25f;
  EXPECT_EQ(qxObjectApplyMaterialMotion(clone.object, m.object(), once.record, 10), 0);
  EXPECT_EQ(qxObjectApplyMaterialMotion(clone.object, m.object(), node.record, 3), 0);
  EXPECT_EQ(clone.material(0)->colors->alpha, 0.25f);
}

}  // namespace
