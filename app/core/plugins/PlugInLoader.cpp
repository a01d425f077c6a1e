#include "plugins/PlugInLoader.h"

#include "foundation/SafeFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <sys/stat.h>
#include <unistd.h>

namespace hl {

namespace fs = std::filesystem;

namespace {

// The ELF identity of this process. The dynamic loader only accepts shared objects of the
// process's own class, byte order and machine, and those are exactly what the compiler built this
// code for, so compile-time constants describe the running process without depending on /proc
// being mounted or on any I/O that could fail.
constexpr unsigned char kOwnElfClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
constexpr unsigned char kOwnElfData =
    __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB;
#if defined(__x86_64__)
constexpr uint16_t kOwnElfMachine = EM_X86_64;
#elif defined(__i386__)
constexpr uint16_t kOwnElfMachine = EM_386;
#elif defined(__aarch64__)
constexpr uint16_t kOwnElfMachine = EM_AARCH64;
#elif defined(__arm__)
constexpr uint16_t kOwnElfMachine = EM_ARM;
#elif defined(__riscv)
constexpr uint16_t kOwnElfMachine = EM_RISCV;
#elif defined(__powerpc64__)
constexpr uint16_t kOwnElfMachine = EM_PPC64;
#elif defined(__powerpc__)
constexpr uint16_t kOwnElfMachine = EM_PPC;
#elif defined(__s390__)
constexpr uint16_t kOwnElfMachine = EM_S390;
#elif defined(__mips__)
constexpr uint16_t kOwnElfMachine = EM_MIPS;
#elif defined(__loongarch__)
constexpr uint16_t kOwnElfMachine = EM_LOONGARCH;
#else
#error "Add this processor's ELF machine number (EM_*) here."
#endif

// e_machine sits at the same offset in 32- and 64-bit headers.
static_assert(offsetof(Elf32_Ehdr, e_machine) == offsetof(Elf64_Ehdr, e_machine));

enum class ElfCheck { Match, NoFile, Unusable, OtherProcessor };

// Reads the ELF header of a file and compares it with this process's identity.
ElfCheck CheckElfFile(const fs::path& file, std::string& why) {
    // O_NONBLOCK: opening a FIFO planted in place of the executable must not hang the start-up.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        why = "cannot open " + file.string() + ": " + std::strerror(errno);
        return errno == ENOENT || errno == ENOTDIR ? ElfCheck::NoFile : ElfCheck::Unusable;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        why = file.string() + " is not a regular file";
        return ElfCheck::NoFile;
    }
    // The header's room, or the whole of a shorter file: its length tells no ELF file from a
    // truncated header. A file that cannot be read so far counts as empty.
    std::uint8_t header[sizeof(Elf64_Ehdr)] = {};
    size_t got = std::min(sizeof header, static_cast<size_t>(std::max<off_t>(st.st_size, 0)));
    if (ReadAll(fd, std::span(header, got))) {
        got = 0;
    }
    ::close(fd);

    if (got < EI_NIDENT || std::memcmp(header, ELFMAG, SELFMAG) != 0) {
        why = file.string() + " is not an ELF file";
        return ElfCheck::Unusable;
    }
    const unsigned char elfClass = header[EI_CLASS];
    const unsigned char elfData = header[EI_DATA];
    if ((elfClass != ELFCLASS32 && elfClass != ELFCLASS64) ||
        (elfData != ELFDATA2LSB && elfData != ELFDATA2MSB)) {
        why = file.string() + " has an unknown ELF class or byte order";
        return ElfCheck::Unusable;
    }
    const size_t headerSize = elfClass == ELFCLASS64 ? sizeof(Elf64_Ehdr) : sizeof(Elf32_Ehdr);
    if (got < headerSize) {
        why = file.string() + " has a truncated ELF header";
        return ElfCheck::Unusable;
    }
    if (elfClass != kOwnElfClass || elfData != kOwnElfData) {
        why = file.string() + " is built for another word size or byte order";
        return ElfCheck::OtherProcessor;
    }
    // Same byte order as ours, so the field reads natively.
    uint16_t machine = 0;
    std::memcpy(&machine, header + offsetof(Elf64_Ehdr, e_machine), sizeof machine);
    if (machine != kOwnElfMachine) {
        why = file.string() + " is built for another processor (ELF machine " +
              std::to_string(machine) + ")";
        return ElfCheck::OtherProcessor;
    }
    return ElfCheck::Match;
}

// The bundle folder's own name, ignoring a trailing separator.
fs::path BundleFolderName(const fs::path& bundle) {
    return bundle.has_filename() ? bundle.filename() : bundle.parent_path().filename();
}

PlugInLoadResult Failure(PlugInLoadStatus status, std::string message) {
    PlugInLoadResult result;
    result.status = status;
    result.message = std::move(message);
    return result;
}

} // namespace

