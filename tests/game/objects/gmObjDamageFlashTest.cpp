// The damage flash: five pulses of nine frames, a restart, a record never
// started, and the tint's band by distance from the camera.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/objects/gmModel.h"
#include "game/objects/gmObjDamageFlash.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmObjWork.h"

namespace {

// The object points at the model beside it, so a copy of this struct would still refer to the
// first one's model.
struct FlashObj {
  GM_MODEL model{};
  GM_OBJ_WORK obj{};
  FlashObj() {
    gmModelFlashDefaults(&model);
    obj.model = &model;
  }
  // Compares with freshly made defaults, so the check holds whatever values gmModelFlashDefaults
  // sets.
  bool flashIsDefault() const {
    GM_MODEL d{};
    gmModelFlashDefaults(&d);
    return model.flashOn == d.flashOn && std::memcmp(model.flashColor, d.flashColor, sizeof d.flashColor) == 0 &&
           model.flashNear == d.flashNear && model.flashFar == d.flashFar;
  }
};

// The phase grows by 8191 a call and reaches 65528 on the eighth. The ninth would pass 65535, so
// it reads 0 instead and takes one pulse off. Five pulses last 45 calls, and the 46th restores the
// model and returns 1.
TEST(ObjDamageFlash, FivePulsesOfNineFramesThenTheRecordClears) {
  gmObjSys.camIndex = -1;
  FlashObj f;
  GM_OBJ_FLASH flash{};
  gmObjFlashStart(&flash, &f.obj, 3.0f);
  EXPECT_EQ(flash.pulses, 5);
  EXPECT_EQ(flash.step, 8191);
  EXPECT_EQ(flash.strength, 3.0f);
  std::vector<int> pulsesSeen;
  for (int call = 1; call <= 45; ++call) {
    ASSERT_EQ(gmObjFlashUpdate(&flash, &f.obj), 0) << call;
    EXPECT_EQ(f.model.flashOn, 1);
    if (call % 9 == 0) {
      EXPECT_EQ(flash.phase, 0);  // the pulse ends with intensity 0
      pulsesSeen.push_back(flash.pulses);
    } else {
      EXPECT_EQ(flash.phase, (call % 9) * 8191);
    }
  }
  EXPECT_EQ(pulsesSeen, (std::vector<int>{4, 3, 2, 1, 0}));
  EXPECT_EQ(gmObjFlashUpdate(&flash, &f.obj), 1);  // the 46th call
  EXPECT_TRUE(f.flashIsDefault());
  const GM_OBJ_FLASH zero{};
  EXPECT_EQ(std::memcmp(&flash, &zero, sizeof zero), 0);
}

TEST(ObjDamageFlash, RestartInTheFourthPulseRunsFiveFullPulses) {
  gmObjSys.camIndex = -1;
  FlashObj f;
  GM_OBJ_FLASH flash{};
  gmObjFlashStart(&flash, &f.obj, 1.0f);
  // Thirty calls are three whole pulses (27) and three frames of the fourth, leaving 2 of the 5.
  for (int i = 0; i < 30; ++i) gmObjFlashUpdate(&flash, &f.obj);
  EXPECT_EQ(flash.pulses, 2);
  EXPECT_EQ(f.model.flashOn, 1);
  gmObjFlashColor[0] = 0.8f;
  gmObjFlashStart(&flash, &f.obj, 1.0f);
  EXPECT_TRUE(f.flashIsDefault());
  EXPECT_EQ(gmObjFlashColor[0], 1.0f);
  // Starts at 1 to count the call that ends the loop, so a full run gives 45 + 1 = 46. The bound
  // of 100 keeps a flash that never ends from hanging the test.
  int calls = 1;
  while (gmObjFlashUpdate(&flash, &f.obj) == 0 && calls < 100) ++calls;
  EXPECT_EQ(calls, 46);
}

// Unlike the last call of a run, an update on a zeroed record must not write the defaults, so
// values set by others survive.
TEST(ObjDamageFlash, ZeroedRecordLeavesTheModelAlone) {
  FlashObj f;
  f.model.flashOn = 7;
  f.model.flashNear = 3.0f;
  GM_OBJ_FLASH flash{};
  EXPECT_EQ(gmObjFlashUpdate(&flash, &f.obj), 1);
  EXPECT_EQ(f.model.flashOn, 7);
  EXPECT_EQ(f.model.flashNear, 3.0f);
}

TEST(ObjDamageFlash, BandByDistance) {
  gmObjSys.camIndex = -1;  // no camera: the camera depth counts as 0
  FlashObj f;
  const float grey[3] = {0.8f, 0.7f, 0.6f};
  struct Case {
    float z, a, b, c, nearD, farD;
  };
  // The smallest normal float, which the near edge takes where it would otherwise be 0. Added to
  // 10000 it vanishes in rounding.
  const float m = 1.17549435e-38f;
  const Case cases[] = {
      {0.0f, 0.0f, 0.0f, 10000.0f, m, m + 10000.0f},  // d = 0, intensity 0
      {-500.0f, 0.5f, 0.0f, 10000.0f, m, 1000.0f + m},  // d < a*c: far = d / a
      {-500.0f, 0.0f, 0.0f, 10000.0f, 500.0f, 10500.0f},
      {500.0f, 0.01f, 20.0f, 10000.0f, 420.0f, 10380.0f},  // d - a*c = 400, offset 20
  };
  // The distance has no sign: z of -500 and 500 both give d = 500. In the last row a*c is 100, so
  // the band starts at 400, is 10000 long and loses 20 at each end: 420 to 10380.
  for (const Case& c : cases) {
    f.obj.pos.z = c.z;
    gmObjSetFlashColor(grey, &f.obj, c.a, c.b, c.c);
    EXPECT_EQ(f.model.flashOn, 1);
    EXPECT_EQ(f.model.flashColor[1], 0.7f);
    EXPECT_FLOAT_EQ(f.model.flashNear, c.nearD) << c.z << " " << c.a;
    EXPECT_FLOAT_EQ(f.model.flashFar, c.farD);
  }
}

}  // namespace
