// A course (courseWriter.h) put into the running game: straight into the
// collision record, or through the stage's map archives as the map set-up
// reads them on the synthetic stage; with its map limits and water line.
// Header-only: the test and benchmark targets that use it link the game.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/kyArchive.h"
#include "game/manager/scenery/gmMap.h"
#include "game/manager/scenery/gmWater.h"
#include "game/objects/gmMapColl.h"
#include "game/objects/gmMapCollide.h"
#include "game/objects/gmStageLoad.h"
#include "tests/support/writers/stages/courseWriter.h"
#include "tests/support/writers/common/regionBytes.h"
#include "tests/support/writers/stages/stageMapWriter.h"

namespace collfix {

class CourseStage {
 public:
  // Loads the course into the collision record (the bounds of stageNo, or
  // the course's limits) and attaches it; sets the water line. The set-up's
  // result: 0 when the files passed its checks. Below stage 28 the map's
  // bounds keep 8 blocks clear on every side (512 units from the left and
  // top, 512 short of the right and bottom; none on an axis of 16 blocks or
  // fewer): the probes clamp to them.
  int load(const Course& course, uint16_t stageNo) {
    const Map m = course.build();
    files_[0] = m.layerFile(0);
    files_[1] = m.layerFile(1);
    files_[2] = m.attrFile();
    files_[3] = m.heightFile();
    files_[4] = m.angleFile();
    GM_MAP_COLL_SOURCE s{};
    GM_MAP_BYTES* slots[5] = {&s.layer[0], &s.layer[1], &s.attrs, &s.heights, &s.angles};
    for (int i = 0; i < 5; ++i) *slots[i] = {files_[i].data(), uint32_t(files_[i].size())};
    const int r = gmMapCollSetup(&gmMapColl, s, stageNo);
    finish(course);
    return r;
  }

  // Writes the course as the stage's layout and collision archives, runs
  // the map set-up of the running stage over them and puts the stage's own
  // archives back (the record keeps pointing into this object's copies).
  void attachToStage(const Course& course) {
    const Map m = course.build();
    layout_ = std::make_unique<RegionBytes>(layoutArchive(m, {}));
    attrs_ = std::make_unique<RegionBytes>(attrArchive(m));
    kyArchiveRelocate(layout_->as<KY_ARCHIVE>(), layout_->size());
    kyArchiveRelocate(attrs_->as<KY_ARCHIVE>(), attrs_->size());
    GM_LOADED_BLOCK* groups = gmStageArchives().map;
    const GM_LOADED_BLOCK kept[2] = {groups[0], groups[3]};
    groups[0] = {layout_->data(), layout_->size()};
    groups[3] = {attrs_->data(), attrs_->size()};
    gmMapSetupInfo();
    groups[0] = kept[0];
    groups[3] = kept[1];
    finish(course);
  }

 private:
  void finish(const Course& course) {
    if (course.hasLimits) {
      gmMapColl.left = course.limits[0];
      gmMapColl.top = course.limits[1];
      gmMapColl.right = course.limits[2];
      gmMapColl.bottom = course.limits[3];
    }
    gmMapCollAttach();
    gmWaterLevel = course.waterLine;
  }

  std::vector<uint8_t> files_[5];
  std::unique_ptr<RegionBytes> layout_, attrs_;
};

}  // namespace collfix