// Every plug-in loaded so far, by canonical bundle path. Entries are never removed and the
// libraries never closed, so the LoadedPlugIn objects handed out stay valid for the whole run.
class PlugInRegistry {
public:
    static PlugInRegistry& Instance() {
        // Never destroyed: plug-ins stay loaded, and hosts may still use them while other static
        // objects are being destroyed at exit.
        static auto* registry = new PlugInRegistry;
        return *registry;
    }

    PlugInLoadResult Load(const fs::path& bundle) {
        std::error_code ec;
        const fs::path canonical = bundle.empty() ? fs::path() : fs::canonical(bundle, ec);
        if (canonical.empty() || ec) {
            return Failure(PlugInLoadStatus::NoExecutable, "no bundle at " + bundle.string());
        }

        // Held for the whole load so that two threads loading one bundle get one object.
        const std::lock_guard lock(m_mutex);
        if (const auto found = m_loaded.find(canonical); found != m_loaded.end()) {
            PlugInLoadResult result;
            result.status = PlugInLoadStatus::Loaded;
            result.plugIn = found->second.get();
            return result;
        }

        const fs::path executable = BundleExecutablePath(canonical);
        if (executable.empty()) {
            return Failure(PlugInLoadStatus::NoExecutable,
                           canonical.string() + " is not named <Name>.bundle");
        }
        std::string why;
        switch (CheckElfFile(executable, why)) {
        case ElfCheck::Match:
            break;
        case ElfCheck::NoFile:
            return Failure(PlugInLoadStatus::NoExecutable, why);
        case ElfCheck::Unusable:
            return Failure(PlugInLoadStatus::CannotOpen, why);
        case ElfCheck::OtherProcessor:
            return Failure(PlugInLoadStatus::OtherProcessor, why);
        }

        ::dlerror();
        void* const handle = ::dlopen(executable.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            const char* const error = ::dlerror();
            return Failure(PlugInLoadStatus::CannotOpen,
                           error != nullptr ? error : "cannot load " + executable.string());
        }
        // From here on the library stays loaded, whatever the outcome.

        // A library file reached through a second bundle (a link to another bundle's library)
        // is the library already loaded from the first: its code finds its resources there, not
        // in this bundle, so it is not this bundle's plug-in.
        if (const auto other = m_bundleOfLibrary.find(handle); other != m_bundleOfLibrary.end()) {
            return Failure(PlugInLoadStatus::CannotOpen,
                           executable.string() + " is the library already loaded from " +
                               other->second.string());
        }

        void* const symbol = ::dlsym(handle, HL_PRINCIPAL_CLASS_SYMBOL);
        if (symbol == nullptr || !DefinedIn(symbol, handle)) {
            return Failure(PlugInLoadStatus::NoPrincipalClass,
                           executable.string() + " exports no " HL_PRINCIPAL_CLASS_SYMBOL);
        }
        const auto function = reinterpret_cast<HLPrincipalClassFunction>(symbol);
        const HLPrincipalClass* descriptor = nullptr;
        try {
            descriptor = function();
        } catch (...) {
            descriptor = nullptr;
        }
        if (!IsUsablePrincipalClass(descriptor)) {
            return Failure(PlugInLoadStatus::NoPrincipalClass,
                           executable.string() + " has no usable principal class");
        }

        std::unique_ptr<LoadedPlugIn> plugIn(new LoadedPlugIn);
        plugIn->m_bundlePath = canonical;
        plugIn->m_name = BundleFolderName(canonical).stem().string();
        plugIn->m_resourcesPath = canonical / "Resources";
        plugIn->m_className = descriptor->className;
        for (uint32_t i = 0; i < descriptor->protocolCount; ++i) {
            plugIn->m_protocols.emplace_back(descriptor->protocols[i].name,
                                             descriptor->protocols[i].version);
        }
        plugIn->m_create = descriptor->create;

        PlugInLoadResult result;
        result.status = PlugInLoadStatus::Loaded;
        result.plugIn = plugIn.get();
        m_loaded.emplace(canonical, std::move(plugIn));
        m_bundleOfLibrary.emplace(handle, canonical);
        return result;
    }

private:
    PlugInRegistry() = default;

