/*
 * Checks how a stage number selects one record of the environment file, and how record values and
 * switches reach models, objects and light colours. The files are built in memory from a
 * StageEnvDesc and either passed straight to gmEnvRecordOf or installed in
 * gmStageArchives().stageEnv together with gmResStage. That block is shared state: the class test
 * expects it empty, while the post-effect test points it at a local vector and clears it before
 * the vector dies.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/objects/gmModel.h"
#include "game/objects/gmObjWork.h"
#include "game/objects/gmStageEnv.h"
#include "game/objects/gmStageHooks.h"
#include "game/objects/gmStageLoad.h"
#include "platform/plDebug.h"
#include "tests/support/writers/stages/stageFixture.h"

namespace gmtest {
namespace {

TEST(StageEnv, RecordRows) {
  const struct {
    int32_t stage, record;
  } cases[] = {{0, 0}, {5, 1}, {9, 1}, {3, 3}, {15, 3}, {14, 2}, {18, -1}, {24, -1}, {25, 0}, {26, 2}, {27, 0}, {35, 0}, {36, -1}};
  for (const auto& c : cases) EXPECT_EQ(gmEnvRecordIndex(c.stage), c.record) << c.stage;
  StageEnvDesc d;
  // Byte 88 of record r holds r + 1, so the float read back tells which record was returned: stage
  // 5 gives 2.0 for record 1, stage 7 gives 4.0 for record 3.
  for (int r = 0; r < 4; ++r) stageEnvSetFloat(d, r, 88, float(r + 1));
  const std::vector<uint8_t> file = stageEnvWrite(d);
  float v = 0;
  const uint8_t* rec = gmEnvRecordOf(file.data(), uint32_t(file.size()), 5);  // act 2
  ASSERT_NE(rec, nullptr);
  std::memcpy(&v, rec + 88, 4);
  EXPECT_EQ(v, 2.0f);
  rec = gmEnvRecordOf(file.data(), uint32_t(file.size()), 7);  // boss
  std::memcpy(&v, rec + 88, 4);
  EXPECT_EQ(v, 4.0f);
  EXPECT_EQ(gmEnvRecordOf(file.data(), uint32_t(file.size()), 20), nullptr);
}

TEST(StageEnv, RecordsOutsideTheFileGiveNone) {
  StageEnvDesc d;
  const std::vector<uint8_t> good = stageEnvWrite(d);
  // Cut inside the boss record.
  EXPECT_EQ(gmEnvRecordOf(good.data(), uint32_t(good.size() - 1), 3), nullptr);
  // The missing last byte costs just the record it belongs to; stage 2's record ends earlier and
  // is still returned.
  EXPECT_NE(gmEnvRecordOf(good.data(), uint32_t(good.size() - 1), 2), nullptr);
  d.recordSize = 500;
  const std::vector<uint8_t> small = stageEnvWrite(d);
  EXPECT_EQ(gmEnvRecordOf(small.data(), uint32_t(small.size()), 0), nullptr);
  // Adding 256 or more to this offset wraps to a small number in 32 bits, so a bounds check on
  // such a sum would accept it.
  const std::vector<uint8_t> far = stageEnvWrite(StageEnvDesc{.records = {}, .offset = 0xFFFFFF00u});
  EXPECT_EQ(gmEnvRecordOf(far.data(), uint32_t(far.size()), 0), nullptr);
  EXPECT_EQ(gmEnvRecordOf(good.data(), 40, 0), nullptr);
  EXPECT_EQ(gmEnvRecordOf(nullptr, 0, 0), nullptr);
}

TEST(StageEnv, ClassSwitches) {
  GM_MODEL m{};
  GM_OBJ_WORK o{};
  o.model = &m;
  // These starting bits are not among those kGmEnvOther sets, so the exact compare shows that old
  // switches are cleared too: 0xA0 becomes 0x110. With a null array and count 0, the object's own
  // model is the one changed.
  m.flags = 0x20 | 0x80;
  o.envFlags = 0x100;
  gmEnvApplyClass(kGmEnvOther, nullptr, &o, 0);
  EXPECT_EQ(m.flags, 0x10u | 0x100u);
  EXPECT_EQ(o.envFlags, 0x80u | 0x200u);
  gmEnvApplyClass(kGmEnvNone, nullptr, &o, 0);
  EXPECT_EQ(m.flags, 0u);
  EXPECT_EQ(o.envFlags, 0u);
  GM_MODEL eight[8]{};
  gmEnvApplyClass(kGmEnvPlayer, eight, &o, 8);
  for (const GM_MODEL& e : eight) EXPECT_EQ(e.flags, 0x1B0u);
  EXPECT_EQ(o.envFlags, 0x380u);
  // Without a loaded record the values read as zero and the switches apply.
  m.shadeVecC[0] = 5.0f;
  gmEnvApplyEnemy(&o);
  EXPECT_EQ(m.shadeVecC[0], 0.0f);
  EXPECT_EQ(m.flags, 0x1B0u);
  float colors[2][4];
  gmEnvGetLightColors(colors);
  EXPECT_EQ(colors[0][0], 0.0f);
  EXPECT_EQ(colors[1][3], 1.0f);
}

// The post-effect entries are the eight before the environment object's
// sixteen colour triples (bytes 308 to 499): entry 7 reads its own bytes,
// an entry past it is refused once and reads as zero, never as a triple.
TEST(StageEnv, PostEffectEntriesEndWhereTheColourTriplesStart) {
  StageEnvDesc d;
  stageEnvSetFloat(d, 0, 148 + 20 * 7, 7.0f);
  stageEnvSetFloat(d, 0, 308, 0.5f);  // the first colour triple's red
  const std::vector<uint8_t> file = stageEnvWrite(d);
  gmResStage = 0;
  gmStageArchives().stageEnv = {const_cast<uint8_t*>(file.data()), uint32_t(file.size())};
  float out[6];
  gmEnvGetPfxEntry(7, out);
  EXPECT_EQ(out[0], 7.0f);
  plDebugCaptureBegin();
  // Entry 8 would start at 148 + 20 * 8 = 308, where 0.5 is stored, so a read past the end would
  // show in out[0]. The second index and the repeat must add no further log line.
  for (int32_t n : {8, 16, 8}) {
    gmEnvGetPfxEntry(n, out);
    const float want[6] = {0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(out[i], want[i]) << n << " " << i;
  }
  const std::string said = plDebugCaptureEnd();
  gmStageArchives().stageEnv = {};
  EXPECT_EQ(said,
            "gmStageEnv: post-effect entry 8 refused: the record holds entries 0 to 7 (bytes 148 to 307), the "
            "environment's colour triples follow; it reads as zero\n");
}

}  // namespace
}  // namespace gmtest
