#pragma once

// Lets code inside a plug-in find its own bundle folder from its own address, wherever the host
// loaded it from.

#include <filesystem>

namespace hl {

// The bundle folder of the shared object that contains addressInsideMe (the address of any
// function or static object of the calling plug-in): the folder holding <Name>.so when that
// folder is named <Name>.bundle. Empty when the address belongs to no loaded object or the object
// is not inside a bundle folder.
std::filesystem::path OwnBundlePath(const void* addressInsideMe);

// OwnBundlePath(addressInsideMe)/Resources, or empty when there is no bundle.
std::filesystem::path OwnResourcesPath(const void* addressInsideMe);

} // namespace hl
