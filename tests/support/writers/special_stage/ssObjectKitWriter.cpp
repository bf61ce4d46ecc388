/*
 * Fills slots of an SsKitOptions in memory, as members or as raw bytes. Most files come from a
 * layout string: each letter becomes one archive member, so a letter's position is its entry
 * index. Both public functions assign whole slots, so a test's own change to one of these must
 * come after the call.
 */
#include "tests/support/writers/special_stage/ssObjectKitWriter.h"

#include "tests/support/writers/graphics/matAnimWriter.h"
#include "tests/support/writers/graphics/modelWriter.h"
#include "tests/support/writers/graphics/motionWriter.h"
#include "tests/support/writers/special_stage/ssHudKitWriter.h"

namespace {

std::vector<uint8_t> objectKitModel() {
  ModelFileDesc desc = modelSampleDesc();
  desc.object->flags |= 0x1;
  return modelWrite(desc);
}

std::vector<uint8_t> objectKitTextures() {
  return kybWrite({.members = {{.name = "EMPTY.TXT", .data = {0, 0, 0, 0}}}});
}

std::vector<uint8_t> objectKitMotions() {
  return kybWrite({.members = {{.name = "EME.XQM",
                                .data = modelWrite({.chunks = {motionChunk(MotionDesc{.start = 0, .end = 30})}})}}});
}

// The members of a file: what each entry holds, 'm' a model, 't' textures,
// 'a' material animations, 's' skeletal motions.
std::vector<KybMember> objectKitFile(const char* layout, bool model) {
  std::vector<KybMember> members;
  for (int32_t i = 0; layout[i]; ++i) {
    KybMember m{.name = kybMemberName("E", i)};
    switch (layout[i]) {
      // The four filler bytes keep the entry in place: with slot 17 in noModel, layout "mat" still
      // has its textures at entry 2.
      case 'm': m.data = model ? objectKitModel() : std::vector<uint8_t>{1, 2, 3, 4}; break;
      case 't': m.data = objectKitTextures(); break;
      case 'a': m.data = matAnimArchive({30}); break;
      // Takes 's' and also any unknown letter, so a mistyped layout yields motions, not an error.
      default: m.data = objectKitMotions(); break;
    }
    members.push_back(std::move(m));
  }
  return members;
}

}  // namespace

void ssObjectKitMembers(SsKitOptions* options, const SsObjectKitDesc& desc) {
  struct Row {
    int32_t slot;
    const char* layout;
  };
  const Row rows[] = {{14, "mt"},  {15, "mt"},  {16, "mt"},      {17, "mat"},  {18, "mat"}, {19, "mat"},
                      {20, "mat"}, {21, "mat"}, {22, "mt"},      {23, "mmmmmmmsta"}, {24, "mmaa"},
                      {27, "m"},   {29, "mt"}};
  for (const Row& r : rows) options->members[r.slot] = objectKitFile(r.layout, !desc.noModel.count(r.slot));
  // Here the texture archive is the whole file; given as a member it would sit one archive deeper.
  for (int32_t slot : {25, 26, 28}) options->raw[slot] = objectKitTextures();
  std::vector<KybMember> effects = ssEffectFileMembers();
  // Overwrites by index, so ssEffectFileMembers must return at least 26 members.
  for (int32_t i = 0; i < 3; ++i) {
    effects[size_t(20 + i)].data = objectKitTextures();
    effects[size_t(23 + i)].data = desc.noModel.count(31) ? std::vector<uint8_t>{1, 2, 3, 4} : objectKitModel();
  }
  options->members[31] = effects;
}

void ssCourseKitMembers(SsKitOptions* options) {
  // The far model is nested: kybWrite packs its member list into an archive, which then becomes
  // entry 0 of the slot's file.
  options->members[8] = {{.name = "FAR", .data = kybWrite({.members = objectKitFile("m", true)})},
                         {.name = "FARTEX", .data = objectKitTextures()}};
  options->members[9] = objectKitFile("mmmmm", true);
  options->members[10] = objectKitFile("t", true);
  options->members[11] = objectKitFile("s", true);
  options->members[12] = objectKitFile("mmm", true);
  options->raw[13] = objectKitTextures();
}
