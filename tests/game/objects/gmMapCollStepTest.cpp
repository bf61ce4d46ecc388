// A collision step through gmMapCollide takes short cuts (the solids near
// the step found once, open probes answered from the empty-cell bits, the
// whole edge worked out at once, a second wall pass that would repeat the
// first left out): it must come out as its passes run one by one. Random maps, solids (plain, profiled,
// turned, mirrored, layer-bound, disabled, moving and registered again
// within the frame, one carried by a mover) and movers with mixed flags,
// run both ways from the same start.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "game/objects/gmMapColl.h"
#include "game/objects/gmMapCollide.h"
#include "game/objects/gmObjWork.h"
#include "game/objects/gmSolid.h"
#include "tests/game/objects/gmMapTestMap.h"
#include "tests/game/objects/gmObjTestFixture.h"
#include "tests/support/writers/stages/collBlockWriter.h"

namespace {

// Both thresholds are drawn before the switch, whichever shape comes out, so each call takes
// exactly three numbers from the generator. They run from 0 to 31. In case 4 the diagonal shifts
// by a - 16: a = 16 gives qy >= 31 - qx, one half of the cell, and a smaller value fills more.
collfix::Cell stepTestCell(std::mt19937& r) {
  const int a = int(r() % 32);
  const int b = int(r() % 32);
  switch (r() % 6) {
    case 0: return collfix::Cell{};
    case 1: return collfix::cellFull();
    case 2: return collfix::cellFrom([=](int, int qy) { return qy >= a; });
    case 3: return collfix::cellFrom([=](int qx, int) { return qx >= b; });
    case 4: return collfix::cellFrom([=](int qx, int qy) { return qy >= 31 - qx + (a - 16); });
    default: return collfix::cellFrom([=](int qx, int qy) { return qx + qy < a + b; });
  }
}

// What a step leaves on a mover.
struct StepOutcome {
  // The comparison below reads the five floats as one run of bytes from x, so they must stay
  // adjacent and in front; a field put between them would be compared in place of groundSpeed.
  // Comparing bytes also tells 0.0 from -0.0.
  float x, y, sx, sy, groundSpeed;
  uint16_t angle;
  uint32_t moveFlags, mapHits;
  GM_OBJ_HANDLE rideX, rideOn;
  bool operator==(const StepOutcome& o) const {
    // Bit for bit.
    return std::memcmp(&x, &o.x, sizeof(float) * 5) == 0 && angle == o.angle && moveFlags == o.moveFlags &&
           mapHits == o.mapHits && rideX == o.rideX && rideOn == o.rideOn;
  }
};

// A seed, and whether the probes have the special stage's narrow reach.
struct StepWorld {
  unsigned seed;
  bool narrow;
};

void PrintTo(const StepWorld& w, std::ostream* os) { *os << "seed " << w.seed << (w.narrow ? ", narrow reach" : ""); }

// One random world per parameter: build() fills it, save() copies its start, run() plays the
// frames with a given step function, and restore() puts the start back so that a second run can be
// compared with the first.
class MapCollStepTest : public gmtest::ObjSysTest, public ::testing::WithParamInterface<StepWorld> {
 protected:
  // The object test frame with a pool for a hundred movers and their solids.
  void SetUp() override {
    // This replaces the base set-up instead of calling it, while the tear-down still ends in the
    // base's. The macro is needed because a fatal failure inside a helper leaves only that helper.
    ASSERT_NO_FATAL_FAILURE(uitest::heapAndTasksStart(16u << 20, 256));
    gmtest::testServicesInstall();
    gmObjSysCreate(960, 720, 4, 0xEFFB, 0.0f, 100.0f);
    ASSERT_NE(gmObjSysTask(), nullptr);
    gmMapCollServicesInstall();
    gmGravityAngle = 0;
    gmSolidListsReset();
    if (GetParam().narrow) gmMapCollSetHooks({.specialNarrow = [] { return 1; }});
  }
  // The hooks, the solid lists and gmMapColl are globals that outlive a test. Without clearing the
  // hooks, a narrow-reach world would pass its setting on to the next one.
  void TearDown() override {
    gmMapCollSetHooks({});
    gmSolidListsReset();
    gmMapCollForget();
    std::memset(static_cast<void*>(&gmMapColl), 0, sizeof(gmMapColl));
    ObjSysTest::TearDown();
  }

