// The audio kit's objects: engine choice, the audio object, cue sheets,
// package binds, cue players and the server step that advances them; the
// record and the scripted status sequences for tests. A started cue is
// walked through its sheet's synths into one voice whose tracks decode
// ahead here, on the game thread; the renderer mixes them.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <unordered_map>

#include "platform/plAudioLocal.h"
#include "platform/plAudioVoice.h"
#include "platform/plBigEndian.h"
#include "platform/plCpk.h"
#include "platform/plCsb.h"
#include "platform/plDebug.h"
#include "platform/plFile.h"
#include "platform/plWindow.h"

// A status sequence: the first status on start, one more per server step,
// the last one holding.
struct PlAudioSequence {
  // An empty list reads as status 0 and stays there. Otherwise the index stops at the last entry:
  // {1, 2} reports 1 at the start, 2 after one step and 2 from then on.
  std::vector<int32_t> statuses;
  size_t at = 0;
  int32_t current() const { return statuses.empty() ? 0 : statuses[at]; }
  void advance() {
    if (at + 1 < statuses.size()) ++at;
  }
};

struct PlAudio {
  std::string name;
  PlAudioRenderer* renderer = nullptr;
  PlAudioStatus status = PlAudioStatus::Running;
  // Attachment order is also the order in which cues are looked up. The list does not own the
  // sheets; each entry is matched by the sheet's own pointer back, and the two are changed
  // together.
  std::vector<PlCueSheet*> attached;
};

// A load from a file goes from loading to complete or error in a later server step, while a
// scripted one shows whatever its sequence says. The reader writes straight into the sheet's
// bytes, so it has to be stopped before they are moved, cleared or resized.
struct PlCueSheet {
  std::string path;
  int32_t status = kPlLoadIdle;
  PlBinder* streamBinder = nullptr;
  PlAudio* audio = nullptr;  // attached to
  PlFileReader* reader = nullptr;
  std::vector<uint8_t> bytes;
  bool scripted = false;
  bool failNext = false;  // the file cannot be read: Error at the next step
  PlAudioSequence sequence;
  std::shared_ptr<const PlCueSheetData> data;  // once loaded
  // Handed to each walk of a cue and cleared when new data arrives, since the choices belong to
  // the old data.
  std::vector<int32_t> turns;                  // the synths' choices so far
  // Holds element indices of the current data, so a cue started again and again does not repeat
  // its log lines. A new load empties it.
  std::set<int32_t> logged;                    // elements already logged
};

struct PlBinder {
  // Ids into the kit's bind table, in the order they were bound, which is the order a streamed
  // waveform is searched in.
  std::vector<int32_t> binds;
};

// A started player either has a voice, when the cue came from sheet data, or none, when it follows
// a script; the server step tells the two apart by the voice pointer. The player owns its voice.
struct PlPlayer {
  PlAudio* audio = nullptr;
  std::string cue;
  int32_t status = kPlPlayerStopped;
  bool paused = false;
  bool running = false;  // a started cue is advancing through its sequence
  float volume = 1.0f;
  std::map<std::string, float> controls;  // named float controls, cleared with the parameters
  PlAudioSequence sequence;
  bool byId = false;  // the cue is set by number
  uint32_t cueId = 0;
  PlAudioVoice* voice = nullptr;  // what a cue of data plays
  // The renderer the voice was added to, kept apart from the audio object so that the voice is
  // removed from that same one.
  PlAudioRenderer* voiceRenderer = nullptr;
};

