// A colour band halftoned in two steps, so that its ink planes can run on other threads: the
// ordered step (HalftoneSplit in EngineHandles.h) checks the band and draws every random number
// its planes will use, in the engine's one sequence (for RGB input it only counts what the
// error-diffused planes draw, where they draw as they walk their cells, leaving the band's
// conversion, with the noise word it drew, to Convert, unless told to convert the band itself);
// then Convert runs once, on any thread, and after it the planes, in any order and on any
// thread, with the same dots as the whole band call. The band's input lines must stay until
// Convert has run. The one order that stays: a plane that carries error rows (CarriesError) runs
// after the same plane of the band before, or at the same time behind it (PlaneWave).
#pragma once

#include <cstdint>
#include <memory>

namespace hl::genB {

namespace kern {
struct BandJobs;
}

class HtBandPlanes;

// How a plane that carries error rows runs while the same plane of the band above still runs:
// its walk over the band keeps far enough behind that one's (engine-b/kernels/EdWave.h).
struct PlaneWave {
    // The band above, whose same plane has started and may still run; null: none runs.
    const HtBandPlanes* above = nullptr;
    int32_t chunk = 512; // columns between two publications of the walk's progress
    // Called at every publication, with the walk's column (tests slow a walk down).
    void (*pace)(int32_t column) = nullptr;
};

class HtBandPlanes {
public:
    HtBandPlanes();
    ~HtBandPlanes();
    HtBandPlanes(const HtBandPlanes&) = delete;
    HtBandPlanes& operator=(const HtBandPlanes&) = delete;

    // The planes the ordered step left to run; 0 when it did the whole band (an engine or a
    // kernel without a split form) or failed.
    int32_t Count() const;
    // Whether plane `i` carries error rows from one band to the next.
    bool CarriesError(int32_t i) const;
    // Whether a plane that carries error rows may run behind the same plane of the band above
    // while that one still runs (Run with a PlaneWave); else only once it has ended.
    bool Waves() const;
    // Whether the band's conversion is still to run (Convert).
    bool Converts() const;
    // The band's conversion, which its ordered step put off: once, before any plane runs; nothing
    // when there is none.
    void Convert() const;
    // Runs plane `i` (0 .. Count() - 1) once, after Convert. Planes of one band may run at the
    // same time.
    void Run(int32_t i) const { Run(i, PlaneWave{}); }
    // The same, for a plane that carries error rows behind the same plane of `wave.above`, which
    // must have been started (or have run); the plane of the band below may then start.
    void Run(int32_t i, const PlaneWave& wave) const;
    // No plane to run.
    void Clear();
    // Whether the next ordered steps into these planes convert an RGB band themselves rather than
    // leave it to Convert (the same dots either way): a step that converts spares the walk that
    // counts the draws of the error-diffused planes, and the planes' threads the conversion.
    void ConvertInOrderedStep(bool here);

    kern::BandJobs& Jobs() { return *m_jobs; }

private:
    std::unique_ptr<kern::BandJobs> m_jobs;
};

} // namespace hl::genB
