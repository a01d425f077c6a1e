// HueLedgerDataRemover: removes the pointer files that lead the printer driver
// to this system's calibrations, and the folders this leaves empty. Reports its
// process id and its result on standard output (remover/RemoverReport.h).
#include "remover/DataRemover.h"
#include "remover/RemoverReport.h"

#include <unistd.h>

int main() {
    using namespace hl::uninstall;
    (void)SendResult(static_cast<std::int32_t>(::getpid()));
    std::int32_t result = kRemoverFailed;
    try {
        result = QHUninstall();
    } catch (...) {
        // Reported as a failure rather than ending without a result.
    }
    (void)SendResult(result);
    return result;
}
