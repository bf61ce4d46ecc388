// The dash panels' boost factor, 1.0 unless a cut-scene script changes it
// (at most 5.0 then). No dash panel reads it yet.
#pragma once

extern float gmGmkDashFactor;
