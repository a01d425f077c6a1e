#include "gaugelib/Utilities/Component.h"

#include "gaugelib/Utilities/ProcessState.h"

#include <cstdlib>
#include <new>

namespace Utilities {

// ---- components --------------------------------------------------------------------------------

Component::~Component() {
    if (m_creator != nullptr) {
        m_creator->DecrementInstanceCounter();
        m_creator = nullptr;
    }
}

void Component::Destroy() {
    delete this;
}

// ---- factory ----------------------------------------------------------------------------------

ComponentFactory& ComponentFactory::Instance() {
    ComponentFactory*& slot = process::ComponentFactorySlot();
    if (slot == nullptr) {
        slot = new (std::nothrow) ComponentFactory();
        if (slot == nullptr) {
            throw ExceptionComponentFactory("Can't create a ComponentFactory instance");
        }
    }
    return *slot;
}

void ComponentFactory::ReleaseInstance() {
    ComponentFactory*& slot = process::ComponentFactorySlot();
    delete slot;
    slot = nullptr;
}

void ComponentFactory::RegisterComponentCreator(ComponentCreatorBase& creator) {
    const ComponentDescriptor descriptor = creator.GetDescriptor();
    MapIterator<String, Anything> name = descriptor.Find("name");
    if (!name.IsValid()) {
        throw ExceptionComponentFactory("Component descriptor doesn't contain the name atttribute");
    }
    const String& text = name.GetValue().GetString();
    if (m_creators.Find(text).IsValid()) {
        return;
    }
    m_creators[text] = &creator;
    m_descriptors.Append(descriptor);
}

void ComponentFactory::Resolve(const String& name, SmartPointer<Component>* component) {
    MapIterator<String, ComponentCreatorBase*> creator = m_creators.Find(name);
    if (creator.IsValid()) {
        creator.GetValue()->CreateComponent(component);
    }
}

void ComponentFactory::PrepareForUnload() {
    for (MapIterator<String, ComponentCreatorBase*> i = m_creators.Begin(); i.IsValid(); i++) {
        i.GetValue()->PrepareForUnload();
    }
}

// ---- loaders ----------------------------------------------------------------------------------

void DllLoaderBase::EnsureLoaded() {
    if (!IsDLLLoaded()) {
        if (!LoadDLL()) {
            throw ExceptionDllLoader("Can't load DLL");
        }
        if (!GetFunctionAdresses()) {
            throw ExceptionDllLoader("DLL doesn't export plugin functions");
        }
    }
}

const List<ComponentDescriptor>& DllLoaderBase::GetComponentDescriptors() {
    EnsureLoaded();
    if (fmGetDescriptors == nullptr) {
        throw ExceptionDllLoader("DLL doesn't export plugin functions");
    }
    return fmGetDescriptors();
}

void DllLoaderBase::Resolve(const String& name, SmartPointer<Component>* component) {
    EnsureLoaded();
    if (fmResolve == nullptr) {
        throw ExceptionDllLoader("DLL doesn't export plugin functions");
    }
    fmResolve(name, component);
}

void DllLoaderBase::PrepareForUnload() {
    if (IsDLLLoaded()) {
        if (fmPrepareForUnload == nullptr) {
            throw ExceptionDllLoader("DLL doesn't export plugin functions");
        }
        fmPrepareForUnload();
    }
}

LocalLoader::~LocalLoader() {
    ComponentFactory::ReleaseInstance();
}

const List<ComponentDescriptor>& LocalLoader::GetComponentDescriptors() {
    return ComponentFactory::Instance().GetComponentDescriptors();
}

void LocalLoader::Resolve(const String& name, SmartPointer<Component>* component) {
    ComponentFactory::Instance().Resolve(name, component);
}

void LocalLoader::PrepareForUnload() {
    ComponentFactory::Instance().PrepareForUnload();
}

// ---- naming service ---------------------------------------------------------------------------

NamingServiceIterator::NamingServiceIterator(const List<ComponentDescriptor>& descriptors,
                                             const String& key, const Anything& value)
    : m_key(key), m_value(value), m_position(descriptors.Begin()) {
    MoveUpDown(true);
}

ComponentDescriptor& NamingServiceIterator::Current() {
    return m_position.Current();
}

bool NamingServiceIterator::Matches(const ComponentDescriptor& descriptor) const {
    if (m_key.Length() == 0) {
        return true;
    }
    MapIterator<String, Anything> entry = descriptor.Find(m_key);
    return entry.IsValid() && (!m_value.IsValid() || entry.GetValue() == m_value);
}

bool NamingServiceIterator::MoveUpDown(bool forward) {
    while (m_position.IsValid() && !Matches(m_position.Current())) {
        if (forward) {
            m_position++;
        } else {
            m_position--;
        }
    }
    return m_position.IsValid();
}

namespace {

// The sentinel of a released naming service.
NamingService* const kReleased = reinterpret_cast<NamingService*>(~std::uintptr_t{0});

} // namespace

NamingService::NamingService() {
    try {
        RegisterComponents(SmartPointer<DllLoaderBase>(new LocalLoader()));
    } catch (const Exception&) {
        // Fewer components, never an error.
    }
}

NamingService::~NamingService() {
    Map<String, bool> asked;
    try {
        for (MapIterator<String, SmartPointer<DllLoaderBase>> i = m_loaders.Begin(); i.IsValid();
             i++) {
            const String library = i.GetValue()->GetDLLName();
            if (!asked.Find(library).IsValid()) {
                asked[library] = true;
                i.GetValue()->PrepareForUnload();
            }
        }
    } catch (const ExceptionDllLoader&) {
        // Ends the walk: the loaders after it are not asked.
    }
}

NamingService& NamingService::Instance() {
    NamingService*& slot = process::NamingServiceSlot();
    if (slot == kReleased) {
        throw ExceptionNamingService("Can't recreate instance of NamingService");
    }
    if (slot == nullptr) {
        NamingService* made = nullptr;
        try {
            made = new NamingService();
        } catch (const std::bad_alloc&) {
            throw ExceptionNamingService("Can't create instance of NamingService");
        }
        slot = made;
        std::atexit(&NamingService::ReleaseInstance);
    }
    return *slot;
}

void NamingService::ReleaseInstance() {
    NamingService*& slot = process::NamingServiceSlot();
    if (slot == kReleased) {
        return;
    }
    delete slot;
    slot = kReleased;
}

void NamingService::Resolve(const String& name, SmartPointer<Component>* component) {
    MapIterator<String, SmartPointer<DllLoaderBase>> loader = m_loaders.Find(name);
    if (!loader.IsValid()) {
        return;
    }
    try {
        loader.GetValue()->Resolve(name, component);
    } catch (const ExceptionDllLoader&) {
        // The component stays unresolved.
    }
}

NamingServiceIterator NamingService::GetNamingServiceIterator(const String& key,
                                                              const Anything& value) const {
    return NamingServiceIterator(m_descriptors, key, value);
}

bool IsNewerRevision(const ComponentDescriptor& registered, const ComponentDescriptor& offered) {
    MapIterator<String, Anything> oldVersion = registered.Find("version");
    MapIterator<String, Anything> newVersion = offered.Find("version");
    if (!oldVersion.IsValid() || !newVersion.IsValid()) {
        return false;
    }
    const String& oldText = oldVersion.GetValue().GetString();
    const String& newText = newVersion.GetValue().GetString();
    if (oldText.GetTokenCount(' ') != 3 || newText.GetTokenCount(' ') != 3) {
        return false;
    }
    // A decimal number, not a revision: "1.10" reads as 1.1 and so is older than "1.7".
    return oldText.GetToken(1, ' ').GetDouble() < newText.GetToken(1, ' ').GetDouble();
}

void NamingService::RegisterComponents(const SmartPointer<DllLoaderBase>& loader) {
    const List<ComponentDescriptor> offered = loader->GetComponentDescriptors();
    for (ListIterator<ComponentDescriptor> i = offered.Begin(); i.IsValid(); i++) {
        const ComponentDescriptor& descriptor = i.Current();
        MapIterator<String, Anything> nameEntry = descriptor.Find("name");
        if (!nameEntry.IsValid()) {
            continue;
        }
        const Anything name = nameEntry.GetValue();
        const String& text = name.GetString();
        if (!m_loaders.Find(text).IsValid()) {
            m_loaders[text] = loader;
            m_descriptors.Append(descriptor);
            continue;
        }
        NamingServiceIterator registered = GetNamingServiceIterator("name", name);
        if (registered.MoveUpDown(true) && IsNewerRevision(registered.Current(), descriptor)) {
            m_loaders[text] = loader;
            registered.Current() = descriptor;
        }
    }
}

// ---- translation ------------------------------------------------------------------------------

LanguageServiceInterface::LanguageServiceInterface()
    : m_service(Resolve<LanguageService>("LanguageService")) {}

String LanguageServiceInterface::GetTranslation(const String& key) const {
    if (!m_service.IsValid()) {
        return key;
    }
    try {
        return m_service->Translate(key);
    } catch (const Exception&) {
        try {
            return m_service->ShowsFailedKeysInParentheses() ? String("(") + key + String(")")
                                                             : key;
        } catch (const Exception&) {
            return key;
        }
    }
}

} // namespace Utilities
