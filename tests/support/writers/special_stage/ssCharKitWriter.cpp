/*
 * Fills the character slots of the special stage kit with model, texture and motion archives built
 * in memory. The names of each kind are derived from one table, filtered and sorted by
 * ssCharKitMotionNames, and ssCharKitMembers stores the motions in exactly that order. A test can
 * therefore call the same function to learn which entry a motion has.
 */
#include "tests/support/writers/special_stage/ssCharKitWriter.h"

#include <algorithm>

#include "tests/support/writers/common/kybWriter.h"
#include "tests/support/writers/graphics/modelWriter.h"
#include "tests/support/writers/graphics/motionWriter.h"

namespace {

const char* const kCharLeadNames[] = {
    "ZEP_DASH1.XQM",          "ZEP_DASH2.XQM",          "ZEP_SPIN_N.XQM",          "ZEP_HOMING_REF_2.XQM",
    "ZEP_FALL.XQM",           "ZEP_JUMP_S_01.XQM",      "ZEP_JUMP_S_02.XQM",       "ZEP_JUMP_S_03.XQM",
    "ZEP_SS_IMPACT.XQM",      "ZEP_SS_SPARK.XQM",       "ZEP_SS_CP.XQM",           "ZEP_SS_CP2.XQM",
    "ZEP_SS_RS_FAIL.XQM",     "ZEP_SS_RS_FAIL_LOOP.XQM", "ZEP_SS_RS_CLEAR_01.XQM", "ZEP_SS_RS_CLEAR_02.XQM",
    "ZEP_SS_RS_CLEAR_03.XQM", "ZEP_SS_RS_CLEAR_04.XQM", "ZEP_SS_RS_FAIL2.XQM",     "ZEP_SS_RS_FAIL2_LOOP.XQM",
    "ZEP_SPIN_G.XQM",         "ZEP_SS_START.XQM",
};

// Kind 1 reuses the table with its first three letters swapped, "ZEP_FALL.XQM" becoming
// "VNT_FALL.XQM", and adds four names of its own.
std::vector<std::string> charNames(int32_t kind) {
  std::vector<std::string> names;
  for (const char* n : kCharLeadNames) {
    std::string s(n);
    if (kind == 1) s.replace(0, 3, "VNT");
    names.push_back(s);
  }
  if (kind == 1) {
    for (const char* n : {"VNTBODY_SPIN_N.XQM", "VNTTAIL_SPIN_N.XQM", "VNTBODY_SPIN_G.XQM", "VNTTAIL_SPIN_G.XQM"})
      names.emplace_back(n);
  }
  return names;
}

std::vector<uint8_t> charMotion(float length) {
  return modelWrite({.chunks = {motionChunk(MotionDesc{.start = 0, .end = length})}});
}

}  // namespace

std::vector<std::string> ssCharKitMotionNames(int32_t kind, const SsCharKitDesc& desc) {
  std::vector<std::string> names;
  for (const std::string& n : charNames(kind)) {
    // Compared after the prefix swap, so leaving out "VNT_FALL.XQM" does not affect kind 0.
    if (!desc.missingMotions.count(n)) names.push_back(n);
  }
  // Reverse iterators give descending order: "ZEP_SS_START.XQM", last in the table, becomes entry
  // 0.
  std::sort(names.rbegin(), names.rend());
  return names;
}

void ssCharKitMembers(SsKitOptions* options, const SsCharKitDesc& kit) {
  // The sample model, marked as having opaque meshes.
  ModelFileDesc desc = modelSampleDesc();
  desc.object->flags |= 0x1;
  const std::vector<uint8_t> model = modelWrite(desc);
  for (int32_t kind = 0; kind < 2; ++kind) {
    std::vector<KybMember> models;
    for (int32_t i = 0; i < 4; ++i) {
      KybMember m{.name = kybMemberName("MDL", i, ".XNO"), .data = model};
      // The four entries stay in the archive, but their data is no model.
      if (kind == 0 && !kit.leadModel) m.data = {1, 2, 3, 4};
      models.push_back(m);
    }
    std::vector<KybMember> motions;
    for (const std::string& n : ssCharKitMotionNames(kind, kit)) {
      const auto at = kit.lengths.find(n);
      motions.push_back({.name = "SS\\PLY\\" + n, .data = charMotion(at == kit.lengths.end() ? 30.0f : at->second)});
    }
    // Kind 0 takes slots 0 to 2 and kind 1 slots 3 to 5, replacing members set there earlier.
    options->members[kind * 3] = models;
    options->members[kind * 3 + 1] = {{.name = "EMPTY.TXT", .data = {0, 0, 0, 0}}};
    options->members[kind * 3 + 2] = motions;
  }
  options->members[6] = {{.name = "REF.XNO", .data = model}};
}
