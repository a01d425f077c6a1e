/*
 * Holds one constant row for each of three models and finds a row by comparing the whole model
 * name, answering null when no row has it.
 */
#include "gen-a/job/Models.h"

#include <algorithm>

namespace hl::genA {

namespace {

constexpr GenAModel kModels[] = {
    {"QM01", "QM01HT", "QM01HTObject", "KitE%3.3d.bin"},
    {"QM02", "QM02HT", "QM02HTObject", "Kyt%3.3d.bin"},
    {"QM03", "QM03HT", "QM03HTObject", "Quon%3.3d.bin"},
};

} // namespace

std::span<const GenAModel> GenAModels() { return kModels; }

const GenAModel* FindGenAModel(std::string_view model) {
    const auto* it = std::ranges::find(kModels, model, &GenAModel::model);
    return it == std::end(kModels) ? nullptr : it;
}

} // namespace hl::genA