  // One generator supplies everything here, so the order of the draws is part of the world: a draw
  // added or taken out changes all that follows it and turns each seed into a different world.
  void build(unsigned seed) {
    std::mt19937 r(seed);
    const int w = 16 + int(r() % 6);
    const int h = 10 + int(r() % 3);
    collfix::Map m{uint16_t(w), uint16_t(h)};
    std::vector<uint16_t> ids{m.add(collfix::blockFull(uint8_t(r() % 64), uint8_t(r())))};
    for (int k = 0; k < 8; ++k) {
      collfix::Block b;
      const int style = int(r() % 3);
      for (int i = 0; i < 64; ++i) {
        const int row = i / 8;
        const int col = i % 8;
        // Style 0 fills the lower half of the block, style 1 scatters shapes over about a third of
        // the cells, and style 2 makes a rising stair: column 7 has a random cell in row 0 and
        // full cells below, column 0 only a random cell in row 7.
        if (style == 0) b.cells[i] = row >= 4 ? collfix::cellFull() : collfix::Cell{};
        if (style == 1) b.cells[i] = r() % 3 == 0 ? stepTestCell(r) : collfix::Cell{};
        if (style == 2 && row > 7 - col) b.cells[i] = collfix::cellFull();
        if (style == 2 && row == 7 - col) b.cells[i] = stepTestCell(r);
        b.angle[i] = uint8_t(r());
        b.attr[i] = uint8_t(r() % 4 == 0 ? r() % 64 : 0);  // some pass-through cells
      }
      ids.push_back(m.add(b));
    }
    for (int layer = 0; layer < 2; ++layer) {
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
          // The ground row is drawn anew for each cell, not for each column, which leaves the
          // surface ragged. With h = 10 it is 5, 6 or 7, so rows 8 and 9 are always below it.
          const int ground = h / 2 + int(r() % 3);
          if (y > ground) m.set(layer, x, y, collfix::blockRef(ids[0]));
          // This comes second so that a random block can replace the plain full one, which puts
          // odd shapes, flips and turns below the ground as well as on it.
          if (y == ground || r() % 9 == 0)
            m.set(layer, x, y, collfix::blockRef(ids[r() % ids.size()], int(r() % 4), r() % 2, r() % 2));
        }
      }
    }
    ASSERT_EQ(map.load(m, uint16_t(r() % 2 ? 30 : 5)), 0);