namespace {

struct Bind {
  // Followed when a single package is unbound, so a binder's entries must leave the table before
  // the binder is deleted.
  PlBinder* binder = nullptr;
  std::string path;
  int32_t status = kPlLoadIdle;
  bool scripted = false;
  PlAudioSequence sequence;
  std::shared_ptr<PlPackage> package;  // once bound
};

// Lists the live objects, so that destroying one can clear the pointers others hold to it. Binders
// have no list here; they are reached through sheets and binds.
struct Kit {
  bool up = false;
  std::vector<PlAudio*> audios;
  std::vector<PlCueSheet*> sheets;
  std::vector<PlPlayer*> players;
  std::map<int32_t, Bind> binds;
  // Ids start at 0, so 0 is a valid bind and failure is -1.
  int32_t nextBind = 0;
  int32_t nextPlayback = 1;
};
// Used without a lock: the mutex below covers the scripts, the record and the names, not the kit's
// objects. Calls that touch them have to come from one thread.
Kit gKit;
// The synths' choices draw from the engine's own generator.
PlAudioRandom gAudioRandom;

// Scripts and the record outlive the kit's start and end, as a test sets them
// up before the framework starts the kit.
std::mutex gTestLock;
// Load and bind scripts are keyed by path, cue scripts by cue name. A cue set by number is keyed
// by its text form, such as "#12".
std::map<std::string, std::vector<int32_t>> gLoadScripts, gBindScripts, gCueScripts;
// Read without the lock first: most calls are made while nobody records.
std::atomic<bool> gAudioRecording{false};
std::vector<std::string> gRecord;
std::unordered_map<const void*, uint32_t> gNames;
// Numbers only count up and are not given back, so an object created at a freed address shows up
// in the record under a new number.
uint32_t gNextName = 1;

PlAudioBackend gAudioBackend = PlAudioBackend::Auto;

// The size asked for is the same for each package. The caller's memory is only checked against it;
// what is read from a package is kept in its bind entry.
constexpr uint32_t kBindWorkSize = 0x8000;

std::string fmtFloat(float v) {
  char b[32];
  // Gives six significant digits without trailing zeros, so 1.0 is recorded as "1" and 0.25 as
  // "0.25".
  std::snprintf(b, sizeof b, "%g", static_cast<double>(v));
  return b;
}

// Records one call as its name, the object's number and the arguments, as in "playerSetVolume #3
// 0.5". Naming and recording each take the test lock, which is not recursive, so this must not be
// called with the lock held.
void op(const char* what, const void* object = nullptr, const std::string& args = "") {
  if (!plAudioRecording()) return;
  std::string line = what;
  if (object) {
    line += ' ';
    line += plAudioName(object);
  }
  if (!args.empty()) {
    line += ' ';
    line += args;
  }
  plAudioRecord(line);
}

// Copies the script out under the lock, rewound to its first status. A script changed or cleared
// later does not affect a sequence already running, and without a script the output is left alone.
bool scriptFor(const std::map<std::string, std::vector<int32_t>>& scripts, const std::string& key,
               PlAudioSequence* out) {
  std::lock_guard<std::mutex> hold(gTestLock);
  auto it = scripts.find(key);
  if (it == scripts.end()) return false;
  *out = PlAudioSequence{it->second, 0};
  return true;
}

template <typename T>
void erase(std::vector<T*>& v, T* p) {
  // Keeps the order of the rest and does nothing when the pointer is not in the list.
  v.erase(std::remove(v.begin(), v.end(), p), v.end());
}

void stopReader(PlCueSheet* s) {
  if (!s->reader) return;
  plReaderStop(s->reader);
  plReaderDestroy(s->reader);
  s->reader = nullptr;
}

void audioLog(const std::string& line) {
  plDebugOutput(("plAudio: " + line + "\n").c_str());
}

// Takes the voice away from the renderer before deleting it, since the renderer mixes from the
// same object. Status and running flag are left to the caller.
void dropVoice(PlPlayer* p) {
  if (!p->voice) return;
  plAudioRendererRemoveVoice(p->voiceRenderer, p->voice);
  delete p->voice;
  p->voice = nullptr;
  p->voiceRenderer = nullptr;
}

// Also lifts a pause, so the next start plays at once. The status is stopped, not ended, which is
// kept for a cue that ran out by itself.
void stopPlayer(PlPlayer* p) {
  dropVoice(p);
  p->status = kPlPlayerStopped;
  p->paused = false;
  p->running = false;
}

void stepSheet(PlCueSheet* s) {
  // A scripted sheet keeps stepping after it has shown complete or error, as its script may go on
  // to another status.
  if (s->status != kPlLoadLoading && !s->scripted) return;
  if (s->scripted) {
    s->sequence.advance();
    s->status = s->sequence.current();
    return;
  }
  if (s->failNext) {
    s->failNext = false;
    s->status = kPlLoadError;
    audioLog("cue sheet " + s->path + " cannot be read");
    return;
  }
  if (!s->reader) return;
  switch (plReaderStatus(s->reader)) {
    case PlReadStatus::Complete: {
      // The reader goes first, because the next lines move the buffer it was writing to.
      stopReader(s);
      auto data = std::make_shared<PlCueSheetData>();
      std::string error;
      // The bytes are moved into shared, read-only storage, so tracks of embedded waveforms can
      // decode from them without a copy.
      if (data->read(std::make_shared<const std::vector<uint8_t>>(std::move(s->bytes)), error)) {
        s->data = std::move(data);
        s->turns.clear();
        s->status = kPlLoadComplete;
        audioLog("cue sheet " + s->path + ": " + s->data->summary());
      } else {
        s->status = kPlLoadError;
        audioLog("cue sheet " + s->path + " refused: " + error);
      }
      s->bytes.clear();
      s->bytes.shrink_to_fit();
      break;
    }
    case PlReadStatus::Error:
      stopReader(s);
      s->bytes.clear();
      s->bytes.shrink_to_fit();
      s->status = kPlLoadError;
      audioLog("cue sheet " + s->path + " cannot be read");
      break;
    case PlReadStatus::Stopped:
    case PlReadStatus::Loading:
      break;
  }
}

// Reads the package's header and file tables (never its content).
void stepBind(Bind& b) {
  if (b.scripted) {
    b.sequence.advance();
    b.status = b.sequence.current();
    return;
  }
  if (b.status != kPlLoadLoading) return;
  // The package is read within this one step, unlike a cue sheet, whose reader is polled over
  // several. An unscripted bind therefore has its result after the first server step that follows
  // it.
  const int64_t size = plFileSize(b.path.c_str());
  auto package = std::make_shared<PlPackage>();
  std::string error;
  const std::string path = b.path;
  // Captures its own copy of the path, so it does not depend on the bind entry.
  auto reader = [path](uint64_t offset, void* dst, size_t n) {
    return plFileReadRange(path.c_str(), offset, dst, n);
  };
  // A negative size means the file could not be opened or measured. The read is then skipped,
  // leaving the error empty, and the log below chooses its wording by the size.
  if (size >= 0 && package->read(reader, static_cast<uint64_t>(size), error)) {
    b.package = std::move(package);
    b.status = kPlLoadComplete;
    audioLog("package " + b.path + ": " + b.package->summary());
  } else {
    b.status = kPlLoadError;
    audioLog("package " + b.path + (size < 0 ? " cannot be read" : " refused: " + error));
  }
}

// A cue of the audio object's loaded sheets, in attachment order, first match.
const PlCsbCue* findCue(const PlPlayer* p, PlCueSheet** sheet) {
  // An empty cue also rules out a lookup by number, because setting a number writes its text form
  // here and a cue reset clears it.
  if (!p->audio || p->cue.empty()) return nullptr;
  for (PlCueSheet* s : p->audio->attached) {
    // A scripted sheet can report complete without having data, so both are tested.
    if (s->status != kPlLoadComplete || !s->data) continue;
    const PlCsbCue* c = p->byId ? s->data->cueById(p->cueId) : s->data->cueByName(p->cue);
    if (c) {
      *sheet = s;
      return c;
    }
  }
  return nullptr;
}

// The head of a streamed entry: enough bytes for its waveform table up to
// its data, or its ADX header.
constexpr uint32_t kStreamHeadMax = 4u << 20;

// Finds the element's entry in the bound packages, reads just enough of it for the waveform table,
// then opens one segment per waveform. On failure some segments may already be in the list, so the
// caller has to go by the error text.
bool streamedSegments(const PlCueSheet* s, const PlCsbElement& e, std::vector<PlWaveSegment>& segments,
                      std::string& error) {
  std::shared_ptr<PlPackage> package;
  const PlCpkEntry* entry = nullptr;
  std::string path;
  if (s->streamBinder) {
    for (int32_t id : s->streamBinder->binds) {
      auto it = gKit.binds.find(id);
      // A bind that is still loading, has failed or is scripted has no package and is passed over.
      if (it == gKit.binds.end() || !it->second.package) continue;
      entry = it->second.package->find(e.name);
      if (entry) {
        package = it->second.package;
        path = it->second.path;
        break;
      }
    }
  }
  if (!entry) {
    error = "not in a bound package";
    return false;
  }
  std::shared_ptr<std::vector<uint8_t>> whole;
  std::vector<uint8_t> head;
  // A compressed entry cannot be read in ranges, so it is unpacked whole and its segments share
  // that memory. A stored one stays in the file and only its head is read here.
  if (entry->compressed()) {
    whole = std::make_shared<std::vector<uint8_t>>();
    if (!package->load(*entry, *whole, error)) return false;
    head = *whole;
  } else {
    uint8_t first[kPlUtfHeaderSize] = {};
    // An entry shorter than a table header gives a smaller n, and the table branch below is then
    // not taken.
    const size_t n = std::min<size_t>(sizeof first, entry->size);
    if (!package->readStored(*entry, 0, first, n)) {
      error = "cannot be read";
      return false;
    }
    size_t want = std::min<size_t>(entry->size, 0x10004);  // an ADX header at most
    // The bytes 0x80 0x00 mark a bare ADX file. Anything else is treated as a table, whose header
    // tells where its data starts and so how much has to be read.
    if (n == sizeof first && !(first[0] == 0x80 && first[1] == 0x00)) {
      uint8_t plain[kPlUtfHeaderSize];
      // A table may be stored masked. When the magic is not there in plain form, the header is
      // unmasked into a copy before its fields are used.
      if (std::memcmp(first, kPlUtfMagic, 4) == 0) std::memcpy(plain, first, sizeof plain);
      else plUtfUnmask(first, plain, sizeof plain);
      // The field is big-endian and counted from the table's base, not from the entry's start. The
      // sum is made in 64 bits so that a large field cannot wrap.
      const uint64_t dataAt = kPlUtfBase + uint64_t{plBe32(plain + kPlUtfDataAt)};
      // For data at 0x800 in a 1 MB entry this reads 2048 bytes. A header that names a far offset
      // is held to the entry's size and to 4 MiB.
      want = static_cast<size_t>(std::min<uint64_t>({dataAt, entry->size, kStreamHeadMax}));
    }
    head.resize(want);
    // Reads from the entry's start again, so the head includes the header bytes already looked at.
    if (!package->readStored(*entry, 0, head.data(), head.size())) {
      error = "cannot be read";
      return false;
    }
  }
  std::vector<PlCsbWaveRow> rows;
  if (!plCsbReadWaveTable(head, whole ? PlUtfReadMode::Whole : PlUtfReadMode::Head, e.fmt, rows, error)) return false;
  // One row with an empty range on data starting with 0x80 stands for a bare ADX file, so its
  // range becomes the whole entry.
  if (rows.size() == 1 && rows[0].range.offset == 0 && rows[0].range.size == 0 && head.size() >= 2 && head[0] == 0x80) {
    rows[0].range.size = whole ? static_cast<uint32_t>(whole->size()) : entry->size;  // a bare ADX file
  }
  for (const PlCsbWaveRow& row : rows) {
    if (row.range.size == 0) continue;
    std::shared_ptr<PlWaveSource> source;
    if (whole) {
      // Added in 64 bits: offset 0xffffff00 with size 0x200 would wrap to 0x100 in 32 bits and
      // pass the test.
      if (uint64_t{row.range.offset} + row.range.size > whole->size()) {
        error = "waveform past the entry";
        return false;
      }
      // The source is given the shared buffer along with the span, since the span alone would not
      // keep the bytes alive.
      source = std::make_shared<PlWaveMemory>(whole, std::span<const uint8_t>(whole->data() + row.range.offset, row.range.size));
    } else {
      if (uint64_t{row.range.offset} + row.range.size > entry->size) {
        error = "waveform past the entry";
        return false;
      }
      // The row's offset counts from the entry, so the entry's own offset is added to get the
      // place in the package file.
      source = std::make_shared<PlWaveFileRange>(path, entry->offset + row.range.offset, row.range.size);
    }
    PlWaveSegment segment;
    if (!plWaveSegmentOpen(source, row.range.size, row.loop, segment, error)) return false;
    segments.push_back(std::move(segment));
  }
  return true;
}

// The track of one element, or null when it plays nothing (logged once per element).
std::unique_ptr<PlAudioTrack> makeTrack(PlCueSheet* s, const PlCsbPlay& play, uint32_t outputRate) {
  const PlCsbElement& e = s->data->elements()[play.element];
  // An element already refused when the sheet was read brings its reason along. The opening steps
  // are then skipped and the reason goes to the log.
  std::string error = e.refused;
  std::vector<PlWaveSegment> segments;
  if (error.empty()) {
    if (e.streamed) {
      streamedSegments(s, e, segments, error);
    } else {
      const auto& bytes = s->data->bytes();
      for (const PlCsbWaveRow& row : e.rows) {
        if (row.range.size == 0) continue;
        auto source = std::make_shared<PlWaveMemory>(bytes, std::span<const uint8_t>(bytes->data() + row.range.offset, row.range.size));
        PlWaveSegment segment;
        // Leaves the error set, which drops the whole track below even when earlier segments
        // opened.
        if (!plWaveSegmentOpen(source, row.range.size, row.loop, segment, error)) break;
        segments.push_back(std::move(segment));
      }
    }
  }
  auto track = std::make_unique<PlAudioTrack>();
  track->stream = std::make_unique<PlWaveStream>();
  if (error.empty() && !segments.empty() && !track->stream->open(segments, error)) segments.clear();
  // The insert reports whether the element is new to the set, so success and failure share one log
  // line per element and load.
  const bool first = s->logged.insert(play.element).second;
  if (!error.empty() || segments.empty()) {
    if (first) audioLog("cue sheet " + s->path + ": element \"" + e.name + "\" plays nothing: " + (error.empty() ? "no waveform" : error));
    return nullptr;
  }
  if (first && e.streamed) {
    const PlWaveHeader& h = segments[0].header;
    audioLog("cue sheet " + s->path + ": streams \"" + e.name + "\": " + (h.codec == PlWaveCodec::Adx ? "ADX" : "AHX") +
             ", " + std::to_string(segments.size()) + " segments, " + std::to_string(h.rate) + " Hz, " +
             std::to_string(h.channels) + " channels" + (track->stream->loops() ? ", loops" : ""));
  }
  track->gain = play.volume;
  plAudioTrackInit(track.get(), outputRate, play.pitch, play.delayMs);
  return track;
}

// A start of a cue of data: the walk's elements in one voice.
void startVoice(PlPlayer* p, PlCueSheet* s, const PlCsbCue& cue) {
  std::vector<PlCsbPlay> plays;
  // Draws from the random generator and updates the sheet's turns, so the same cue may choose
  // other elements at its next start.
  s->data->walk(cue, gAudioRandom, s->turns, plays);
  PlAudioRenderer* renderer = p->audio ? p->audio->renderer : nullptr;
  // The lower bound keeps a negative rate from becoming a huge unsigned one: -1 would turn into
  // 4294967295.
  const auto rate = static_cast<uint32_t>(std::max(plAudioRendererConfigOf(renderer).sampleRate, 0));
  auto* v = new PlAudioVoice;
  v->sheet = s;
  // Volume and pause are copied before the renderer knows the voice, so its first mix already has
  // the player's settings.
  v->volume.store(p->volume);
  v->paused.store(p->paused);
  for (const PlCsbPlay& play : plays) {
    if (auto t = makeTrack(s, play, rate)) v->tracks.push_back(std::move(t));
  }
  // With nothing to play the cue still runs its course: preparing at the start, playing after one
  // server step, ended after the next.
  if (v->tracks.empty()) v->finished.store(true);
  // The first samples are decoded before the voice is handed over, so the renderer does not begin
  // on empty rings.
  plAudioVoiceFill(v);
  p->voice = v;
  p->voiceRenderer = renderer;
  plAudioRendererAddVoice(renderer, v);
}

void stepPlayer(PlPlayer* p) {
  // A paused player neither decodes nor changes status. One started while paused stays at
  // preparing until it is resumed.
  if (!p->running || p->paused) return;
  if (p->voice) {
    PlAudioVoice* v = p->voice;
    plAudioVoiceFill(v);
    if (!p->voiceRenderer) {
      // No renderer to mix it: what was decoded counts as played.
      bool all = true;
      for (auto& t : v->tracks) {
        // Moving the read position up to the written one empties the ring and makes room for the
        // next fill. The voice is over once each ring is complete, which holds at once for a voice
        // without tracks.
        t->ring.read.store(t->ring.written.load());
        all = all && t->ring.complete.load();
      }
      if (all) v->finished.store(true);
    }
    // Every start reports playing for a step at least, then ended.
    if (p->status != kPlPlayerPreparing && v->finished.load(std::memory_order_acquire)) {
      // Only the voice is dropped here; a full stop would report stopped instead of ended.
      dropVoice(p);
      p->status = kPlPlayerEnded;
      p->running = false;
    } else {
      p->status = kPlPlayerPlaying;
    }
    return;
  }
  p->sequence.advance();
  p->status = p->sequence.current();
  const bool last = p->sequence.at + 1 >= p->sequence.statuses.size();
  // A script whose last status is preparing or playing keeps the player running until it is
  // stopped or started again. With another last status the run ends when that status is reached.
  if (last && p->status != kPlPlayerPreparing && p->status != kPlPlayerPlaying) p->running = false;
}

// Stops the voices that play from a sheet about to lose its data.
void stopVoicesOf(const PlCueSheet* s) {
  // The voice holds a plain pointer to its sheet, so this has to run before the data is reset or
  // the sheet deleted. Scripted players have no voice and go on.
  for (PlPlayer* p : gKit.players) {
    if (p->voice && p->voice->sheet == s) stopPlayer(p);
  }
}

}  // namespace

