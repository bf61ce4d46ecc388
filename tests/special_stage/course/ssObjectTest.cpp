// The course objects: the manager's placement window, node limit and hit
// forwarding, the type contexts' resource states and the build and release
// tasks, the objects' placement, hit tests and draw, and each type's answer
// to a hit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "special_stage/course/ssCourseObject.h"
#include "special_stage/course/ssEventMgr.h"
#include "special_stage/draw/ssStageParam.h"
#include "special_stage/course/ssTypeContext.h"
#include "special_stage/draw/ssDraw.h"
#include "special_stage/base/ssUtil.h"
#include "tests/special_stage/ssTestFixture.h"
#include "tests/support/writers/special_stage/ssCourseWriter.h"

namespace {

// A course of `entries` plain entries on path 0 (and a second path of the
// same length), entry e holding what `objects(e)` gives.
template <class F>
SsCourseDesc objectCourse(uint32_t entries, F objects) {
  SsCourseDesc d = ssCourseFromKinds({std::vector<uint32_t>(entries, 0), std::vector<uint32_t>(entries, 0)});
  for (SsCoursePath& p : d.paths)
    for (uint32_t e = 0; e < entries; ++e) p.entries[e].objects = objects(e);
  return d;
}

std::vector<SsCourseObject> oneRing(uint32_t) {
  return {SsCourseObject{0, 0, 100, 0, 0, 0}};
}

class SsObjects : public sstest::SsFrame {
 protected:
  void SetUp() override {
    SsFrame::SetUp();
    ssMapStateCreate();
    ssRunCreate();
    ssEventMgrCreate();
    ASSERT_NE(ssEventMgrInst, nullptr);
  }
  // The course built into the state (path 0 current) and the contexts made
  // and loaded by the build task.
  void load(const SsCourseDesc& desc) {
    block = ssCourseWrite(desc);
    ASSERT_EQ(ssMapCourseBuild(ssMapStateInst, block.data(), uint32_t(block.size())), 1);
    ASSERT_EQ(ssMapStateSwitchPath(0), 1);
    ssEventBuildStart();
    ASSERT_TRUE(frameUntil([] { return ssEventIsBuilt() != 0; }));
  }
  static SS_EVENT_MGR& mgr() { return *ssEventMgrInst; }
  // The sections of the live objects, in list order.
  static std::vector<int32_t> liveSections() {
    std::vector<int32_t> out;
    for (const SS_EVENT_NODE* n = mgr().first; n; n = n->next) out.push_back(n->section);
    return out;
  }
  static std::vector<int32_t> range(int32_t from, int32_t to) {
    std::vector<int32_t> out;
    for (int32_t i = from; i <= to; ++i) out.push_back(i);
    return out;
  }
  // An object made by its factory on entry 1 at distance 100.
  static std::unique_ptr<ssCourseObject> make(int32_t type, ssTypeContext* ctx, float angle = 0.0f,
                                              float height = 0.0f, int32_t p1 = 0, int32_t p2 = 0) {
    return std::unique_ptr<ssCourseObject>(ssObjectFactories[type](ctx, 1, 100.0f, angle, height, p1, p2));
  }
  // The cross-section point `dx` beside the object's hit point.
  static QX_VECTOR beside(const ssCourseObject& o, float dx) {
    return QX_VECTOR{o.hitPoint.x + dx, o.hitPoint.y, o.hitPoint.z};
  }
  std::vector<uint8_t> block;
  ssTypeContext plain;
};

TEST_F(SsObjects, ThePlacementWindowMovesWithThePlayers) {
  load(objectCourse(30, oneRing));
  ssEventMgrPlace(0, 0);
  EXPECT_EQ(liveSections(), range(0, 7));
  ssEventMgrPlace(1, 0);  // one step: only s + 7, nothing behind yet
  EXPECT_EQ(liveSections(), range(0, 8));
  ssEventMgrPlace(1, 0);
  EXPECT_EQ(liveSections(), range(0, 8));
  ssEventMgrPlace(2, 0);  // from s = 2 on, two sections behind go
  EXPECT_EQ(liveSections(), range(1, 9));
  ssEventMgrPlace(10, 0);  // eight ahead: fills 10 .. 17
  EXPECT_EQ(liveSections(), range(9, 17));
  ssEventMgrPlace(19, 0);  // more than eight: the whole window again
  EXPECT_EQ(liveSections(), range(19, 26));
  ssEventMgrPlace(16, 0);  // going back clears first
  EXPECT_EQ(liveSections(), range(16, 23));
  ssEventMgrPlace(16, 1);  // so does another path
  EXPECT_EQ(liveSections(), range(16, 23));
  EXPECT_EQ(mgr().path, 1);
  ssEventMgrPlace(25, 1);  // the window ends with the path
  EXPECT_EQ(liveSections(), range(25, 29));
  ssEventMgrClear();
  EXPECT_EQ(mgr().live, 0u);
  EXPECT_EQ(mgr().path, -1);
  EXPECT_EQ(mgr().readPos, mgr().writePos);
}

TEST_F(SsObjects, TheNodeLimitAndTheTypesThatAreSkipped) {
  load(objectCourse(12, [](uint32_t e) {
    std::vector<SsCourseObject> v;
    if (e == 0) v.assign(250, SsCourseObject{0, 0, 100, 0, 0, 0});
    if (e == 1) v.assign(10, SsCourseObject{1, 0, 100, 0, 0, 0});
    if (e == 2)
      for (uint16_t t : {20, 2, 3, 65535, 5, 6}) v.push_back(SsCourseObject{t, 0, 100, 0, 0, 0});
    return v;
  }));
  delete mgr().contexts[6];  // a type without a context is not placed
  mgr().contexts[6] = nullptr;
  ssEventMgrPlace(0, 0);
  EXPECT_EQ(mgr().live, 256u);  // the 257th skips the rest of section 1
  const std::vector<int32_t> live = liveSections();
  EXPECT_EQ(std::count(live.begin(), live.end(), 1), 6);
  EXPECT_EQ(std::count(live.begin(), live.end(), 2), 0);
  EXPECT_EQ(mgr().highWater, 256u);
  ssEventMgrPlace(2, 0);  // section 0 goes; section 2 was passed over while full
  EXPECT_EQ(liveSections(), (std::vector<int32_t>(6, 1)));
  ssEventMgrPlace(2, 1);  // afresh: section 2 keeps only its damage object
  EXPECT_EQ(liveSections(), (std::vector<int32_t>{2}));
  EXPECT_EQ(mgr().last->object->type, 5);
}

TEST_F(SsObjects, HitsAreForwardedOnTheObjectsOwnSection) {
  load(objectCourse(12, oneRing));
  ssSoundBuild();
  ssEventMgrPlace(0, 0);
  ASSERT_EQ(mgr().live, 8u);
  const ssCourseObject* o = mgr().first->next->next->object;  // entry 2, 1000 + 100 - 500 along the course
  const QX_VECTOR p = beside(*o, 3.0f);
  ssEventMgrHitTest(0, 590.0f, 600.0f, 671.0f, &p, &p, 0, 0, 0);  // more than 80 behind: nothing
  EXPECT_EQ(mgr().live, 8u);
  ssEventMgrHitTest2(0, 590.0f, 600.0f, 671.0f, &p, &p);
  EXPECT_EQ(mgr().live, 8u);
  ssEventMgrHitTest(0, 590.0f, 600.0f, 670.0f, &p, &p, 0, 0, 0);
  EXPECT_EQ(mgr().live, 7u);  // the ring of entry 2 went, the others are elsewhere
  EXPECT_EQ(liveSections(), (std::vector<int32_t>{0, 1, 3, 4, 5, 6, 7}));
  EXPECT_EQ(ssRunInst->player[0].rings, 1u);
}

// Resource states: idle -> loading -> ready -> releasing -> idle, the update
// running only while ready; the tasks take every context through them.
TEST_F(SsObjects, TypeContextsRunTheirResourceStates) {
  struct Scripted : ssTypeContext {
    int loaded = 0, released = 0, updates = 0, loads = 0, releases = 0;
    void StartLoad() override { ++loads; }
    int IsLoaded() override { return loaded; }
    void StartRelease() override { ++releases; }
    int IsReleased() override { return released; }
    void Update() override { ++updates; }
  } c;
  c.ResourceStep();
  EXPECT_EQ(c.state, kSsTypeIdle);
  c.loadRequest = 1;
  c.ResourceStep();
  c.ResourceStep();
  EXPECT_EQ(c.state, kSsTypeLoading);
  c.loaded = 1;
  c.ResourceStep();
  EXPECT_EQ(c.state, kSsTypeReady);
  EXPECT_EQ(c.loadRequest, 0);
  c.ResourceStep();
  EXPECT_EQ(c.updates, 1);
  c.releaseRequest = 1;
  c.ResourceStep();
  c.ResourceStep();
  EXPECT_EQ(c.state, kSsTypeReleasing);
  c.released = 1;
  c.ResourceStep();
  EXPECT_EQ(c.state, kSsTypeIdle);
  EXPECT_EQ(c.releaseRequest, 0);
  EXPECT_EQ(c.loads, 1);
  EXPECT_EQ(c.releases, 1);
  EXPECT_EQ(c.updates, 1);
  c.state = 7;
  c.ResourceStep();
  EXPECT_EQ(c.state, kSsTypeIdle);

  load(objectCourse(4, oneRing));
  for (int32_t t = 0; t < kSsObjectTypes; ++t) {
    if (t == 2 || t == 3) {
      EXPECT_EQ(mgr().contexts[t], nullptr);
    } else {
      ASSERT_NE(mgr().contexts[t], nullptr) << t;
      EXPECT_EQ(mgr().contexts[t]->state, kSsTypeReady) << t;
    }
  }
  ssEventMgrPlace(0, 0);
  ssEventReleaseStart();
  ASSERT_TRUE(frameUntil([] { return ssEventIsReleased() != 0; }));
  EXPECT_EQ(mgr().live, 0u);
  for (const ssTypeContext* ctx : mgr().contexts) EXPECT_EQ(ctx, nullptr);
}

// Each task ends in a step of its own: the frame after the build finds every
// context ready (or the release deletes them) the end step runs, and the
// task is gone only the frame after that.
TEST_F(SsObjects, TheBuildAndReleaseTasksEndAFrameAfterTheirLastWork) {
  block = ssCourseWrite(objectCourse(4, oneRing));
  ASSERT_EQ(ssMapCourseBuild(ssMapStateInst, block.data(), uint32_t(block.size())), 1);
  const auto allReady = [] {
    int32_t made = 0;
    for (const ssTypeContext* c : mgr().contexts) {
      if (!c) continue;
      if (c->state != kSsTypeReady) return false;
      ++made;
    }
    return made > 0;
  };
  ssEventBuildStart();
  ASSERT_TRUE(frameUntil(allReady));
  for (const int built : {0, 0, 1}) {
    EXPECT_EQ(ssEventIsBuilt(), built);
    frame();
  }

  ssEventReleaseStart();
  ASSERT_TRUE(frameUntil([] {
    return std::all_of(std::begin(mgr().contexts), std::end(mgr().contexts), [](auto* c) { return !c; });
  }));
  for (const int released : {0, 0, 1}) {
    EXPECT_EQ(ssEventIsReleased(), released);
    frame();
  }
}

// The way the program reaches them: the build list makes the manager and its
// contexts from the stage's course file, the release list takes them down.
TEST_F(SsObjects, TheBuildAndReleaseListsMakeAndTakeDownTheManager) {
  ssEventMgrDelete();
  ssRunDelete();
  ssMapStateDelete();
  SsKitOptions options;
  options.raw[kSsFileCourse] = ssCourseFile(ssCourseWrite(objectCourse(10, oneRing)));
  ssKitWrite(cwd.path(), 0, 1, options);
  ASSERT_TRUE(build());
  ASSERT_NE(ssEventMgrInst, nullptr);
  EXPECT_EQ(mgr().contexts[0]->state, kSsTypeReady);
  ssEventMgrPlace(0, 0);
  EXPECT_EQ(liveSections(), range(0, 7));
  ssReadyRelease();
  ASSERT_TRUE(frameUntil([] { return ssReadyReleaseInst == nullptr; }));
  EXPECT_EQ(ssEventMgrInst, nullptr);
}

// --- one object ---------------------------------------------------------------

TEST_F(SsObjects, HitTestGeometry) {
  load(objectCourse(4, oneRing));
  auto ring = make(0, &plain);
  float depth = 0.0f;
  const QX_VECTOR near3 = beside(*ring, 3.0f), off15 = beside(*ring, 15.0f), on = beside(*ring, 0.0f);
  EXPECT_EQ(ring->HitTestA(&depth, 0, 90.0f, 110.0f, &near3, &near3, 0, 0, 0), 1);
  EXPECT_NEAR(depth, 4.0f, 1e-4f);
  EXPECT_EQ(ring->HitTestA(&depth, 0, 90.0f, 110.0f, &near3, &near3, 0, 0, 0), 0);  // once per player
  EXPECT_EQ(ring->HitTestA(&depth, 1, 90.0f, 110.0f, &near3, &near3, 0, 0, 0), 1);  // the other still can

  struct Case {
    float a, b;
    QX_VECTOR p, q;
    int32_t f3;
    int hit;
    float depth;
  };
  const Case cases[] = {
      {90.0f, 110.0f, off15, off15, 0, 0, 0.0f},   // 15 off, radius 7
      {90.0f, 110.0f, off15, off15, 1, 1, 4.0f},   // with the extra radius: 19 - 15
      {80.0f, 95.1f, on, on, 0, 1, 7.0f},          // 4.9 beyond the segment's end
      {80.0f, 94.9f, on, on, 0, 0, 0.0f},          // 5.1 beyond
      {104.9f, 120.0f, on, on, 0, 1, 7.0f},        // 4.9 before its start
      {110.0f, 95.0f, beside(*ring, 20.0f), on, 0, 1, 0.0f},  // backwards: the ends swap
      {95.0f, 110.0f, beside(*ring, 20.0f), on, 0, 0, 0.0f},  // the same points forwards miss
  };
  for (const Case& c : cases) {
    auto o = make(0, &plain);
    depth = -1.0f;
    EXPECT_EQ(o->HitTestA(&depth, 0, c.a, c.b, &c.p, &c.q, 0, 0, c.f3), c.hit) << c.a << " " << c.b;
    if (c.hit && c.depth > 0.0f) {
      EXPECT_NEAR(depth, c.depth, 0.05f);  // the root of a difference of squares
    }
  }

  // Test B: the reach times the reach scale, flags 1 and 2 set, no extra radius.
  auto far = make(0, &plain);
  EXPECT_EQ(far->HitTestB(&depth, 0, 20.0f, 50.5f, &on, &on), 1);  // 49.5 beyond, reach 5 x 10
  EXPECT_EQ(far->reach, 5.0f);
  auto panel = make(4, &plain);
  EXPECT_EQ(panel->HitTestB(&depth, 0, 90.0f, 110.0f, &on, &on), 0);  // skip-test-B
  auto spring = make(8, &plain);
  const QX_VECTOR sOn = beside(*spring, 0.0f);
  EXPECT_EQ(spring->HitTestA(&depth, 0, 90.0f, 110.0f, &sOn, &sOn, 0, 1, 0), 0);  // skip-on-flag-2
  EXPECT_EQ(spring->HitTestA(&depth, 0, 90.0f, 110.0f, &sOn, &sOn, 1, 0, 0), 1);
  auto pillar = make(18, &plain);
  const QX_VECTOR pOn = beside(*pillar, 0.0f);
  EXPECT_EQ(pillar->HitTestA(&depth, 0, 90.0f, 110.0f, &pOn, &pOn, 0, 0, 0), 0);
  EXPECT_EQ(pillar->HitTestA(&depth, 1, 90.0f, 110.0f, &pOn, &pOn, 0, 0, 0), 0);
}

TEST_F(SsObjects, DashPanelYaw) {
  struct Case {
    int32_t p1;
    float degrees;
  } cases[] = {{0, 0}, {2, 10}, {3, 10}, {5, 15}, {10, 30}, {11, 30}, {-5, -15}, {-100, -30}, {INT32_MIN, -30}};
  for (const Case& c : cases) EXPECT_EQ(ssDashPanelYaw(c.p1), qxDegToAngle(c.degrees)) << c.p1;
}

TEST_F(SsObjects, WorldAndMirrorMatrices) {
  SsCourseDesc d = objectCourse(4, oneRing);
  d.sections[0].twist = 3000;
  d.sections[0].rollStep = 5000;
  d.sections[0].bend = 2000;
  load(d);
  for (int32_t type : {4, 0}) {  // oriented, plain
    const float angle = 6000.0f;
    auto o = make(type, &plain, angle, 3.0f);
    QX_MATRIX frame;
    float roll = 0.0f, twist = 0.0f;
    ssMapEntryFrame(1, &frame, 100.0f, &roll, &twist);
    EXPECT_EQ(o->frameRoll, roll);
    EXPECT_EQ(o->frameTwist, twist);
    const float modelOffset = type == 4 ? 0.0f : 6.0f;
    QX_VECTOR model, surface, expect;
    ssMapWallPoint(&model, 1, angle, 3.0f + modelOffset);
    ssMapWallPoint(&surface, 1, angle, 0.0f);
    QX_MATRIX want;
    qxMatrixTranslate(&want, &frame, model.x, model.y, model.z);
    qxMatrixRotateZ(&want, &want, type == 4 ? qxTruncInt(angle) : qxTruncInt(roll));
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(o->world.m[i], want.m[i], 1e-3f) << type << " " << i;
    qxVecTransform(&expect, &frame, &surface);
    EXPECT_NEAR(o->position.x, expect.x, 1e-3f);
    EXPECT_NEAR(o->position.y, expect.y, 1e-3f);
    EXPECT_NEAR(o->position.z, expect.z, 1e-3f);
    // The mirror takes the model point to its reflection in the surface.
    const QX_VECTOR reflected{2 * surface.x - model.x, 2 * surface.y - model.y, 2 * surface.z - model.z};
    qxVecTransform(&expect, &frame, &reflected);
    EXPECT_NEAR(o->mirror.m[12], expect.x, 1e-2f);
    EXPECT_NEAR(o->mirror.m[13], expect.y, 1e-2f);
    EXPECT_NEAR(o->mirror.m[14], expect.z, 1e-2f);
    // Its axes: the world's, the height axis turned over.
    const float det = o->mirror.m[0] * (o->mirror.m[5] * o->mirror.m[10] - o->mirror.m[6] * o->mirror.m[9]) -
                      o->mirror.m[4] * (o->mirror.m[1] * o->mirror.m[10] - o->mirror.m[2] * o->mirror.m[9]) +
                      o->mirror.m[8] * (o->mirror.m[1] * o->mirror.m[6] - o->mirror.m[2] * o->mirror.m[5]);
    EXPECT_NEAR(det, -1.0f, 1e-3f);
    EXPECT_EQ(o->side, 0);
  }
}

TEST_F(SsObjects, TheDrawFadesByTheEyesDistanceAndPicksTheSidesLight) {
  struct Recording : ssTypeContext {
    std::vector<std::pair<float, int32_t>> draws;
    int32_t emerald = -1;
    void DrawInstance(uint32_t, float alpha, int32_t side) override {
      draws.push_back({alpha, side});
      emerald = emeraldIndex;
    }
  } rec;
  load(objectCourse(4, oneRing));
  const int32_t* row = ssStageParamRow();
  const float near = float(row[kSsParamFogStart]) * 100.0f, far = float(row[kSsParamFogEnd]) * 100.0f;
  ASSERT_LT(near, far);
  auto o = make(15, &rec, 0.0f, 0.0f, 4);
  ss::CLightEnv env;
  for (float d : {0.0f, near, (near + far) / 2.0f, far, far + 1.0f}) {
    const QX_VECTOR eye{o->position.x + d, o->position.y, o->position.z};
    ssEventMgrDraw(&eye, &env, &env);
    o->Draw(kSsObjectDrawKey);
  }
  ASSERT_EQ(rec.draws.size(), 3u);
  EXPECT_FLOAT_EQ(rec.draws[0].first, 1.0f);
  EXPECT_FLOAT_EQ(rec.draws[1].first, 1.0f);
  EXPECT_NEAR(rec.draws[2].first, 0.5f, 1e-3f);
  EXPECT_EQ(rec.emerald, 4);  // the emerald hands its number to the context
}

// --- reactions ------------------------------------------------------------------

class SsReact : public SsObjects {
 protected:
  void SetUp() override {
    SsObjects::SetUp();
    ssVibrationCreate();
    ssSoundBuild();
    ASSERT_TRUE(frameUntil([] { return ssSoundIsBuilt() != 0; }));
    load(objectCourse(4, oneRing));
    gmStartValue[0] = 0;
    gmStartValue[1] = 1;
  }
  // Player i hits an object of the type; the object's answer.
  int hit(int32_t type, int32_t player, int32_t p1 = 0, int32_t p2 = 0) {
    obj = make(type, &plain, 0.0f, 0.0f, p1, p2);
    return obj->React(player, 1.0f);
  }
  static SS_RUN_PLAYER& pl(int i) { return ssRunInst->player[i]; }
  static SS_VIBRATION_REQUEST vib(int pad) { return ssVibrationInst->requests[pad]; }
  std::unique_ptr<ssCourseObject> obj;
};

TEST_F(SsReact, RingsAndBonusRings) {
  plAudioRecordBegin();
  EXPECT_EQ(hit(0, 0), 1);
  EXPECT_EQ(hit(1, 1), 1);
  EXPECT_EQ(pl(0).rings, 1u);
  EXPECT_EQ(pl(1).rings, 10u);
  EXPECT_EQ(cuesPlayed().size(), 2u);
  EXPECT_EQ(hit(10, 0), 1);  // no gate: gone silently
  EXPECT_EQ(pl(0).rings, 1u);
  EXPECT_EQ(cuesPlayed().size(), 2u);
  ssRunInst->gateLeft = 100;
  ssRunInst->gateNeeded = 1;
  EXPECT_EQ(hit(10, 0), 1);
  EXPECT_EQ(hit(10, 0), 1);
  EXPECT_EQ(ssRunInst->gateCounted, 1);  // not above the needed count
  EXPECT_EQ(pl(0).rings, 3u);
}

TEST_F(SsReact, DashPanelPushesAndStays) {
  plAudioRecordBegin();
  EXPECT_EQ(hit(4, 1, 3, 0), 0);
  EXPECT_EQ(pl(1).pushFrames, 30);
  EXPECT_EQ(pl(1).pushValue, int32_t(3 * 182.04443f));
  EXPECT_EQ(vib(1).kind, 2);
  EXPECT_EQ(vib(1).frames, 30);
  EXPECT_EQ(hit(4, 0, 1, 12), 0);
  EXPECT_EQ(pl(0).pushFrames, 12);
  EXPECT_EQ(cuesPlayed(), (std::vector<std::string>{"DashPanel", "DashPanel"}));
}

TEST_F(SsReact, DamageAndObstacle) {
  struct Case {
    int32_t coop;
    int32_t type;
    int32_t player;
    uint32_t rings;
    int32_t countdown;
    int answer;
    uint32_t lost;
    bool ring2;
  } cases[] = {
      {2, 5, 0, 25, 0, 1, 10, true},  {2, 5, 0, 4, 0, 1, 4, true},   {2, 5, 0, 0, 0, 1, 0, false},
      {0, 5, 1, 25, 0, 1, 0, false},  {0, 5, 1, 25, 3, 0, 0, false},  {0, 6, 1, 25, 3, 0, 0, false},
      {2, 6, 1, 25, 3, 1, 0, false},  {2, 5, 1, 25, 3, 1, 10, true},
  };
  for (const Case& c : cases) {
    ssRunReset();
    ssCoopMode = c.coop;
    pl(c.player).rings = c.rings;
    ssRunInst->triggerCountdown = c.countdown;
    plAudioRecordBegin();
    EXPECT_EQ(hit(c.type, c.player), c.answer) << c.type << " " << c.player << " " << c.rings;
    EXPECT_EQ(pl(c.player).rings, c.rings - c.lost);
    const auto cues = cuesPlayed();
    EXPECT_EQ(std::count(cues.begin(), cues.end(), "Ring2") == 1, c.ring2);
    if (!c.answer) {
      EXPECT_EQ(pl(c.player).knockTimer, 0);
      continue;
    }
    EXPECT_EQ(pl(c.player).knockTimer, 180);
    EXPECT_EQ(pl(c.player).knockSlow, 1);
    EXPECT_EQ(pl(c.player).scatter, c.type == 5 ? 1 : 0);
    EXPECT_EQ(pl(c.player).damage, c.type == 6 ? 1 : 0);
    if (c.type == 5) {
      EXPECT_EQ(uint32_t(pl(c.player).scatterCount), c.lost);
      EXPECT_EQ(std::count(cues.begin(), cues.end(), "SpStage03"), 1);
      EXPECT_EQ(vib(c.player).kind, 1);
    }
    EXPECT_EQ(hit(c.type, c.player), 0);  // hurt already
  }
}

TEST_F(SsReact, RingBlastSpringsAndPathSwitch) {
  EXPECT_EQ(hit(7, 0, 3), 1);
  EXPECT_EQ(hit(7, 1, 5), 1);
  EXPECT_EQ(hit(7, 1, 4), 1);
  EXPECT_EQ(ssRunInst->triggerFirst, 5);
  EXPECT_EQ(ssRunInst->triggerCountdown, 5);

  ssCoopMode = 0;
  pl(0).markValue = pl(1).markCounter = 1;
  auto spring = make(16, &plain, 1000.0f, 0.0f, 1, 250);
  EXPECT_EQ(spring->React(1, 0.0f), 0);  // one player: only the lead
  EXPECT_EQ(ssRunInst->switchFlag, 0);
  EXPECT_EQ(spring->React(0, 0.0f), 0);
  EXPECT_EQ(ssRunInst->switchFlag, 1);
  EXPECT_EQ(ssRunInst->switchPath, 1);
  EXPECT_EQ(ssRunInst->switchDistance, 250);
  EXPECT_EQ(ssRunInst->switchVariant, 1);
  EXPECT_EQ(ssRunInst->switchAngle, ssWrapAngle(33767.0f));
  EXPECT_EQ(pl(0).markValue, 0);
  EXPECT_EQ(pl(1).markCounter, 0);
  EXPECT_EQ(pl(1).markFloat, 32767.0f);
  ssRunInst->switchFlag = 0;
  EXPECT_EQ(spring->React(0, 0.0f), 0);  // once
  EXPECT_EQ(ssRunInst->switchFlag, 0);

  auto trigger = make(9, &plain, 0.0f, 0.0f, 0, 40);
  EXPECT_EQ(trigger->React(1, 0.0f), 0);
  EXPECT_EQ(ssRunInst->switchFlag, 1);
  EXPECT_EQ(ssRunInst->switchPlayer, 1);
  EXPECT_EQ(ssRunInst->switchAngle, 32767.0f);
  EXPECT_EQ(ssRunInst->switchVariant, 0);
  ssRunInst->switchFlag = 0;
  EXPECT_EQ(trigger->React(0, 0.0f), 0);
  EXPECT_EQ(ssRunInst->switchFlag, 0);
}

TEST_F(SsReact, GatesMarksCheckpointsAndTheEmeraldGate) {
  static int effects = 0;
  effects = 0;
  ssMapSeams.mainExists = [] { return 1; };
  ssMapSeams.playerEffect = [](int32_t, int32_t) { ++effects; };
  ssMapSeams.playerEffectLocal = [](int32_t, int32_t) { ++effects; };
  ssCoopMode = 2;
  auto start = make(11, &plain, 0.0f, 0.0f, 600, 30);
  pl(0).ringsPending = 5;
  EXPECT_EQ(start->React(0, 0.0f), 0);
  EXPECT_EQ(ssRunInst->gateLeft, 600);
  EXPECT_EQ(ssRunInst->gateNeeded, 30);
  EXPECT_EQ(pl(0).ringsPending, 0u);
  ssVibrationInst->requests[0] = {};
  ssRunInst->gateLeft = 7;
  EXPECT_EQ(start->React(0, 0.0f), 0);  // once; the vibration always
  EXPECT_EQ(ssRunInst->gateLeft, 7);
  EXPECT_EQ(vib(0).kind, 2);
  EXPECT_EQ(effects, 2);

  EXPECT_EQ(hit(13, 1, 1), 0);
  EXPECT_EQ(pl(1).markValue, 1);
  EXPECT_EQ(pl(1).markCounter, 1);
  EXPECT_EQ(hit(14, 1), 0);
  EXPECT_EQ(pl(1).markValue, 0);

  struct Case {
    int32_t type;
    uint32_t lead, partner;
    int32_t needed;
    int32_t stage;
    int32_t passed;
    int32_t recorded;
    int32_t bonus;
  } cases[] = {
      {17, 20, 25, 50, 1, 0, 1, 0}, {17, 25, 25, 50, 1, 1, 0, 0},
      {19, 150, 200, 400, 0, 0, 1, 1}, {19, 200, 200, 400, 0, 1, 1, 1}, {19, 150, 150, 400, 2, 0, 1, 0},
  };
  for (const Case& c : cases) {
    ssRunReset();
    ssResult = SS_RESULT{};
    ssStageIndex = c.stage;
    pl(0).rings = c.lead;
    pl(1).rings = c.partner;
    plAudioRecordBegin();
    auto o = make(c.type, &plain, 0.0f, 0.0f, c.needed, 3);
    EXPECT_EQ(o->React(1, 0.0f), 0);
    EXPECT_EQ(c.type == 17 ? ssRunInst->checkpointPassed : ssRunInst->emeraldPassed, c.passed) << c.type;
    EXPECT_EQ(ssResult.recorded, c.recorded) << c.type << " " << c.lead;
    EXPECT_EQ(ssResult.bonus, c.bonus) << c.type << " " << c.lead;
    if (c.recorded) {
      EXPECT_EQ(ssResult.cleared, c.passed);
    }
    EXPECT_EQ(cuesPlayed(), (std::vector<std::string>{"SpStage06"}));
    EXPECT_EQ(o->React(1, 0.0f), 0);  // once
    EXPECT_EQ(cuesPlayed().size(), 1u);
  }
  ssCoopMode = 0;
  ssRunReset();
  auto partnerOnly = make(17, &plain, 0.0f, 0.0f, 50, 3);
  EXPECT_EQ(partnerOnly->React(1, 0.0f), 0);  // one player: the partner only shows the effect
  EXPECT_EQ(ssRunInst->checkpointReached, 0);
}

}  // namespace
