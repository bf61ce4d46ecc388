// The class names the script services answer FindService with. Services
// compare names by pointer, not by text: a caller passes one of these very
// constants, and a copy of the text finds nothing. One constant per name.
#pragma once

namespace er::script {

inline constexpr char kServiceActionName[] = "er::script::CServiceAction";
inline constexpr char kServiceEffectName[] = "er::script::CServiceEffect";
inline constexpr char kServiceFileName[] = "er::script::CServiceFile";
inline constexpr char kServiceModelName[] = "er::script::CServiceModel";
inline constexpr char kServiceSoundName[] = "er::script::CServiceSound";
inline constexpr char kServiceTextureName[] = "er::script::CServiceTexture";
inline constexpr char kGameServiceEffectName[] = "gm::script::CServiceEffect";
inline constexpr char kGameServiceEventName[] = "gm::script::CServiceEvent";
inline constexpr char kGameServiceGameMainName[] = "gm::script::CServiceGameMain";
inline constexpr char kGameServiceModelName[] = "gm::script::CServiceModel";

}  // namespace er::script
