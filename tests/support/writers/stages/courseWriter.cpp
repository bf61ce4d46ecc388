#include "tests/support/writers/stages/courseWriter.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <string>

namespace collfix {

namespace {

constexpr float kCourseNoFloor = std::numeric_limits<float>::infinity();

float courseTan(uint16_t angle) {
  const double a = double(int16_t(angle & 0xff00)) * (2.0 * 3.14159265358979323846 / 65536.0);
  return float(std::tan(a));
}

// A quarter-unit sample point of the cell at world (cx, cy).
float courseQuarter(float base, int q) {
  return base + (float(q) + 0.5f) * 0.25f;
}

// The bytes of everything a build reads: two courses drawn alike give the
// same key.
template <typename T>
void courseKeyPut(std::string& key, const T& v) {
  key.append(reinterpret_cast<const char*>(&v), sizeof v);
}

std::string courseKey(const Course& c) {
  std::string key;
  courseKeyPut(key, c.widthBlocks);
  courseKeyPut(key, c.heightBlocks);
  courseKeyPut(key, c.segments.size());
  for (const CourseSegment& s : c.segments) {
    courseKeyPut(key, s.x0);
    courseKeyPut(key, s.x1);
    courseKeyPut(key, s.y0);
    courseKeyPut(key, s.angle);
    courseKeyPut(key, s.slope);
  }
  courseKeyPut(key, c.boxes.size());
  for (const CourseBox& b : c.boxes) {
    courseKeyPut(key, b.x0);
    courseKeyPut(key, b.y0);
    courseKeyPut(key, b.x1);
    courseKeyPut(key, b.y1);
    courseKeyPut(key, b.angle);
  }
  courseKeyPut(key, c.attrAreas.size());
  for (const Course::AttrArea& a : c.attrAreas) {
    courseKeyPut(key, a.x0);
    courseKeyPut(key, a.y0);
    courseKeyPut(key, a.x1);
    courseKeyPut(key, a.y1);
    courseKeyPut(key, a.attr);
  }
  return key;
}

// Floor and boxes alike are plain solid matter, the same along x and y.
Cell courseFloorCell(float cx, float cy, const Course& course) {
  return cellFrom([&](int qx, int qy) { return course.solidAt(courseQuarter(cx, qx), courseQuarter(cy, qy)); });
}

}  // namespace

Course::Course(uint16_t w, uint16_t h) : widthBlocks(w), heightBlocks(h) {}

Course& Course::floorAt(float x, float y) {
  cursorX_ = x;
  cursorY_ = y;
  return *this;
}

Course& Course::flatTo(float x) {
  if (x > cursorX_) segments.push_back({cursorX_, x, cursorY_, 0});
  if (x > cursorX_) cursorX_ = x;
  return *this;
}

Course& Course::slope(uint16_t angle, float dx) {
  if (dx <= 0.0f) return *this;
  const uint16_t a = uint16_t(angle & 0xff00);
  const float slope = courseTan(a);
  segments.push_back({cursorX_, cursorX_ + dx, cursorY_, a, slope});
  cursorX_ += dx;
  cursorY_ += dx * slope;
  return *this;
}

Course& Course::gap(float dx) {
  if (dx > 0.0f) cursorX_ += dx;
  return *this;
}

Course& Course::box(float x0, float y0, float x1, float y1, uint16_t angle) {
  boxes.push_back({x0, y0, x1, y1, uint16_t(angle & 0xff00)});
  return *this;
}

float Course::surfaceY(float x) const {
  for (const CourseSegment& s : segments) {
    if (x >= s.x0 && x < s.x1) return s.y0 + (x - s.x0) * s.slope;
  }
  return kCourseNoFloor;
}

uint16_t Course::surfaceAngle(float x) const {
  for (const CourseSegment& s : segments) {
    if (x >= s.x0 && x < s.x1) return s.angle;
  }
  return 0;
}

bool Course::boxAt(float x, float y) const {
  for (const CourseBox& b : boxes) {
    if (x >= b.x0 && x < b.x1 && y >= b.y0 && y < b.y1) return true;
  }
  return false;
}

bool Course::solidAt(float x, float y) const { return boxAt(x, y) || y >= surfaceY(x); }

Course& Course::attrArea(float x0, float y0, float x1, float y1, uint8_t attr) {
  attrAreas.push_back({x0, y0, x1, y1, attr});
  return *this;
}

// A stage fixture builds the same course for every test that starts a stage,
// and a build samples the floor a million times: the blocks of the last few
// courses are kept for the life of the process.
Map Course::build() const {
  static std::mutex lock;
  static std::vector<std::pair<std::string, Map>> built;
  constexpr size_t kKept = 8;
  std::string key = courseKey(*this);
  {
    std::lock_guard<std::mutex> hold(lock);
    for (const auto& [k, m] : built)
      if (k == key) return m;
  }
  Map m = buildBlocks();
  std::lock_guard<std::mutex> hold(lock);
  if (built.size() == kKept) built.erase(built.begin());
  built.emplace_back(std::move(key), m);
  return m;
}

Map Course::buildBlocks() const {
  Map m(widthBlocks, heightBlocks);
  std::map<std::string, uint16_t> ids;
  for (int by = 0; by < heightBlocks; ++by) {
    for (int bx = 0; bx < widthBlocks; ++bx) {
      Block b;
      bool any = false;
      for (int c = 0; c < 64; ++c) {
        const float cx = float(bx * 64 + (c % 8) * 8);
        const float cy = float(by * 64 + (c / 8) * 8);
        // Most cells are wholly empty or wholly solid: the corners and the
        // surface's range across the cell tell without the 1024 samples.
        float top = kCourseNoFloor, bottom = -kCourseNoFloor;
        bool gapInCell = false;
        for (int q = 0; q < 32; ++q) {
          const float s = surfaceY(courseQuarter(cx, q));
          if (s == kCourseNoFloor) gapInCell = true;
          else {
            top = std::fmin(top, s);
            bottom = std::fmax(bottom, s);
          }
        }
        bool boxTouch = false, boxFull = false;
        uint16_t boxAngle = 0;
        for (const CourseBox& bx2 : boxes) {
          if (bx2.x0 < cx + 8.0f && bx2.x1 > cx && bx2.y0 < cy + 8.0f && bx2.y1 > cy) {
            if (!boxTouch) boxAngle = bx2.angle;
            boxTouch = true;
            if (bx2.x0 <= cx && bx2.x1 >= cx + 8.0f && bx2.y0 <= cy && bx2.y1 >= cy + 8.0f) boxFull = true;
          }
        }
        const bool floorEmpty = top == kCourseNoFloor || top > cy + 8.0f;
        const bool floorFull = !gapInCell && bottom <= cy;
        uint8_t attr = 0;
        for (const AttrArea& a : attrAreas)
          if (a.x0 < cx + 8.0f && a.x1 > cx && a.y0 < cy + 8.0f && a.y1 > cy) attr = a.attr;
        if (attr) {
          b.attr[c] = attr;
          any = true;
        }
        if (floorFull || boxFull) {
          b.cells[c] = cellFull();
        } else if (floorEmpty && !boxTouch) {
          continue;
        } else {
          b.cells[c] = courseFloorCell(cx, cy, *this);
        }
        any = true;
        // The floor's angle in every cell it reaches, else the box's. The
        // files hold angles turned the other way round.
        const uint16_t angle = floorEmpty ? boxAngle : surfaceAngle(cx + 4.0f);
        b.angle[c] = uint8_t(uint16_t(-angle) >> 8);
      }
      if (!any) continue;
      std::string key(reinterpret_cast<const char*>(&b), sizeof(Block));
      auto it = ids.find(key);
      const uint16_t id = it != ids.end() ? it->second : m.add(b);
      if (it == ids.end()) ids.emplace(std::move(key), id);
      m.set(0, bx, by, blockRef(id));
      m.set(1, bx, by, blockRef(id));
    }
  }
  return m;
}

}  // namespace collfix
