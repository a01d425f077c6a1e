// GaugeLib's component model: components made by name at run time.
//
// - Components (`Component`) know the creator that made them.
// - Creators (`ComponentCreatorNormal<T>`): one static object per component class, registered
//   with the factory when the library loads; each describes its class (a descriptor: a map
//   with "name", "version" "$Revision: 1.7 $" and "category") and counts its live instances.
// - The factory (`ComponentFactory`): the creators linked into the library, by name.
// - The naming service (`NamingService`): name -> loader; the one loader of this build,
//   `LocalLoader`, forwards to the factory.
// Callers use `Resolve<T>(name)`: a new component of that name viewed as T, or empty.
//
// Behaviours kept on purpose:
// - The first creator registered under a name wins; a later one is ignored without an error. A
//   descriptor without "name" is refused and the creator stays unregistered (no error at load).
// - When two loaders offer one name, the registered one is replaced only when both versions
//   split at blanks into exactly three tokens and the middle token of the registered version,
//   read as a decimal number, is less than the new one's: "1.10" reads as 1.1 and loses to
//   "1.7"; a token that is not a number reads as 0; equal versions keep the first.
// - An unknown name resolves to an empty pointer, without an error.
// - A translation (`LanguageServiceInterface::GetTranslation`) without a "LanguageService"
//   component answers its key; none is part of this library.
//
// Process-wide state: the factory and the naming service are reached only through their
// `Instance` operations, whose slots are function-local statics, so a creator registering from
// any module's static initialisation finds the factory whatever the order of initialisation.
// The naming service is made on first use and released at process exit; after that it cannot
// be made again: `Instance` (and so `Resolve`) throws ExceptionNamingService "Can't recreate
// instance of NamingService". The factory can be made again after `ReleaseInstance`, empty.
// No locks: one thread at a time.
#pragma once

#include "gaugelib/Utilities/Anything.h"
#include "gaugelib/Utilities/Containers.h"
#include "gaugelib/Utilities/SmartPointer.h"
#include "gaugelib/Utilities/String.h"

#include <cstdint>
#include <typeinfo>

namespace Utilities {

using ComponentDescriptor = Map<String, Anything>;

class ComponentCreatorBase;

class ComponentBase {
public:
    virtual ~ComponentBase() = default;
    virtual void Invariant() const = 0;
};

class Component : public ComponentBase {
public:
    Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;
    // Tells the creator (when there is one) that its instance is gone.
    ~Component() override;
    void Invariant() const override {}
    // Deletes the component; the smart pointer's last owner calls it.
    virtual void Destroy();
    virtual bool PrepareForUnload() { return false; }

    void SetComponentCreator(ComponentCreatorBase& creator) { m_creator = &creator; }

private:
    ComponentCreatorBase* m_creator = nullptr;
};

class ComponentCreatorBase {
public:
    virtual ~ComponentCreatorBase() = default;
    virtual void Invariant() const {}
    virtual Diagnostics::String GetValueString() const = 0;
    virtual ComponentDescriptor GetDescriptor() const = 0;
    virtual void CreateComponent(SmartPointer<Component>* component) = 0;
    virtual std::int32_t DecrementInstanceCounter() = 0;
    virtual std::int32_t GetInstanceCount() const = 0;
    virtual bool PrepareForUnload() = 0;
};

class ComponentFactory {
public:
    static ComponentFactory& Instance();
    static void ReleaseInstance();

    // Throws ExceptionComponentFactory "Component descriptor doesn't contain the name
    // atttribute" (sic) for a descriptor without "name"; a second creator of a name is ignored.
    void RegisterComponentCreator(ComponentCreatorBase& creator);
    // A new component of the name into *component; an unknown name leaves it unchanged.
    void Resolve(const String& name, SmartPointer<Component>* component);
    const List<ComponentDescriptor>& GetComponentDescriptors() const { return m_descriptors; }
    void PrepareForUnload();

private:
    ComponentFactory() = default;

    Map<String, ComponentCreatorBase*> m_creators;
    List<ComponentDescriptor> m_descriptors;
};

// T offers `static ComponentDescriptor GetDescriptor()` and a default constructor.
template <typename T>
class ComponentCreatorNormal : public ComponentCreatorBase {
public:
    ComponentCreatorNormal() {
        try {
            ComponentFactory::Instance().RegisterComponentCreator(*this);
        } catch (...) {
            // Not registered: the component cannot be resolved, and loading goes on.
        }
    }

    ComponentDescriptor GetDescriptor() const override { return T::GetDescriptor(); }

    void CreateComponent(SmartPointer<Component>* component) override {
        T* made = new T();
        *component = SmartPointer<Component>(made);
        made->SetComponentCreator(*this);
        ++m_instanceCount;
    }

