// The bundle of a generation-A model (QM01HT to QM03HT), on the road's entry (road/JobEntry.h):
// only the print-job record of version 0x220 is taken (the older entries' widened records carry
// versions the entry refuses, so they answer kHTMWInvalid); the job runs through RunGenAJob with
// the model's row, the plug-in's own resource folder (the bundle's "Resources" beside its shared
// object) and the bundle's engine link factory (none: the job's engine set-up answers
// kPdNotBuilt).
#pragma once

#include "gen-a/job/CHTMW.h"
#include "gen-a/job/Models.h"
#include "road/JobEntry.h"

#include <filesystem>
#include <memory>

namespace hl::genA {

// The engine link factory a bundle is built with (null: none).
using EngineLinkMaker = std::unique_ptr<road::ChartEngineLink> (*)(const road::ResourceTemplate&);

template <EngineLinkMaker MakeLink>
PdCode RunBundleJob(const GenAModel& model, const HTMW_INFO_EX* info,
                    const std::filesystem::path& resourceFolder) {
    JobSetup setup;
    if constexpr (MakeLink != nullptr) {
        setup.makeLink = MakeLink;
    }
    return RunGenAJob(model, info, resourceFolder, &setup);
}

template <EngineLinkMaker MakeLink>
using Bundle = road::Bundle<GenAModel, &RunBundleJob<MakeLink>>;

} // namespace hl::genA