// --- record and names ---

void plAudioRecord(const std::string& line) {
  std::lock_guard<std::mutex> hold(gTestLock);
  // The flag is read again under the lock, as recording may have ended since the caller looked.
  if (gAudioRecording) gRecord.push_back(line);
}

bool plAudioRecording() {
  return gAudioRecording.load(std::memory_order_acquire);
}

void plAudioNameObject(const void* object) {
  std::lock_guard<std::mutex> hold(gTestLock);
  // Naming an address again replaces its number.
  gNames[object] = gNextName++;
}

void plAudioForgetObject(const void* object) {
  std::lock_guard<std::mutex> hold(gTestLock);
  gNames.erase(object);
}

// Null and objects without a name come out as "#0", which no named object gets, as numbering
// starts at 1.
std::string plAudioName(const void* object) {
  std::lock_guard<std::mutex> hold(gTestLock);
  auto it = gNames.find(object);
  // Appended rather than "#" + ..., which GCC 12 wrongly warns about at -O3.
  std::string name = "#";
  name += std::to_string(it == gNames.end() ? 0u : it->second);
  return name;
}

// Starts with an empty record, but object numbers go on from earlier ones, so the first object in
// a record need not be "#1".
void plAudioRecordBegin() {
  std::lock_guard<std::mutex> hold(gTestLock);
  gRecord.clear();
  gAudioRecording.store(true, std::memory_order_release);
}

