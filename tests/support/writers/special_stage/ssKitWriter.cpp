/*
 * Writes the special stage's set of files below a root folder, one per slot. ssKitPath turns a
 * slot, stage and language into a relative path, and ssKitWrite decides the contents: raw bytes
 * first, then given members, else a small placeholder archive. Slots without a valid path or
 * listed as missing are skipped.
 */
#include "tests/support/writers/special_stage/ssKitWriter.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

// Fixed names; "%S" is the stage number (01-07), "%T" the course part
// textures' suffix ("" for stage 1, else the stage number), "%L" the
// language's suffix.
const char* const kKitNames[kSsKitFileCount] = {
    "G_COM/PLY/ZEP_MDL.KYB",
    "G_COM/PLY/ZEP_TEX.KYB",
    "G_SS/PLY/SS_ZEP_MTN.KYB",
    "G_COM/PLY/VNT_MDL.KYB",
    "G_COM/PLY/VNT_TEX.KYB",
    "G_SS/PLY/SS_VNT_MTN.KYB",
    "G_SS/PLY/SS_PLY_REF.KYB",
    "G_SS/MAP/SS%S_MAP.KYB",
    "G_SS/MAPFAR/SS%S_MAPFAR.KYB",
    "G_SS/MAP/SS_PART_MDL.KYB",
    "G_SS/MAP/SS_PART_TEX%T.KYB",
    "G_SS/MAP/SS_PART_MTN.KYB",
    "G_SS/MAP/SS_PART_CP01.KYB",
    "G_SS/MAP/SS_PART_CP_TEX%S.KYB",
    "G_SS/GMK/SS_GMK_RING.KYB",
    "G_SS/GMK/SS_GMK_RING10.KYB",
    "G_SS/GMK/SS_GMK_RINGB.KYB",
    "G_SS/GMK/SS_GMK_DPANEL.KYB",
    "G_SS/GMK/SS_GMK_COMBI.KYB",
    "G_SS/GMK/SS_GMK_DAMAGE.KYB",
    "G_SS/GMK/SS_GMK_DAMAGE_L.KYB",
    "G_SS/GMK/SS_GMK_OBSTACLE.KYB",
    "G_SS/GMK/SS_GMK_ASPRING.KYB",
    "G_SS/GMK/SS_GMK_EME.KYB",
    "G_SS/GMK/SS_GMK_CP01.KYB",
    "G_SS/GMK/SS_GMK_CP_PILLAR_TEX%S.KYB",
    "G_SS/GMK/SS_GMK_CP_RIPPLE_TEX%S.KYB",
    "G_COM/GMK/VI2_GMK_SS_RING_MDL.KYB",
    "G_COM/GMK/VI2_GMK_SS_RING_TEX.KYB",
    "G_SS/GMK/SS_GMK_BONUS.KYB",
    "G_SS/SYS/SS_BLUR_TEX.KYB",
    "G_SS/EF/SS_EFFECT.KYB",
    "G_SS/ACT/SS_ACTION.KYB",
    "G_SS/ACT/SS_ACTION_%L.KYB",
    "G_COM/CPIT/CPIT_MAIN.KYB",
    "G_COM/CPIT/CPIT_RESULT_RETRY_MDL.KYB",
    "G_COM/CPIT/CPIT_RESULT_RETRY_TEX.KYB",
};

const char* const kLanguageSuffix[6] = {"JA", "EN", "FR", "IT", "DE", "ES"};

void replaceAll(std::string& s, const std::string& what, const std::string& with) {
  // The search resumes behind the inserted text, so a replacement is not scanned again.
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + with.size())) s.replace(at, what.size(), with);
}

}  // namespace

std::string ssKitPath(int32_t slot, int32_t stageIndex, int32_t language) {
  if (slot < 0 || slot >= kSsKitFileCount) return "";
  std::string path = kKitNames[slot];
  // Stage and language are checked only for names that use them; a fixed name resolves with any
  // values.
  const bool perStage = path.find("%S") != std::string::npos || path.find("%T") != std::string::npos;
  if (perStage && (stageIndex < 0 || stageIndex > 6)) return "";
  if (path.find("%L") != std::string::npos && (language < 0 || language > 5)) return "";
  const std::string number = std::string(stageIndex + 1 < 10 ? "0" : "") + std::to_string(stageIndex + 1);
  replaceAll(path, "%S", number);
  // Stage index 0 gives "SS_PART_TEX.KYB", index 2 gives "SS_PART_TEX03.KYB".
  replaceAll(path, "%T", stageIndex == 0 ? "" : number);
  // A language out of range can still get here with a name that has no "%L", and must not index
  // the table.
  if (language >= 0 && language <= 5) replaceAll(path, "%L", kLanguageSuffix[language]);
  return path;
}

std::vector<std::string> ssKitWrite(const std::string& root, int32_t stageIndex, int32_t language,
                                    const SsKitOptions& options) {
  // One place per slot, so the result is indexed by slot; a skipped slot keeps an empty string.
  std::vector<std::string> paths(kSsKitFileCount);
  for (int32_t slot = 0; slot < kSsKitFileCount; ++slot) {
    const std::string path = ssKitPath(slot, stageIndex, language);
    if (path.empty() || options.missing.count(slot)) continue;
    std::vector<uint8_t> bytes;
    if (auto raw = options.raw.find(slot); raw != options.raw.end()) {
      bytes = raw->second;
    } else if (auto m = options.members.find(slot); m != options.members.end()) {
      bytes = kybWrite({.members = m->second});
    } else {
      // Name and data both carry the slot number, which tells the placeholders apart: slot 7 holds
      // "SLOT07" with four bytes of 7.
      const std::string name = std::string(slot < 10 ? "SLOT0" : "SLOT") + std::to_string(slot);
      const uint8_t b = static_cast<uint8_t>(slot);
      bytes = kybWrite({.members = {{.name = name, .data = {b, b, b, b}}}});
    }
    const std::filesystem::path file = std::filesystem::path(root) / path;
    std::filesystem::create_directories(file.parent_path());
    // Opening for output truncates, so writing again to the same root leaves no bytes of a longer
    // earlier file.
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    paths[slot] = path;
  }
  return paths;
}

// Starts with '#' as an archive does, but the three letters after it are not "KYB".
std::vector<uint8_t> ssNotAnArchive() {
  std::vector<uint8_t> bytes = {'#', 'Q', 'Z', 'M', 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x51, 0x5A, 0x49};
  // Three zeros follow the 20 listed bytes, making the length no multiple of four.
  bytes.resize(23, 0);
  return bytes;
}
