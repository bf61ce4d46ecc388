// Courses for the player's movement tests and benchmarks: a floor drawn as a
// run of flat and sloped segments with gaps, solid boxes for walls, ceilings
// and ledges, the map limits and a water line, turned into collision blocks
// (collBlockWriter.h) in world units, y growing downward.
//
// The floor is solid from its surface down to the map's bottom. A slope of
// angle a (a QX_ANGLE, taken in steps of 0x100 as the cell angle bytes hold
// it) changes the surface height by dx x tan(a): angles 0x0001..0x3fff fall
// to the right, 0xc001..0xffff rise to the right. Every cell the floor
// touches carries its segment's angle; box cells carry their box's angle (0
// unless given: a wall to run on, reached by steepening slopes, carries the
// angle of a slope as steep as it, 0xc000 facing left). Floor and
// boxes are plain solid matter that probes meet from every side. The map
// reads an angle of exactly 0x2000 or 0xe000 as 0x1f00 or 0xe100.
//
// A cell can hold only one edge per row and column, so a valley or peak
// between two slopes, and the sides of boxes, should sit on multiples of 8.
#pragma once
#include <cstdint>
#include <vector>

#include "tests/support/writers/stages/collBlockWriter.h"

namespace collfix {

struct CourseSegment {
  float x0, x1;  // world x of the segment's ends
  float y0;      // surface height at x0
  uint16_t angle;
  float slope = 0.0f;  // tan(angle), kept: every sample of a build reads it
};

struct CourseBox {
  float x0, y0, x1, y1;
  uint16_t angle;
};

class Course {
 public:
  Course(uint16_t widthBlocks, uint16_t heightBlocks);

  // Starts (or restarts after a gap) the floor surface at (x, y).
  Course& floorAt(float x, float y);
  // Flat floor to x.
  Course& flatTo(float x);
  // A slope of the given angle over dx units of x.
  Course& slope(uint16_t angle, float dx);
  // No floor for dx units (a pit, or the far side of a ledge); the floor
  // resumes at the same height unless floorAt moves it.
  Course& gap(float dx);
  // A solid rectangle: a wall, a ceiling, a raised ledge; its cells carry
  // the angle (where the floor does not reach them).
  Course& box(float x0, float y0, float x1, float y1, uint16_t angle = 0);
  // Cells whose attribute byte is `attr` (0x20: sand), solid or not: the
  // cells the rectangle touches.
  Course& attrArea(float x0, float y0, float x1, float y1, uint8_t attr);

  // The floor's surface height at x, or +infinity where there is no floor.
  float surfaceY(float x) const;
  // The surface angle of the floor at x (0 where there is no floor).
  uint16_t surfaceAngle(float x) const;
  // The end of the floor drawn so far.
  float endX() const { return cursorX_; }
  float endY() const { return cursorY_; }
  // Whether (x, y) is solid, and whether a box holds it.
  bool solidAt(float x, float y) const;
  bool boxAt(float x, float y) const;

  // The collision blocks of the course, the same in both layers (players
  // probe layer 1, most objects layer 0).
  Map build() const;

  uint16_t widthBlocks, heightBlocks;
  // Map limits written over the collision record's bounds when set (left,
  // top, right, bottom in world units); unset the stage number's defaults
  // hold.
  bool hasLimits = false;
  int32_t limits[4] = {0, 0, 0, 0};
  // The water line in world y; 0xFFFF: no water.
  uint16_t waterLine = 0xFFFF;
  std::vector<CourseSegment> segments;
  std::vector<CourseBox> boxes;
  struct AttrArea {
    float x0, y0, x1, y1;
    uint8_t attr;
  };
  std::vector<AttrArea> attrAreas;

 private:
  Map buildBlocks() const;
  float cursorX_ = 0.0f, cursorY_ = 0.0f;
};

}  // namespace collfix