std::vector<std::string> plAudioRecordEnd() {
  std::lock_guard<std::mutex> hold(gTestLock);
  // Cleared under the same lock that guards appending, so no line can slip in after the record is
  // taken.
  gAudioRecording.store(false, std::memory_order_release);
  std::vector<std::string> out;
  out.swap(gRecord);
  return out;
}

std::vector<std::string> plAudioRecordSnapshot() {
  std::lock_guard<std::mutex> hold(gTestLock);
  return gRecord;
}

std::vector<std::string> plAudioRecordSince(size_t from) {
  std::lock_guard<std::mutex> hold(gTestLock);
  // An index at or past the end gives an empty list; from 3 in a record of five lines gives the
  // last two.
  if (from >= gRecord.size()) return {};
  return std::vector<std::string>(gRecord.begin() + std::ptrdiff_t(from), gRecord.end());
}

// Applies to loads started afterwards, as a sheet copies its script when the load begins. An empty
// list removes the script, so the next load of that path reads the file.
void plAudioScriptLoad(const std::string& path, std::vector<int32_t> statuses) {
  std::lock_guard<std::mutex> hold(gTestLock);
  if (statuses.empty()) gLoadScripts.erase(path);
  else gLoadScripts[path] = std::move(statuses);
}

void plAudioScriptBind(const std::string& path, std::vector<int32_t> statuses) {
  std::lock_guard<std::mutex> hold(gTestLock);
  if (statuses.empty()) gBindScripts.erase(path);
  else gBindScripts[path] = std::move(statuses);
}

