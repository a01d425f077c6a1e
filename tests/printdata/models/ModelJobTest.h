// The whole-bundle job cases that every generation's models share, written once over what a
// generation supplies (ModelGeneration): each generation's test file defines its generation and
// instantiates the cases for its models (INSTANTIATE_TEST_SUITE_P(<Gen>, ModelJobTest,
// ModelCases(...), ModelCaseName)); what only one generation has stays in its file, on a fixture
// derived from ModelJobTest.
#pragma once

#include "JobPlanes.h"
#include "ModelDefinitions.h"
#include "interfaces/HTMWProtocol.h"
#include "jobdecode/JobDecoder.h"
#include "roadtest/ModelJobFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <ostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hl::road::test {

class ModelJobTest;

// A golden job: its record and the name of its golden file.
struct GoldenJob {
    std::string name;
    HTMW_INFO_EX record;
};

// A chart by name: its form and pixels.
struct NamedChart {
    const char* name;
    hl::test::ChartForm form;
    std::vector<uint8_t> pixels;
};

// What a generation supplies to the shared cases. `t` is the running case (its model, scratch,
// chart, record and clock).
class ModelGeneration {
public:
    virtual ~ModelGeneration() = default;

    // The generation's name in scratch-folder prefixes ("gena").
    virtual std::string name() const = 0;
    // The planes the engine hands to the writer.
    virtual uint32_t planes() const = 0;
    // The form of the charts its jobs read, and the golden jobs' chart in it (ModelJobFixture's
    // unless the generation reads other channels).
    virtual std::optional<hl::test::ChartForm> chartForm(uint32_t, uint32_t) const {
        return std::nullopt;
    }
    virtual std::optional<std::vector<uint8_t>> goldenPixels(const hl::test::ChartForm&) const {
        return std::nullopt;
    }
    // The record the application fills for a mode: ModelJobFixture's, and what the generation's
    // application adds.
    virtual HTMW_INFO_EX record(const ModelJobTest& t, uint32_t media, uint32_t ink, uint32_t h,
                                uint32_t v, uint32_t path) const;
    // The generation's engine with what it did kept.
    virtual std::unique_ptr<WatchedEngine> watchedEngine() const = 0;
    // One job of the case's model on the road over `resources` with `engine` behind the engine
    // link and `freeSpace` the volume's free space.
    virtual pd::PdCode run(const ModelJobTest& t, const HTMW_INFO_EX& r, EngineInterface& engine,
                           const std::filesystem::path& resources, uint64_t freeSpace) const = 0;
    // Decodes the job as the printer reads it and checks it against the planes the engine
    // handed on: no error, the record's resolutions, each dot once at its place.
    virtual void expectThePlanesOnThePage(const ModelJobTest& t, const std::vector<uint8_t>& bytes,
                                          const HTMW_INFO_EX& r,
                                          const WatchedEngine& engine) const = 0;
    // The class the model's bundle descriptor names.
    virtual std::string principalClass(std::string_view model) const {
        return std::string(model) + "HTObject";
    }
    // What the loaded bundle's resource folder holds.
    virtual void expectItsResources(const std::filesystem::path& resources) const = 0;
    // The records the loaded bundle's entry answers as the road: refused ones and jobs.
    virtual std::vector<HTMW_INFO_EX> entryRecords(const ModelJobTest& t) const = 0;
    // The road's job result for one of them over the loaded bundle's resources (by default a job
    // with the watched engine).
    virtual int32_t roadAnswer(const ModelJobTest& t, const HTMW_INFO_EX& r,
                               const std::filesystem::path& resources) const;
    // Whether the entry's job is the road's byte for byte; else it prints the road's planes (the
    // entry's TI record carries the time of its run).
    virtual bool entryJobIsTheRoadsBytes() const { return false; }
    // The golden job of every print mode that prints.
    virtual std::vector<GoldenJob> goldenJobs(const ModelJobTest& t) const = 0;
    // The record of the first print mode that prints.
    virtual HTMW_INFO_EX printingRecord(const ModelJobTest& t) const = 0;
    // The records whose jobs a full disk fails in their last lines.
    virtual std::vector<HTMW_INFO_EX> fullDiskRecords(const ModelJobTest& t) const {
        return {printingRecord(t)};
    }
    // Whether a calibration record of another version is ignored (the job prints as without
    // one).
    virtual bool ignoresOtherRecordVersions() const { return false; }
    // The plane of an ink code of the calibration record's tables.
    virtual int32_t planeOfRecordInk(int32_t code) const = 0;
    // The plane the chart's channel of an ink code is read into (`reads`: the codes of the
    // plug-in's channels), and a plane's printer colour in the job.
    virtual int32_t planeOfChartInk(int32_t code, const std::vector<int32_t>& reads) const = 0;
    virtual int32_t printerColour(int32_t plane) const {
        return hl::test::kEightInkColours[plane];
    }
    // The failing stages of the generation's own resources, each changing the copy in `pack`.
    virtual std::vector<FailingStage> resourceStages(const ModelJobTest& t,
                                                     const std::filesystem::path& pack) const = 0;

