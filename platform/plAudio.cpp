// The audio kit's objects: engine choice, the audio object, cue sheets,
// package binds, cue players and the server step that advances them; the
// record and the scripted status sequences for tests.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <unordered_map>

#include "platform/plAudioLocal.h"
#include "platform/plFile.h"
#include "platform/plWindow.h"

// A status sequence: the first status on start, one more per server step,
// the last one holding.
struct PlAudioSequence {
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
  std::vector<PlCueSheet*> attached;
};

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
};

struct PlBinder {
  std::vector<int32_t> binds;
};

struct PlPlayer {
  PlAudio* audio = nullptr;
  std::string cue;
  int32_t status = kPlPlayerStopped;
  bool paused = false;
  bool running = false;  // a started cue is advancing through its sequence
  float volume = 1.0f;
  std::map<std::string, float> controls;  // named float controls, cleared with the parameters
  PlAudioSequence sequence;
};

namespace {

struct Bind {
  PlBinder* binder = nullptr;
  std::string path;
  int32_t status = kPlLoadIdle;
  bool scripted = false;
  PlAudioSequence sequence;
};

struct Kit {
  bool up = false;
  std::vector<PlAudio*> audios;
  std::vector<PlCueSheet*> sheets;
  std::vector<PlPlayer*> players;
  std::map<int32_t, Bind> binds;
  int32_t nextBind = 0;
  int32_t nextPlayback = 1;
};
Kit gKit;

// Scripts and the record outlive the kit's start and end, as a test sets them
// up before the framework starts the kit.
std::mutex gTestLock;
std::map<std::string, std::vector<int32_t>> gLoadScripts, gBindScripts, gCueScripts;
// Read without the lock first: most calls are made while nobody records.
std::atomic<bool> gAudioRecording{false};
std::vector<std::string> gRecord;
std::unordered_map<const void*, uint32_t> gNames;
uint32_t gNextName = 1;

PlAudioBackend gAudioBackend = PlAudioBackend::Auto;

constexpr uint32_t kBindWorkSize = 0x8000;
const std::vector<int32_t> kDefaultPlay = {kPlPlayerPreparing, kPlPlayerPlaying, kPlPlayerEnded};

std::string fmtFloat(float v) {
  char b[32];
  std::snprintf(b, sizeof b, "%g", static_cast<double>(v));
  return b;
}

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
  v.erase(std::remove(v.begin(), v.end(), p), v.end());
}

void stopReader(PlCueSheet* s) {
  if (!s->reader) return;
  plReaderStop(s->reader);
  plReaderDestroy(s->reader);
  s->reader = nullptr;
}

// A cue with nothing to hold it plays nothing; a scripted cue stands for data.
bool canPlay(const PlPlayer* p, bool scripted) {
  if (p->cue.empty()) return false;
  if (scripted) return true;
  if (!p->audio) return false;
  for (const PlCueSheet* s : p->audio->attached) {
    if (s->status == kPlLoadComplete) return true;
  }
  return false;
}

void stopPlayer(PlPlayer* p) {
  p->status = kPlPlayerStopped;
  p->paused = false;
  p->running = false;
}

void stepSheet(PlCueSheet* s) {
  if (s->status != kPlLoadLoading && !s->scripted) return;
  if (s->scripted) {
    s->sequence.advance();
    s->status = s->sequence.current();
    return;
  }
  if (s->failNext) {
    s->failNext = false;
    s->status = kPlLoadError;
    return;
  }
  if (!s->reader) return;
  switch (plReaderStatus(s->reader)) {
    case PlReadStatus::Complete:
      stopReader(s);
      s->status = kPlLoadComplete;
      break;
    case PlReadStatus::Error:
      stopReader(s);
      s->bytes.clear();
      s->bytes.shrink_to_fit();
      s->status = kPlLoadError;
      break;
    case PlReadStatus::Stopped:
    case PlReadStatus::Loading:
      break;
  }
}

