/*
 * Matches a path by substring, so folders and language suffixes do not affect the choice, and
 * builds the archive with the clip, model and texture writers.
 */
#include "tests/support/writers/stages/resultFixtureWriter.h"

#include "tests/support/writers/stages/clipArchiveWriter.h"
#include "tests/support/writers/common/kybWriter.h"
#include "tests/support/writers/stages/stageFixture.h"
#include "tests/support/writers/media/txbWriter.h"

bool resultFixtureFile(const std::string& path, uint32_t clipFrames, std::vector<uint8_t>* out) {
  if (path.find("CPIT_KV1_RESULT") != std::string::npos) {
    *out = clipArchiveWrite({.objects = 52, .length = clipFrames});
    return true;
  }
  if (path.find("CPIT_RESULT_RETRY_MDL") != std::string::npos) {
    *out = stageModelArchive({0, 0});
    return true;
  }
  if (path.find("CPIT_RESULT_RETRY_TEX") != std::string::npos) {
    *out = kybWrite({.members = {{.name = "RETRY.TXB", .data = txbWrite({})}}});
    return true;
  }
  // *out keeps its old contents here, so callers must test the result.
  return false;
}
