// The front end's services that the layout kit calls through DM_KIT_HOOKS
// (the title sound holder, the screens' preload kinds, the played flags of
// the stages, the world map's start after the save scene) and its scenes of
// the sequencer.
#pragma once
#include <cstdint>

struct DM_KIT_HOOKS;
struct DM_PRELOAD_KIND;

// Installs the front end's scenes in the sequencer's entries: the maker
// logo, the title, the main menu (in both its forms), the product and rating
// logos, the language and boot notices and the legal warning.
void dmFrontScenesInstall();

// The descriptor of a front-end screen's preload kind: the title (6), the
// main menu (7), help and options (8), manual (9), settings (10), controls
// (12), the staff roll's files (13), the maker logo (14), the product logo
// (15), the rating logo (16) and the warning (18); 0 for the others.
int dmFrontPreloadDescribe(int kind, DM_PRELOAD_KIND* out);
// Fills the front end's slots of the kit's hooks.
void dmFrontKitHooksFill(DM_KIT_HOOKS* hooks);
