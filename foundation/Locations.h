// The folders of the application tree a module works with, as one object that is passed in.
//
// The application tree is <tree>/bin/<program>, <tree>/PlugIns/<family>/<Name>.bundle and
// <tree>/Frameworks. The application finds its tree from its own executable, a plug-in from its
// own bundle; a test makes the object for a tree of its own (a scratch folder, or the build
// tree), so no folder is ever pointed elsewhere process-wide. The data locations under the data
// root are answered by paths:: (Paths.h).
#pragma once

#include <filesystem>

namespace hl {

class Locations {
public:
    // Knows no tree: every folder is empty.
    Locations() = default;

    // The tree at the folder: <tree>/PlugIns and <tree>/Frameworks.
    static Locations InTree(const std::filesystem::path& tree);
    // The tree of the running program (its executable is <tree>/bin/<program>); none when the
    // executable's path cannot be read.
    static Locations OfProgram();
    // The tree that holds the bundle of the module containing addressInsideMe (the address of
    // any function or static object of the calling module; see OwnBundlePath); none when the
    // module is not inside a bundle.
    static Locations OfModule(const void* addressInsideMe);

    // The same locations with one folder put elsewhere (a test's own plug-ins or libraries).
    Locations withPlugInsFolder(std::filesystem::path folder) const;
    Locations withFrameworksFolder(std::filesystem::path folder) const;

    // <tree>/PlugIns, where the families' bundles are ("Printer", "Spectrophotometer", "HTMW",
    // "VKO"); empty when unknown.
    const std::filesystem::path& plugInsFolder() const { return m_plugIns; }
    // <tree>/Frameworks, the shared libraries of the tree; empty when unknown.
    const std::filesystem::path& frameworksFolder() const { return m_frameworks; }

private:
    std::filesystem::path m_plugIns;
    std::filesystem::path m_frameworks;
};

} // namespace hl
