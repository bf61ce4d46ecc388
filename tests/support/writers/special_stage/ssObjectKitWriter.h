// The special stage's course-object files for tests: the per-type files of
// slots 14 to 24 and 29 (a model in each model entry, a texture archive and,
// for the animated types, a material-animation archive in the entries the
// types read), the checkpoint textures of slots 25 and 26, the emerald file
// (seven stones in entries 0 to 6, the skeletal motions in 7, textures in 8,
// material animations in 9), the start ring's model and textures (slots 27
// and 28), and the effect file with the ring effects' textures and models in
// entries 20 to 25. The models are the sample model marked as having opaque
// meshes, so the special stage's executors draw them.
#pragma once
#include <cstdint>
#include <set>

#include "tests/support/writers/special_stage/ssKitWriter.h"

struct SsObjectKitDesc {
  std::set<int32_t> noModel{};  // slots whose model entries hold no model
};

void ssObjectKitMembers(SsKitOptions* options, const SsObjectKitDesc& desc = {});
// The course's own models: the far scenery (slot 8: an archive holding the
// model in entry 0, textures in entry 1), the five part models
// (slot 9) with their textures (slot 10, an archive in entry 0), the
// decoration's motions (slot 11) and the three checkpoint models (slot 12)
// with their textures (slot 13).
void ssCourseKitMembers(SsKitOptions* options);
