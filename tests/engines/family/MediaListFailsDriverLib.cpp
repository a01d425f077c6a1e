// A stand-in driver library for the printer-list tests: the build's MRIJPrDrvLib2.so, which it
// depends on (a lookup in this library goes on into that one), in every function but the media
// list, which fails for a printer whose queue name begins with "No media".
#include "interfaces/PrinterInfoLibraries.h"

#include <dlfcn.h>
#include <string_view>

extern "C" __attribute__((visibility("default"))) uint32_t
MRIJ_CreateMediaList(MRIJPrintSession* session, MRIJList** out) {
    if (session != nullptr && std::string_view(session->queue).starts_with("No media")) {
        return MRIJ_ERR_UNSUPPORTED;
    }
    static const auto real =
        reinterpret_cast<MRIJCreateListFn>(::dlsym(RTLD_NEXT, "MRIJ_CreateMediaList"));
    return real != nullptr ? real(session, out) : MRIJ_ERR_UNSUPPORTED;
}