void stepBind(Bind& b) {
  if (b.scripted) {
    b.sequence.advance();
    b.status = b.sequence.current();
    return;
  }
  // Streaming reads the package as it plays; binding only has to find it.
  if (b.status == kPlLoadLoading) b.status = plFileSize(b.path.c_str()) >= 0 ? kPlLoadComplete : kPlLoadError;
}

void stepPlayer(PlPlayer* p) {
  if (!p->running || p->paused) return;
  p->sequence.advance();
  p->status = p->sequence.current();
  const bool last = p->sequence.at + 1 >= p->sequence.statuses.size();
  if (last && p->status != kPlPlayerPreparing && p->status != kPlPlayerPlaying) p->running = false;
}

}  // namespace

// --- record and names ---

void plAudioRecord(const std::string& line) {
  std::lock_guard<std::mutex> hold(gTestLock);
  if (gAudioRecording) gRecord.push_back(line);
}

bool plAudioRecording() {
  return gAudioRecording.load(std::memory_order_acquire);
}

void plAudioNameObject(const void* object) {
  std::lock_guard<std::mutex> hold(gTestLock);
  gNames[object] = gNextName++;
}

void plAudioForgetObject(const void* object) {
  std::lock_guard<std::mutex> hold(gTestLock);
  gNames.erase(object);
}

std::string plAudioName(const void* object) {
  std::lock_guard<std::mutex> hold(gTestLock);
  auto it = gNames.find(object);
  // Appended rather than "#" + ..., which GCC 12 wrongly warns about at -O3.
  std::string name = "#";
  name += std::to_string(it == gNames.end() ? 0u : it->second);
  return name;
}

void plAudioRecordBegin() {
  std::lock_guard<std::mutex> hold(gTestLock);
  gRecord.clear();
  gAudioRecording.store(true, std::memory_order_release);
}

std::vector<std::string> plAudioRecordEnd() {
  std::lock_guard<std::mutex> hold(gTestLock);
  gAudioRecording.store(false, std::memory_order_release);
  std::vector<std::string> out;
  out.swap(gRecord);
  return out;
}

std::vector<std::string> plAudioRecordSnapshot() {
  std::lock_guard<std::mutex> hold(gTestLock);
  return gRecord;
}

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
  if (gAudioBackend != PlAudioBackend::Auto) return gAudioBackend;
  const char* env = std::getenv("KY_HEADLESS");
  if (env && std::strcmp(env, "0") != 0) return PlAudioBackend::Headless;
  if (plWindowSystemRunning() && plWindowBackendInUse() == PlWindowBackend::Headless) return PlAudioBackend::Headless;
  return PlAudioBackend::Sdl;
}

uint32_t plAudioFsWorkSize(const PlAudioFsConfig& c) {
  // A fixed part and a record per handle, each open file with its path.
  uint64_t handles = uint64_t{c.binders} + c.loaders + c.groupLoaders + c.stdioHandles + c.installers + c.binds;
  uint64_t size = 0x1000 + handles * 0x100 + uint64_t{c.openFiles} * (0x100 + c.pathLength);
  return static_cast<uint32_t>(std::min<uint64_t>(size, UINT32_MAX));
}

uint32_t plAudioPlayersWorkSize(int32_t players, int32_t channels, int32_t sampleRate) {
  if (players <= 0 || channels <= 0 || sampleRate <= 0) return 0;
  // Two 100 ms stream buffers of 16-bit samples per channel of each player.
  uint64_t perChannel = uint64_t(sampleRate) / 10 * 2 * 2;
  uint64_t size = uint64_t(players) * uint64_t(channels) * perChannel;
  return static_cast<uint32_t>(std::min<uint64_t>(size, UINT32_MAX));
}

bool plAudioInit(const PlAudioFsConfig& config, void* work, uint32_t workSize) {
  const bool ok = work && workSize >= plAudioFsWorkSize(config);
  op(ok ? "init" : "init refused", nullptr, std::to_string(workSize));
  if (ok) gKit.up = true;
  return ok;
}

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

