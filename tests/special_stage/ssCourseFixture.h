// The course state over a course block written by the course writer: the
// framework heap, the state made, the block built into it and path 0 made
// current, as the map build leaves them. Taken down before the heap is
// checked empty.
#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "framework/kyMalloc.h"
#include "special_stage/course/ssMapCourse.h"
#include "special_stage/course/ssMapSeams.h"
#include "special_stage/course/ssMapState.h"
#include "tests/support/writers/special_stage/ssCourseWriter.h"

namespace sstest {

class CourseState : public ::testing::Test {
 protected:
  void SetUp() override {
    ssMapSeams = SS_MAP_SEAMS{};
    ASSERT_EQ(kyHeapInit(0x800000), 1);
    ssMapStateCreate();
    ASSERT_NE(ssMapStateInst, nullptr);
  }
  void TearDown() override {
    ssMapStateDelete();
    kyHeapTerm();
    ssMapSeams = SS_MAP_SEAMS{};
  }
  // Builds the block and makes path 0 current; false when it was refused.
  bool load(const SsCourseDesc& desc) {
    block = ssCourseWrite(desc);
    if (!ssMapCourseBuild(ssMapStateInst, block.data(), uint32_t(block.size()))) return false;
    return ssMapStateSwitchPath(0) == 1;
  }
  SS_MAP_STATE& st() { return *ssMapStateInst; }
  std::vector<uint8_t> block;
};

}  // namespace sstest
