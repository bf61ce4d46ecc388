// The ranking's save step over the save file's storage: the values a query
// sends are marked sent in the main player's record and the record is
// written to the save file before the ranking goes idle again.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "online/achievements/aoTrophy.h"
#include "online/ranking/aoNetRank.h"
#include "online/ranking/dmRankSys.h"
#include "shell/gsSaveData.h"
#include "shell/gsUser.h"
#include "tests/online/aoOnlineTestSupport.h"
#include "tests/support/writers/system/saveFileWriter.h"
#include "tests/ui/aoSaveDataTestSupport.h"
#include "tests/support/harness/wallWait.h"

namespace {

class RankSave : public uitest::SaveFrame, protected OnlineBus {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(SaveFrame::SetUp());
    ASSERT_NO_FATAL_FAILURE(busOpen());
    gsMainPadIndex = 0;
    gsSysRecord.save.mainSaveEnable = 1;
    aoTrophyCreate();
  }
  void TearDown() override {
    use(0);
    delete dmRankSysGet();
    dmRankSelectDelete();
    aoTrophyDelete();
    busClose();
    SaveFrame::TearDown();
  }
  // Frames (and the service's deliveries) until done holds, by wall time.
  bool frameFor(const std::function<bool()>& done) {
    return testwait::stepUntil(done, [this] {
      uitest::SaveFrame::frame();
      world.pump();
    });
  }
};

TEST_F(RankSave, SentValuesAreWrittenToTheSaveFile) {
  GS_SAVE_RESULT& r = gsSysRecord.save.player[0].stage[1][2].result[0];
  r.time = 600 | kGsTimeValid;
  gsSysRecord.save.mainCopy = gsSysRecord.save.player[0];  // saved before the stage's new time
  r.flags = 0;
  dmRankSysCreate(0);
  ASSERT_TRUE(frameFor([] { return dmRankSysGet() && dmRankSysGet()->state == dmRankSys::kIdle; }));
  dmRankSysQuery(2, 1, 0, 0, 0);
  ASSERT_EQ(dmRankSysGet()->state, dmRankSys::kSending);
  bool saving = false;
  ASSERT_TRUE(frameFor([&] {
    saving = saving || dmRankSysGet()->state == dmRankSys::kSaving;
    return dmRankSysGet()->state == dmRankSys::kIdle;
  }));
  EXPECT_TRUE(saving);
  EXPECT_NE(r.flags & 0x2u, 0u);  // the time sent
  std::vector<uint8_t> want(kGsSaveDataSize);
  gsSaveDataWrite(gsSysRecord.save.player[0], want.data());
  EXPECT_EQ(saveFileLoad(savePath), want);
  EXPECT_EQ(aoSaveDataIsDirty(), 0);
}

}  // namespace
