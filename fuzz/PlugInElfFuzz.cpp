// Before it loads a plug-in, the host reads the ELF header of the bundle's executable to skip
// a library built for another processor. Whatever the file holds (any length, any header),
// the check must neither crash nor read past the file, and must accept only what matches this
// process: an ELF header of our word size, byte order and processor.
#include "FuzzScratch.h"
#include "plugins/PlugInLoader.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <elf.h>
#include <span>

namespace {

std::filesystem::path g_bundle;

// The identity of an x86-64 Linux process, read independently of the loader.
bool MatchesThisProcess(const std::uint8_t* data, std::size_t size) {
    Elf64_Ehdr own{};
    if (size < sizeof own) {
        return false;
    }
    std::memcpy(&own, data, sizeof own);
    return std::memcmp(own.e_ident, ELFMAG, SELFMAG) == 0 && own.e_ident[EI_CLASS] == ELFCLASS64 &&
           own.e_ident[EI_DATA] == ELFDATA2LSB && own.e_machine == EM_X86_64;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_bundle = hl::fuzz::MakeScratchFolder("fuzz-elf") / "Probe.bundle";
    std::filesystem::create_directories(g_bundle);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    hl::fuzz::WriteScratchFile(g_bundle / "Probe.so", std::span(data, size));
    const bool accepted = hl::IsBundleCurrentArchitecture(g_bundle);
#if defined(__x86_64__)
    if (accepted != MatchesThisProcess(data, size)) {
        std::abort();
    }
#else
    (void)accepted;
#endif
    return 0;
}
