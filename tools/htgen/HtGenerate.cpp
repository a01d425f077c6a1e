// Writes a halftone resource pack and nozzle-check pattern below a bundle's Resources/ folder:
//   htgen <Resources folder>           QM04HT's pack
//   htgen <Resources folder> <model>   the pack of a front-end-A model (QM09 to QM12), of a
//                                      front-end-B2 model (QM06, QM07) or of a generation-C
//                                      model (QM13, QM14: one pack for both) or of a
//                                      generation-A model (QM01 to QM03)
//   htgen <Resources folder> <QM01|QM02|QM03> uncompressed
//                                      a generation-A pack with its halftone set as it stands
//   htgen <Resources folder> QM15      QM15HT's set: the colour and the UBEC half (both black
//                                      inks)
//   htgen <Resources folder> QM15HT    the whole Resources/ of the QM15HT and QM16HT bundles:
//                                      QM15's set, the microweave set, the nozzle pattern
//   htgen <Resources folder> QM17      QM17HT's halftone set
//   htgen <Resources folder> QM17HT    the whole Resources/ of the QM17HT bundle: the print
//                                      settings, QM17's set, the microweave set, the nozzle
//                                      pattern
#include "htgen/FrontendAHalftoneSet.h"
#include "htgen/FrontendB2HalftoneSet.h"
#include "htgen/GenAHalftoneSet.h"
#include "htgen/QM04HalftoneSet.h"
#include "htgen/QM13HalftoneSet.h"
#include "htgen/QM15BundleSet.h"
#include "htgen/QM15ColourSet.h"
#include "htgen/QM17BundleSet.h"
#include "htgen/QM17HalftoneSet.h"

#include <cstdio>
#include <string_view>
#include <utility>

int main(int argc, char** argv) {
    const bool uncompressed = argc == 4 && std::string_view(argv[3]) == "uncompressed";
    if ((argc != 2 && argc != 3 && !uncompressed) ||
        (uncompressed && hl::res::GenAPack(argv[2]).empty())) {
        std::fprintf(stderr,
                     "usage: %s <Resources folder> [model] | <QM01|QM02|QM03> uncompressed\n",
                     argv[0]);
        return 2;
    }
    std::string failure;
    if (argc == 2) {
        failure = hl::res::WriteQM04HalftonePack(argv[1]);
    } else {
        const std::string_view model = argv[2];
        auto files = model == "QM13" || model == "QM14" ? hl::res::QM13HalftonePack()
                                                          : hl::res::FrontendAPack(model);
        if (files.empty()) {
            files = hl::res::FrontendB2Pack(argv[2]);
        }
        if (files.empty()) {
            files = hl::res::GenAPack(model, !uncompressed);
        }
        if (files.empty() && model == "QM15") {
            files = hl::res::QM15Pack();
        }
        if (files.empty() && model == "QM15HT") {
            files = hl::res::QM15BundleFiles();
        }
        if (files.empty() && model == "QM17") {
            files = hl::res::QM17HalftoneFiles();
        }
        if (files.empty() && model == "QM17HT") {
            files = hl::res::QM17BundleFiles();
        }
        failure = files.empty() ? std::string("no pack for model ") + argv[2]
                                : hl::res::WritePackFiles(argv[1], files);
    }
    if (!failure.empty()) {
        std::fprintf(stderr, "%s\n", failure.c_str());
        return 1;
    }
    return 0;
}