    std::int32_t DecrementInstanceCounter() override { return --m_instanceCount; }
    std::int32_t GetInstanceCount() const override { return m_instanceCount; }
    bool PrepareForUnload() override { return true; }

    Diagnostics::String GetValueString() const override {
        Diagnostics::String text(typeid(*this).name());
        text += ": Actual instance count = ";
        text += String(m_instanceCount).GetCharPointer();
        return text;
    }

private:
    std::int32_t m_instanceCount = 0;
};

class DllLoaderBase {
public:
    using ResolveFunction = void (*)(const String& name, SmartPointer<Component>* component);
    using DescriptorsFunction = const List<ComponentDescriptor>& (*)();
    using PrepareFunction = bool (*)();

    virtual ~DllLoaderBase() = default;
    virtual Diagnostics::String GetValueString() const = 0;
    virtual void Invariant() const {}
    // Load the library when needed, then call its operation; ExceptionDllLoader "Can't load DLL"
    // or "DLL doesn't export plugin functions" when that fails.
    virtual const List<ComponentDescriptor>& GetComponentDescriptors();
    virtual void Resolve(const String& name, SmartPointer<Component>* component);
    virtual void PrepareForUnload();
    virtual bool GetFunctionAdresses() = 0;
    virtual bool LoadDLL() = 0;
    virtual bool UnloadDLL() = 0;
    virtual bool IsDLLLoaded() = 0;

    String GetDLLName() const { return m_dllName; }

protected:
    void EnsureLoaded();

    ResolveFunction fmResolve = nullptr;
    DescriptorsFunction fmGetDescriptors = nullptr;
    PrepareFunction fmPrepareForUnload = nullptr;
    void (*fmUnused)() = nullptr;
    String m_dllName;
};

// The components linked into GaugeLib itself: forwards to the factory.
class LocalLoader : public DllLoaderBase {
public:
    ~LocalLoader() override;
    Diagnostics::String GetValueString() const override { return {}; }
    const List<ComponentDescriptor>& GetComponentDescriptors() override;
    void Resolve(const String& name, SmartPointer<Component>* component) override;
    void PrepareForUnload() override;
    bool GetFunctionAdresses() override { return true; }
    bool LoadDLL() override { return true; }
    bool UnloadDLL() override { return true; }
    bool IsDLLLoaded() override { return true; }
};

// A search over a descriptor list: a descriptor matches when the key is empty, or it has the
// key and the value is empty, or it has the key with a value equal to the value.
class NamingServiceIterator {
public:
    NamingServiceIterator(const List<ComponentDescriptor>& descriptors, const String& key,
                          const Anything& value);
    NamingServiceIterator(const NamingServiceIterator&) = default;

    // The list's failure when the position is past the end.
    ComponentDescriptor& Current();
    // Looks from the current position (which may itself match) forward or backward; answers
    // whether the position is valid afterwards.
    bool MoveUpDown(bool forward);

private:
    bool Matches(const ComponentDescriptor& descriptor) const;

    String m_key;
    Anything m_value;
    ListIterator<ComponentDescriptor> m_position;
};

class NamingService {
public:
    // Throws ExceptionNamingService "Can't recreate instance of NamingService" after release.
    static NamingService& Instance();
    static void ReleaseInstance();

    void Resolve(const String& name, SmartPointer<Component>* component);
    NamingServiceIterator GetNamingServiceIterator(const String& key, const Anything& value) const;
    void RegisterComponents(const SmartPointer<DllLoaderBase>& loader);

    NamingService(const NamingService&) = delete;
    NamingService& operator=(const NamingService&) = delete;

private:
    NamingService();
    ~NamingService();

    Map<String, SmartPointer<DllLoaderBase>> m_loaders;
    List<ComponentDescriptor> m_descriptors;
};

// True when a registered component of version `registered` gives way to one of `offered`.
bool IsNewerRevision(const ComponentDescriptor& registered, const ComponentDescriptor& offered);

template <typename T>
SmartPointer<T> Resolve(const String& name) {
    SmartPointer<Component> component;
    NamingService::Instance().Resolve(name, &component);
    return DynamicCast<T>(component);
}

// The translation component that this library only calls (none is part of it).
class LanguageService : public Component {
public:
    virtual String Translate(const String& key) = 0;
    // Whether keys whose translation failed are shown in parentheses.
    virtual bool ShowsFailedKeysInParentheses() = 0;
};

class LanguageServiceInterface {
public:
    // Resolves "LanguageService"; an exception of the resolution passes to the caller.
    LanguageServiceInterface();
    String GetTranslation(const String& key) const;

private:
    SmartPointer<LanguageService> m_service;
};

} // namespace Utilities
