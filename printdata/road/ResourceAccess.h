// How the imaging engine pulls the numbered halftone resource files of a job. The engine link
// stores the job's template (a folder and a file-name pattern with one "%3.3d") with
// SetResourcePath; during its set-up the engine asks for one resource at a time with
// MrhtGetResource and gives the bytes back with MrhtFreeResource.
//
// Only the file name is formatted from the number, never the folder: with the pattern
// "Nob%3.3d.bin", number 7 is "Nob007.bin" and 1234 "Nob1234.bin", joined to the folder. The
// file is read whole and must be a regular file.
//
// The template is module state of the plug-in (one job at a time); it keeps the last job's value.
// Every plug-in links its own copy of the road, so each keeps its own template.
#pragma once

#include "road/EngineLink.h"

#include <cstddef>
#include <cstdint>

namespace hl::road {

// One resource file's bytes and their count. A zero-byte file gives a valid (non-null) buffer
// of length 0; a failure gives {null, 0}, with `noMemory` set when it was for want of memory
// (the file is there, but its bytes could not be held).
struct MrhtResource {
    uint8_t* data = nullptr;
    size_t length = 0;
    bool noMemory = false;

    explicit operator bool() const { return data != nullptr; }
};

// Stores the template every later MrhtGetResource formats its file names from.
void SetResourcePath(const ResourceTemplate& resources);
// The stored template (empty until the first SetResourcePath).
ResourceTemplate ResourcePath();

// The whole file of resource `number` in a new buffer that belongs to the caller until it hands
// it to MrhtFreeResource. {null, 0} for a null context, a negative number, no template yet (the
// file system is not touched for these), a missing, unreadable or non-regular file, or no memory
// (noMemory set); nothing then stays open or allocated. The context is opaque and must only be non-null.
MrhtResource MrhtGetResource(const void* context, int32_t number);
// Releases a buffer MrhtGetResource returned; null data is ignored.
void MrhtFreeResource(const void* context, MrhtResource resource);

} // namespace hl::road
