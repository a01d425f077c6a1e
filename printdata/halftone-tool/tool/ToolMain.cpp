/*
 * Runs one halftone job from an argument vector to a result code. The exemain overloads all end in
 * the last one, which null-terminates the words, calls Run and then flushes the output and
 * releases the engine. Run fills the shared ToolRecords through get_params and the stages, creates
 * the engine and output, sets up the colour tables and enters the main loop. The records must be
 * complete before the engine and output use them, and the output goes before the engine at the
 * end.
 */
#include "halftone-tool/tool/ToolMain.h"

#include "common/MemoryManager.h"
#include "halftone-tool/output/HtOutputs.h"
#include "common/Status.h"
#include "engine-b/EngineTypes.h"
#include "foundation/Portability.h"
#include "foundation/StringUtil.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <vector>

namespace hl::genB {

namespace {

// strcaserncmp signals a match with 1, not with 0 as strcmp does.
bool IsTiffName(const char* word) {
    return strcaserncmp(word, ".tif") == 1 || strcaserncmp(word, ".tiff") == 1;
}

// The run after the defaults: steps up to the halftone loop. The engine and output are held by
// the caller so that the end step releases them whatever happened.
pd::PdCode Run(char** argv, int32_t argc, const char* mwFolder, ToolStages& stages,
               pd::Ht2MemchkCL& memchk, ToolRecords& r, const ToolVariant& variant,
               int jobFile, std::unique_ptr<MrhtInterface>& engine,
               std::unique_ptr<OutputCL>& output) {
    if (const pd::PdCode code = get_params(argv, r, variant.keywords); code != pd::kPdOk) {
        return code;
    }
    // Colour mode 7 halftones with the monochrome-photo set, the folder "MO" beside the one named.
    if (r.ip.intent == kCmmColourModeMonoPhoto && !r.ip.rc_dir.empty() &&
        !r.ip.SetRcDirectry(
            (std::filesystem::path(r.ip.rc_dir).parent_path().parent_path() / "MO").string())) {
        // Reached when the folder is refused. The two parent_path steps count on a trailing
        // separator: "res/A/" gives "res/A", then "res", and so "res/MO".
        return pd::kPdInvalid;
    }
    r.ip.out_file = jobFile;
    if (const pd::PdCode code = stages.SetOtherPara(r); code != pd::kPdOk) {
        return code;
    }
    if (variant.paperSizeRecords) {
        if (const pd::PdCode code = stages.SetPaperSize(r); code != pd::kPdOk) {
            return code;
        }
    }
    // The memory checker's log, when one is named.
    if (memchk.SetOFname(r.ip.mfnlog.c_str()) == 0) {
        return pd::kPdOpenFailed;
    }
    // May come back null; that is tested only together with the output below, so nothing in
    // between may use it.
    engine = stages.CreateEngine();
    if (!stages.AllocateLineBuffer()) {
        std::fputs("Lack of memory for input_bufferP byte\n", stderr);
        return pd::kPdEngineFailed;
    }
    output = stages.CreateOutput(OutputOf(variant, r.ip.out, jobFile), r, mwFolder);
    if (!output || !engine) {
        return pd::kPdInvalid;
    }
    // Begin gets the geometry before any line can arrive. The tap then takes ownership of the real
    // output, so the loop and the final Flush both go through it. Its line size is planes times
    // stride, 4 planes of 1000 bytes making 4000, multiplied as size_t.
    if (variant.planes != nullptr) {
        const road::PlaneGeometry g = DumpGeometry(r);
        variant.planes->Begin(g);
        output = std::make_unique<PlanesTapCL>(std::move(output), *variant.planes,
                                               size_t(g.planes) * size_t(g.planeStride));
    }
    // Colour set-up: the colour mode reaches the engine through auto_black.
    r.cmm.auto_black = r.ip.intent;
    // An f_module of 0 or less uses the built-in test tables instead of the colour engine; the
    // default pair's "2" takes the other branch.
    if (r.ip.f_module <= 0) {
        engine->MkTestLut(r.ht, 0);
        if (r.ip.intent2 > 0) {
            r.cmm.auto_black = r.ip.intent2;
            engine->MkTestLut(r.ht, 1);
        }
    } else {
        if (const pd::PdCode code = engine->ProcCm(r.cmm, r.ht, r.ip, 0); code != pd::kPdOk) {
            return code;
        }
        // A negative intent2 means there is no second table. auto_black may be overwritten here
        // only because table 0 has already been made with the first mode.
        if (r.ip.intent2 >= 0) {
            r.cmm.auto_black = r.ip.intent2;
            if (const pd::PdCode code = engine->ProcCm(r.cmm, r.ht, r.ip, 1); code != pd::kPdOk) {
                return code;
            }
        }
    }
    // Values 1 and 2 become display flags 0 and 1, and 3 dumps the table; any other value does
    // nothing. Table 0 has to be set up by now.
    if (r.ip.disp_tbl == 1 || r.ip.disp_tbl == 2) {
        if (const pd::PdCode code = engine->DispLut(0, r.ip.disp_tbl - 1); code != pd::kPdOk) {
            return code;
        }
    } else if (r.ip.disp_tbl == 3) {
        engine->LutDump(0);
    }
    // Mrht26 overwrites word 0 of its stored HT_INFO here, so the override has to come before the
    // loop.
    if (r.ip.ht_type_x_flag == 1) {
        engine->ChangeHtHtType(r.ip.ht_type_x);
    }
    return engine->HalftoneMainLoop(stages.Input(), output.get(), r.ip, argv, argc);
}

} // namespace

// Stops at the first word that is empty or has characters left over: "10", "-5", "12a" counts 2.
// The array must end in null, which is the only other stop.
int32_t num_str_ar_chk(char* const* words) {
    int32_t count = 0;
    for (; words[count] != nullptr; ++count) {
        char* end = nullptr;
        errno = 0;
        (void)std::strtol(words[count], &end, 10);
        if (end == words[count] || *end != '\0') {
            break;
        }
    }
    return count;
}

// Adds a null check to strstr; an empty pattern answers the text itself.
const char* mstrchr(const char* text, const char* pattern) {
    if (text == nullptr || pattern == nullptr) {
        return nullptr;
    }
    return std::strstr(text, pattern);
}

void PrintUsage() {
    std::fputs("元画像指定が正しくありません。\n", stderr);
    // The mode texts go through "%s" so that a percent sign in them is printed, not interpreted.
    std::fprintf(stderr, "%s", MrhtInterface::GetRgbInputModeStr());
    std::fputs("IntentData:", stderr);
    std::fprintf(stderr, "%s", MrhtInterface::GetIntentChgModeStr());
    std::fprintf(stderr, "QZV:Ver %s  ht2:Ver %s\n", MrhtInterface::GetMrhtVerStr(), kToolVersion);
    std::fputs("    normal ht", stderr);
    std::fputs("\n", stderr);
    std::fputs("Usage 1: ht2 <image.tif>\n", stderr);
    std::fputs("      2: ht2 <image.tif> <2bit.tif>\n", stderr);
    std::fputs("      3: ht2 <r> <g> <b> <x_size> <y_size>\n", stderr);
}

// `first` skips the input words, so the source starts at the first keyword. ChgPara reports
// success as 1.
pd::PdCode SetParaFromArg(char** argv, ToolRecords& r, int32_t first,
                          std::span<const Ht2ParaEntry> keywords) {
    ParaArCL source(argv + first);
    if (ChgPara(source, r.cmm, r.ht, r.ip, keywords) != 1) {
        std::fputs("command line parameter error \n", stderr);
        return pd::kPdInvalid;
    }
    return pd::kPdOk;
}

// Settles the input form first, because the number of words it takes decides where the keyword
// pairs begin.
pd::PdCode get_params(char** argv, ToolRecords& r, std::span<const Ht2ParaEntry> keywords) {
    ParaInit(r.ip);
    r.ip.input_words.clear();
    r.ip.input_kind = InputKind::None;
    // Every failure leaves through here so that the keyword texts are released. exemain calls
    // ParaDelete again at the end, so that call must stay harmless when repeated.
    auto refuse = [&](bool usage, pd::PdCode code = pd::kPdInvalid) {
        if (usage) {
            PrintUsage();
        }
        ParaDelete(r.ip);
        return code;
    };
    if (argv == nullptr || argv[0] == nullptr) {
        return refuse(true);
    }
    // Stays 0 when no form matches: the kind is then None and argv[0] is read as a keyword.
    int32_t words = 0;
    if (IsTiffName(argv[0])) {
        r.ip.input_kind = InputKind::Tiff;
        words = 1;
    } else if (strcaserncmp(argv[0], ".pat") == 1) {
        // Exactly two numbers must follow the pattern name: "a.pat 10 20 h_res 360" passes with 3
        // words, while a third number is refused.
        if (num_str_ar_chk(argv + 1) != 2) {
            return refuse(true);
        }
        r.ip.input_kind = InputKind::Pattern;
        words = 3;
    } else if (const int32_t numbers = num_str_ar_chk(argv); numbers >= 3) {
        r.ip.input_kind = InputKind::Constant;
        // Takes all leading numbers: "255 0 0 100 200 h_res 720" gives 5, and the pairs start at
        // argv[5].
        words = numbers;
    }
    for (int32_t i = 0; i < words; ++i) {
        r.ip.input_words.emplace_back(argv[i]);
    }
    // A second TIFF name is the split-output form, which is refused. The index stays in range
    // because only non-null words were counted.
    if (argv[words] != nullptr && IsTiffName(argv[words])) {
        std::fputs("この実行ファイルではhalftone分割はサポートしていません。\n", stderr);
        return refuse(true);
    }
    if (SetParaFromArg(argv, r, words, keywords) != pd::kPdOk) {
        return refuse(false);
    }
    if (!r.ip.parafile.empty()) {
        // Copied because ChgPara writes to r.ip, which holds this string, while the messages below
        // still need the name.
        const std::string name = r.ip.parafile;
        std::FILE* file = _OSfopen(nullptr, name.c_str(), "r");
        if (file == nullptr) {
            std::fprintf(stderr, "%s can not open!\n", name.c_str());
            return refuse(false, pd::kPdOpenFailed);
        }
        ParaFileCL source(file);
        const int32_t result = ChgPara(source, r.cmm, r.ht, r.ip, keywords);
        // Closed before the result is checked, so both paths release the file; the line number is
        // kept by the source object.
        std::fclose(file);
        if (result != 1) {
            std::fprintf(stderr, "File %s error in line %d\n", name.c_str(), source.Line());
            return refuse(false);
        }
        // With h_res 720 in the file and 360 on the command line, this second pass restores 360. A
        // parameter file named inside the file is not opened, as this block runs once.
        if (SetParaFromArg(argv, r, words, keywords) != pd::kPdOk) {
            return refuse(false);
        }
    }
    return pd::kPdOk;
}

const char* CntDOutFName(InputKind kind) {
    switch (kind) {
    case InputKind::Tiff:
        return "duty_tif.txt";
    case InputKind::Pattern:
        return "duty_pat.txt";
    case InputKind::Constant:
        return "duty_con.txt";
    case InputKind::None:
        break;
    }
    return "duty_con.txt";
}

// The caller owns the returned file and closes it. Append mode keeps the entries of earlier runs.
std::FILE* LogOpen(char** argv, int32_t argc, InputKind kind) {
    const char* name = CntDOutFName(kind);
    std::FILE* log = _OSfopen(nullptr, name, "a+");
    if (log == nullptr) {
        std::fprintf(stderr, "Count Dot File %s can not open\n", name);
        return nullptr;
    }
    std::tm t{};
    _OSlocaltime(&t, std::time(nullptr));
    std::fprintf(log, "%02d-%02d-%02d %2d:%02d:%02d  %s", t.tm_year, t.tm_mon + 1, t.tm_mday,
                 t.tm_hour, t.tm_min, t.tm_sec, argc > 0 && argv[0] ? argv[0] : "");
    // Stops at a null word even when argc is larger.
    for (int32_t i = 1; i < argc && argv[i] != nullptr; ++i) {
        std::fprintf(log, " %s", argv[i]);
    }
    std::fputs("\n", log);
    return log;
}

// The job file is tested before the name is looked at. Without one, a name that resolves to
// UniversalMw yields the variant's own output, so kToolB2 gets BandMw.
OutputKind OutputOf(const ToolVariant& variant, const std::string& out, int jobFile) {
    if (jobFile != pd::kNoJobFile) {
        return variant.printerJob;
    }
    const OutputKind named = ChooseOutputKind(out);
    return named == OutputKind::UniversalMw ? variant.printerJob : named;
}

int32_t exemain(int32_t argc, char** argv, const char* mwFolder,
                std::span<const Ht2ParaEntry> keywords, int jobFile) {
    return exemain(argc, argv, mwFolder, ToolVariant{keywords}, jobFile);
}

int32_t exemain(int32_t argc, char** argv, const char* mwFolder, ToolStages& stages,
                std::span<const Ht2ParaEntry> keywords, int jobFile) {
    return exemain(argc, argv, mwFolder, stages, ToolVariant{keywords}, jobFile);
}

int32_t exemain(int32_t argc, char** argv, const char* mwFolder, const ToolVariant& variant,
                int jobFile) {
    // Covers MakeToolStages in particular, since the inner overload turns exceptions from the run
    // into codes itself.
    try {
        const auto stages = MakeToolStages();
        return exemain(argc, argv, mwFolder, *stages, variant, jobFile);
    } catch (...) {
        return kToolException;
    }
}

int32_t exemain(int32_t argc, char** argv, const char* mwFolder, ToolStages& stages,
                const ToolVariant& variant, int jobFile) {
    pd::PdCode code = pd::kPdOk;
    int32_t engineStatus = pd::kStatusOk; // with kPdEngineStatus: the failed release's status
    ToolRecords records;
    pd::Ht2MemchkCL memchk; // resets the handle memory manager for this run
    // Declared outside the try so that the end step can reach them after a failure at any point in
    // Run.
    std::unique_ptr<MrhtInterface> engine;
    std::unique_ptr<OutputCL> output;
    try {
        // The words up to argc, null-terminated whatever the caller's array holds after them.
        std::vector<char*> words;
        // A null argv leaves only the terminator, which get_params refuses with the usage.
        for (int32_t i = 0; argv != nullptr && i < argc; ++i) {
            words.push_back(argv[i]);
        }
        words.push_back(nullptr);
        code = Run(words.data(), argc, mwFolder, stages, memchk, records, variant, jobFile, engine,
                   output);
    } catch (const pd::PdError& e) {
        // A PdError keeps the code it carries; any other exception becomes the general one.
        code = e.pdCode();
    } catch (...) {
        code = pd::kPdException;
    }
    // The end: raw keyword texts, output object, engine release.
    ParaDelete(records.ip);
    // A separate try, so that an exception while finishing still becomes a result code.
    try {
        // The output's last bytes (the page's last passes, the buffered job) are written by its
        // Flush: a failure there fails the run instead of vanishing in the destructor.
        if (output && code == pd::kPdOk && output->Flush() == 0) {
            code = pd::kPdFlushFailed;
        }
        // Destroyed while the engine still exists, after a flush that only a good run gets.
        output.reset();
        if (engine) {
            // A release that fails makes a good run answer the engine's status itself.
            const int32_t released = engine->ReleaseMrht();
            // The first failure wins: a release status is reported only if everything before it
            // succeeded.
            if (code == pd::kPdOk && released != pd::kStatusOk) {
                code = pd::kPdEngineStatus;
                engineStatus = released;
            }
            engine.reset();
        }
    } catch (...) {
        // Keeps an earlier failure code rather than replacing it with the exception.
        if (code == pd::kPdOk) {
            code = pd::kPdException;
        }
    }
    return pd::ToToolResult(code, engineStatus);
}

} // namespace hl::genB
