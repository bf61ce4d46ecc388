// The save scene (sequence entry 5) between a finished stage and the world
// map: it shows pending announcements, saves when the save data changed, and
// starts the world map, which takes over the sequence from there.
#pragma once

// Create function of sequence entry 5 (args not used): makes the scene
// object, bound to the task "Save" (priority 0).
void dmSaveScene(void* args);
