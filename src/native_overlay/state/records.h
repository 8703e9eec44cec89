// The overlay view-model: the NativeOverlayState record tree that the page sends and the native
// overlay draws. Its records, enumerations, limits and check steps are generated from
// config/overlay-view-model.json (npm run contracts in web/), from which the page's types come
// too; each record's field list gives the struct's members, their order, and the object and
// array forms of reading.
#pragma once

#include "native_overlay/state/view_model.generated.h"
