/*
 * Turns cue sheet fixtures into nested tables: waveform files go into wave tables, those into
 * element rows, and the cue, synth and element tables into the rows of one root table. Rows refer
 * to one another by name, so the order in which cues, synths and elements are added doesn't affect
 * the links. csbToneSheet runs the whole chain, with generated ADX audio at the bottom.
 */
#include "tests/support/writers/media/csbWriter.h"

#include "tests/support/writers/media/adxWriter.h"
#include "tests/support/writers/common/utfWriter.h"

// Formats other than 2 get the name "AAX". Columns are filled in parallel, one value per row, to
// match the row count set up front.
std::vector<uint8_t> csbWaveTable(uint8_t fmt, const std::vector<CsbWaveRow>& rows) {
  UtfFixture t{.name = fmt == 2 ? "AHX" : "AAX", .rows = static_cast<uint32_t>(rows.size())};
  UtfColumn data{"data", PlUtfType::Data}, loop{"lpflg", PlUtfType::U8};
  for (const CsbWaveRow& r : rows) {
    data.values.push_back(utfData(r.file));
    loop.values.push_back(utfInt(r.loop ? 1 : 0));
  }
  t.columns = {data, loop};
  return utfWrite(t);
}

std::vector<uint8_t> csbWrite(const CsbFixture& s) {
  UtfFixture cues{.name = "TBLCUE", .rows = static_cast<uint32_t>(s.cues.size())};
  UtfColumn cName{"name", PlUtfType::String}, cId{"id", PlUtfType::U32}, cSynth{"synth", PlUtfType::String},
      cData{"udata", PlUtfType::String}, cFlags{"flags", PlUtfType::U8};
  for (const CsbCueFixture& c : s.cues) {
    cName.values.push_back(utfStr(c.name));
    cId.values.push_back(utfInt(c.id));
    cSynth.values.push_back(utfStr(c.synth));
    cData.values.push_back(utfStr(""));
    cFlags.values.push_back(utfInt(0));
  }
  cues.columns = {cName, cId, cSynth, cData, cFlags};

  UtfFixture synths{.name = "TBLSYN", .rows = static_cast<uint32_t>(s.synths.size())};
  UtfColumn sName{"synname", PlUtfType::String}, sType{"syntype", PlUtfType::U8}, sChoice{"cmplxtype", PlUtfType::U8},
      sLinks{"lnkname", PlUtfType::String}, sVolume{"volume", PlUtfType::S16}, sPitch{"pitch", PlUtfType::S16},
      sDelay{"dlytim", PlUtfType::U32}, sProb{"probability", PlUtfType::U8}, sIsset{"issetname", PlUtfType::String};
  for (const CsbSynthFixture& y : s.synths) {
    std::string links;
    // Each link ends in a newline, the last one too: {"a", "b"} becomes "a\nb\n", and no links
    // give an empty string.
    for (const std::string& l : y.links) links += l + "\n";
    sName.values.push_back(utfStr(y.name));
    sType.values.push_back(utfInt(y.type));
    sChoice.values.push_back(utfInt(y.choice));
    sLinks.values.push_back(utfStr(links));
    sVolume.values.push_back(utfInt(y.volume));
    sPitch.values.push_back(utfInt(y.pitch));
    sDelay.values.push_back(utfInt(y.delayMs));
    sProb.values.push_back(utfInt(y.probability));
    sIsset.values.push_back(utfStr(""));
  }
  synths.columns = {sName, sType, sChoice, sLinks, sVolume, sPitch, sDelay, sProb, sIsset};

  UtfFixture elements{.name = "TBLSDL", .rows = static_cast<uint32_t>(s.elements.size())};
  UtfColumn eName{"name", PlUtfType::String}, eData{"data", PlUtfType::Data}, eFmt{"fmt", PlUtfType::U8},
      eNch{"nch", PlUtfType::U8}, eStm{"stmflg", PlUtfType::U8}, eRate{"sfreq", PlUtfType::U32},
      eSamples{"nsmpl", PlUtfType::U32};
  for (const CsbElementFixture& e : s.elements) {
    eName.values.push_back(utfStr(e.name));
    std::vector<uint8_t> table = e.table;
    // A table given in the fixture wins over rows. A streamed element gets empty data even if it
    // has either, since its waves live elsewhere.
    if (table.empty() && !e.streamed && !e.rows.empty()) table = csbWaveTable(e.fmt, e.rows);
    eData.values.push_back(utfData(e.streamed ? std::vector<uint8_t>{} : table));
    eFmt.values.push_back(utfInt(e.fmt));
    // Channels, rate and sample count are fixed values, not read from the waves.
    eNch.values.push_back(utfInt(1));
    eStm.values.push_back(utfInt(e.streamed ? 1 : 0));
    eRate.values.push_back(utfInt(48000));
    eSamples.values.push_back(utfInt(0));
  }
  elements.columns = {eName, eData, eFmt, eNch, eStm, eRate, eSamples};

  struct Sub {
    const char* name;
    uint8_t ttype;
    std::vector<uint8_t> bytes;
  };
  std::vector<Sub> subs;
  // A switched-off table loses its root row altogether, while the INFO row stays, with empty data.
  if (s.cueTable) subs.push_back({"CUE", 1, utfWrite(cues)});
  if (s.synthTable) subs.push_back({"SYNTH", s.synthTableType, utfWrite(synths)});
  if (s.elementTable) subs.push_back({"SOUND_ELEMENT", 4, utfWrite(elements)});
  subs.push_back({"INFO", 7, {}});
  UtfFixture root{.name = "TBLCSB", .rows = static_cast<uint32_t>(subs.size())};
  UtfColumn rName{"name", PlUtfType::String}, rType{"ttype", PlUtfType::U8}, rUtf{"utf", PlUtfType::Data};
  for (const Sub& sub : subs) {
    rName.values.push_back(utfStr(sub.name));
    rType.values.push_back(utfInt(sub.ttype));
    rUtf.values.push_back(utfData(sub.bytes));
  }
  root.columns = {rName, rType, rUtf};
  return utfWrite(root);
}

// Cue "beep" links to "Synth/beep", a track whose one child "Synth/beep/T0" links the element. The
// volume goes on the child; the track keeps the default. The element itself isn't added here, so
// the caller must supply one of that name.
void csbAddCue(CsbFixture& s, const std::string& cue, uint32_t id, const std::string& element, int16_t volume) {
  const std::string top = "Synth/" + cue;
  s.cues.push_back({cue, id, top});
  s.synths.push_back({.name = top, .type = 1, .links = {top + "/T0"}});
  s.synths.push_back({.name = top + "/T0", .type = 0, .volume = volume, .links = {element}});
}

std::vector<uint8_t> csbToneSheet(const std::vector<std::string>& cues, bool loop, uint32_t frames) {
  CsbFixture sheet;
  uint32_t id = 0;
  for (const std::string& cue : cues) {
    // Seeding with id + 1 gives the cues different audio. Four frames make 128 samples.
    AdxFixture adx{.rate = 48000, .frames = adxRandomFrames(frames, 1, id + 1)};
    // The loop flag is set in the wave row alone; the ADX header's own loop stays disabled.
    sheet.elements.push_back({.name = "se/" + cue, .rows = {{adxWrite(adx), loop}}});
    csbAddCue(sheet, cue, id++, "se/" + cue);
  }
  return csbWrite(sheet);
}
