/*
 * Makes small synthetic versions of the files a stage loads and puts them on disk.
 * stageFixtureWrite walks a list of paths and asks stageFixtureFile for the bytes of each; that
 * picks a builder from the path (environment, effect bank, model archive, otherwise an empty
 * archive) and gives damaged bytes for the path named as corrupt. The builders share no state, so
 * each can also be called alone.
 */
#include "tests/support/stageFixture.h"

#include <cstring>
#include <fstream>
#include <set>

#include "tests/support/kybWriter.h"
#include "tests/support/kyeWriter.h"
#include "tests/support/modelWriter.h"
#include "tests/support/txbWriter.h"

namespace {

bool endsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

void putStage32(std::vector<uint8_t>& b, uint32_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }

}  // namespace

std::vector<uint8_t> stageEffectBank(int32_t effects, int32_t models) {
  KybArchive a;
  for (int32_t i = 0; i < effects; ++i)
    a.members.push_back({.name = "EFF" + std::to_string(i) + ".KYE", .data = kyeWrite({kyeBillboardGroup(10.0f)})});
  const std::vector<uint8_t> bundle = kybWrite({.members = {{.name = "SHARED.TXB", .data = txbWrite({})}}});
  // Entries run effects, this bundle, then model and bundle pairs: with 165 effects this is entry
  // 165 and the first model entry 166.
  a.members.push_back({.name = "SHARED.KYB", .data = bundle});
  ModelFileDesc model = modelSampleDesc();
  model.textures.reset();
  for (int32_t i = 0; i < models; ++i) {
    a.members.push_back({.name = "OWN" + std::to_string(i) + ".QZ", .data = modelWrite(model)});
    a.members.push_back({.name = "OWN" + std::to_string(i) + ".KYB", .data = bundle});
  }
  return kybWrite(a);
}

int32_t stageEffectCount(const std::string& path) {
  const bool campaign = path.find("KV1_") != std::string::npos;
  if (path.find("_EFF_CMN") != std::string::npos) return campaign ? 113 : 165;
  const size_t z = path.find("_EFF_ZONE");
  if (z == std::string::npos) return 2;
  // The tag has nine characters, so this is the one after it; at the end of the path it reads the
  // terminating null and the count is 2. A KV1_ path with ZONE2 gives kCampaign[1], 8 effects.
  const char c = path[z + 9];
  static const int32_t kMain[] = {86, 77, 43, 36}, kCampaign[] = {12, 8, 54, 4};
  if (c == 'F') return 8;
  if (c < '1' || c > '4') return 2;
  return campaign ? kCampaign[c - '1'] : kMain[c - '1'];
}

std::vector<uint8_t> stageModelArchive(const std::vector<uint16_t>& flags, uint32_t tag) {
  KybArchive a;
  for (size_t i = 0; i < flags.size(); ++i) {
    ModelFileDesc d = modelSampleDesc();
    d.textures.reset();
    if (tag && d.object && !d.object->materials.empty()) d.object->materials[0].profile = tag;
    a.members.push_back({.name = "M" + std::to_string(i) + ".QZ", .data = modelWrite(d), .width = flags[i]});
  }
  return kybWrite(a);
}

std::vector<uint8_t> stageEnvWrite(const StageEnvDesc& desc) {
  // Records are laid out where the header says; a header that points far
  // away with no records gets the header alone.
  const uint64_t end = desc.records.empty() ? 0 : uint64_t(desc.offset) + uint64_t(desc.recordSize) * desc.records.size();
  std::vector<uint8_t> b(std::max<uint64_t>(end, kStageEnvHeaderBytes), 0);
  std::memcpy(b.data(), "GPB", 3);
  putStage32(b, 40, desc.offset);
  putStage32(b, 44, desc.recordSize);
  for (size_t r = 0; r < desc.records.size(); ++r) {
    const uint32_t at = desc.offset + desc.recordSize * static_cast<uint32_t>(r);
    // A recordSize below the full record cuts it short; a larger one leaves the rest of the slot
    // zero.
    const uint32_t n = std::min<uint32_t>(desc.recordSize, kStageEnvRecordBytes);
    if (at + n <= b.size()) std::memcpy(b.data() + at, desc.records[r].data(), n);
  }
  return b;
}

// offset counts bytes and is divided down to a word index, so 12 selects word 3; the float's bit
// pattern is stored unchanged.
void stageEnvSetFloat(StageEnvDesc& desc, int record, uint32_t offset, float value) {
  std::memcpy(&desc.records[size_t(record)][offset / 4], &value, 4);
}
void stageEnvSetWord(StageEnvDesc& desc, int record, uint32_t offset, uint32_t value) {
  desc.records[size_t(record)][offset / 4] = value;
}

std::vector<uint8_t> stageFixtureFile(const std::string& path, const StageFixtureOptions& o) {
  const bool corrupt = path == o.corrupt;
  if (endsWith(path, ".GPB")) {
    std::vector<uint8_t> b = stageEnvWrite(o.env);
    // Ends the file 100 bytes after the header, whatever offset and record size the header gives.
    if (corrupt) b.resize(kStageEnvHeaderBytes + 100);
    return b;
  }
  // One four-byte member, with the entry offset set to 1 MiB, far beyond so small an archive.
  if (corrupt) return kybWrite({.members = {{.name = "X", .data = {1, 2, 3, 4}}}, .entryOffset = 0x100000});
  if (path.find("/EFF/") != std::string::npos) {
    const bool common = path.find("_EFF_CMN") != std::string::npos;
    const bool campaign = path.find("KV1_") != std::string::npos;
    return stageEffectBank(stageEffectCount(path), common ? (campaign ? 5 : 17) : 0);
  }
  if (endsWith(path, "_MDL.KYB")) return stageModelArchive(o.modelFlags);
  return kybWrite({});
}

void stageFixtureWrite(const std::filesystem::path& root, const std::vector<std::string>& paths,
                       const StageFixtureOptions& o) {
  std::set<std::string> done;
  for (const std::string& p : paths) {
    // A path listed twice is written once.
    if (p == o.omit || !done.insert(p).second) continue;
    const std::vector<uint8_t> bytes = stageFixtureFile(p, o);
    // The output stream does not create missing folders itself.
    std::filesystem::create_directories((root / p).parent_path());
    std::ofstream(root / p, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
}
