// The result screens' archives that the choice panels and the earlier
// campaign's result screen read, for the stage fixture:
//
//   CPIT_KV1_RESULT*.KYB       entry 0 a layout of 116 clips (tracks 0 to 115,
//                              every one `clipFrames` long), entry 1 its
//                              texture bundle
//   CPIT_RESULT_RETRY_MDL.KYB  the retry figures: two models
//   CPIT_RESULT_RETRY_TEX.KYB  their textures: one "TXB" member
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// True when the path is one of these archives; its bytes go to *out.
bool resultFixtureFile(const std::string& path, uint32_t clipFrames, std::vector<uint8_t>* out);
