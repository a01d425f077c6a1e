// The shared library exports its C interface only: every C++ name of the core stays hidden.
#include "support/TestSupport.h"

#include <algorithm>
#include <cstring>
#include <dlfcn.h>
#include <elf.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// The names of the symbols that the library's dynamic symbol table defines.
std::vector<std::string> DefinedDynamicSymbols(const std::vector<std::uint8_t>& file) {
    std::vector<std::string> names;
    Elf64_Ehdr header;
    // A file too short for a header records a test failure and returns no names. The caller
    // carries on, because ADD_FAILURE does not stop the test.
    if (file.size() < sizeof header) {
        ADD_FAILURE() << "not an ELF file";
        return names;
    }
    // Structures are copied out of the byte buffer, here and below, because a cast pointer into it
    // might not be aligned for them.
    std::memcpy(&header, file.data(), sizeof header);
    // Finds a section header by its index, stepping by the entry size that the file itself states.
    auto section = [&](std::size_t index) {
        Elf64_Shdr s;
        std::memcpy(&s, file.data() + header.e_shoff + index * header.e_shentsize, sizeof s);
        return s;
    };
    for (std::size_t i = 0; i < header.e_shnum; ++i) {
        const Elf64_Shdr table = section(i);
        if (table.sh_type != SHT_DYNSYM) {
            continue;
        }
        // In a symbol table header, sh_link is the index of the string table that holds its names.
        const Elf64_Shdr strings = section(table.sh_link);
        for (std::size_t offset = 0; offset + sizeof(Elf64_Sym) <= table.sh_size;
             offset += sizeof(Elf64_Sym)) {
            Elf64_Sym symbol;
            std::memcpy(&symbol, file.data() + table.sh_offset + offset, sizeof symbol);
            // Undefined entries are imports from other libraries, and a name offset of 0 means
            // that the symbol has no name. Neither counts as an export.
            if (symbol.st_shndx != SHN_UNDEF && symbol.st_name != 0) {
                names.emplace_back(reinterpret_cast<const char*>(file.data() + strings.sh_offset +
                                                                 symbol.st_name));
            }
        }
    }
    return names;
}

TEST(GaugeLibLibrary, ExportsNothingButItsCInterface) {
    const std::vector<std::uint8_t> file = hl::test::ReadFileBytes(HL_GAUGELIB_SO);
    for (const std::string& name : DefinedDynamicSymbols(file)) {
        // rfind with position 0 can match only at the start, so this is a prefix test: "IC_SetCSV"
        // gives 0, while a name with "IC_" further in gives npos.
        EXPECT_EQ(name.rfind("IC_", 0), 0u) << name << " is exported";
    }
}

TEST(GaugeLibLibrary, ExportsTheThirteenFunctions) {
    const std::vector<std::string> names = DefinedDynamicSymbols(hl::test::ReadFileBytes(HL_GAUGELIB_SO));
    for (const char* name :
         {"IC_GetAllPorts", "IC_GetDeviceInfo", "IC_Connect", "IC_IsConnected",
          "IC_TriggerSingleMeasurement", "IC_CancelMeasurement", "IC_SetCSV",
          "IC_TriggerChartMeasurement", "IC_GetResultIT8", "IC_DeleteCSV", "IC_SetOption",
          "IC_GetOption", "IC_CleanUp"}) {
        EXPECT_EQ(std::count(names.begin(), names.end(), name), 1) << name;
    }
    // Each listed name occurs once and the total is 13, so together the checks leave no room for
    // an extra export.
    EXPECT_EQ(names.size(), 13u);
    // RTLD_NOW resolves the undefined symbols during the load, so a missing one shows up here and
    // not at a later call. RTLD_LOCAL keeps the library's names out of the lookups of libraries
    // loaded later.
    void* library = ::dlopen(HL_GAUGELIB_SO, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << ::dlerror();
    auto isConnected = reinterpret_cast<int (*)()>(::dlsym(library, "IC_IsConnected"));
    ASSERT_NE(isConnected, nullptr);
    EXPECT_EQ(isConnected(), 2) << "no instrument before a connect";
    auto version = reinterpret_cast<const char* (*)(const char*)>(::dlsym(library, "IC_GetDeviceInfo"));
    EXPECT_STREQ(version("SDKVersion"), "2.10");
}

TEST(GaugeLibLibrary, LoadsWithItsOwnCopyOfTheCore) {
    void* library = ::dlopen(HL_GAUGELIB_SO, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << ::dlerror();
    // These are mangled C++ names. A lookup through the handle covers the library and its
    // dependencies, so null means that none of them exports the name.
    EXPECT_EQ(::dlsym(library, "_ZN9Utilities13StringCounterEv"), nullptr);
    EXPECT_EQ(::dlsym(library, "_ZN9Utilities13NamingService8InstanceEv"), nullptr);
    // Plug-ins are never unloaded; neither is this library.
}

} // namespace
