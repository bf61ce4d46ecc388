// The Uri: dash limits by placement bits, the dash's end beyond the bound,
// the brake, trigger areas (once each, and the limit a cut-short charge
// keeps), the walk back into range and the two-layer hit test.
#include <gtest/gtest.h>

#include "game/enemies/gmEneUri.h"
#include "framework/kyArchive.h"
#include "game/manager/base/gmMain.h"
#include "game/objects/gmModelSet.h"
#include "game/objects/gmStageHooks.h"
#include "tests/support/worlds/gmEneRunner.h"

namespace enetest {
namespace {

// Steps a Uri through its states by hand and checks what each state sets up. A row's checks both
// test and steer: they call a hit box's callback, move the Uri, set a move flag or end its clip,
// and the result shows in the state expected on the next frame. The later tests spawn objects
// directly, without a row, to look at the hit test and at the model sets' load and release. Stage
// globals that a test changes have to be put back, since other tests read them too.
struct EneUriTest : EneRunTest {
  void SetUp() override {
    EneRunTest::SetUp();
    // brake, -, wind-up, -, turn/recover, -, walk, -, dash, -, turn 0, -, patrol 0, -
    kindClips(kGmEneUriMotionSlot, {20, 20, 30, 30, 100, 100, 40, 40, 40, 40, 100, 100, 40, 40}, 1);
  }
  // The layer test leaves gmStageStatus set, so it is cleared here for whichever test runs next.
  void TearDown() override {
    gmStageStatus = 0;
    EneRunTest::TearDown();
  }
  static GM_ENE_URI* uri(GM_OBJ_WORK* o) { return reinterpret_cast<GM_ENE_URI*>(o); }
  // Calls the lurk box's callback directly with the lead's box, so a charge can be started without
  // the two boxes having to meet.
  void lurk(GM_OBJ_WORK* o) { uri(o)->lurkBox.onDefence(&uri(o)->lurkBox, &plyBox[0]); }
  // Looks the Uri up again because it may already be gone, then gives the kill flag three frames
  // to take effect.
  void end(GM_OBJ_HANDLE h) {
    if (GM_OBJ_WORK* o = gmObjGet(h)) o->flags |= kGmObjKill;
    for (int i = 0; i < 3; ++i) frame();
  }
};

// Flag 0x2 wins over 0x4: 0x6 gives the same limit of 2 as 0x2 alone. The motion speed follows the
// limit as (limit - 1) / 2, so 3 gives 1.0 and 4 gives 1.5.
TEST_F(EneUriTest, DashLimitByPlacementBitsAndBrakeAfter48BeyondTheBound) {
  struct Case {
    uint16_t flags;
    float limit, motionSpeed;
  } cases[] = {{0x0, 3.0f, 1.0f}, {0x2, 2.0f, 0.5f}, {0x4, 4.0f, 1.5f}, {0x6, 2.0f, 0.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    EneRow row{"dash", kGmEneUriChargeType, evtRec(kGmEneUriChargeType, c.flags, -100, 0, 200)};
    row.checks = {
        {1, "UriPatrol", [this](EneRunTest&, GM_OBJ_WORK* o) { lurk(o); }},
        {2, "UriWindUp",
         [](EneRunTest& t, GM_OBJ_WORK* o) {
           EXPECT_FALSE(uri(o)->lurkBox.flags & kGmHitActive);
           endClip(t, o);
         }},
        {3, "UriDash",
         [c](EneRunTest&, GM_OBJ_WORK* o) {
           EXPECT_FLOAT_EQ(uri(o)->speedLimit, c.limit);
           // This is limit squared over 32, the acceleration that reaches the limit within 16
           // units from rest. For a limit of 3 it is 9 / 32 = 0.28125.
           EXPECT_FLOAT_EQ(uri(o)->accel, c.limit * c.limit * 0.5f * 0.0625f);
           EXPECT_FLOAT_EQ(o->model->motionSpeed[0], c.motionSpeed);
           // 47 beyond the bound must keep the dash going and 48, set on the next frame, must end
           // it, so the bound test includes 48 itself.
           o->pos.x = uri(o)->leftBound - 47.0f;  // faces left
         }},
        {4, "UriDash", [](EneRunTest&, GM_OBJ_WORK* o) { o->pos.x = uri(o)->leftBound - 48.0f; }},
        {5, "UriBrake",
         [c](EneRunTest&, GM_OBJ_WORK* o) {
           // The brake replaces the dash's acceleration: a limit of 3 gives 9 / 17.5, about 0.51,
           // and a limit of 2 gives 4 / 17, about 0.24.
           EXPECT_FLOAT_EQ(uri(o)->accel, c.limit * c.limit / (c.limit * 0.5f + 16.0f));
         }},
    };
    end(run(row));
  }
}

// Move flag 0x4 ends the dash here although the Uri has not passed its bound. The brake and the
// recovery each last until their clip ends.
TEST_F(EneUriTest, WallEndsTheDashAndTheUriWalksBackIntoRange) {
  EneRow row{"back", kGmEneUriChargeType, evtRec(kGmEneUriChargeType, 0, -100, 0, 200)};
  row.checks = {
      {1, "UriPatrol", [this](EneRunTest&, GM_OBJ_WORK* o) { lurk(o); }},
      {2, "UriWindUp", endClip},
      {3, "UriDash", [](EneRunTest&, GM_OBJ_WORK* o) { o->moveFlags |= 0x4; }},
      {4, "UriBrake", endClip},
      {5, "UriRecover",
       [](EneRunTest& t, GM_OBJ_WORK* o) {
         // Put outside its range before the recovery ends, the Uri has to walk back instead of
         // going straight to patrol.
         o->pos.x = uri(o)->leftBound - 100.0f;
         endClip(t, o);
       }},
      {6, "UriWalkBack",
       [](EneRunTest&, GM_OBJ_WORK* o) {
         // It stands left of the range, so it has to turn right, and it walks at a limit of 1,
         // well under the dash's 3.
         EXPECT_FALSE(gmEneFacesLeft(o));
         EXPECT_FLOAT_EQ(uri(o)->speedLimit, 1.0f);
         // One unit inside the bound is enough to end the walk; the patrol then switches the lurk
         // box on again, ready for another charge.
         o->pos.x = uri(o)->leftBound + 1.0f;
       }},
      {7, "UriPatrol", [](EneRunTest&, GM_OBJ_WORK* o) { EXPECT_TRUE(uri(o)->lurkBox.flags & kGmHitActive); }},
  };
  end(run(row));
}

// The lurker has record flags 0x1 and the Uri under test 0x9, so only bit 0x8 separates the one
// that stays from the one that charges.
TEST_F(EneUriTest, TriggerAreasChargeEveryVariant2UriOnceAndACutShortDashMultipliesItsLimit) {
  const uint8_t box[4] = {0, 0, 32, 32};
  GM_OBJ_WORK* t1 = gmEvtSpawnObj(kGmEneUriTriggerType, 500, 1000, 0, box, 0);
  GM_OBJ_WORK* t2 = gmEvtSpawnObj(kGmEneUriTriggerType, 600, 1000, 0, box, 0);
  GM_OBJ_WORK* lurker = gmEvtSpawnObj(kGmEneUriChargeType, 900, 1000, 0x1, box, 0);  // variant 1: stays
  ASSERT_TRUE(t1 && t2 && lurker);
  auto touch = [this](GM_OBJ_WORK* t) {
    GM_HIT_BOX* b = &gmStageObj(t)->box[kGmEneBoxSearch];
    // Goes by the box's active flag, so touching a spent area does nothing and the dash at frame 4
    // is not interrupted.
    if (b->flags & kGmHitActive) b->onDefence(b, &plyBox[0]);
  };
  EneRow row{"triggered", kGmEneUriChargeType, evtRec(kGmEneUriChargeType, 0x9, -100, 0, 200)};
  row.script = {{.frame = 0, .slot = 0, .x = 1500, .y = 1000}};
  row.checks = {
      {1, "UriPatrol",
       [&](EneRunTest&, GM_OBJ_WORK*) {
         touch(t1);
         EXPECT_STREQ(gmEneStateName(lurker), "UriPatrol");
       }},
      {2, "UriWindUp",
       [&](EneRunTest& t, GM_OBJ_WORK* o) {
         EXPECT_FALSE(gmEneFacesLeft(o));  // the player is right of it
         EXPECT_FALSE(gmStageObj(t1)->box[kGmEneBoxSearch].flags & kGmHitActive);
         endClip(t, o);
       }},
      {3, "UriDash",
       [&](EneRunTest&, GM_OBJ_WORK* o) {
         EXPECT_FLOAT_EQ(uri(o)->speedLimit, 3.0f);
         touch(t1);  // spent
       }},
      {4, "UriDash", [&](EneRunTest&, GM_OBJ_WORK*) { touch(t2); }},
      {5, "UriWindUp", endClip},
      {6, "UriDash", [](EneRunTest&, GM_OBJ_WORK* o) { EXPECT_FLOAT_EQ(uri(o)->speedLimit, 9.0f); }},
  };
  end(run(row));
  for (GM_OBJ_WORK* o : {t1, t2, lurker}) o->flags |= kGmObjKill;
  frame();
}

// Bit 0x20000000 of the stage status turns the layer test on, and bit 0x1 of each object's flags
// is its layer. Without the status bit, layers 0 and 1 still hit each other.
TEST_F(EneUriTest, OnTwoLayerStagesOnlySameLayerHitsCount) {
  GM_OBJ_WORK* o = gmEvtSpawnObj(kGmEneUriType, 1000, 1000, 0, nullptr, 0);
  ASSERT_NE(o, nullptr);
  struct Case {
    uint32_t status;
    uint32_t uriLayer, plyLayer;
    int accepted;
  } cases[] = {{0, 0, 1, 1}, {0x20000000, 1, 1, 1}, {0x20000000, 0, 1, 0}, {0x20000000, 1, 0, 0}};
  for (const Case& c : cases) {
    gmStageStatus = c.status;
    o->flags = (o->flags & ~0x1u) | c.uriLayer;
    ply[0]->obj.flags = (ply[0]->obj.flags & ~0x1u) | c.plyLayer;
    for (int b : {kGmEneBoxAttack, kGmEneBoxBody}) {
      GM_HIT_BOX* box = &gmStageObj(o)->box[b];
      EXPECT_EQ(box->accept(box, &plyBox[0]), c.accepted);
    }
  }
  ply[0]->obj.flags &= ~0x1u;
  o->flags |= kGmObjKill;
  frame();
}

TEST_F(EneUriTest, LoadRegistersTwoSetsAndReleaseQueuesThemBThenA) {
  // Three texture members: the last for zone-1 stages, else the one before.
  KybArchive tex;
  for (const char* n : {"T0", "T1", "T2"}) tex.members.push_back({.name = n, .data = std::vector<uint8_t>(16, 0)});
  place(kGmEneUriMotionSlot - 1, kybWrite(tex));
  const int32_t saved = gmResStage;
  // Counted back from the end of the three textures, stage 5 takes member 2 and stage 9 takes
  // member 1.
  for (auto [stage, back] : {std::pair{5, 1u}, {9, 2u}}) {
    SCOPED_TRACE(stage);
    gmResStage = stage;
    const int32_t rows = gmModelSetRows();
    gmEneUriLoad();
    ASSERT_EQ(gmModelSetRows(), rows + 2);
    auto* texArchive = static_cast<KY_ARCHIVE*>(gmResSlot(kGmEneUriMotionSlot - 1)->data);
    EXPECT_EQ(gmModelSetRow(rows)->texBundle, kyArchiveEntry(texArchive, texArchive->count - back, nullptr));
    EXPECT_EQ(gmModelSetRow(rows + 1)->texBundle, nullptr);
    GM_MODEL* a = gmEneUriSet(false);
    GM_MODEL* b = gmEneUriSet(true);
    ASSERT_TRUE(a && b && a != b);
    int32_t count = 0;
    // The set's count is kept now, while the set can still be asked for, to compare with the
    // release row below.
    gmEneUriSet(true, &count);
    // A finished set drops out of the rows, so the build is done when the count is back where it
    // began. The cap of 400 keeps a stuck build from hanging the test, and the check after the
    // loop then fails.
    for (int i = 0; i < 400 && gmModelSetRows() > rows; ++i) {
      gmModelSetBuild();
      frame();
    }
    ASSERT_EQ(gmModelSetRows(), rows);
    // Each Uri takes its variant's set.
    GM_OBJ_WORK* walker = gmEvtSpawnObj(kGmEneUriType, 1000, 1000, 0, nullptr, 0);
    GM_OBJ_WORK* charger = gmEvtSpawnObj(kGmEneUriChargeType, 1000, 1000, 0, nullptr, 0);
    ASSERT_TRUE(walker && charger);
    EXPECT_NE(walker->model, nullptr);
    EXPECT_NE(charger->model, nullptr);
    // Both Uris go before the release, so that neither still holds a model when the sets are taken
    // down.
    walker->flags |= kGmObjKill;
    charger->flags |= kGmObjKill;
    for (int i = 0; i < 3; ++i) frame();
    gmEneUriRelease();
    ASSERT_EQ(gmModelSetRows(), rows + 2);
    EXPECT_EQ(gmModelSetRow(rows)->state, kGmSetRelease);
    EXPECT_EQ(gmModelSetRow(rows)->models, b);
    EXPECT_EQ(gmModelSetRow(rows)->count, count);
    EXPECT_EQ(gmModelSetRow(rows + 1)->models, a);
    // The set is out of reach as soon as its release is queued, before any of the release work has
    // run.
    EXPECT_EQ(gmEneUriSet(false), nullptr);
    for (int i = 0; i < 400 && gmModelSetRows() > rows; ++i) {
      gmModelSetRelease();
      frame();
    }
    EXPECT_EQ(gmModelSetRows(), rows);
  }
  gmResStage = saved;
}

}  // namespace
}  // namespace enetest
