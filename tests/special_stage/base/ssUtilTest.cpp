// The special stage's shared routines: angles on the 65535 circle, the arc
// side, the approach, the archive name lookup, the direction blend and the
// pads' stop.
#include <gtest/gtest.h>

#include <cstring>

#include "framework/kyArchive.h"
#include "framework/kyInput.h"
#include "framework/kyMalloc.h"
#include "framework/kyPad.h"
#include "platform/plInput.h"
#include "special_stage/base/ssUtil.h"
#include "tests/special_stage/ssTestFixture.h"

namespace {

TEST(SsUtil, AnglesWrapOnTheCircleOf65535) {
  struct Case {
    float x, wrapped, signedWrapped;
  };
  // One turn is 65535 units, so 65536 wraps to 1 and 131071, two turns and one unit, also to 1.
  // The signed form goes negative from 32767 on: 32767 - 65535 = -32768, while 32766 stays as it
  // is.
  const Case cases[] = {
      {65535, 0, 0}, {-1, 65534, -1}, {65536, 1, 1}, {32767, 32767, -32768}, {32766, 32766, 32766},
      {-65536, 65534, -1}, {131071, 1, 1}, {0, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ssWrapAngle(c.x), c.wrapped) << c.x;
    EXPECT_EQ(ssWrapAngleSigned(c.x), c.signedWrapped) << c.x;
  }
}

TEST(SsUtil, ApproachAndArcSide) {
  // The step's sign is ignored and the result stops at the target: from 10 toward 12 a step of -5
  // ends at 12, not 15 or 5.
  EXPECT_EQ(ssApproach(10, 12, -5), 12);
  EXPECT_EQ(ssApproach(10, 0, 3), 7);
  EXPECT_EQ(ssApproach(10, 0, -30), 0);
  struct Case {
    float a, b, c;
    int32_t side;
  };
  // Both ends belong to the arc. Off it, the side names the nearer end in either order of a and b:
  // -1 for a, 1 for b. For 60000 the start at 1000 is 6535 away through the wrap, the end 7535,
  // hence -1.
  const Case cases[] = {
      // Arc from 1000 up to 2000: on it, just before it, just past it.
      {1000, 2000, 1500, 0}, {1000, 2000, 1000, 0}, {1000, 2000, 900, -1}, {1000, 2000, 2100, 1},
      // Wrapped: c far past the end is nearer the start from behind.
      {1000, 2000, 60000, -1},
      // b <= a: the arc from b up to a.
      {2000, 1000, 1500, 0}, {2000, 1000, 2100, -1}, {2000, 1000, 900, 1}, {2000, 1000, 64000, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(ssArcSide(c.a, c.b, c.c), c.side) << c.a << " " << c.b << " " << c.c;
}

TEST(SsUtil, DirectionBlend) {
  const QX_VECTOR p{2, 0, 0}, q{0, 0, 5};
  QX_VECTOR out{};
  // The lengths 2 and 5 must not weigh in: blending the raw vectors would lean toward q, while
  // equal parts of x and z show that only directions count and that the result has length 1.
  ssDirLerp(&p, &out, &q, 0.5f);
  EXPECT_NEAR(out.x, 0.70710677f, 1e-6f);
  EXPECT_NEAR(out.z, 0.70710677f, 1e-6f);
  const QX_VECTOR zero{0, 0, 0};
  // With no direction to scale, the result must be plain zero; a division by the zero length would
  // give NaN and fail the comparison. It also has to overwrite what the first blend left in out.
  ssDirLerp(&zero, &out, &zero, 0.3f);
  EXPECT_EQ(out.x + out.y + out.z, 0.0f);
}

class SsUtilFrame : public sstest::SsFrame {};

TEST_F(SsUtilFrame, ArchiveNamesAreMatchedAfterTheLastBackslash) {
  // Entries 1 and 2 share the same last part, so the lookup below also shows that the first match
  // wins.
  std::vector<uint8_t> bytes = kybWrite({.members = {{.name = "MDL\\ZEP_SS_RUN.XQM", .data = {1}},
                                                     {.name = "MOTION\\SS\\ZEP_SS_START.XQM", .data = {2}},
                                                     {.name = "ZEP_SS_START.XQM", .data = {3}}}});
  void* block = kyHeapAlloc(static_cast<uint32_t>(bytes.size()), 0);
  std::memcpy(block, bytes.data(), bytes.size());
  auto* archive = static_cast<KY_ARCHIVE*>(block);
  ASSERT_EQ(kyArchiveRelocate(archive, static_cast<uint32_t>(bytes.size())), 1);
  EXPECT_EQ(ssArchiveFindName(archive, "ZEP_SS_START.XQM"), 1);
  EXPECT_EQ(ssArchiveFindName(archive, "ZEP_SS_RUN.XQM"), 0);
  EXPECT_EQ(ssArchiveFindName(archive, "zep_ss_run.xqm"), -1);
  // Only the part after an entry's last backslash is compared, so a searched name that holds a
  // backslash itself finds nothing.
  EXPECT_EQ(ssArchiveFindName(archive, "SS\\ZEP_SS_START.XQM"), -1);
  EXPECT_EQ(ssArchiveFindName(nullptr, "ZEP_SS_RUN.XQM"), -1);
  kyHeapFree(block);

  // The entry exists, but without a name table there is nothing to match, so even its right name
  // gives -1.
  std::vector<uint8_t> unnamed = kybWrite({.members = {{.name = "A", .data = {1}}}, .nameTable = false});
  block = kyHeapAlloc(static_cast<uint32_t>(unnamed.size()), 0);
  std::memcpy(block, unnamed.data(), unnamed.size());
  archive = static_cast<KY_ARCHIVE*>(block);
  ASSERT_EQ(kyArchiveRelocate(archive, static_cast<uint32_t>(unnamed.size())), 1);
  EXPECT_EQ(ssArchiveFindName(archive, "A"), -1);
  kyHeapFree(block);
}

TEST_F(SsUtilFrame, PadStopAllSendsZeroToEveryPad) {
  plInputHeadlessReset();
  KY_INPUT_CONFIG cfg;
  KY_KEY_ROW rows[kKyKeyRowCount];
  kyInputConfigDefaults(&cfg, rows);
  // The defaults call above still matters: it fills the rows, which are passed on with this
  // replaced configuration.
  cfg = KY_INPUT_CONFIG{{0, 1}, {1, 1}, {0, 0}};
  kyInputConfigSet(cfg, rows);
  kyPadInit(kyPads, kKyPadCount);
  PlPadState state{};
  plInputHeadlessSetPad(0, &state);
  plInputHeadlessSetPad(1, &state);
  // Index -1 reaches both pads. The asserts after the update prove that they rumble, so the zeros
  // checked later come from the stop and not from the starting state.
  kyPadVibration(-1, 1000, 2000);
  kyInputUpdate();
  ASSERT_EQ(plInputHeadlessRumble(0).low, 1000);
  ASSERT_EQ(plInputHeadlessRumble(1).high, 2000);
  ssPadStopAll();
  kyInputUpdate();
  for (int pad = 0; pad < 2; ++pad) {
    EXPECT_EQ(plInputHeadlessRumble(pad).low, 0) << pad;
    EXPECT_EQ(plInputHeadlessRumble(pad).high, 0) << pad;
  }
  kyInputConfigDefaults(&cfg, rows);
  kyInputConfigSet(cfg, rows);
  plInputHeadlessReset();
}

}  // namespace
