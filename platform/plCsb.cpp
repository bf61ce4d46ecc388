/*
 * Turns a cue sheet into flat arrays of cues, synths and elements joined by index, then walks them
 * to decide what one play of a cue sounds like. Reading goes from elements to synths, their links
 * and last the cues, since a name must be known before it can become an index. A broken structure
 * fails the whole sheet, while an element that cannot be played is kept with its reason. A walk
 * leaves the sheet unchanged: the caller keeps the turn state between plays and supplies the
 * random source.
 */
#include "platform/plCsb.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "platform/plWave.h"

namespace {

// Synths one walk visits at most (tracks of tracks may fan out widely).
constexpr int kWalkBudget = 256;

const char* csbFormatName(uint8_t fmt) {
  switch (static_cast<PlCsbFormat>(fmt)) {
    case PlCsbFormat::Adx: return "ADX";
    case PlCsbFormat::Ahx: return "AHX";
    case PlCsbFormat::DspAdpcm: return "DSP";
    case PlCsbFormat::SwlPcm: return "SWLPCM";
    case PlCsbFormat::Hca: return "HCA";
  }
  return "unknown";
}

// The sub-table of the root named name, of type ttype.
bool csbSubTable(const PlUtfTable& root, const char* name, uint8_t ttype, PlUtfTable& out, std::string& error) {
  // The first row with the name decides: if its type is wrong or its table unreadable, the search
  // ends with an error and later rows of that name are not tried.
  for (uint32_t r = 0; r < root.rows(); ++r) {
    if (root.string(r, "name").value_or("") != name) continue;
    if (root.integerOr(r, "ttype", -1) != ttype) {
      error = std::string("cue sheet: table \"") + name + "\" has the wrong type";
      return false;
    }
    std::string why;
    if (!root.nested(r, "utf", out, why)) {
      error = std::string("cue sheet: table \"") + name + "\": " + why;
      return false;
    }
    return true;
  }
  error = std::string("cue sheet: no table \"") + name + "\"";
  return false;
}

std::vector<std::string> csbLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    // Empty lines are dropped, so "a\n\nb\n" gives "a" and "b", and a text without a final line
    // break still yields its last line.
    if (end > at) lines.emplace_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

}  // namespace

bool plCsbReadWaveTable(std::span<const uint8_t> bytes, PlUtfReadMode mode, uint8_t fmt, std::vector<PlCsbWaveRow>& rows,
                        std::string& error) {
  rows.clear();
  // Bytes that begin with 0x80 0x00 are a bare waveform and not a table, so they become one row
  // that spans them all.
  if (bytes.size() >= 2 && bytes[0] == 0x80 && bytes[1] == 0x00) {
    rows.push_back({PlUtfRange{0, static_cast<uint32_t>(std::min<size_t>(bytes.size(), UINT32_MAX))}, false});
    if (mode == PlUtfReadMode::Head) rows.back().range.size = 0;  // the caller knows the size
    return true;
  }
  PlUtfTable t;
  if (!t.read(bytes, error, mode)) return false;
  const char* expected = fmt == static_cast<uint8_t>(PlCsbFormat::Ahx) ? kPlCsbAhxTable : kPlCsbAdxTable;
  if (t.name() != expected) {
    error = "waveform table: \"" + std::string(t.name()) + "\" where \"" + expected + "\" belongs";
    return false;
  }
  // An empty table is refused as well as an oversized one, so after success there is at least one
  // row.
  if (t.rows() == 0 || t.rows() > kPlCsbMaxWaveRows) {
    error = "waveform table: " + std::to_string(t.rows()) + " rows";
    return false;
  }
  for (uint32_t r = 0; r < t.rows(); ++r) {
    const auto range = t.data(r, "data");
    if (!range) {
      error = "waveform table: no data column";
      return false;
    }
    // The ranges count from the start of bytes; a caller that needs them relative to something
    // larger has to shift them.
    rows.push_back({*range, t.integerOr(r, "lpflg", 0) != 0});
  }
  return true;
}