    const unsigned pw = unsigned(w * 64);
    const unsigned ph = unsigned(h * 64);
    const int nSolids = 60 + int(r() % 30);
    // Both vectors get their final size before the loop: heights points into profiles, and a
    // mover's mapColl points into solids, so growing either later could leave those pointers
    // dangling.
    solids.resize(size_t(nSolids));
    profiles.resize(size_t(nSolids));
    for (int i = 0; i < nSolids; ++i) {
      GM_OBJ_WORK* owner = gmObjCreate(0x1500, 4, 0, sizeof(GM_OBJ_WORK));
      ASSERT_NE(owner, nullptr);
      owner->pos = {float(r() % pw), float(r() % ph), 0.0f};
      owner->flags |= r() % 3 == 0 ? kGmObjLayer1 : 0u;
      if (r() % 3 == 0) owner->dispFlags |= kGmDispMirrorX;
      if (r() % 5 == 0) owner->dispFlags |= kGmDispMirrorY;
      if (r() % 4 == 0) owner->moveDisp.x = float(int(r() % 5) - 2);
      GM_SOLID& s = solids[size_t(i)];
      s.owner = owner;
      s.width = uint16_t(8 * (1 + r() % 6));
      s.height = uint16_t(8 * (1 + r() % 5));
      // Centred on the owner, then shifted by -2 to 2: a width of 24 gives a left edge from -14 to
      // -10.
      s.boxLeft = int16_t(-int(s.width) / 2 + int(r() % 5) - 2);
      s.boxTop = int16_t(-int(s.height) / 2);
      s.attribute = uint16_t(r() % 4 == 0 ? r() % 64 : 0);
      if (r() % 3 == 0) {
        std::vector<collfix::Cell> cells;
        // One cell for each 8 x 8 part of the solid, so 24 x 16 takes 3 * 2 = 6 cells.
        for (int c = 0; c < (s.width / 8) * (s.height / 8); ++c)
          cells.push_back(r() % 2 ? collfix::cellFull() : stepTestCell(r));
        profiles[size_t(i)] = collfix::profileHeights(cells);
        s.heights = profiles[size_t(i)].data();
        s.flags |= kGmSolidHeightsBorrowed;
      }
      if (r() % 6 == 0) {
        s.flags |= kGmSolidTurned;
        s.baseAngle = uint16_t(r() % 2 ? r() : (r() % 4) * 0x4000);
      }
      if (r() % 8 == 0) s.flags |= kGmSolidLayerBound;
      if (r() % 10 == 0) s.flags |= kGmSolidNoLandAttr;
      if (r() % 15 == 0) s.flags |= kGmSolidDisabled;
    }
    for (int i = 0; i < 100; ++i) {
      GM_OBJ_WORK* o = gmObjCreate(0x1500, 4, 0, sizeof(GM_OBJ_WORK));
      ASSERT_NE(o, nullptr);
      // The left and top are always negative and the right and bottom always positive, so the box
      // holds the mover's own position.
      gmObjSetMapBox(o, int16_t(-3 - int(r() % 10)), int16_t(-6 - int(r() % 16)), int16_t(3 + r() % 10),
                     int16_t(4 + r() % 16));
      if (r() % 3 == 0)
        for (auto& b : o->mapProbe) b = uint8_t(r() % 8);
      o->pos = {float(r() % pw) + float(r() % 4) * 0.25f, float(r() % ph), 0.0f};
      const uint32_t pool[] = {kGmMoveFree,     kGmMoveSolidsOff,  kGmMoveNoWalls,      kGmMoveSolidsOnly,
                               kGmMoveKeepSpeed, kGmMoveBoundsWall, kGmMovePassSolid,    kGmMoveWholeEdge,
                               kGmMoveAngleStep, kGmMoveNoAngle,    kGmMoveKeepX,        kGmMoveDeep,
                               kGmMoveGroundSpeed, kGmMoveSlopeAccel, kGmMoveWallFlag,   kGmMoveNoGroundPass};
      // Read in step with pool: entry k is the one-in-n chance of flag k, so both lists need 16
      // entries in the same order. kGmMoveNoWalls and kGmMoveNoGroundPass leave out whole passes
      // and are kept rare, at one in 30.
      const unsigned oneIn[] = {4, 12, 30, 30, 10, 2, 4, 2, 6, 8, 10, 8, 2, 6, 8, 30};
      for (int k = 0; k < 16; ++k)
        if (r() % oneIn[k] == 0) o->moveFlags |= pool[k];
      o->flags |= r() % 3 == 0 ? kGmObjLayer1 : 0u;
      if (r() % 10 == 0) o->flags |= kGmObjNoSolidLink;
      if (r() % 2) o->dispFlags |= kGmDispMirrorX;
      const unsigned ak = r() % 6;
      // Half the movers start at angle 0, a sixth at a multiple of 0x4000 and a third at any
      // angle.
      o->angle[2] = ak < 3 ? 0 : uint16_t(ak == 3 ? (r() % 4) * 0x4000 : r());
      o->moveAngle = r() % 8 == 0 ? uint16_t(r() % 2 ? (r() % 4) * 0x4000 : r()) : 0;
      o->speed = {float(int(r() % 17) - 8) * 0.5f, float(int(r() % 13) - 6) * 0.5f, 0.0f};
      o->groundSpeed = o->speed.x;
      if (r() % 12 == 0) o->landMask = 0x11u << (r() % 4);
      movers.push_back(o);
    }
    // Every seventh solid rides on a mover.
    for (size_t i = 0; i < solids.size() && i < movers.size(); i += 7) {
      // The solid leaves the owner it was created with. The link back through mapColl is also how
      // run() knows not to drift this solid by itself.
      solids[i].owner = movers[i];
      movers[i]->mapColl = &solids[i];
    }
  }

  struct Saved {
    std::vector<GM_OBJ_WORK> movers, owners;
    std::vector<GM_SOLID> solids;
  };
  Saved save() const {
    Saved s;
    for (const GM_OBJ_WORK* o : movers) s.movers.push_back(*o);
    // One owner copy per solid, at the same index. A mover that carries a solid is therefore saved
    // twice, with equal contents, and restoring it twice changes nothing.
    for (const GM_SOLID& sd : solids) s.owners.push_back(*sd.owner);
    s.solids = solids;
    return s;
  }
  void restore(const Saved& s) {
    for (size_t i = 0; i < movers.size(); ++i) *movers[i] = s.movers[i];
    // The solids come back before their owners, since the next line finds each owner through the
    // restored solid.
    solids = s.solids;
    for (size_t i = 0; i < solids.size(); ++i) *solids[i].owner = s.owners[i];
    // The lists still hold what the first run registered; the second run has to start from empty
    // ones as the first did.
    gmSolidListsReset();
  }

  // The frames, each step through `step`; what every step leaves and the
  // solids' links after every frame.
  template <typename Step>
  std::vector<StepOutcome> run(unsigned seed, int frames, Step step) {
    // A generator of its own, seeded alike for both runs, gives them the same drift, step counts
    // and speeds. Some draws below depend on where a mover is, so one differing step can shift all
    // later draws and even the number of outcomes.
    std::mt19937 r(seed * 7 + 1);
    std::vector<StepOutcome> out;
    for (int f = 0; f < frames; ++f) {
      for (GM_SOLID& s : solids) {
        if (s.owner->mapColl != &s) {
          s.owner->pos.x += float(int(r() % 9) - 4) * 0.5f;
          s.owner->pos.y += float(int(r() % 5) - 2) * 0.5f;
        }
        gmSolidRegister(&s);
      }
      gmSolidListSwap();
      for (size_t mi = 0; mi < movers.size(); ++mi) {
        if (mi == movers.size() / 2 && f % 2 == 0) {
          // Owners that move mid-frame register again.
          for (size_t i = 0; i < solids.size(); i += 5) {
            // A shift of -40 to 39, large enough to carry a solid well away from where it was
            // registered. Solids 0, 35 and 70 belong to movers, so here the mover itself jumps.
            solids[i].owner->pos.x += float(int(r() % 80) - 40);
            gmSolidRegister(&solids[i]);
          }
        }
        GM_OBJ_WORK* o = movers[mi];
        o->mapHitsPrev = o->mapHits;
        // The old mark is cleared before the ground bit is copied into it; otherwise a mover that
        // has left the ground would keep it.
        o->moveFlags = (o->moveFlags & ~kGmMoveWasGround) | ((o->moveFlags & kGmMoveGround) ? kGmMoveWasGround : 0);
        const int steps = 1 + int(r() % 4);
        for (int s = 0; s < steps; ++s) {
          // Each step moves a quarter of the speed, so a speed of 4 gives 1 per step and only four
          // steps cover it all. The position moves first: the step gets a mover already displaced
          // and reads moveDisp for how it got there.
          o->moveDisp = {o->speed.x * 0.25f, o->speed.y * 0.25f, 0.0f};
          o->pos.x += o->moveDisp.x;
          o->pos.y += o->moveDisp.y;
          step(o);
          out.push_back({o->pos.x, o->pos.y, o->speed.x, o->speed.y, o->groundSpeed, o->angle[2], o->moveFlags,
                         o->mapHits, o->rideX, o->rideOn});
        }
        if (r() % 10 == 0) o->speed.x = float(int(r() % 17) - 8) * 0.5f;
        o->speed.y += 0.5f;
        if (o->speed.y > 6.0f || r() % 20 == 0) o->speed.y = float(int(r() % 13) - 6) * 0.5f;
        // Written as a negated range so that a position that is not a number also fails it and is
        // placed anew.
        if (!(o->pos.x > -50.0f && o->pos.x < 3000.0f && o->pos.y > -50.0f && o->pos.y < 2000.0f))
          o->pos = {float(r() % 700), float(r() % 500), 0.0f};
      }
      // A solid's links travel in the same record: rider in the place of rideX, pusher in that of
      // rideOn, and zeros elsewhere.
      for (const GM_SOLID& s : solids) out.push_back({0, 0, 0, 0, 0, 0, 0, 0, s.rider, s.pusher});
    }
    return out;
  }

  gmtest::LoadedMap map;
  std::vector<GM_SOLID> solids;
  std::vector<std::vector<uint16_t>> profiles;
  std::vector<GM_OBJ_WORK*> movers;
};

