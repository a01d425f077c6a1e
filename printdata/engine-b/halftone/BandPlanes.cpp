/*
 * Hands each call to the job record in m_jobs, which the ordered step fills, Convert and Run read,
 * and Clear empties.
 */
#include "engine-b/halftone/BandPlanes.h"

#include "engine-b/kernels/BandJobs.h"

#include <algorithm>

namespace hl::genB {

HtBandPlanes::HtBandPlanes() : m_jobs(std::make_unique<kern::BandJobs>()) {}

// Defaulted here, where BandJobs is complete; the header only declares it, and unique_ptr needs
// the full type to delete it.
HtBandPlanes::~HtBandPlanes() = default;

int32_t HtBandPlanes::Count() const {
    return m_jobs->count;
}

// Planes with error rows take the lowest indexes: with error_jobs at 2, planes 0 and 1 carry
// error, plane 2 does not.
bool HtBandPlanes::CarriesError(int32_t i) const {
    return i < m_jobs->error_jobs;
}

bool HtBandPlanes::Waves() const {
    return m_jobs->waves;
}

bool HtBandPlanes::Converts() const {
    return m_jobs->convert != nullptr;
}

void HtBandPlanes::Convert() const {
    if (m_jobs->convert != nullptr) {
        m_jobs->convert(*m_jobs);
    }
}

void HtBandPlanes::Run(int32_t i, const PlaneWave& wave) const {
    if (!CarriesError(i)) {
        m_jobs->run(*m_jobs, i, nullptr);
        return;
    }
    kern::EdWave walk;
    walk.own = &m_jobs->walked[i];
    walk.above = wave.above != nullptr && wave.above->CarriesError(i)
                     ? &wave.above->m_jobs->walked[i]
                     : nullptr;
    walk.chunk = std::max(wave.chunk, 2);
    walk.pace = wave.pace;
    m_jobs->run(*m_jobs, i, &walk);
    walk.Finish();
}

// Leaves convert_here alone, since that setting outlives a single band.
void HtBandPlanes::Clear() {
    m_jobs->count = 0;
    m_jobs->error_jobs = 0;
    m_jobs->convert = nullptr;
    m_jobs->waves = false;
}

void HtBandPlanes::ConvertInOrderedStep(bool here) {
    m_jobs->convert_here = here;
}

} // namespace hl::genB
