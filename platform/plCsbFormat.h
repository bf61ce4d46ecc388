// Cue sheets of the sound banks: one @UTF table whose rows hold the cue,
// synth and sound-element tables; elements hold waveform tables of ADX or
// AHX files, or name a file of the bound package when streamed.
#pragma once
#include <cstdint>

inline constexpr const char* kPlCsbRootName = "TBLCSB";

// Sub-tables: the root's `name` and `ttype`.
inline constexpr const char* kPlCsbCueTable = "CUE";
inline constexpr const char* kPlCsbSynthTable = "SYNTH";
inline constexpr const char* kPlCsbElementTable = "SOUND_ELEMENT";
inline constexpr uint8_t kPlCsbCueType = 1;
inline constexpr uint8_t kPlCsbSynthType = 2;
inline constexpr uint8_t kPlCsbElementType = 4;

// Synth kinds (`syntype`) and child choices (`cmplxtype`).
inline constexpr uint8_t kPlCsbSynthElement = 0;  // `lnkname` names a sound element
inline constexpr uint8_t kPlCsbSynthTrack = 1;    // `lnkname` lists child synths, each ended by '\n'
enum class PlCsbChoice : uint8_t {
  All = 0,             // every child at once
  RandomNoRepeat = 1,  // random, never the same twice in a row
  InTurn = 2,          // one after the other, wrapping
  Random = 3,
  InTurnNoWrap = 6,    // one after the other, staying on the last
};
inline constexpr int32_t kPlCsbUnityVolume = 1000;
inline constexpr uint8_t kPlCsbAlways = 100;  // `probability` in percent

// Element formats (`fmt`) and the waveform table each holds.
enum class PlCsbFormat : uint8_t { Adx = 0, Ahx = 2, DspAdpcm = 4, SwlPcm = 5, Hca = 6 };
inline constexpr const char* kPlCsbAdxTable = "AAX";
inline constexpr const char* kPlCsbAhxTable = "AHX";
inline constexpr uint32_t kPlCsbMaxWaveRows = 2;  // intro, then loop body

// Synth chains deeper than this are refused with the sheet.
inline constexpr int kPlCsbMaxDepth = 16;
// A track plays this many children at once at most.
inline constexpr int kPlCsbMaxVoiceTracks = 8;