// The step as its passes make it, one by one and without the step's short
// cuts.
void stepByPasses(GM_OBJ_WORK* o) {
  o->mapHits = 0;
  // True from 0x2000 to 0x5FFF and from 0xA000 to 0xDFFF, the angles nearest a quarter turn either
  // way. For 0x4000 the sum is 0x6000, with the bit set; for 0x8000 it is 0xA000, without it. The
  // walls then lie along y.
  const bool quarter = (uint16_t(o->moveAngle + 0x2000) & 0x4000) != 0;
  const float d = quarter ? o->moveDisp.y : o->moveDisp.x;
  if (!(o->moveFlags & kGmMoveNoWalls)) gmMapWallPass(o, 0, d);
  if (!(o->moveFlags & kGmMoveNoGroundPass)) gmMapGroundPass(o);
  // Only a mover on the ground, level, at an exact quarter of moveAngle and not riding an object
  // drops its fraction, 100.75 becoming 100. This sits between the ground pass and the second wall
  // pass, which thus starts from the whole coordinate.
  if ((o->moveFlags & kGmMoveGround) && (o->angle[2] == 0 || o->angle[2] == 0x8000) && (o->moveAngle & 0x3FFF) == 0 &&
      !o->rideOn) {
    if (quarter) {
      o->pos.x = std::trunc(o->pos.x);
    } else {
      o->pos.y = std::trunc(o->pos.y);
    }
  }
  if (!(o->moveFlags & kGmMoveNoWalls)) gmMapWallPass(o, 1, d);
}

