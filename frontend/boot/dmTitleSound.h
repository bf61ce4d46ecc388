// The title sound holder: one sound-bank object (ui/dmSoundBank.h) with the
// front end's effect cue sheet, the title music's cue sheet and its stream
// package. It is preloader kind 3; the title screen plays the title music on
// it and every front-end screen plays its cues ("Ok", "Cancel", "Cursol",
// "Window") through dmTitleSoundPlay.
//
// A cue sheet that cannot be loaded leaves the holder silent: the kind
// counts as ready without it (one debug line) and nothing is played.
#pragma once
#include <cstdint>

class dmSoundBank;
struct GS_MUSIC_PAUSE_HOOKS;

inline constexpr const char* kDmTitleEffectSheet = "SOUND/VI2_SND_FX_Z1.CSB";
inline constexpr const char* kDmTitleMusicSheet = "SOUND/VIVAZIV_SNG01.CSB";
inline constexpr const char* kDmTitleMusicPackage = "SOUND/VIVAZIV_SNG01.CPK";
inline constexpr const char* kDmTitleMusicCue = "vi2_sng_title";

// Sound effects on (1 at start): the front-end cues play only while it is set.
extern uint32_t dmSoundEffectsOn;
// 1 while the title music was started by the title (or the main menu or the
// staff roll) and not stopped.
extern uint32_t dmTitleMusicFlag;

// The holder, null when it does not exist.
dmSoundBank* dmTitleSoundHolder();
// 1 when the holder exists and reports itself loaded.
int dmTitleSoundLoaded();

// Kind 3: make the holder and step its load unless loaded; ready when it is
// loaded (or its load failed); release steps the release and deletes the
// holder once released; gone when there is none.
void dmTitleSoundLoad();
int dmTitleSoundReady();
void dmTitleSoundRelease();
int dmTitleSoundGone();

// Plays a cue on the holder's own cue player while sound effects are on and
// the holder is loaded.
void dmTitleSoundPlay(const char* cue);
// The title music on the holder's bank slot (fade-in 0) when loaded; sets
// the title-music flag.
void dmTitleMusicPlay();
// Another music cue of the same sheet the same way (the staff roll's).
void dmTitleMusicPlayCue(const char* cue);
// Clears the flag and stops the music over `frames` when loaded.
void dmTitleMusicStop(int32_t frames);

// The title's slots of the focus hooks: the title music pauses while the
// window is moved or sized.
void dmTitleMusicPauseHooksFill(GS_MUSIC_PAUSE_HOOKS* hooks);