    // For ModelInkJobTest, the cases of the generations whose jobs read eight ink channels and
    // colour-identification data:
    // the records of the modes each of whose ink channels prints with its ink alone;
    virtual std::vector<HTMW_INFO_EX> inkChannelRecords(const ModelJobTest&) const { return {}; }
    // the job decoded as the printer reads it, each decoding error a failure, with what the
    // record adds below the chart checked and taken out: the chart's dots alone;
    virtual jobdecode::DecodedJob decodedChart(const ModelJobTest& t,
                                               const std::vector<uint8_t>& bytes,
                                               const HTMW_INFO_EX& r) const;
    // the colour-identification IDs: the pack's nominal one (rate 1.0 at every size), one
    // above and one below it; the values the data carries; the charts it is applied to.
    struct ColourIds {
        uint8_t nominal, above, below;
    };
    virtual ColourIds colourIds() const { return {0, 0, 0}; }
    virtual size_t colourIdValues() const { return 0; }
    virtual std::vector<NamedChart> colourIdCharts() const { return {}; }
};

// One model of a generation.
struct ModelCase {
    const char* model; // "QM01"
    const ModelGeneration* generation;
};

inline void PrintTo(const ModelCase& c, std::ostream* os) { *os << c.model; }

// The cases of `models` of `generation`, named by the model.
::testing::internal::ParamGenerator<ModelCase>
ModelCases(const ModelGeneration& generation, std::initializer_list<const char*> models);
std::string ModelCaseName(const ::testing::TestParamInfo<ModelCase>& info);

class ModelJobTest : public ModelJobFixture<::testing::TestWithParam<ModelCase>> {
public:
    using Fixture = ModelJobFixture<::testing::TestWithParam<ModelCase>>;
    ModelJobTest() : Fixture(("hl-" + GetParam().generation->name() + "-models").c_str()) {}

    const ModelGeneration& generation() const { return *GetParam().generation; }
    std::string model() const { return GetParam().model; }
    std::string bundleName() const { return model() + "HT"; }
    std::filesystem::path bundle() const {
        return std::filesystem::path(HL_TREE_DIR) / "PlugIns/HTMW" / (bundleName() + ".bundle");
    }
    std::filesystem::path resources() const { return bundle() / "Resources"; }

    using Fixture::chart;
    using Fixture::Decoded;
    using Fixture::ExpectTheRecordsResolutionsOnOnePage;
    using Fixture::job;
    using Fixture::noJobFiles;
    using Fixture::refusedRecords;
    const hl::test::ScratchDir& dir() const { return m_dir; }
    const hl::Clock& clock() const { return m_clock; }

    // The record the application fills for a mode (the generation's), and for a definition's
    // mode on a paper path (the roll id on the roll, the super-mode flag from the definition).
    HTMW_INFO_EX record(uint32_t media, uint32_t ink, uint32_t h, uint32_t v,
                        uint32_t path) const {
        return generation().record(*this, media, ink, h, v, path);
    }
    HTMW_INFO_EX record(const hl::test::DefinitionMode& m, uint32_t path) const {
        HTMW_INFO_EX r =
            record(path == hl::test::kRollPath ? m.roll : m.media, m.ink, m.h, m.v, path);
        r.extension_param |= m.super ? kHTMWSuperMode : 0;
        return r;
    }
    // The fixture's record, before the generation adds to it.
    HTMW_INFO_EX fixtureRecord(uint32_t media, uint32_t ink, uint32_t h, uint32_t v,
                               uint32_t path) const {
        return Fixture::record(media, ink, h, v, path);
    }
    // One job on the road over `resources` (the bundle's when empty).
    pd::PdCode run(const HTMW_INFO_EX& r, EngineInterface& engine,
                   const std::filesystem::path& resources = {},
                   uint64_t freeSpace = uint64_t(1) << 40) const {
        return generation().run(*this, r, engine, resources.empty() ? this->resources() : resources,
                                freeSpace);
    }
    void expectThePlanesOnThePage(const std::vector<uint8_t>& bytes, const HTMW_INFO_EX& r,
                                  const WatchedEngine& engine) const {
        generation().expectThePlanesOnThePage(*this, bytes, r, engine);
    }

    static constexpr uint32_t kChartLength = Fixture::kChartLength;
    static constexpr uint32_t kGoldenWidth = Fixture::kGoldenWidth;
    static constexpr uint32_t kGoldenLength = Fixture::kGoldenLength;

protected:
    hl::test::ChartForm chartForm(uint32_t width, uint32_t length) const override {
        return generation().chartForm(width, length).value_or(Fixture::chartForm(width, length));
    }
    std::vector<uint8_t> goldenPixels(const hl::test::ChartForm& form) const override {
        return generation().goldenPixels(form).value_or(Fixture::goldenPixels(form));
    }
};

// A generation's job set-up for the case: over `resources`, with the case's fixed clock and
// `freeSpace` as the volume's free space.
template <class Setup>
Setup FixedJobSetup(const ModelJobTest& t, const std::filesystem::path& resources,
                    uint64_t freeSpace) {
    Setup setup;
    setup.resourceFolder = resources;
    setup.clock = &t.clock();
    setup.freeSpace = [freeSpace](const std::filesystem::path&) {
        return std::optional<uint64_t>(freeSpace);
    };
    return setup;
}

// The cases of the generations whose jobs read eight ink channels and colour-identification
// data.
class ModelInkJobTest : public ModelJobTest {};

} // namespace hl::road::test