TEST_P(MapCollStepTest, AStepComesOutAsItsPassesOneByOne) {
  const unsigned seed = GetParam().seed;
  ASSERT_NO_FATAL_FAILURE(build(seed));
  const Saved start = save();
  const std::vector<StepOutcome> passes = run(seed, 40, stepByPasses);
  restore(start);
  const std::vector<StepOutcome> step = run(seed, 40, gmMapCollide);
  ASSERT_EQ(passes.size(), step.size());
  size_t differ = 0;
  // Differences are counted, not reported singly, since one early difference can spread through
  // thousands of later steps.
  for (size_t i = 0; i < step.size(); ++i) differ += !(passes[i] == step[i]);
  EXPECT_EQ(differ, 0u);
  // The world was one to tell them apart: ground, walls and solids' links
  // were met.
  size_t grounded = 0, walled = 0, linked = 0;
  for (const StepOutcome& s : step) {
    grounded += (s.moveFlags & kGmMoveGround) != 0;
    walled += (s.moveFlags & (kGmMoveWallAhead | kGmMoveWallBehind)) != 0;
    linked += bool(s.rideX) || bool(s.rideOn);
  }
  // The solids' records count in the size but never as grounded, as their moveFlags are 0, so the
  // movers alone must reach the tenth.
  EXPECT_GT(grounded, step.size() / 10);
  EXPECT_GT(walled, 0u);
  EXPECT_GT(linked, 0u);
}

INSTANTIATE_TEST_SUITE_P(Seeds, MapCollStepTest,
                         ::testing::Values(StepWorld{3, false}, StepWorld{12, false}, StepWorld{27, false},
                                           StepWorld{41, false}, StepWorld{58, false}, StepWorld{77, false},
                                           StepWorld{5, true}, StepWorld{33, true}, StepWorld{64, true}));

}  // namespace
