/*
 * Loads and stores small dictionaries as one property list per name, with UserStatePath turning
 * the name into the same path for both directions. Reading answers every failure with an empty
 * dictionary, so a caller cannot tell a first run from a damaged list, while writing reports an
 * error code.
 */
#include "instruments/plugin/UserState.h"

#include "foundation/Paths.h"
#include "foundation/PropertyList.h"
#include "foundation/SafeFiles.h"

#include <cerrno>
#include <sys/stat.h>

namespace hl::instr {

namespace {

// A state list larger than this is not ours.
constexpr std::size_t kMaxStateFile = 1024 * 1024;
constexpr mode_t kPrivateFolderMode = 0700;
constexpr mode_t kPrivateFileMode = 0600;

} // namespace

std::filesystem::path UserStatePath(std::string_view name) {
    // The name becomes a file name, so a refused one gives an empty path, which both callers test
    // before touching the disk.
    if (!IsSafePathComponent(name)) {
        return {};
    }
    return paths::UserConfigFolder() / (std::string(name) + ".plist");
}

Value ReadUserState(std::string_view name) {
    const std::filesystem::path path = UserStatePath(name);
    if (path.empty()) {
        return Value::dictionary();
    }
    const auto bytes = ReadRegularFile(path, kMaxStateFile);
    if (!bytes) {
        return Value::dictionary();
    }
    std::optional<Value> list = ParsePropertyList(*bytes);
    if (!list || !list->isDictionary()) {
        return Value::dictionary();
    }
    return std::move(*list);
}

std::error_code WriteUserState(std::string_view name, const Value& dictionary) {
    const std::filesystem::path path = UserStatePath(name);
    if (path.empty()) {
        return std::make_error_code(std::errc::invalid_argument);
    }
    const std::filesystem::path folder = path.parent_path();
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) {
        // Failures here surface through mkdir below, which then fails with its own errno.
        std::filesystem::create_directories(folder.parent_path(), ec);
        // The last folder is made separately because create_directories takes no mode; EEXIST
        // covers another process making it first.
        if (::mkdir(folder.c_str(), kPrivateFolderMode) != 0 && errno != EEXIST) {
            return {errno, std::generic_category()};
        }
    }
    const auto bytes = SerializePropertyList(dictionary, PlistFormat::Xml);
    if (!bytes) {
        return std::make_error_code(std::errc::invalid_argument);
    }
    return WriteFileAtomically(path, *bytes, kPrivateFileMode);
}

} // namespace hl::instr