void plAudioScriptCue(const std::string& cue, std::vector<int32_t> statuses) {
  std::lock_guard<std::mutex> hold(gTestLock);
  if (statuses.empty()) gCueScripts.erase(cue);
  else gCueScripts[cue] = std::move(statuses);
}

void plAudioScriptClear() {
  std::lock_guard<std::mutex> hold(gTestLock);
  gLoadScripts.clear();
  gBindScripts.clear();
  gCueScripts.clear();
}

// --- engine ---

void plAudioSetBackend(PlAudioBackend backend) {
  gAudioBackend = backend;
}

PlAudioBackend plAudioBackendResolved() {
  // An explicit choice wins over the environment, and the environment over the window system's
  // backend. It is worked out anew on each call, so the answer can change once the window system
  // runs.
  if (gAudioBackend != PlAudioBackend::Auto) return gAudioBackend;
  const char* env = std::getenv("KY_HEADLESS");
  // A variable that is set but empty also counts as headless; only "0" or leaving it unset does
  // not.
  if (env && std::strcmp(env, "0") != 0) return PlAudioBackend::Headless;
  if (plWindowSystemRunning() && plWindowBackendInUse() == PlWindowBackend::Headless) return PlAudioBackend::Headless;
  return PlAudioBackend::Sdl;
}

uint32_t plAudioFsWorkSize(const PlAudioFsConfig& c) {
  // A fixed part and a record per handle, each open file with its path.
  uint64_t handles = uint64_t{c.binders} + c.loaders + c.groupLoaders + c.stdioHandles + c.installers + c.binds;
  // Ten handles and two open files with paths of 256 bytes need 4096 + 2560 + 1024 = 7680 bytes.
  // The sum is made in 64 bits and capped at the largest 32-bit value.
  uint64_t size = 0x1000 + handles * 0x100 + uint64_t{c.openFiles} * (0x100 + c.pathLength);
  return static_cast<uint32_t>(std::min<uint64_t>(size, UINT32_MAX));
}