    // dlsym on a handle also searches the library's dependencies; the principal class must be
    // the bundle's own, not one that a library it links against happens to export.
    static bool DefinedIn(void* symbol, void* handle) {
        link_map* own = nullptr;
        if (::dlinfo(handle, RTLD_DI_LINKMAP, &own) != 0 || own == nullptr) {
            return false;
        }
        Dl_info info{};
        link_map* definer = nullptr;
        if (::dladdr1(symbol, &info, reinterpret_cast<void**>(&definer), RTLD_DL_LINKMAP) == 0) {
            return false;
        }
        return definer == own;
    }

    std::mutex m_mutex;
    std::map<fs::path, std::unique_ptr<LoadedPlugIn>> m_loaded;
    // The bundle each loaded plug-in's library was loaded from, by its loader handle.
    std::map<void*, fs::path> m_bundleOfLibrary;
};

bool LoadedPlugIn::ConformsTo(std::string_view protocol, uint32_t version) const {
    return std::any_of(m_protocols.begin(), m_protocols.end(), [&](const auto& entry) {
        return entry.first == protocol && entry.second == version;
    });
}

void* LoadedPlugIn::CreateRaw(const char* protocolName) const noexcept {
    if (m_create == nullptr || protocolName == nullptr) {
        return nullptr;
    }
    try {
        return m_create(protocolName);
    } catch (...) {
        return nullptr;
    }
}

std::vector<fs::path> ListBundles(const fs::path& familyFolder) {
    std::vector<fs::path> bundles;
    std::error_code ec;
    fs::directory_iterator it(familyFolder, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const fs::path& path = it->path();
        std::error_code statusError;
        if (path.extension() == ".bundle" && it->is_directory(statusError)) {
            bundles.push_back(path);
        }
    }
    std::sort(bundles.begin(), bundles.end());
    return bundles;
}

fs::path FindBundle(const fs::path& familyFolder, std::string_view name) {
    if (!IsSafePathComponent(name)) {
        return {};
    }
    fs::path candidate = familyFolder / (std::string(name) + ".bundle");
    std::error_code ec;
    return fs::is_directory(candidate, ec) ? candidate : fs::path();
}

fs::path BundleExecutablePath(const fs::path& bundle) {
    const fs::path folderName = BundleFolderName(bundle);
    if (folderName.extension() != ".bundle" || folderName.stem().empty()) {
        return {};
    }
    const fs::path folder = bundle.has_filename() ? bundle : bundle.parent_path();
    return folder / (folderName.stem().string() + ".so");
}

bool IsBundleCurrentArchitecture(const fs::path& bundle) {
    const fs::path executable = BundleExecutablePath(bundle);
    std::string why;
    return !executable.empty() && CheckElfFile(executable, why) == ElfCheck::Match;
}

bool IsUsablePrincipalClass(const HLPrincipalClass* descriptor) {
    if (descriptor == nullptr ||
        descriptor->descriptorVersion != HL_PRINCIPAL_CLASS_DESCRIPTOR_VERSION ||
        descriptor->className == nullptr || descriptor->create == nullptr ||
        descriptor->protocolCount > HL_PRINCIPAL_CLASS_MAX_PROTOCOLS) {
        return false;
    }
    if (descriptor->protocolCount > 0 && descriptor->protocols == nullptr) {
        return false;
    }
    for (uint32_t i = 0; i < descriptor->protocolCount; ++i) {
        if (descriptor->protocols[i].name == nullptr) {
            return false;
        }
    }
    return true;
}

PlugInLoadResult LoadPlugInBundle(const fs::path& bundle) {
    try {
        return PlugInRegistry::Instance().Load(bundle);
    } catch (const std::exception& e) {
        // Only resource exhaustion gets here (allocation of names and entries).
        return Failure(PlugInLoadStatus::CannotOpen, e.what());
    }
}

} // namespace hl
