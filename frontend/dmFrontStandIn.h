// The front end's services that the layout kit calls through DM_KIT_HOOKS
// (the title sound holder, the world map's start after the save scene and
// the preload kinds of the title, the option screens and the staff roll are
// theirs; the main menu is a stand-in until it is built), and the played flags of the stages.
#pragma once
#include <cstdint>

struct DM_KIT_HOOKS;
struct DM_PRELOAD_KIND;

// Stage numbers 0 to 35.
constexpr int kDmPlayedStageCount = 36;
// One flag per stage number: the next-stage scene sets them, the world map
// and the main menu read them.
extern int32_t gmPlayedStages[kDmPlayedStageCount];

// The main menu's start row, taken once the preloader has released
// everything it held (the title's resources), until the menu is built: the
// start word (the low ten bits of the main player's save header) becomes the
// stage-start life count, stage 0's start record is applied, then exit 4
// (save step and world map) when stage 1 is open for the main player, else
// the opening cut-scene (successor 1) of a new game.
void dmMainMenuStartGame();
// Installs the title as sequence entry 3's scene and the main menu
// stand-in as entry 4's.
void dmFrontScenesInstall();

// The descriptor of a front-end screen's preload kind: the title (6), help
// and options (8), manual (9), settings (10), controls (12) and the staff
// roll's files (13); 0 for the kinds of screens not built yet.
int dmFrontPreloadDescribe(int kind, DM_PRELOAD_KIND* out);
// Fills the front end's slots of the kit's hooks.
void dmFrontKitHooksFill(DM_KIT_HOOKS* hooks);