bool PlCueSheetData::read(std::shared_ptr<const std::vector<uint8_t>> bytes, std::string& error) {
  *this = PlCueSheetData{};
  if (!bytes) {
    error = "cue sheet: no bytes";
    return false;
  }
  // The length test comes first, as the comparison reads four bytes. Unmasking goes into a new
  // buffer because the given one is shared and constant.
  if (bytes->size() >= 4 && std::memcmp(bytes->data(), kPlUtfMagic, 4) != 0 && plUtfIsMasked(*bytes)) {
    // The elements point into the sheet's bytes: keep them unmasked.
    auto plain = std::make_shared<std::vector<uint8_t>>(bytes->size());
    plUtfUnmask(bytes->data(), plain->data(), plain->size());
    bytes = std::move(plain);
  }
  // Set before any table is read: the element offsets below are measured from the start of this
  // buffer, so it must not be exchanged afterwards.
  bytes_ = std::move(bytes);
  const std::span<const uint8_t> all(bytes_->data(), bytes_->size());
  PlUtfTable root, cueT, synT, sdlT;
  std::string why;
  if (!root.read(all, why)) {
    error = "cue sheet: " + why;
    return false;
  }
  if (root.name() != kPlCsbRootName) {
    error = "cue sheet: the root table is \"" + std::string(root.name()) + "\", not \"TBLCSB\"";
    return false;
  }
  if (!csbSubTable(root, kPlCsbCueTable, kPlCsbCueType, cueT, error) ||
      !csbSubTable(root, kPlCsbSynthTable, kPlCsbSynthType, synT, error) ||
      !csbSubTable(root, kPlCsbElementTable, kPlCsbElementType, sdlT, error)) {
    return false;
  }

  // Elements.
  std::unordered_map<std::string, int32_t> elementNames;
  for (uint32_t r = 0; r < sdlT.rows(); ++r) {
    PlCsbElement e;
    e.name = std::string(sdlT.string(r, "name").value_or(""));
    e.fmt = static_cast<uint8_t>(sdlT.integerOr(r, "fmt", 0));
    e.streamed = sdlT.integerOr(r, "stmflg", 0) != 0;
    const auto fmt = static_cast<PlCsbFormat>(e.fmt);
    // An unsupported format is no error for the sheet. The element keeps its place, so synths can
    // still link to it, and refused tells why it cannot play.
    if (fmt != PlCsbFormat::Adx && fmt != PlCsbFormat::Ahx) {
      e.refused = std::string(csbFormatName(e.fmt)) + " is not played";
    } else if (!e.streamed) {
      PlUtfTable unused;
      const auto range = sdlT.data(r, "data");
      const auto table = range ? sdlT.bytes(*range) : std::span<const uint8_t>{};
      if (table.empty()) {
        e.refused = "no waveform table";
      } else if (!plCsbReadWaveTable(table, PlUtfReadMode::Whole, e.fmt, e.rows, why)) {
        e.refused = why;
      } else {
        // Where the element's table begins in the sheet. A row at offset 64 of a table at 4096
        // ends up at 4160, so playing it needs only the sheet's bytes.
        const uint32_t base = static_cast<uint32_t>(table.data() - bytes_->data());
        for (PlCsbWaveRow& row : e.rows) {
          if (row.range.size == 0) continue;  // a silent placeholder
          PlWaveHeader h;
          if (!plWaveReadHeader(table.subspan(row.range.offset, row.range.size), row.range.size, h, why)) {
            e.refused = why;
            break;
          }
          // Both sides must agree on being AHX or not; a mismatch in either direction refuses the
          // element.
          if ((h.codec == PlWaveCodec::Ahx) != (fmt == PlCsbFormat::Ahx)) {
            e.refused = "a waveform of another format than the element's";
            break;
          }
          // Shifted only after the header check, which still needs the offset within the table.
          row.range.offset += base;
        }
        // One bad waveform refuses the whole element. The loop may have stopped with some rows
        // shifted and others not, so none are kept.
        if (!e.refused.empty()) e.rows.clear();
      }
    }
    // The size before the push is the index this element gets. emplace keeps the first of two
    // equal names, so links go to the earlier element; synth and cue names follow the same rule.
    elementNames.emplace(e.name, static_cast<int32_t>(elements_.size()));
    elements_.push_back(std::move(e));
  }

  // Synths, then their links.
  std::unordered_map<std::string, int32_t> synthNames;
  // Links are held as text until all synths are read, because a track may name a synth from a
  // later row.
  std::vector<std::vector<std::string>> links(synT.rows());
  for (uint32_t r = 0; r < synT.rows(); ++r) {
    PlCsbSynth s;
    s.name = std::string(synT.string(r, "synname").value_or(""));
    s.type = static_cast<uint8_t>(synT.integerOr(r, "syntype", kPlCsbSynthElement));
    s.choice = static_cast<uint8_t>(synT.integerOr(r, "cmplxtype", 0));
    // Scaled so that the unity volume becomes 1.0 and half of it 0.5, ready to be multiplied along
    // a chain.
    s.volume = static_cast<float>(synT.integerOr(r, "volume", kPlCsbUnityVolume)) / kPlCsbUnityVolume;
    // Clamped while still 64 bits wide, so an extreme value lands on the nearest limit instead of
    // wrapping when narrowed. Delay and probability are treated alike.
    s.pitch = static_cast<int32_t>(std::clamp<int64_t>(synT.integerOr(r, "pitch", 0), -24000, 24000));
    s.delayMs = static_cast<uint32_t>(std::clamp<int64_t>(synT.integerOr(r, "dlytim", 0), 0, 600000));
    s.probability = static_cast<uint32_t>(std::clamp<int64_t>(synT.integerOr(r, "probability", kPlCsbAlways), 0, 100));
    links[r] = csbLines(synT.string(r, "lnkname").value_or(""));
    synthNames.emplace(s.name, static_cast<int32_t>(synths_.size()));
    synths_.push_back(std::move(s));
  }
  for (size_t i = 0; i < synths_.size(); ++i) {
    PlCsbSynth& s = synths_[i];
    for (const std::string& link : links[i]) {
      // A track's links name other synths, those of any other synth name elements. Names that lead
      // nowhere are counted for the summary and do not fail the sheet.
      if (s.type == kPlCsbSynthTrack) {
        auto it = synthNames.find(link);
        if (it == synthNames.end()) ++danglingLinks_;
        else if (s.children.size() < 256) s.children.push_back(it->second);
      } else {
        auto it = elementNames.find(link);
        if (it == elementNames.end()) ++danglingLinks_;
        else if (s.element < 0) s.element = it->second;
      }
    }
  }
  // Every chain must end: no cycle, and no deeper than kPlCsbMaxDepth.
  std::vector<uint8_t> mark(synths_.size(), 0);  // 0 new, 1 on the path, 2 done
  std::vector<int32_t> height(synths_.size(), 1);
  // A depth-first walk with its own stack, so a long chain in the file cannot exhaust the call
  // stack. Each pair holds a synth and the position of its next child.
  std::vector<std::pair<int32_t, size_t>> path;
  for (size_t start = 0; start < synths_.size(); ++start) {
    if (mark[start]) continue;
    path.assign(1, {static_cast<int32_t>(start), 0});
    mark[start] = 1;
    while (!path.empty()) {
      // These are references into path, and the push_back below may move its storage. next is
      // therefore advanced before the push, and neither is used after it.
      auto& [at, next] = path.back();
      const PlCsbSynth& s = synths_[at];
      if (next >= s.children.size()) {
        // All children are done at this point, so their heights are final. A synth without
        // children has height 1, a track above it 2, and a track above that 3.
        for (int32_t child : s.children) height[at] = std::max(height[at], height[child] + 1);
        if (height[at] > kPlCsbMaxDepth) {
          error = "cue sheet: synth chain deeper than " + std::to_string(kPlCsbMaxDepth) + " from \"" + s.name + "\"";
          return false;
        }
        mark[at] = 2;
        path.pop_back();
        continue;
      }
      const int32_t child = s.children[next++];
      // A child that is still on the path leads back to itself, which includes a track that links
      // to its own name. walkSynth would otherwise go round until its limits stopped it.
      if (mark[child] == 1) {
        error = "cue sheet: synth links form a cycle through \"" + synths_[child].name + "\"";
        return false;
      }
      // A finished child is not walked again: its height is known, so synths shared by many tracks
      // cost one visit.
      if (mark[child] == 0) {
        mark[child] = 1;
        path.push_back({child, 0});
      }
    }
  }

  for (uint32_t r = 0; r < cueT.rows(); ++r) {
    PlCsbCue c;
    c.name = std::string(cueT.string(r, "name").value_or(""));
    // A row without an id takes its row number.
    c.id = static_cast<uint32_t>(cueT.integerOr(r, "id", r));
    auto it = synthNames.find(std::string(cueT.string(r, "synth").value_or("")));
    // A cue whose synth is not found stays in the list with -1, and walking it gives no plays.
    c.synth = it == synthNames.end() ? -1 : it->second;
    cueNames_.emplace(c.name, static_cast<int32_t>(cues_.size()));
    cueIds_.emplace(c.id, static_cast<int32_t>(cues_.size()));
    cues_.push_back(std::move(c));
  }
  return true;
}