uint32_t plAudioPlayersWorkSize(int32_t players, int32_t channels, int32_t sampleRate) {
  if (players <= 0 || channels <= 0 || sampleRate <= 0) return 0;
  // Two 100 ms stream buffers of 16-bit samples per channel of each player.
  uint64_t perChannel = uint64_t(sampleRate) / 10 * 2 * 2;
  // At 48000 Hz a channel takes 4800 samples × 2 bytes × 2 buffers = 19200 bytes, so two stereo
  // players need 76800.
  uint64_t size = uint64_t(players) * uint64_t(channels) * perChannel;
  return static_cast<uint32_t>(std::min<uint64_t>(size, UINT32_MAX));
}

// The memory is checked for presence and size but not kept. A refusal leaves the kit as it was.
bool plAudioInit(const PlAudioFsConfig& config, void* work, uint32_t workSize) {
  const bool ok = work && workSize >= plAudioFsWorkSize(config);
  op(ok ? "init" : "init refused", nullptr, std::to_string(workSize));
  if (ok) gKit.up = true;
  return ok;
}

// Closes the device layer and marks the kit down, but destroys no objects: sheets, binders and
// players stay with their owners and can still be destroyed afterwards.
void plAudioTerm() {
  op("term");
  plAudioDeviceLayerTerm();
  gKit.up = false;
}

bool plAudioIsUp() {
  return gKit.up;
}

// --- audio object ---

PlAudio* plAudioCreate(const char* name, PlAudioRenderer* renderer) {
  if (!gKit.up) return nullptr;
  auto* a = new PlAudio;
  a->name = name ? name : "";
  a->renderer = renderer;
  gKit.audios.push_back(a);
  plAudioNameObject(a);
  op("audioCreate", a, a->name);
  return a;
}

// Players and sheets outlive the audio object, so their pointers to it are cleared before it is
// deleted.
void plAudioDestroy(PlAudio* a) {
  if (!a) return;
  op("audioDestroy", a);
  for (PlPlayer* p : gKit.players) {
    if (p->audio != a) continue;
    dropVoice(p);  // its renderer may go next
    p->audio = nullptr;
  }
  for (PlCueSheet* s : gKit.sheets) {
    if (s->audio == a) s->audio = nullptr;
  }
  erase(gKit.audios, a);
  plAudioForgetObject(a);
  delete a;
}

void plAudioStop(PlAudio* a) {
  if (!a) return;
  op("audioStop", a);
  // Only marks the object; the next server step stops its players and reports stopped.
  if (a->status == PlAudioStatus::Running) a->status = PlAudioStatus::Stopping;
}

PlAudioStatus plAudioGetStatus(const PlAudio* a) {
  return a ? a->status : PlAudioStatus::Stopped;
}

// Takes effect at once and leaves the object's own status alone, unlike a stop of the audio
// object.
void plAudioStopAllVoices(PlAudio* a) {
  if (!a) return;
  op("audioStopAllVoices", a);
  for (PlPlayer* p : gKit.players) {
    if (p->audio == a) stopPlayer(p);
  }
}

void plAudioAttach(PlAudio* a, PlCueSheet* s) {
  if (!a || !s) return;
  op("audioAttach", a, plAudioName(s));
  // A sheet is attached to one audio object at a time, so attaching it elsewhere moves it.
  // Attaching it again to the same one keeps its place in the search order.
  if (s->audio && s->audio != a) erase(s->audio->attached, s);
  if (s->audio != a) a->attached.push_back(s);
  s->audio = a;
}

void plAudioDetach(PlAudio* a, PlCueSheet* s) {
  if (!a || !s) return;
  op("audioDetach", a, plAudioName(s));
  // Voices already playing from the sheet go on; only later cue lookups miss it.
  erase(a->attached, s);
  if (s->audio == a) s->audio = nullptr;
}

// Moves everything on by one status. Sheets and binds come before players, and audio objects come
// last, so players of a stopping object take one more step before they are stopped.
void plAudioServerStep() {
  op("serverStep");
  for (PlCueSheet* s : gKit.sheets) stepSheet(s);
  for (auto& [id, b] : gKit.binds) stepBind(b);
  for (PlPlayer* p : gKit.players) stepPlayer(p);
  for (PlAudio* a : gKit.audios) {
    if (a->status != PlAudioStatus::Stopping) continue;
    for (PlPlayer* p : gKit.players) {
      if (p->audio == a) stopPlayer(p);
    }
    a->status = PlAudioStatus::Stopped;
  }
}

// --- cue sheets ---

PlCueSheet* plCueSheetCreate() {
  auto* s = new PlCueSheet;
  gKit.sheets.push_back(s);
  plAudioNameObject(s);
  op("cueSheetCreate", s);
  return s;
}

void plCueSheetDestroy(PlCueSheet* s) {
  if (!s) return;
  op("cueSheetDestroy", s);
  // Voices point to the sheet and the reader writes into its bytes, so both have to go before the
  // delete.
  stopVoicesOf(s);
  stopReader(s);
  if (s->audio) erase(s->audio->attached, s);
  erase(gKit.sheets, s);
  plAudioForgetObject(s);
  delete s;
}

