// Builds cue sheets in memory: cue, synth and sound-element rows, and the
// waveform tables ("AAX", "AHX") the elements hold or a package streams.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct CsbCueFixture {
  std::string name = {};
  uint32_t id = 0;
  std::string synth = {};
};

struct CsbSynthFixture {
  std::string name = {};
  uint8_t type = 0;    // 0: links one element, 1: a track of child synths
  uint8_t choice = 0;  // the children's choice
  int16_t volume = 1000;
  int16_t pitch = 0;
  uint32_t delayMs = 0;
  uint8_t probability = 100;
  std::vector<std::string> links = {};
};

struct CsbWaveRow {
  std::vector<uint8_t> file = {};  // ADX or AHX bytes (empty: a silent placeholder)
  bool loop = false;
};

struct CsbElementFixture {
  std::string name = {};
  uint8_t fmt = 0;  // 0 ADX, 2 AHX, ...
  bool streamed = false;
  std::vector<CsbWaveRow> rows = {};  // in memory
  std::vector<uint8_t> table = {};    // when set, stored in place of a table made of rows
};

struct CsbFixture {
  std::vector<CsbCueFixture> cues = {};
  std::vector<CsbSynthFixture> synths = {};
  std::vector<CsbElementFixture> elements = {};
  bool cueTable = true, synthTable = true, elementTable = true;
  uint8_t synthTableType = 2;  // the ttype the synth table's row carries
};

// A waveform table of fmt (0: "AAX", 2: "AHX") with the rows.
std::vector<uint8_t> csbWaveTable(uint8_t fmt, const std::vector<CsbWaveRow>& rows);
std::vector<uint8_t> csbWrite(const CsbFixture& sheet);
// Adds cue `cue` (number id) playing element `element` through a track
// synth and an element synth, as the tools lay them out.
void csbAddCue(CsbFixture& sheet, const std::string& cue, uint32_t id, const std::string& element, int16_t volume = 1000);

// A cue sheet whose cues (numbered from 0) each play a short ADX tone of
// `frames` frames at 48000 Hz held in memory, looping or once.
std::vector<uint8_t> csbToneSheet(const std::vector<std::string>& cues, bool loop = true, uint32_t frames = 4);
