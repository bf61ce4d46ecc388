// The input script as --input reads it: parsed from its bytes, then the pads
// of every block asked for a few frames, as the player asks each frame.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/fuzzSupport.h"
#include "shell/gsInputScript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kFuzzMaxInput) return 0;
  FuzzInput input;
  // An exact copy: the reader gets no terminating NUL to lean on.
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  GS_INPUT_SCRIPT script;
  std::string error;
  if (!gsInputScriptParse(std::string_view(bytes.data(), bytes.size()), &script, &error)) return 0;
  for (const GS_INPUT_ROW& r : script.rows) {
    if (r.pad >= kPlPadCount || r.from > r.to || r.block >= script.blocks.size()) {
      std::fprintf(stderr, "input script fault: pad %d frames %u-%u block %u\n", r.pad, r.from, r.to, r.block);
      std::abort();
    }
  }
  for (uint32_t b = 0; b < script.blocks.size() && b < 64; ++b) {
    for (uint64_t frame : {uint64_t{0}, uint64_t{1}, uint64_t{600}, uint64_t{UINT32_MAX} + 1}) {
      PlPadState pads[kPlPadCount] = {};
      gsInputScriptPads(script, b, frame, pads);
    }
  }
  return 0;
}