// Starts a load and returns without waiting for it. What the sheet held before is dropped first,
// along with the voices playing it, but its attachment and stream binder stay. The binder given
// here only goes into the record; the file is opened by its path.
void plCueSheetLoadFile(PlCueSheet* s, PlBinder* binder, const char* path) {
  if (!s) return;
  s->path = path ? path : "";
  op("cueSheetLoad", s, (binder ? plAudioName(binder) + " " : std::string()) + s->path);
  stopVoicesOf(s);
  stopReader(s);
  s->data.reset();
  s->logged.clear();
  s->bytes.clear();
  s->failNext = false;
  s->status = kPlLoadLoading;
  // A script takes the place of the file: nothing is read, the first status shows at once and the
  // sheet never gets data.
  s->scripted = scriptFor(gLoadScripts, s->path, &s->sequence);
  if (s->scripted) {
    s->status = s->sequence.current();
    return;
  }
  // Read as bytes only: the error of an absent or oversized file comes at the
  // next step, as a load that started and failed.
  const int64_t size = plFileSize(s->path.c_str());
  if (size < 0 || static_cast<uint64_t>(size) > kPlCueSheetMaxBytes) {
    s->failNext = true;
    return;
  }
  // Sized before the reader starts, because the reader keeps writing through this pointer and a
  // later resize could move the memory.
  s->bytes.resize(static_cast<size_t>(size));
  s->reader = plReaderCreate();
  plReaderStart(s->reader, s->path.c_str(), s->bytes.data(), s->bytes.size());
}

int32_t plCueSheetStatus(const PlCueSheet* s) {
  return s ? s->status : kPlLoadIdle;
}

const char* plCueSheetPath(const PlCueSheet* s) {
  return s ? s->path.c_str() : "";
}

void plCueSheetSetStreamBinder(PlCueSheet* s, PlBinder* binder) {
  if (!s) return;
  op("cueSheetSetStreamBinder", s, plAudioName(binder));
  // Looked at when a cue starts, so it may be set before or after the load. Null leaves streamed
  // elements without a package.
  s->streamBinder = binder;
}

// Drops the data and any load under way but keeps the attachment, path and stream binder, so the
// sheet can be loaded again in the same place.
void plCueSheetRelease(PlCueSheet* s) {
  if (!s) return;
  op("cueSheetRelease", s);
  stopVoicesOf(s);
  stopReader(s);
  s->data.reset();
  s->logged.clear();
  s->bytes.clear();
  s->bytes.shrink_to_fit();
  s->scripted = false;
  s->failNext = false;
  s->status = kPlLoadIdle;
}

// --- packages ---

PlBinder* plBinderCreate() {
  auto* b = new PlBinder;
  plAudioNameObject(b);
  op("binderCreate", b);
  return b;
}

void plBinderDestroy(PlBinder* b) {
  if (!b) return;
  op("binderDestroy", b);
  // Ends the binder's packages with it, so their ids read as idle from now on, and the loop below
  // clears the sheets that would stream from it.
  for (int32_t id : b->binds) gKit.binds.erase(id);
  for (PlCueSheet* s : gKit.sheets) {
    if (s->streamBinder == b) s->streamBinder = nullptr;
  }
  plAudioForgetObject(b);
  delete b;
}

uint32_t plBindWorkSize(const PlBinder* b, const char*) {
  return b ? kBindWorkSize : 0;
}

int32_t plBindPackage(PlBinder* b, const char* path, void* work, uint32_t workSize) {
  if (!b) return -1;
  const std::string p = path ? path : "";
  if (!work || workSize < kBindWorkSize) {
    op("bindPackage refused", b, p);
    return -1;
  }
  // Ids are not reused after an unbind, so an old id does not report another package's status.
  const int32_t id = gKit.nextBind++;
  Bind& bind = gKit.binds[id];
  bind.binder = b;
  bind.path = p;
  // Nothing is opened here; a missing or unreadable package shows up as an error at the next
  // server step.
  bind.status = kPlLoadLoading;
  bind.scripted = scriptFor(gBindScripts, p, &bind.sequence);
  if (bind.scripted) bind.status = bind.sequence.current();
  b->binds.push_back(id);
  op("bindPackage", b, p + " id " + std::to_string(id));
  return id;
}

int32_t plBindStatus(int32_t id) {
  auto it = gKit.binds.find(id);
  return it == gKit.binds.end() ? kPlLoadIdle : it->second.status;
}

void plUnbind(int32_t id) {
  auto it = gKit.binds.find(id);
  if (it == gKit.binds.end()) return;
  op("unbind", it->second.binder, "id " + std::to_string(id));
  auto& list = it->second.binder->binds;
  // The id leaves the binder's list before the entry is erased, because the binder is reached
  // through that entry.
  list.erase(std::remove(list.begin(), list.end(), id), list.end());
  gKit.binds.erase(it);
}

// --- cue players ---

PlPlayer* plPlayerCreate(PlAudio* audio) {
  if (!audio) return nullptr;
  auto* p = new PlPlayer;
  p->audio = audio;
  gKit.players.push_back(p);
  plAudioNameObject(p);
  op("playerCreate", p, plAudioName(audio));
  return p;
}

void plPlayerDestroy(PlPlayer* p) {
  if (!p) return;
  op("playerDestroy", p);
  dropVoice(p);
  erase(gKit.players, p);
  plAudioForgetObject(p);
  delete p;
}

