/*
 * Turns a chart job first into a chart image and then into a printer job file. ChartBase drives
 * the instrument steps and brings back a copied chart block, MakeTiffFile adds logo, text and
 * comment and has the image made, and MakePrnFileForModel fills HTMW_INFO_EX and hands it to the
 * print-data plug-in. The two halves meet in the image path from ChartImagePath and in the margins
 * kept in the instrument host's record, so the chart has to be made first. A step that fails ends
 * the job with its code.
 */
#include "hosts/PrintJob.h"

#include "calib/Gencal.h"
#include "chart/PrintDataChart.h"
#include "foundation/SafeFiles.h"
#include "foundation/StringUtil.h"
#include "hosts/PrinterModel.h"
#include "plugins/PlugInLoader.h"
#include "settings/IniFileModel.h"
#include "settings/Localize.h"
#include "settings/Settings.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <memory>

#ifndef HL_APP_VERSION
#define HL_APP_VERSION "0.0.0"
#endif

namespace hl {

namespace {

constexpr const char* kJobFileName = "Chart.prn";
constexpr uint32_t kResolutionPerExpand = 180;
constexpr uint32_t kRollPaperPath = 3;

// The integer under `key`: a number as Value::intAt reads it, or the leading digits of a text
// (the driver tables keep ids such as "openApi_id" and "paperpath_id" as text: "12" gives 12);
// 0 when there is neither.
int64_t IntAt(const Value& dict, std::string_view key) {
    const std::string_view text = dict.textAt(key);
    int64_t out = 0;
    // Empty text, text that starts with no number and a number too large for int64_t all fail the
    // parse, and the answer then comes from intAt.
    const auto r = std::from_chars(text.data(), text.data() + text.size(), out);
    return r.ec == std::errc() ? out : dict.intAt(key);
}

std::optional<int32_t> JobCalibIndex(const Value& job, std::string_view model) {
    return GetCalibIndex(model, job.textAt("media_name"), job.textAt("quality"),
                         static_cast<int32_t>(job.intAt("ink_info")));
}

// The "paperpath_id" of the model's paper source whose "openapi_id" is the job's
// "papersource_id" (the last that matches), 0 when none does.
uint32_t PaperPath(const Value& job, std::string_view model) {
    const Value* wanted = job.find("papersource_id");
    ValuePtr def = GetPrinterDriverIniDic(model);
    const Value* sources = def ? def->find("papersource") : nullptr;
    if (!wanted || !sources) {
        return 0;
    }
    uint32_t path = 0;
    for (std::size_t i = 0;; ++i) {
        // Sources are keyed "0", "1", "2" and so on; the first missing number ends the search, so
        // a gap would hide the entries after it.
        const Value* source = sources->find(std::to_string(i));
        if (!source) {
            break;
        }
        if (const Value* id = source->find("openapi_id"); id && *id == *wanted) {
            path = static_cast<uint32_t>(IntAt(*source, "paperpath_id"));
        }
    }
    return path;
}

// The ink codes of an array of the settings, in order.
std::vector<int32_t> InkCodes(const Value& codes) {
    std::vector<int32_t> out;
    if (const Array* list = codes.asArray()) {
        for (const Value& c : *list) {
            out.push_back(static_cast<int32_t>(c.toInt()));
        }
    }
    return out;
}

// The chart the plug-in reads: the application's chart, whose channels are the model's inks,
// or, for a plug-in that reads other channels (the definition's "HTMWChartInks"), a copy laid out
// for it (kPrintDataChartName), which `copy` then names. kJobOK, else the code of the failed copy.
int ChartForPrintData(std::string_view model, HTMW_INFO_EX& info, std::filesystem::path& copy) {
    const std::vector<int32_t> inks = InkCodes(GetInkCodeArray(model));
    const std::vector<int32_t> reads = InkCodes(GetHtmwChartInkArray(model));
    // An empty list means that the definition asks for no other channels, an equal one that the
    // channels and their order already fit; either way info.tiff_path stays as it is and `copy`
    // stays empty.
    if (reads.empty() || reads == inks) {
        return kJobOK;
    }
    std::error_code ec;
    const std::filesystem::path folder = PrivateTempFolder(ec);
    if (ec) {
        return kJobFailure;
    }
    // Kept before the next step overwrites info.tiff_path with the place of the copy, because the
    // copy is made from this image.
    const std::filesystem::path chart(info.tiff_path);
    const std::filesystem::path laidOut = folder / kPrintDataChartName;
    if (!CopyWholeTextField(info.tiff_path, laidOut.string())) {
        return kJobFailure;
    }
    if (const CoreCode code = WriteChartForPrintData(chart, inks, reads, laidOut);
        code != kCoreOK) {
        return JobCodeOf(code);
    }
    // Named only after the copy was written, so a non-empty path tells the caller that there is a
    // file to remove.
    copy = laidOut;
    return kJobOK;
}

std::string Localized(std::string_view key) {
    ValuePtr table = GetLocalizeIniDic();
    return GetLocalizeStringFromDic(key, table.get());
}

} // namespace

std::filesystem::path PrintJobFilePath(std::error_code& ec) {
    const std::filesystem::path folder = PrivateTempFolder(ec);
    return ec ? std::filesystem::path() : folder / kJobFileName;
}

std::size_t RemoveAbandonedJobFiles() {
    // "Chart.prn." and the six letters or digits of the staged job file's name.
    return RemoveUnheldPrivateFiles(
        [](std::string_view name) { return IsUniqueFileName("Chart.prn.", name); });
}

int FillHTMWInfo(const Value& job, std::string_view model, HTMW_INFO_EX& info) {
    const auto index = JobCalibIndex(job, model);
    if (!index) {
        return kJobFailure;
    }
    const Value desc = GetCalibIndexDicFromPrinterNameAndCalibIndex(model, *index);
    if (desc.isNull()) {
        return kJobFailure;
    }
    // The two lookups above fail before the record is touched; from here it is rebuilt from
    // nothing. Fields that only some jobs set, such as data_path, therefore read as zero in the
    // others.
    std::memset(&info, 0, sizeof info);

    std::error_code ec;
    const std::filesystem::path tiff = ChartImagePath(ec);
    if (ec) {
        return kJobFailure;
    }
    const std::filesystem::path prn = PrintJobFilePath(ec);
    if (ec || !CopyWholeTextField(info.tiff_path, tiff.string()) ||
        !CopyWholeTextField(info.prn_path, prn.string())) {
        return kJobFailure;
    }
    info.h_res = static_cast<uint32_t>(IntAt(desc, "res_h"));
    info.v_res = static_cast<uint32_t>(IntAt(desc, "res_v"));
    // The paper path has to be known before the medium: path 3 takes "roll_id" of the calibration
    // index, the others its "main_id".
    info.p_path = PaperPath(job, model);
    info.media = static_cast<uint32_t>(
        IntAt(desc, info.p_path == kRollPaperPath ? "roll_id" : "main_id"));
    info.driver_mode_id = static_cast<uint32_t>(IntAt(desc, "openApi_id"));
    info.ink_mode = IntAt(desc, "ink_info") == 1 ? 1 : 0;
    // The lower resolution counts: 1440 x 720 gives 720 / 180 = 4 and sets h_conversion to 1,
    // while 720 x 720 also gives 4 but leaves h_conversion 0.
    info.expand = std::min(info.h_res, info.v_res) / kResolutionPerExpand;
    info.h_conversion = info.h_res != info.v_res ? 1 : 0;
    // Index 0 turns cutting on, and so does a job without "autocut_index", since IntAt then
    // answers 0.
    info.auto_cut = IntAt(job, "autocut_index") == 0 ? 1 : 0;
    info.top_margin = GetTopMargin();
    info.left_margin = GetLeftMargin();
    info.bi_d = 0;
    CopyTextField(info.app_name, kApplicationName);
    info.version = kHTMWInfoVersion;

    uint32_t flags = 0;
    if (GetFunctionNozzleCheck(model) == 1) {
        flags |= kHTMWNozzleCheck;
    }
    // data_path serves two purposes and the flag tells the plug-in which one: a job of status 1
    // carries its calibration record there, and only other jobs in mode 5 carry the colour bytes.
    if (IntAt(job, "status") == 1) {
        flags |= kHTMWCalibRecordPath;
        if (!CopyWholeTextField(info.data_path, job.textAt("clb_path"))) {
            return kJobFailure;
        }
    } else if (GetOperationMode() == 5) {
        // The printer's colour-identification bytes, saved by the print step.
        const std::string name = std::string(model) + ".dat";
        const std::filesystem::path folder = PrivateTempFolder(ec);
        // The model name becomes part of a file name, so one that is not a plain path component is
        // refused.
        if (ec || !IsSafePathComponent(model) ||
            !CopyWholeTextField(info.data_path, (folder / name).string())) {
            return kJobFailure;
        }
        flags |= kHTMWColorIDPath;
    }
    if (IntAt(desc, "super") == 1) {
        flags |= kHTMWSuperMode;
    }
    info.extension_param = flags;
    return kJobOK;
}

std::string PrintModeName(const Value& job) {
    std::string name(job.textAt("quality"));
    const auto model = GetModelName(job.textAt("printer_name"));
    const auto index = model ? JobCalibIndex(job, *model) : std::nullopt;
    if (index) {
        const Value desc = GetCalibIndexDicFromPrinterNameAndCalibIndex(*model, *index);
        if (!desc.isNull()) {
            // The authored quality names carry their resolution already ("Fine (1440 x 720
            // dpi)"): it is added only to a name that does not show it.
            const std::string resolution = std::to_string(IntAt(desc, "res_h")) + " x " +
                                           std::to_string(IntAt(desc, "res_v"));
            if (name.find(resolution) == std::string::npos) {
                name += " (" + resolution + " dpi)";
            }
        }
    }
    return name + " on " + std::string(job.textAt("media_name"));
}

std::optional<std::string> ChartJobMessage(int code, const Value& job) {
    if (code != kJobRefusedRecord) {
        return std::nullopt;
    }
    return "The print data could not be made: the printer's print-data plug-in refused " +
           PrintModeName(job) +
           " (it has no such print mode, or a value of the job is not valid). Choose another "
           "quality or paper.";
}

// The order matters: the record comes first because it names the files, the plug-in is found next,
// and only then is the old job file removed, the chart laid out and the new job written.
int MakePrnFileForModel(const Value& job, std::string_view model, const Locations& locations) {
    HTMW_INFO_EX info;
    if (const int code = FillHTMWInfo(job, model, info); code != kJobOK) {
        return code;
    }
    const auto name = GetHtmwName(model);
    if (!name) {
        return kJobNoPlugIn;
    }
    const std::filesystem::path bundle = FindBundle(locations.plugInsFolder() / "HTMW", *name);
    if (bundle.empty()) {
        return kJobNoPlugIn;
    }
    const PlugInLoadResult loaded = LoadPlugInBundle(bundle);
    if (loaded.status != PlugInLoadStatus::Loaded) {
        return kJobNoPlugIn;
    }
    // Declared after `loaded`, so the instance is released before the load result goes.
    std::unique_ptr<HTMWProtocol> plugIn(CreateInstance<HTMWProtocol>(*loaded.plugIn));
    if (!plugIn) {
        return kJobNoPlugIn;
    }
    // The engine must never send the job of an earlier chart.
    std::error_code ec;
    std::filesystem::remove(info.prn_path, ec);
    std::filesystem::path copy;
    if (const int code = ChartForPrintData(model, info, copy); code != kJobOK) {
        return code;
    }
    const int code = GetHTMWErrorCode(plugIn->MakePrnFileEx(&info));
    if (code != kJobOK) {
        std::filesystem::remove(info.prn_path, ec); // no partial job file stays behind
    }
    // Runs after success and failure alike; the copy served this one call.
    if (!copy.empty()) {
        std::filesystem::remove(copy, ec);
    }
    return code;
}

int MakePrnFile(const Value& job) {
    const auto model = GetModelName(job.textAt("printer_name"));
    if (!model) {
        return kJobFailure;
    }
    // The folder is the one the printer host stored in initPrinterModel, so that has to run first.
    return MakePrnFileForModel(job, *model, PrinterModel::defaultPrinterModel().locations());
}

namespace {

struct ChartSubject {
    std::string model;
    std::string device;
    int32_t calibIndex = 0;
};

std::optional<ChartSubject> Subject(const Value& job, int32_t calibIndex) {
    ChartSubject s;
    const auto model = GetModelName(job.textAt("printer_name"));
    if (!model) {
        return std::nullopt;
    }
    s.model = *model;
    s.device = job.textAt("mes_machine");
    // A job with a medium must resolve to an index of its own; the caller's number is no fallback
    // for it.
    if (job.find("media_name")) {
        const auto index = JobCalibIndex(job, s.model);
        if (!index) {
            return std::nullopt;
        }
        s.calibIndex = *index;
    } else {
        s.calibIndex = calibIndex;
    }
    return s;
}

// Runs parameter, prepare and finish on the instrument plug-in and answers with `header` owning a
// copied block, or with no data at all. A failed step skips the ones after it, except the finish
// step, which runs on every path.
int ChartBase(const CallbackTargetPtr& controller, const Value& job, const ChartSubject& s,
              SDataHeader& header) {
    // The entries end at the first one the job lacks.
    Value prepare = Value::dictionary();
    prepare["modelname"] = s.model;
    prepare["calibindex"] = s.calibIndex;
    // The order counts: a job without "serial_no" passes none of the three, and one with
    // "serial_no" but no "ink_info" passes the serial number alone.
    const std::pair<const char*, const char*> optional[] = {
        {"serial_no", "serial_no"}, {"inkset", "ink_info"}, {"chart_use_type", "status"}};
    for (const auto& [key, jobKey] : optional) {
        const Value* v = job.find(jobKey);
        if (!v) {
            break;
        }
        prepare[key] = *v;
    }

    int code = kJobOK;
    bool copied = false;
    // The header is hung in the record before the prepare step, which fills it; a prepare step
    // that succeeds but leaves no data still counts as a failure.
    if (DoParameterProc(controller, s.device, s.model) != 0) {
        code = kJobFailure;
    } else if (const int set = SetTiffDataHeader(&header); set != 0) {
        code = set;
    } else if (DoPrepareProc(controller, s.device, prepare) != 0 || header.m_ulDataSize == 0 ||
               header.m_pucData == nullptr) {
        code = kJobFailure;
    } else {
        // The block belongs to the plug-in until the finish step releases it, so it is copied
        // first.
        code = CopyChartBlock(header);
        copied = code == kJobOK;
    }
    DoFinishProc(controller, s.device);
    // The header lives on the caller's stack: the record must not keep pointing at it.
    GetMrdplugInfo()->m_pTiffDataHeader = nullptr;
    if (!copied) {
        // Whatever block is there is the plug-in's, released by its finish step.
        header.m_pucData = nullptr;
        header.m_ulDataSize = 0;
    }
    return code;
}

} // namespace

int MakeTiffFileBase(CallbackTargetPtr controller, const Value& job, SDataHeader& header,
                     int32_t calibIndex) {
    const auto subject = Subject(job, calibIndex);
    if (!subject) {
        return kJobFailure;
    }
    return ChartBase(controller, job, *subject, header);
}

int MakeTiffFile(CallbackTargetPtr controller, const Value& job, int32_t commentMode,
                 int32_t calibIndex, const std::optional<std::filesystem::path>& outputPath) {
    const auto subject = Subject(job, calibIndex);
    if (!subject) {
        return kJobFailure;
    }
    SDataHeader main;
    // ChartBase tests size and data after the prepare step, so both have to start at zero for an
    // unfilled header to show.
    std::memset(&main, 0, sizeof main);
    if (const int code = ChartBase(controller, job, *subject, main); code != kJobOK) {
        ReleaseChartBlock(main);
        return code;
    }
    const Value desc =
        GetCalibIndexDicFromPrinterNameAndCalibIndex(subject->model, subject->calibIndex);
    if (desc.isNull()) {
        // `main` already owns its copy here, so this way out has to release it.
        ReleaseChartBlock(main);
        return kJobFailure;
    }

    ChartAdditions additions;
    additions.logoPosition = *GetChartLogoPos();
    additions.textRect = *GetChartTextRect();
    additions.logoPath = IniFileModel::defaultIniFileModel().resourcesFolder() / "MRHLLogo.tif";
    additions.colorNum = static_cast<uint16_t>(CGencal::InkNumFromInkType(GetInkType()));
    if (commentMode >= 0) {
        ChartCommentSource source;
        source.appVersion = HL_APP_VERSION;
        source.modelName = subject->model;
        source.localize = [](std::string_view key) { return Localized(key); };
        additions.commentText = MakeTiffCommentString(job, commentMode, source);
    }
    // The resolution comes from the calibration index, as in FillHTMWInfo, so image and printer
    // job agree for a job that names its medium.
    return MakeChartImage(main, commentMode, additions,
                          static_cast<uint32_t>(IntAt(desc, "res_h")),
                          static_cast<uint32_t>(IntAt(desc, "res_v")), outputPath);
}

// No output path is passed, so the image lands where FillHTMWInfo looks for it. MakePrnFile runs
// only after a finished image and takes its margins from the instrument steps just made.
int TiffMakeProc(CallbackTargetPtr controller, const Value& job, int32_t temperatureMode) {
    if (const int code = MakeTiffFile(controller, job, temperatureMode, -1, std::nullopt);
        code != kJobOK) {
        return code;
    }
    return MakePrnFile(job);
}

} // namespace hl