void plAudioDestroy(PlAudio* a) {
  if (!a) return;
  op("audioDestroy", a);
  for (PlPlayer* p : gKit.players) {
    if (p->audio == a) p->audio = nullptr;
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
  if (a->status == PlAudioStatus::Running) a->status = PlAudioStatus::Stopping;
}

PlAudioStatus plAudioGetStatus(const PlAudio* a) {
  return a ? a->status : PlAudioStatus::Stopped;
}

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
  if (s->audio && s->audio != a) erase(s->audio->attached, s);
  if (s->audio != a) a->attached.push_back(s);
  s->audio = a;
}

void plAudioDetach(PlAudio* a, PlCueSheet* s) {
  if (!a || !s) return;
  op("audioDetach", a, plAudioName(s));
  erase(a->attached, s);
  if (s->audio == a) s->audio = nullptr;
}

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
  stopReader(s);
  if (s->audio) erase(s->audio->attached, s);
  erase(gKit.sheets, s);
  plAudioForgetObject(s);
  delete s;
}

void plCueSheetLoadFile(PlCueSheet* s, PlBinder* binder, const char* path) {
  if (!s) return;
  s->path = path ? path : "";
  op("cueSheetLoad", s, (binder ? plAudioName(binder) + " " : std::string()) + s->path);
  stopReader(s);
  s->bytes.clear();
  s->failNext = false;
  s->status = kPlLoadLoading;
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
  s->streamBinder = binder;
}

void plCueSheetRelease(PlCueSheet* s) {
  if (!s) return;
  op("cueSheetRelease", s);
  stopReader(s);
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
  const int32_t id = gKit.nextBind++;
  Bind& bind = gKit.binds[id];
  bind.binder = b;
  bind.path = p;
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
  erase(gKit.players, p);
  plAudioForgetObject(p);
  delete p;
}

void plPlayerSetCueName(PlPlayer* p, const char* name) {
  if (!p) return;
  p->cue = name ? name : "";
  op("playerSetCueName", p, p->cue);
}

void plPlayerSetCueId(PlPlayer* p, int32_t id) {
  if (!p) return;
  char name[16];
  std::snprintf(name, sizeof name, "#%d", static_cast<int>(id));
  p->cue = name;
  op("playerSetCueId", p, std::to_string(id));
}

int32_t plPlayerStart(PlPlayer* p) {
  if (!p) return -1;
  op("playerStart", p, p->cue);
  PlAudioSequence script;
  const bool scripted = !p->cue.empty() && scriptFor(gCueScripts, p->cue, &script);
  if (!canPlay(p, scripted)) return -1;
  p->sequence = scripted ? script : PlAudioSequence{kDefaultPlay, 0};
  p->status = p->sequence.current();
  p->running = true;
  return gKit.nextPlayback++;
}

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
  p->paused = true;
}

void plPlayerResume(PlPlayer* p) {
  if (!p) return;
  op("playerResume", p);
  p->paused = false;
}

bool plPlayerIsPaused(const PlPlayer* p) {
  return p && p->paused;
}

void plPlayerSetVolume(PlPlayer* p, float volume) {
  if (!p) return;
  op("playerSetVolume", p, fmtFloat(volume));
  p->volume = volume;
}

void plPlayerResetParams(PlPlayer* p) {
  if (!p) return;
  op("playerResetParams", p);
  p->volume = 1.0f;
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
  return it == p->controls.end() ? 0.0f : it->second;
}

void plPlayerResetCue(PlPlayer* p) {
  if (!p) return;
  op("playerResetCue", p);
  p->cue.clear();
}

int32_t plPlayerStatus(const PlPlayer* p) {
  return p ? p->status : kPlPlayerStopped;
}

void plPlayerUpdate(PlPlayer* p) {
  if (!p) return;
  op("playerUpdate", p);
}

PlPlayerInfo plPlayerInfo(const PlPlayer* p) {
  PlPlayerInfo info;
  if (!p) return info;
  {
    std::lock_guard<std::mutex> hold(gTestLock);
    auto it = gNames.find(p);
    info.id = it == gNames.end() ? 0 : it->second;
  }
  info.status = p->status;
  info.paused = p->paused;
  info.volume = p->volume;
  info.cue = p->cue;
  return info;
}
