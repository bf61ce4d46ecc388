// Reads a cue sheet (platform/plCsbFormat.h) over its bytes: cues by name and
// by id, synths with their links checked (cycles and over-deep chains refuse
// the sheet), sound elements and their waveform tables. A walk of a cue
// gives the elements to play with their volume, pitch and delay.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/plCsbFormat.h"
#include "platform/plUtfTable.h"

// One file of a waveform table: its range (from the table's bytes' start)
// and its loop flag.
struct PlCsbWaveRow {
  PlUtfRange range;
  bool loop = false;
};

// Reads a waveform table ("AAX" or "AHX" as fmt says) or a bare ADX file at
// the start of bytes. Head mode: bytes hold the table up to its data; the
// ranges are checked against the stated size. False with error set.
bool plCsbReadWaveTable(std::span<const uint8_t> bytes, PlUtfReadMode mode, uint8_t fmt, std::vector<PlCsbWaveRow>& rows,
                        std::string& error);

// The engine's own generator for the synths' choices (never the game's).
struct PlAudioRandom {
  uint32_t state = 0x2545F491u;
  void seed(uint32_t s) { state = s ? s : 0x2545F491u; }
  uint32_t next() {  // xorshift32
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  }
  uint32_t below(uint32_t n) { return n ? next() % n : 0; }
};

struct PlCsbCue {
  std::string name;
  uint32_t id = 0;
  int32_t synth = -1;  // -1: plays nothing
};

struct PlCsbSynth {
  std::string name;
  uint8_t type = kPlCsbSynthElement;
  uint8_t choice = 0;  // PlCsbChoice
  float volume = 1.0f;
  int32_t pitch = 0;  // cents
  uint32_t delayMs = 0;
  uint32_t probability = kPlCsbAlways;
  std::vector<int32_t> children;  // track: synth indices
  int32_t element = -1;           // element synth: -1 plays nothing
};

struct PlCsbElement {
  std::string name;
  uint8_t fmt = 0;
  bool streamed = false;
  std::vector<PlCsbWaveRow> rows;  // in memory: ranges from the sheet's first byte
  std::string refused;             // why it plays nothing ("" when it can)
};

// One element a walk gives.
struct PlCsbPlay {
  int32_t element = -1;
  float volume = 1.0f;
  int32_t pitch = 0;  // cents
  uint32_t delayMs = 0;
};

class PlCueSheetData {
 public:
  // Reads the sheet; the bytes are kept for the elements held in memory.
  bool read(std::shared_ptr<const std::vector<uint8_t>> bytes, std::string& error);

  const PlCsbCue* cueByName(std::string_view name) const;
  const PlCsbCue* cueById(uint32_t id) const;
  // The number of the cue of that name.
  std::optional<uint32_t> cueIdOf(std::string_view name) const;

  // The elements a cue plays now: probability and child choices drawn from
  // random, the turns kept per synth in turns (sized by the walk).
  void walk(const PlCsbCue& cue, PlAudioRandom& random, std::vector<int32_t>& turns, std::vector<PlCsbPlay>& out) const;

  const std::vector<PlCsbCue>& cues() const { return cues_; }
  const std::vector<PlCsbSynth>& synths() const { return synths_; }
  const std::vector<PlCsbElement>& elements() const { return elements_; }
  const std::shared_ptr<const std::vector<uint8_t>>& bytes() const { return bytes_; }
  // The one log line: cues, synths, elements by format, streamed, refused and why.
  std::string summary() const;

 private:
  void walkSynth(int32_t index, int depth, float volume, int32_t pitch, uint32_t delay, PlAudioRandom& random,
                 std::vector<int32_t>& turns, std::vector<PlCsbPlay>& out, int& budget) const;

  std::shared_ptr<const std::vector<uint8_t>> bytes_;
  std::vector<PlCsbCue> cues_;
  std::vector<PlCsbSynth> synths_;
  std::vector<PlCsbElement> elements_;
  std::unordered_map<std::string, int32_t> cueNames_;
  std::unordered_map<uint32_t, int32_t> cueIds_;
  uint32_t danglingLinks_ = 0;
};
