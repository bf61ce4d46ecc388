// Inside the audio kit: the record, object names, and what the device
// backend provides to the output.
#pragma once
#include <cstdint>
#include <string>

#include "platform/plAudio.h"

// Appends a line while a test records.
void plAudioRecord(const std::string& line);
bool plAudioRecording();
// Gives an object its number (names it in the record) / forgets it.
void plAudioNameObject(const void* object);
void plAudioForgetObject(const void* object);

// The real device, opened only by the Sdl engine.
struct PlAudioDevice;
using PlAudioFill = void (*)(void* owner, float* out, uint32_t frames);
// Null when the device cannot be opened. fill runs on the device's thread
// while the device is started, interleaved float frames.
PlAudioDevice* plAudioDeviceOpen(const PlAudioRendererConfig& format, PlAudioFill fill, void* owner);
void plAudioDeviceStart(PlAudioDevice* device, bool on);
// True once the system has dropped the device.
bool plAudioDeviceLost(const PlAudioDevice* device);
// Stops the device; fill is not running when this returns.
void plAudioDeviceClose(PlAudioDevice* device);
// Ends the device layer (after the last device closed).
void plAudioDeviceLayerTerm();
