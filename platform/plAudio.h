// The audio kit: heaps, the renderer and its output, the audio object, cue
// sheets loaded by file, a music package bound for streaming, and cue players
// with status, pause and volume, stepped once per frame by plAudioServerStep.
//
// Cue sheets are read and checked when their file has loaded (plCsb.h), a
// package's header and file tables when it is bound (plCpk.h). A started cue
// is walked through its synths into one voice: its elements' ADX and AHX
// waveforms (plWave.h) decode ahead in plAudioServerStep, from the sheet's
// bytes or streamed from the bound package in bounded chunks, and the
// renderer mixes them. The output is either the real device (SDL2 audio) or
// the silent output, which pulls the renderer's samples in 10 ms chunks as
// the clock passes; a device that cannot be opened, or is lost later, gives
// way to the silent output.
//
// Engines: Sdl opens the device; Headless never does. Both decode and mix
// the same way, record every operation while a test records
// (plAudioRecordBegin) and follow the status sequences a test scripts.
//
// Every function takes null objects and then does nothing (queries answer 0,
// false or stopped): the framework passes its slots as they are. Everything
// runs on the game thread except the device's pull of samples, which only
// mixes PCM already decoded.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// --- engine ---

enum class PlAudioBackend { Auto, Sdl, Headless };
// The engine the next plAudioOutputCreate builds. Auto is Headless when
// KY_HEADLESS is set to anything but "0" or the window system runs headless,
// else Sdl.
void plAudioSetBackend(PlAudioBackend backend);
// Auto resolved.
PlAudioBackend plAudioBackendResolved();

// The kit's file-system configuration, which sizes the library's work area.
struct PlAudioFsConfig {
  uint32_t threadModel;
  uint32_t binders;
  uint32_t loaders;
  uint32_t groupLoaders;
  uint32_t stdioHandles;
  uint32_t installers;
  uint32_t binds;
  uint32_t openFiles;
  uint32_t pathLength;
};
static_assert(sizeof(PlAudioFsConfig) == 36);

uint32_t plAudioFsWorkSize(const PlAudioFsConfig& config);
// The streaming work of `players` players of `channels` channels at sampleRate.
uint32_t plAudioPlayersWorkSize(int32_t players, int32_t channels, int32_t sampleRate);
// Starts the kit with its work area; false (and nothing started) when the
// work is null or smaller than plAudioFsWorkSize asks.
bool plAudioInit(const PlAudioFsConfig& config, void* work, uint32_t workSize);
// Finalises the output layer and the kit; objects still alive are the caller's leak.
void plAudioTerm();
bool plAudioIsUp();

// --- heaps: first fit over a caller's block ---

struct PlAudioHeap;
PlAudioHeap* plAudioHeapCreate(void* block, uint32_t size);
void plAudioHeapDestroy(PlAudioHeap* heap);
// size bytes at the given alignment (a power of two), or null when the heap
// has no room. name is kept for the record.
void* plAudioHeapAlloc(PlAudioHeap* heap, uint32_t size, const char* name, uint32_t alignment);
void plAudioHeapFree(PlAudioHeap* heap, void* p);
uint32_t plAudioHeapBytesInUse(const PlAudioHeap* heap);

// --- renderer and output ---

struct PlAudioRendererConfig {
  int32_t sampleRate;  // Hz
  int32_t maxVoices;   // voices mixed at most
  int32_t bufferMs;    // the device buffer asked for
  int32_t channels;    // 1 to 8
};

struct PlAudioRenderer;
// Null for a rate not above 0 or channels outside 1 to 8.
PlAudioRenderer* plAudioRendererCreate(const PlAudioRendererConfig& config);
void plAudioRendererDestroy(PlAudioRenderer* renderer);
PlAudioRendererConfig plAudioRendererConfigOf(const PlAudioRenderer* renderer);
// Mixes `frames` interleaved float frames of the playing voices into out.
// Any thread; it only reads PCM the game thread decoded ahead.
void plAudioRendererRender(PlAudioRenderer* renderer, float* out, uint32_t frames);
// Test hooks: the last `frames` frames mixed (at most the last second, and
// fewer when fewer were mixed), and the frames mixed so far.
std::vector<float> plAudioRendererLastMixed(PlAudioRenderer* renderer, uint32_t frames);
uint64_t plAudioRendererFramesMixed(PlAudioRenderer* renderer);

