/*
 * Composes proposed file names for .clb records from cleaned parts, completes a name's extension
 * and tests whether a name is acceptable.
 */
#include "ui/common/SaveNames.h"

#include "foundation/SafeFiles.h"

#include <algorithm>
#include <cctype>

namespace hl {

namespace {

// Slashes and NULs become underscores, so a part cannot add a directory level: "a/b" gives "a_b".
std::string Contained(std::string_view part) {
    std::string out(part);
    std::replace_if(
        out.begin(), out.end(), [](char c) { return c == '/' || c == '\0'; }, '_');
    return out;
}

} // namespace

std::string RemoteProposedName(std::string_view shortName, std::string_view snText,
                               std::string_view serial, const QDateTime& time) {
    std::string upper(serial);
    // The unsigned char parameter matters: toupper is undefined for negative values other than
    // EOF.
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    // Resolution is one minute, so calls with equal parts within the same minute give the same
    // name.
    const std::string stamp = time.toString(QStringLiteral("yyyyMMdd_HHmm")).toStdString();
    return Contained(shortName) + "_" + Contained(snText) + Contained(upper) + "_" + stamp + ".clb";
}

// Unlike the remote name, the serial keeps its case and no extension is appended.
std::string ExportProposedName(std::string_view shortName, std::string_view snText,
                               std::string_view serial, std::string_view recordStem) {
    return Contained(shortName) + "_" + Contained(snText) + Contained(serial) + "_" +
           Contained(recordStem);
}

std::string WithClbExtension(std::string_view name) {
    // Only the text after the last dot counts, in either case: "a.CLB" stays, "a.b" becomes
    // "a.b.clb".
    const std::size_t dot = name.rfind('.');
    if (dot != std::string_view::npos) {
        std::string ext(name.substr(dot + 1));
        std::transform(ext.begin(), ext.end(), ext.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (ext == "clb") {
            return std::string(name);
        }
    }
    return std::string(name) + ".clb";
}

bool IsAcceptableSaveName(std::string_view name) {
    return IsSafePathComponent(name);
}

} // namespace hl