void plPlayerSetCueName(PlPlayer* p, const char* name) {
  if (!p) return;
  // Counts from the next start; a voice already playing goes on with the old cue.
  p->cue = name ? name : "";
  p->byId = false;
  op("playerSetCueName", p, p->cue);
}

void plPlayerSetCueId(PlPlayer* p, int32_t id) {
  if (!p) return;
  char name[16];
  // The text form makes the cue count as set and serves as its script key. The longest,
  // "#-2147483648", is 12 characters and fits.
  std::snprintf(name, sizeof name, "#%d", static_cast<int>(id));
  p->cue = name;
  p->byId = true;
  p->cueId = static_cast<uint32_t>(id);
  op("playerSetCueId", p, std::to_string(id));
}

// A script for the cue comes before sheet data, so a test needs no sheet loaded. Returns a
// playback number from 1 up, or -1 when no loaded sheet has the cue, in which case what the player
// was playing goes on.
int32_t plPlayerStart(PlPlayer* p) {
  if (!p) return -1;
  op("playerStart", p, p->cue);
  PlAudioSequence script;
  if (!p->cue.empty() && scriptFor(gCueScripts, p->cue, &script)) {
    dropVoice(p);
    p->sequence = script;
    p->status = p->sequence.current();
    p->running = true;
    return gKit.nextPlayback++;
  }
  PlCueSheet* sheet = nullptr;
  const PlCsbCue* cue = findCue(p, &sheet);
  if (!cue) return -1;
  // One voice per start: a new start replaces what the player played.
  dropVoice(p);
  startVoice(p, sheet, *cue);
  // Stays at preparing until the next server step, although the first samples are already decoded.
  p->status = kPlPlayerPreparing;
  p->running = true;
  return gKit.nextPlayback++;
}

// Ends the sound at once, just as the call below does; the two differ only in the line they
// record.
void plPlayerStop(PlPlayer* p) {
  if (!p) return;
  op("playerStop", p);
  stopPlayer(p);
}

void plPlayerStopNow(PlPlayer* p) {
  if (!p) return;
  op("playerStopNow", p);
  stopPlayer(p);
}

void plPlayerPause(PlPlayer* p) {
  if (!p) return;
  op("playerPause", p);
  // The player's flag halts the server step and the voice's own flag tells the renderer. Pausing
  // before a start also holds, as the new voice copies the flag.
  p->paused = true;
  if (p->voice) p->voice->paused.store(true);
}

void plPlayerResume(PlPlayer* p) {
  if (!p) return;
  op("playerResume", p);
  p->paused = false;
  if (p->voice) p->voice->paused.store(false);
}

bool plPlayerIsPaused(const PlPlayer* p) {
  return p && p->paused;
}

void plPlayerSetVolume(PlPlayer* p, float volume) {
  if (!p) return;
  op("playerSetVolume", p, fmtFloat(volume));
  p->volume = volume;
  if (p->voice) p->voice->volume.store(volume);
}

// Puts volume and controls back to their defaults; the cue, the pause and the playing voice stay.
void plPlayerResetParams(PlPlayer* p) {
  if (!p) return;
  op("playerResetParams", p);
  p->volume = 1.0f;
  if (p->voice) p->voice->volume.store(1.0f);
  p->controls.clear();
}

void plPlayerSetControl(PlPlayer* p, const char* name, float value) {
  if (!p || !name) return;
  op("playerSetControl", p, std::string(name).append(" ").append(fmtFloat(value)));
  p->controls[name] = value;
}

float plPlayerControl(const PlPlayer* p, const char* name) {
  if (!p || !name) return 0.0f;
  auto it = p->controls.find(name);
  // A control that was never set, or was cleared by a parameter reset, reads as 0.
  return it == p->controls.end() ? 0.0f : it->second;
}

void plPlayerResetCue(PlPlayer* p) {
  if (!p) return;
  op("playerResetCue", p);
  // A start after this returns -1 until a cue is set again. What is playing goes on.
  p->cue.clear();
  p->byId = false;
}

int32_t plPlayerStatus(const PlPlayer* p) {
  return p ? p->status : kPlPlayerStopped;
}

void plPlayerUpdate(PlPlayer* p) {
  if (!p) return;
  op("playerUpdate", p);
  if (p->voice) p->voice->volume.store(p->volume);
}

void plAudioSeedRandom(uint32_t seed) {
  gAudioRandom.seed(seed);
}

// Searches the attached sheets in the order a start by name does. The 64-bit result keeps -1, for
// not found, apart from a 32-bit id such as 0xffffffff.
int64_t plAudioCueIdOf(const PlAudio* a, const char* name) {
  if (!a || !name) return -1;
  for (const PlCueSheet* s : a->attached) {
    if (s->status != kPlLoadComplete || !s->data) continue;
    if (const auto id = s->data->cueIdOf(name)) return *id;
  }
  return -1;
}

PlPlayerInfo plPlayerInfo(const PlPlayer* p) {
  PlPlayerInfo info;
  if (!p) return info;
  {
    std::lock_guard<std::mutex> hold(gTestLock);
    auto it = gNames.find(p);
    // The same number the record shows after "#", or 0 for an object without a name. The lock is
    // held only for this lookup.
    info.id = it == gNames.end() ? 0 : it->second;
  }
  info.status = p->status;
  info.paused = p->paused;
  info.volume = p->volume;
  info.cue = p->cue;
  return info;
}
