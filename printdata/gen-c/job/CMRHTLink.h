// The engine link of the generation-C plug-ins: the road's link over the MrhtInit engine front
// (road/MrhtLink.h), with the engine interface and the resource access it runs on
// (road/EngineInterface.h, road/ResourceAccess.h) under this generation's names.
#pragma once

#include "road/EngineInterface.h"
#include "road/MrhtLink.h"
#include "road/ResourceAccess.h"

namespace hl::genC {

// This layer is written on the shared job road.
using namespace road;

using pd::PdCode;
using enum pd::PdCode;

using CMRHTLink = road::MrhtLink;

} // namespace hl::genC
