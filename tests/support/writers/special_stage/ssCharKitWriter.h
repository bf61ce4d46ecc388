// The special stage's character files for tests: the model archives of the
// lead and the partner (file slots 0 and 3; the sample model in every entry
// a part uses), empty texture archives (slots 1 and 4), the motion archives
// (slots 2 and 5: one motion file per name, stored behind a folder part, in
// reverse name order so entry numbers differ from slot numbers) and the
// reflection model (slot 6).
#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/support/writers/special_stage/ssKitWriter.h"

struct SsCharKitDesc {
  std::set<std::string> missingMotions{};  // names left out
  std::map<std::string, float> lengths{};  // frames by name; 30 otherwise
  bool leadModel = true;                   // false: slot 0 holds no model
};

// The motion names of a kind's archive, in entry order.
std::vector<std::string> ssCharKitMotionNames(int32_t kind, const SsCharKitDesc& desc = {});
// Fills slots 0 to 6 of the kit options.
void ssCharKitMembers(SsKitOptions* options, const SsCharKitDesc& desc = {});