// Called by the output for samples, on the device's thread or (silent
// output) on the game thread in plAudioOutputStep.
using PlAudioPull = void (*)(void* context, float* out, uint32_t frames);

enum class PlAudioOutputKind { Device, Silent };

struct PlAudioOutput;
// The device of the Sdl engine, else (and when it cannot be opened) the silent output.
PlAudioOutput* plAudioOutputCreate(const PlAudioRendererConfig& format);
void plAudioOutputDestroy(PlAudioOutput* output);
// Null unhooks; the device never runs a callback that was unhooked.
void plAudioOutputSetCallback(PlAudioOutput* output, PlAudioPull pull, void* context);
void plAudioOutputStart(PlAudioOutput* output);
void plAudioOutputStop(PlAudioOutput* output);
// Once per frame: the silent output pulls the 10 ms chunks that are due (at
// most 10 after a stall, then it catches up with the clock); a device found
// lost is closed and the silent output takes over.
void plAudioOutputStep(PlAudioOutput* output);
PlAudioOutputKind plAudioOutputKindOf(const PlAudioOutput* output);
// Outputs made while this is on are silent and pull a 60th of a second per
// plAudioOutputStep instead of following the clock, so sounds end after the
// same number of frames on every run (unpaced runs). Off by default.
void plAudioSetFrameStepped(bool on);
bool plAudioFrameStepped();
// Frames pulled so far, by either kind.
uint64_t plAudioOutputFramesPulled(const PlAudioOutput* output);
// Test hook: the device counts as lost from now on.
void plAudioOutputInjectDeviceLoss(PlAudioOutput* output);

// --- the audio object ---

// Load and bind statuses of cue sheets and packages.
inline constexpr int32_t kPlLoadIdle = 0;
inline constexpr int32_t kPlLoadLoading = 1;
inline constexpr int32_t kPlLoadComplete = 2;
inline constexpr int32_t kPlLoadError = 3;

// Cue player statuses.
inline constexpr int32_t kPlPlayerStopped = 0;
inline constexpr int32_t kPlPlayerPreparing = 1;
inline constexpr int32_t kPlPlayerPlaying = 2;
inline constexpr int32_t kPlPlayerEnded = 3;
inline constexpr int32_t kPlPlayerError = 4;

enum class PlAudioStatus { Running, Stopping, Stopped };

struct PlAudio;
struct PlCueSheet;
struct PlBinder;
struct PlPlayer;

PlAudio* plAudioCreate(const char* name, PlAudioRenderer* renderer);
// Its players and cue sheets stay (and are then of no audio object).
void plAudioDestroy(PlAudio* audio);
// Asks the object to stop: every voice stops at the next server step, which
// then reports Stopped.
void plAudioStop(PlAudio* audio);
PlAudioStatus plAudioGetStatus(const PlAudio* audio);
// Every player of the object stops at once.
void plAudioStopAllVoices(PlAudio* audio);
void plAudioAttach(PlAudio* audio, PlCueSheet* sheet);
void plAudioDetach(PlAudio* audio, PlCueSheet* sheet);

// The kit's step: loads, binds and players advance one status each.
void plAudioServerStep();

// --- cue sheets ---

PlCueSheet* plCueSheetCreate();
void plCueSheetDestroy(PlCueSheet* sheet);
// Starts reading the file (binder null: the default binder). A file that is
// absent, larger than kPlCueSheetMaxBytes or not a valid cue sheet ends in
// kPlLoadError (one log line says why; a loaded sheet logs what it holds).
void plCueSheetLoadFile(PlCueSheet* sheet, PlBinder* binder, const char* path);
inline constexpr uint64_t kPlCueSheetMaxBytes = 64ull << 20;
int32_t plCueSheetStatus(const PlCueSheet* sheet);
const char* plCueSheetPath(const PlCueSheet* sheet);
// Its waveforms stream through the binder's package.
void plCueSheetSetStreamBinder(PlCueSheet* sheet, PlBinder* binder);
// Drops the loaded bytes; the sheet is idle again.
void plCueSheetRelease(PlCueSheet* sheet);

// --- packages ---

