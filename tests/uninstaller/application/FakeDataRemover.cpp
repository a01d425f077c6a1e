// A stand-in for the data remover whose report the test chooses through
// HL_FAKE_REMOVER: "success", "failure", "short" (no result), "long" (a
// third number), "foreign" (another process id), "odd" (result 4),
// "mismatch" (reports 0, exits with 1).
#include "remover/RemoverReport.h"

#include <cstdlib>
#include <string_view>
#include <unistd.h>

int main() {
    using hl::uninstall::SendResult;
    const char* mode = std::getenv("HL_FAKE_REMOVER");
    const std::string_view m = mode != nullptr ? mode : "success";
    const auto pid = static_cast<std::int32_t>(::getpid());
    SendResult(m == "foreign" ? pid + 1 : pid);
    if (m == "short") {
        return 0;
    }
    const std::int32_t result = m == "failure" ? 1 : m == "odd" ? 4 : 0;
    SendResult(result);
    if (m == "long") {
        SendResult(0);
    }
    return m == "mismatch" ? 1 : result;
}