const PlCsbCue* PlCueSheetData::cueByName(std::string_view name) const {
  auto it = cueNames_.find(std::string(name));
  return it == cueNames_.end() ? nullptr : &cues_[it->second];
}

const PlCsbCue* PlCueSheetData::cueById(uint32_t id) const {
  auto it = cueIds_.find(id);
  return it == cueIds_.end() ? nullptr : &cues_[it->second];
}

std::optional<uint32_t> PlCueSheetData::cueIdOf(std::string_view name) const {
  const PlCsbCue* c = cueByName(name);
  if (!c) return std::nullopt;
  return c->id;
}

void PlCueSheetData::walk(const PlCsbCue& cue, PlAudioRandom& random, std::vector<int32_t>& turns,
                          std::vector<PlCsbPlay>& out) const {
  out.clear();
  // turns holds each synth's last pick, with -1 for none yet. The caller passes the same vector
  // for every play of this sheet; one of another size is started afresh.
  if (turns.size() != synths_.size()) turns.assign(synths_.size(), -1);
  int budget = kWalkBudget;
  if (cue.synth >= 0) walkSynth(cue.synth, 0, 1.0f, 0, 0, random, turns, out, budget);
}

void PlCueSheetData::walkSynth(int32_t index, int depth, float volume, int32_t pitch, uint32_t delay,
                               PlAudioRandom& random, std::vector<int32_t>& turns, std::vector<PlCsbPlay>& out,
                               int& budget) const {
  const PlCsbSynth& s = synths_[index];
  // budget is shared by the whole walk, not counted per branch. Depth alone would not do: tracks
  // of 10 children nested 4 deep already make 10,000 visits.
  if (depth > kPlCsbMaxDepth || out.size() >= kPlCsbMaxVoiceTracks || --budget < 0) return;
  // A failed draw silences everything below this synth. One that is certain to play takes no
  // random number.
  if (s.probability < kPlCsbAlways && random.below(kPlCsbAlways) >= s.probability) return;
  // Volumes multiply while pitches and delays add up. A synth at 0.5 under a track at 0.5 plays at
  // 0.25, and delays of 100 and 50 ms give 150.
  volume *= s.volume;
  pitch += s.pitch;
  delay += s.delayMs;
  if (s.type != kPlCsbSynthTrack) {
    if (s.element >= 0) out.push_back({s.element, volume, pitch, delay});
    return;
  }
  const auto n = static_cast<int32_t>(s.children.size());
  if (n == 0) return;
  // The reference outlives the recursion below, since no step of the walk resizes turns.
  int32_t& turn = turns[index];
  int32_t pick = 0;
  switch (static_cast<PlCsbChoice>(s.choice)) {
    case PlCsbChoice::All:
      // Every child starts from the same volume, pitch and delay, as these are passed by value.
      // turn is left alone because nothing is picked.
      for (int32_t child : s.children) walkSynth(child, depth + 1, volume, pitch, delay, random, turns, out, budget);
      return;
    case PlCsbChoice::RandomNoRepeat:
      pick = static_cast<int32_t>(random.below(n > 1 ? n - 1 : 1));
      // The draw covers one child fewer, and results from the last pick upwards move up by one.
      // With 4 children and last pick 1, the draws 0, 1 and 2 become 0, 2 and 3.
      if (n > 1 && turn >= 0 && pick >= turn) ++pick;
      break;
    // Starting from -1, three children are picked as 0, 1, 2, 0 and so on.
    case PlCsbChoice::InTurn: pick = (turn + 1) % n; break;
    // Three children give 0, 1, 2 and then 2 again on each later play.
    case PlCsbChoice::InTurnNoWrap: pick = std::min(turn + 1, n - 1); break;
    case PlCsbChoice::Random:
    // A choice value outside the known ones is treated as Random.
    default: pick = static_cast<int32_t>(random.below(n)); break;
  }
  turn = pick;
  walkSynth(s.children[pick], depth + 1, volume, pitch, delay, random, turns, out, budget);
}

std::string PlCueSheetData::summary() const {
  // Ordered maps, so the same sheet gives the same line each time, with formats and reasons sorted
  // by name.
  std::map<std::string, int> formats, refused;
  int streamed = 0, refusedCount = 0;
  for (const PlCsbElement& e : elements_) {
    ++formats[csbFormatName(e.fmt)];
    streamed += e.streamed ? 1 : 0;
    if (!e.refused.empty()) {
      ++refused[e.refused];
      ++refusedCount;
    }
  }
  std::string line = std::to_string(cues_.size()) + " cues, " + std::to_string(synths_.size()) + " synths, " +
                     std::to_string(elements_.size()) + " elements (";
  bool first = true;
  for (const auto& [name, n] : formats) {
    line += (first ? "" : ", ") + name + " " + std::to_string(n);
    first = false;
  }
  line += "), " + std::to_string(streamed) + " streamed, " + std::to_string(refusedCount) + " refused";
  for (const auto& [why, n] : refused) line += "; " + std::to_string(n) + "x " + why;
  if (danglingLinks_) line += "; " + std::to_string(danglingLinks_) + " links to nothing";
  return line;
}
