#pragma once

// Loading of plug-in bundles for the application's plug-in hosts.
//
// A bundle is a folder `<Name>.bundle` holding its executable `<Name>.so` and optionally a
// `Resources/` folder. A plug-ins family folder (for example PlugIns/Printer) holds bundles.
// Loaded plug-ins stay loaded for the life of the process; loading the same bundle again answers
// the same LoadedPlugIn. None of these functions throws for an ordinary failure (missing or
// foreign files, unreadable folders, a plug-in without a usable principal class).

#include "interfaces/PlugIn.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace hl {

enum class PlugInLoadStatus {
    Loaded,
    NoExecutable,     // no bundle folder, or no regular file <Name>.so in it
    OtherProcessor,   // the executable is built for another processor or word size
    CannotOpen,       // not a usable ELF file, the dynamic loader refused it, or it is the
                      // library of another bundle already loaded (a link to it)
    NoPrincipalClass, // no exported principal class, or its descriptor is unusable
};

class PlugInRegistry;

// A plug-in whose code is loaded and whose principal class was found and checked.
class LoadedPlugIn {
public:
    LoadedPlugIn(const LoadedPlugIn&) = delete;
    LoadedPlugIn& operator=(const LoadedPlugIn&) = delete;

    // Absolute, canonical path of the bundle folder.
    const std::filesystem::path& BundlePath() const { return m_bundlePath; }
    // The bundle's name: its folder name without ".bundle".
    const std::string& Name() const { return m_name; }
    // BundlePath()/Resources (whether or not the bundle has one).
    const std::filesystem::path& ResourcesPath() const { return m_resourcesPath; }
    const std::string& ClassName() const { return m_className; }

    // Whether the principal class lists the protocol with exactly this version word.
    bool ConformsTo(std::string_view protocol, uint32_t version) const;

    // Asks the principal class for an instance for the named protocol, without checking
    // conformance first; null when it makes none. Prefer CreateInstance<P>().
    void* CreateRaw(const char* protocolName) const noexcept;

private:
    friend class PlugInRegistry;
    LoadedPlugIn() = default;

    std::filesystem::path m_bundlePath;
    std::string m_name;
    std::filesystem::path m_resourcesPath;
    std::string m_className;
    std::vector<std::pair<std::string, uint32_t>> m_protocols;
    void* (*m_create)(const char*) = nullptr;
};

struct PlugInLoadResult {
    PlugInLoadStatus status = PlugInLoadStatus::NoExecutable;
    const LoadedPlugIn* plugIn = nullptr; // set when status is Loaded; lives as long as the process
    std::string message;                  // what went wrong (the dynamic loader's text included)
};

// The bundles (folders named "*.bundle") of a plug-ins family folder, sorted by name. Empty when
// the folder is missing or unreadable.
std::vector<std::filesystem::path> ListBundles(const std::filesystem::path& familyFolder);

// familyFolder/<name>.bundle when that folder exists; empty when it does not, or when the name is
// not a plain file name (empty, ".", "..", or containing "/").
std::filesystem::path FindBundle(const std::filesystem::path& familyFolder, std::string_view name);

// bundle/<Name>.so for a bundle folder named <Name>.bundle; empty for any other folder name.
std::filesystem::path BundleExecutablePath(const std::filesystem::path& bundle);

// Whether the bundle's executable is a regular ELF file built for the processor, word size and
// byte order of this process. False on every failure (missing, unreadable, short, not ELF).
bool IsBundleCurrentArchitecture(const std::filesystem::path& bundle);

// Whether a principal-class descriptor is one this host can use: known descriptor version, class
// name and factory present, protocol list present when not empty, within bounds and with names.
bool IsUsablePrincipalClass(const HLPrincipalClass* descriptor);

// Loads a bundle's code and takes its principal class (see PlugInLoadStatus). Thread-safe.
PlugInLoadResult LoadPlugInBundle(const std::filesystem::path& bundle);

// A new instance of the plug-in's principal class for protocol P, or null when the class does
// not conform to P (name and version) or makes no instance. The caller owns the instance.
template <class P>
P* CreateInstance(const LoadedPlugIn& plugIn) {
    if (!plugIn.ConformsTo(P::kProtocolName, P::kProtocolVersion)) {
        return nullptr;
    }
    return static_cast<P*>(plugIn.CreateRaw(P::kProtocolName));
}

} // namespace hl
