// The host callbacks a print-data plug-in hands the raster command generator (the MRF_
// functions): memory through the C library, the word-wise zero searches, the command stream
// appended to an open job file, and the microweave resources read whole from the plug-in's
// resource folder as "<folder>/MW/<prefix><number in lower-case hexadecimal>.bin".
#pragma once

#include "rcg/RcgHost.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace hl::rcg {

// Leading zero bytes: bytes up to a 4-byte boundary, then whole zero words, then bytes; the
// length when all are zero.
int32_t MRF_memsearch(const void* ptr, int32_t len);
// Trailing zero bytes, the same from the end backwards.
int32_t MRF_memrsearch(const void* ptr, int32_t len);
// Appends the bytes to the FILE* given as context: 1 when all were written, 0 otherwise (also
// for a null context: a send after the job file was closed reaches no stream).
int32_t MRF_SendData(void* context, const uint8_t* data, int32_t len, int32_t end_flag);
// Formats into a bounded buffer (a longer text is cut) and prints it to standard output.
void MRF_DebugLog(const char* format, ...);

// The resource context: the plug-in's resource folder, the resources it handed out and the
// plug-in's constant file-name prefix ("Ruf" for generation E, none for generation D).
struct MrfResourceFolder {
    std::filesystem::path folder;
    std::vector<std::vector<uint8_t>*> held;
    std::string prefix;
    ~MrfResourceFolder();
};
// The whole resource file, or null when the context is null or the file cannot be read (a
// regular file of at most 16 MiB; nothing else is read).
const uint8_t* MRF_GetResource(void* context, uint32_t number, size_t* length);
void MRF_FreeResource(void* context, const uint8_t* resource);

// The table with the MRF_ functions; send_context and resource_context as given.
IRACS_CALLBACK MRF_CallbackTable(std::FILE* job, MrfResourceFolder* resources);

} // namespace hl::rcg
