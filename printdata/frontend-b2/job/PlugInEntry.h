// The principal class of the QM06, QM07 and QM08 plug-ins: the road's entry for front ends
// that run on the bundle's resource folder (road/JobEntry.h) with the B2 job driver of the
// model.
#pragma once

#include "frontend-b2/job/B2Tables.h"
#include "road/JobEntry.h"

namespace hl::genB2 {

class FrontendB2PlugIn : public road::FolderJobEntry {
public:
    // Both writer forms print a nozzle check after the chart (QM06 the bundle's pattern file,
    // QM07 the printer's own).
    explicit FrontendB2PlugIn(const B2Model& model) : FolderJobEntry(true), m_model(model) {}

protected:
    pd::PdCode RunJob(const road::JobRequest& request, const char* resourceFolder) override;

private:
    const B2Model& m_model;
};

} // namespace hl::genB2
