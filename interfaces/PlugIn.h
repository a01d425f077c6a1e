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
