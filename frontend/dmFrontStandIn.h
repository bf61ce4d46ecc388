// Stand-ins for the front end's services that the layout kit calls through
// DM_KIT_HOOKS: the title sound holder, the world map's start after the save
// scene and the played flags of the stages. The front end built later
// replaces this file.
#pragma once
#include <cstdint>

struct DM_KIT_HOOKS;

// Stage numbers 0 to 35.
constexpr int kDmPlayedStageCount = 36;
// One flag per stage number: the next-stage scene sets them, the world map
// and the main menu read them.
extern int32_t gmPlayedStages[kDmPlayedStageCount];

// Starts the world map after the save scene; in online play the sequence
// goes to the online session start (entry 16) instead. Until the world map
// exists it ends the save scene's entry with exit code 0 (the game), as the
// sequencer's placeholder scenes do.
void dmWorldMapStart();

// Fills the front end's slots of the kit's hooks.
void dmFrontKitHooksFill(DM_KIT_HOOKS* hooks);
