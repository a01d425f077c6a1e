// The principal class of a generation-A print-data plug-in (QM01HT to QM03HT), on the road's
// entry (road/JobEntry.h): only the print-job record of version 0x220 is taken (the older
// entries' widened records carry versions the entry refuses, so they answer kHTMWInvalid); the
// job runs through RunGenAJob with the model's row, the plug-in's own resource folder (the
// bundle's "Resources" beside its shared object) and the bundle's engine link factory (none:
// the job's engine set-up answers kPdNotBuilt).
#pragma once

#include "gen-a/job/CHTMW.h"
#include "gen-a/job/Models.h"
#include "road/JobEntry.h"

#include <utility>

namespace hl::genA {

class GenAPlugIn : public road::JobEntry {
public:
    explicit GenAPlugIn(const GenAModel& model, EngineLinkFactory makeLink = {})
        : m_model(model) {
        m_setup.makeLink = std::move(makeLink);
    }

protected:
    PdCode RunRecord(const HTMW_INFO_EX* info) override {
        return RunGenAJob(m_model, info, ResourceFolder(), &m_setup);
    }

private:
    const GenAModel& m_model;
    JobSetup m_setup;
};

} // namespace hl::genA
