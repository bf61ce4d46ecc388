// Stand-ins for the front end's services that the layout kit calls through
// DM_KIT_HOOKS. The front end built later replaces this file.
#pragma once

struct DM_KIT_HOOKS;

// Fills the front end's slots of the kit's hooks.
void dmFrontKitHooksFill(DM_KIT_HOOKS* hooks);