PlBinder* plBinderCreate();
// Unbinds what is still bound through it.
void plBinderDestroy(PlBinder* binder);
uint32_t plBindWorkSize(const PlBinder* binder, const char* path);
// Binds a package through the binder: a bind id, or -1 when the work is null
// or smaller than plBindWorkSize asks. The next server step reads its header
// and file tables; an absent or invalid package ends in kPlLoadError.
int32_t plBindPackage(PlBinder* binder, const char* path, void* work, uint32_t workSize);
// kPlLoadIdle for an id that names no bind.
int32_t plBindStatus(int32_t bindId);
void plUnbind(int32_t bindId);

// --- cue players ---

// Null without an audio object.
PlPlayer* plPlayerCreate(PlAudio* audio);
void plPlayerDestroy(PlPlayer* player);
void plPlayerSetCueName(PlPlayer* player, const char* name);
void plPlayerSetCueId(PlPlayer* player, int32_t id);
// A playback number above 0; -1 when nothing plays (no cue set, or no loaded
// sheet attached to the audio object holds the cue: the first that does, in
// attachment order, plays it). The start replaces the player's voice with
// one walked from the cue: preparing, playing at the next server step, ended
// once a one-shot's last sample was mixed; a loop plays until stopped. An
// element that is refused plays nothing. A paused player starts paused.
int32_t plPlayerStart(PlPlayer* player);
// Both stop the voice and clear the pause; there is no release to wait for.
void plPlayerStop(PlPlayer* player);
void plPlayerStopNow(PlPlayer* player);
void plPlayerPause(PlPlayer* player);
void plPlayerResume(PlPlayer* player);
bool plPlayerIsPaused(const PlPlayer* player);
// The voice's volume from now on (x the synths' volumes).
void plPlayerSetVolume(PlPlayer* player, float volume);
// A named float control of the sound ("Speed"), recorded and kept until the
// parameters are reset; a control never set reads 0. It does not change the
// sound.
void plPlayerSetControl(PlPlayer* player, const char* name, float value);
float plPlayerControl(const PlPlayer* player, const char* name);
// The two reset calls: parameters (volume 1, no controls), then the cue selection.
void plPlayerResetParams(PlPlayer* player);
void plPlayerResetCue(PlPlayer* player);
// kPlPlayer...; a paused player keeps its status.
int32_t plPlayerStatus(const PlPlayer* player);
// Hands the parameters set since the start to the playing voice.
void plPlayerUpdate(PlPlayer* player);

// What a test can read of a player.
struct PlPlayerInfo {
  uint32_t id = 0;  // the number the record names it by (0: no player)
  int32_t status = kPlPlayerStopped;
  bool paused = false;
  float volume = 1.0f;
  std::string cue;  // the name, "#<number>" for a cue by number, "" for none
};
PlPlayerInfo plPlayerInfo(const PlPlayer* player);

// --- record and scripts (tests) ---

// Record lines are "<operation> <object>[ <arguments>]", objects named by
// their number ("#12"). Every call that changes the kit is recorded; queries
// are not.
void plAudioRecordBegin();
std::vector<std::string> plAudioRecordEnd();
std::vector<std::string> plAudioRecordSnapshot();
// The lines from index `from` on (none when the record is shorter): a
// per-frame reader takes only what is new instead of a copy of everything.
std::vector<std::string> plAudioRecordSince(size_t from);
// "#<number>" of an object, as the record names it ("#0" for null).
std::string plAudioName(const void* object);

// The statuses a load of `path`, a bind of `path`, or a play of `cue` (a name,
// or "#<number>") reports: the first right after it begins, then one more per
// server step, the last one holding. A scripted load or bind never touches
// the file; a scripted cue needs no sheet and plays no sound. An empty list
// removes the script.
void plAudioScriptLoad(const std::string& path, std::vector<int32_t> statuses);
void plAudioScriptBind(const std::string& path, std::vector<int32_t> statuses);
void plAudioScriptCue(const std::string& cue, std::vector<int32_t> statuses);
void plAudioScriptClear();
// Seeds the engine's own generator, which the synths' random choices and
// probabilities draw from.
void plAudioSeedRandom(uint32_t seed);

// The number of a cue by name in the audio object's loaded sheets (first in
// attachment order), -1 when none holds it.
int64_t plAudioCueIdOf(const PlAudio* audio, const char* name);
