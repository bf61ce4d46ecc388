// The block map's pieces: draw flags and piece sets from the entry flags,
// the screen-copy key by zone, the light-mask rule, the request throttle,
// motions and material animations bound from their archives, and release.
#include <gtest/gtest.h>

#include "framework/kyRenderRequest.h"
#include "game/manager/scenery/gmMap.h"
#include "game/manager/scenery/gmMapPieces.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmModel.h"
#include "tests/game/objects/gmStageTestFixture.h"
#include "tests/support/writers/common/kybWriter.h"
#include "tests/support/writers/graphics/modelWriter.h"
#include "tests/support/writers/graphics/motionWriter.h"

namespace gmtest {
namespace {

// The piece archive uses this slot; the motion test puts its motion and material archives in the
// next two, so all three can be in place together.
constexpr int32_t kPieceSlot = 1800;

class MapPiecesTest : public StageDeviceTest {
 protected:
  // Pieces still standing are released through the real two-step path before the archive entries
  // and the stage number are cleared. The throttle test has already released its own, so its null
  // table skips that step.
  void TearDown() override {
    if (gmMapPieces.models) {
      gmMapReleaseStart();
      EXPECT_TRUE(until([] { return gmMapReleasePieces() == 1; }));
    }
    for (GM_LOADED_BLOCK& b : gmStageArchives().map) b = {};
    gmStageNo = 0;
    StageDeviceTest::TearDown();
  }
  // The piece-model archive (entry 0 is never built) in map slot 1.
  void pieces(const std::vector<uint16_t>& flags, uint32_t tag = 0) {
    // Position i in the flags describes piece i, so the first value is only a filler for entry 0.
    const std::vector<uint8_t> bytes = stageModelArchive(flags, tag);
    gmStageArchives().map[1] = {place(kPieceSlot, bytes), uint32_t(bytes.size())};
  }
  // The build is spread over calls, so it is repeated until it reports 1. A failed assertion here
  // leaves only this helper, and the calling test goes on.
  void build() {
    gmMapAlloc();
    ASSERT_TRUE(until([] { return gmMapBuildPieces() == 1; }));
  }
  static GM_MODEL& piece(int i) { return gmMapPieces.models[i]; }
};

TEST_F(MapPiecesTest, EntryFlagsGiveDrawFlagsAndPieceSets) {
  gmStageNo = 29;  // zone kind 7: the screen copy draws at key 5
  gmMapSetFog();
  // This has to follow gmMapSetFog, which fills the whole fog row. Piece 3 then shows 0.5 as its
  // red while its fog end keeps the stage's 4000.
  gmMapFog[0] = 0.5f;
  pieces({0, kGmPieceScreenCopy, kGmPieceNearer | kGmPieceOccluder, kGmPieceBackOccluder | kGmPieceFogged,
          kGmPieceWater, kGmPieceNoMaterialTest, kGmPiecePrepared, 0});
  build();
  // The count takes in entry 0, which is passed over without a model being built, so eight entries
  // give 8.
  EXPECT_EQ(gmMapPieces.built, 8);
  EXPECT_EQ(piece(1).drawFlagsB & 0x04000010u, 0x04000010u);
  EXPECT_EQ(gmMapPieces.screenCopy, 1);
  EXPECT_EQ(gmMapCaptureKey, 5);
  EXPECT_TRUE(gmMapPieceIn(kGmSetNearer, 2));
  EXPECT_TRUE(gmMapPieceIn(kGmSetOccluder, 2));
  EXPECT_FALSE(gmMapPieceIn(kGmSetBackOccluder, 2));
  EXPECT_TRUE(gmMapPieceIn(kGmSetBackOccluder, 3));
  EXPECT_TRUE(gmMapPieceIn(kGmSetFogged, 3));
  EXPECT_FALSE(gmMapPieceIn(kGmSetFogged, 2));
  EXPECT_EQ(piece(3).renderState.fogEnable, 1);
  EXPECT_EQ(piece(3).renderState.fogR, 0.5f);
  EXPECT_EQ(piece(3).renderState.fogEnd, 4000.0f);
  EXPECT_EQ(piece(4).drawFlagsB & 0x0C000028u, 0x0C000028u);
  EXPECT_EQ(piece(5).drawFlagsA & 0x20000000u, 0x20000000u);
  EXPECT_EQ(piece(6).flags & 0x8u, 0x8u);
  for (int i = 1; i < 8; ++i) {
    EXPECT_NE(piece(i).flags & kGmModelBuilt, 0u) << i;
    EXPECT_EQ(piece(i).drawFlagsA & 0x40000000u, 0u) << i;  // no water material
  }
  // Stages from 28 outside zone kinds 6 and 9 keep the built light mask.
  EXPECT_EQ(piece(7).lightMask & 0x30u, 0u);
}

TEST_F(MapPiecesTest, MaterialTestLightMaskAndScreenCopyOutsideItsZones) {
  gmStageNo = 4;  // zone kind 1: no screen copy
  pieces({0, kGmPieceScreenCopy, 0, kGmPieceWater}, 15);
  build();
  EXPECT_EQ(gmMapPieces.screenCopy, 0);
  // Piece 2 has entry flags of 0, so its water bit can come only from the material kind in the
  // archive.
  EXPECT_EQ(piece(2).drawFlagsA & 0x40000000u, 0x40000000u);  // kind 15 found
  EXPECT_EQ(piece(2).lightMask & 0x33u, 0x30u);  // lights 4 and 5 instead of 0 and 1
}

TEST_F(MapPiecesTest, TheThrottleStopsAndGoesOnFromTheSamePiece) {
  pieces({0, 0, 0, 0});
  gmMapAlloc();
  while (kyRenderRequestsPending() < kGmMapRequestLimit) kyRenderRequest(17, nullptr, 0);
  EXPECT_EQ(gmMapBuildPieces(), 0);
  // With the request queue full, the first call gets past entry 0 and stops before piece 1. Later
  // calls go on from there up to 4.
  EXPECT_EQ(gmMapPieces.built, 1);
  ASSERT_TRUE(until([] { return gmMapBuildPieces() == 1; }));
  EXPECT_EQ(gmMapPieces.built, 4);
  gmMapReleaseStart();
  while (kyRenderRequestsPending() < kGmMapRequestLimit) kyRenderRequest(17, nullptr, 0);
  EXPECT_EQ(gmMapReleasePieces(), 0);
  // Release is held back by the same limit and also keeps its place in a cursor, here at piece 1.
  EXPECT_EQ(gmMapPieces.releaseCursor, 1);
  ASSERT_TRUE(until([] { return gmMapReleasePieces() == 1; }));
  EXPECT_EQ(gmMapPieces.models, nullptr);
}

TEST_F(MapPiecesTest, MotionsAndMaterialAnimationsAreBoundByPiece) {
  pieces({0, 0, 0, 0});
  // The same motion data serves as M1 and as V2; the archive it sits in decides whether it binds
  // as a motion or as a material animation.
  const std::vector<uint8_t> motion = modelWrite({.chunks = {motionChunk(MotionDesc{.start = 0, .end = 30})}});
  // Piece 1 gets a motion, piece 2 a material animation, piece 3 neither.
  const std::vector<uint8_t> motions =
      kybWrite({.members = {{.name = "M0", .data = {}}, {.name = "M1", .data = motion}}});
  const std::vector<uint8_t> mats = kybWrite(
      {.members = {{.name = "V0", .data = {}}, {.name = "V1", .data = {}}, {.name = "V2", .data = motion}}});
  gmStageArchives().map[4] = {place(kPieceSlot + 1, motions), uint32_t(motions.size())};
  gmStageArchives().map[5] = {place(kPieceSlot + 2, mats), uint32_t(mats.size())};
  build();
  EXPECT_NE(piece(1).motion, nullptr);
  EXPECT_NE(piece(1).motionData[0], nullptr);
  EXPECT_EQ(piece(1).texAnimData[0], nullptr);
  // A material animation alone is enough to give a piece its motion object; piece 3, with neither,
  // gets none.
  EXPECT_NE(piece(2).motion, nullptr);
  EXPECT_NE(piece(2).texAnimData[0], nullptr);
  EXPECT_EQ(piece(2).motionData[0], nullptr);
  EXPECT_EQ(piece(3).motion, nullptr);
}

TEST_F(MapPiecesTest, Stage31MarksItsTwelvePieces) {
  gmStageNo = 31;
  // The table must reach past piece 168, the highest one checked below.
  pieces(std::vector<uint16_t>(170, 0));
  build();
  int marked = 0;
  for (int i = 1; i < gmMapPieces.built; ++i) marked += (piece(i).flags & 0x800000u) ? 1 : 0;
  EXPECT_EQ(marked, 12);
  EXPECT_NE(piece(84).flags & 0x800000u, 0u);
  EXPECT_NE(piece(168).flags & 0x800000u, 0u);
}

TEST_F(MapPiecesTest, AnArchiveOfMoreThan300EntriesBuildsWhatTheTableHolds) {
  pieces(std::vector<uint16_t>(305, 0));
  build();
  // The count ends at the table's capacity, not at the archive's 305 entries.
  EXPECT_EQ(gmMapPieces.built, kGmMapPieceMax);
}

}  // namespace
}  // namespace gmtest
