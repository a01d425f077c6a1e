#pragma once

// The one thing every plug-in exports: its principal class.
//
// A plug-in bundle is a folder `<Name>.bundle` holding the shared object `<Name>.so` (and
// optionally `Resources/`). The shared object is built with hidden visibility and exports exactly
// one function, HL_PRINCIPAL_CLASS_SYMBOL, which answers a descriptor of its principal class:
// the class name, the protocols (name and version word) the class conforms to, and a factory.
//
// Each protocol is a C++ abstract class in interfaces/ that carries
//     static constexpr const char* kProtocolName;
//     static constexpr uint32_t kProtocolVersion;
// The factory answers a new instance as a pointer to the abstract class of the protocol asked
// for, converted to void* (so the host converts it back with static_cast to that same class),
// or a null pointer when it does not make instances for that protocol. Ownership passes to the
// caller, who destroys the instance through the protocol's virtual destructor. The factory never
// throws; nothing is thrown across the plug-in boundary.
//
// The layout of these records is fixed: it is shared between separately built modules. Change
// it only together with HL_PRINCIPAL_CLASS_DESCRIPTOR_VERSION.

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Current value of HLPrincipalClass::descriptorVersion.
#define HL_PRINCIPAL_CLASS_DESCRIPTOR_VERSION 1u

// Upper bound of HLPrincipalClass::protocolCount that a host accepts.
#define HL_PRINCIPAL_CLASS_MAX_PROTOCOLS 64u

// Name of the exported function that answers the principal class.
#define HL_PRINCIPAL_CLASS_SYMBOL "HLGetPrincipalClass"

struct HLProtocolConformance {
    const char* name; // protocol name (the abstract class's kProtocolName)
    uint32_t version; // protocol version word (the abstract class's kProtocolVersion)
};

struct HLPrincipalClass {
    uint32_t descriptorVersion; // HL_PRINCIPAL_CLASS_DESCRIPTOR_VERSION
    const char* className;
    const struct HLProtocolConformance* protocols; // protocolCount entries
    uint32_t protocolCount;
    // New instance for the named protocol (see above), or null. Never throws.
    void* (*create)(const char* protocolName);
};

typedef const struct HLPrincipalClass* (*HLPrincipalClassFunction)(void);

#ifdef __cplusplus
} // extern "C"

static_assert(offsetof(HLProtocolConformance, name) == 0);
static_assert(offsetof(HLPrincipalClass, descriptorVersion) == 0);
static_assert(offsetof(HLPrincipalClass, className) == alignof(const char*));
#endif

// Visibility of the one exported symbol of a plug-in built with -fvisibility=hidden.
#define HL_PLUGIN_EXPORT __attribute__((visibility("default")))

#ifdef __cplusplus
#define HL_PLUGIN_EXTERN_C extern "C"
#else
#define HL_PLUGIN_EXTERN_C
#endif

// Defines the exported principal-class function of a plug-in. Use once per plug-in, at namespace
// scope, with a static HLPrincipalClass object:
//     HL_EXPORT_PRINCIPAL_CLASS(kPrincipalClass)
#define HL_EXPORT_PRINCIPAL_CLASS(descriptor)                                                      \
    HL_PLUGIN_EXTERN_C HL_PLUGIN_EXPORT const struct HLPrincipalClass* HLGetPrincipalClass(void);  \
    HL_PLUGIN_EXTERN_C HL_PLUGIN_EXPORT const struct HLPrincipalClass* HLGetPrincipalClass(void) { \
        return &(descriptor);                                                                      \
    }

#ifdef __cplusplus
#include <array>
#include <cstring>
#include <type_traits>
#include <utility>

namespace hl::plugin {

// Runs fn and answers its result; any exception becomes failCode. Every entry of a plug-in
// goes through this, so nothing is thrown across the plug-in boundary.
template <typename Fn, typename Result = std::invoke_result_t<Fn&>>
Result CatchAll(Fn&& fn, Result failCode) noexcept {
    try {
        return fn();
    } catch (...) {
        return failCode;
    }
}

// One protocol of a principal class and the class its factory makes for it (Impl = void: the
// protocol is listed, but no instances are made for it). Version is the word listed, normally
// the protocol's own.
template <typename Protocol, typename Impl, uint32_t Version = Protocol::kProtocolVersion>
struct Serves {
    using ProtocolType = Protocol;
    using ImplType = Impl;
    static constexpr HLProtocolConformance kConformance{Protocol::kProtocolName, Version};
};

// The descriptor of a principal class that serves the protocols listed, in that order (a
// plug-in normally writes HL_PRINCIPAL_CLASS below).
// The factory makes the Impl of the protocol asked for (default-constructed, answered as a
// pointer to the protocol's class); null for an unknown or null name, or when making throws.
template <typename... Entries>
class PrincipalClass {
public:
    static constexpr std::array<HLProtocolConformance, sizeof...(Entries)> kProtocols{
        Entries::kConformance...};

    static void* create(const char* protocolName) noexcept {
        if (protocolName == nullptr) {
            return nullptr;
        }
        return CatchAll(
            [&]() -> void* {
                void* made = nullptr;
                (void)((made = make<Entries>(protocolName), made != nullptr) || ...);
                return made;
            },
            static_cast<void*>(nullptr));
    }

    static constexpr HLPrincipalClass descriptor(const char* className) {
        return {HL_PRINCIPAL_CLASS_DESCRIPTOR_VERSION, className,
                kProtocols.empty() ? nullptr : kProtocols.data(),
                static_cast<uint32_t>(kProtocols.size()), &create};
    }

private:
    template <typename Entry>
    static void* make(const char* protocolName) {
        using Protocol = typename Entry::ProtocolType;
        using Impl = typename Entry::ImplType;
        if constexpr (std::is_void_v<Impl>) {
            return nullptr;
        } else {
            if (std::strcmp(protocolName, Protocol::kProtocolName) != 0) {
                return nullptr;
            }
            return static_cast<Protocol*>(new Impl());
        }
    }
};

// The descriptor of a principal class with a factory of its own: the protocols are counted here.
template <std::size_t N>
constexpr HLPrincipalClass MakePrincipalClass(const char* className,
                                              const HLProtocolConformance (&protocols)[N],
                                              void* (*create)(const char*)) {
    return {HL_PRINCIPAL_CLASS_DESCRIPTOR_VERSION, className, protocols, static_cast<uint32_t>(N),
            create};
}

} // namespace hl::plugin

// The principal class of a plug-in and its exported function, at namespace scope, once:
//     HL_PRINCIPAL_CLASS("MyEngine", hl::plugin::Serves<hl::HTMWProtocol, MyEngine>)
#define HL_PRINCIPAL_CLASS(className, ...)                                                         \
    namespace {                                                                                    \
    constinit const HLPrincipalClass kHlPrincipalClass =                                           \
        ::hl::plugin::PrincipalClass<__VA_ARGS__>::descriptor(className);                          \
    }                                                                                              \
    HL_EXPORT_PRINCIPAL_CLASS(kHlPrincipalClass)
#endif
