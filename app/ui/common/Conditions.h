// The temperature and humidity entry of the manual and remote screens: the model's
// temperature range (Celsius in its definition, shown in the unit the preferences
// choose), default 20 degrees Celsius and 50 percent, three characters each.
#pragma once

#include "foundation/Value.h"

#include <functional>
#include <optional>

class QWidget;

namespace hl {

class StepperEditView;

struct TemperatureRange {
    int lowest = 0;
    int highest = 40;
    int fallback = 20;
    bool fahrenheit = false;
};

// The range of the model's definition ("environment" / "temperature_2"), in the unit
// shown (temperatureMode 1: Fahrenheit).
TemperatureRange TemperatureRangeOf(const Value* definition, int temperatureMode);

// Sets up both fields with the given values (Celsius; none shows the defaults).
void SetUpConditions(StepperEditView* temperature, StepperEditView* humidity,
                     std::optional<int> celsius, std::optional<int> percent,
                     const TemperatureRange& range, std::function<void()> owner);

// Makes both fields say why a committed value was refused: once the commit has returned, the
// alert "Alert_range" on `window` names the range and the value set instead, with the unit
// shown ("Temperature_Unit_C" or "_F" as `fahrenheit` says, "Print_Humidity_Unit").
void SayWhyConditionsRefused(StepperEditView* temperature, StepperEditView* humidity,
                             bool fahrenheit, QWidget* window);

// Both fields hold a value within their ranges (ends included).
bool ConditionsValid(const StepperEditView* temperature, const StepperEditView* humidity,
                     const TemperatureRange& range);

// The shown temperature in Celsius.
int CelsiusOf(int shown, const TemperatureRange& range);

// The field's temperature in Celsius, read in the unit it was shown in (`fahrenheit`); none
// when the field holds no number.
std::optional<int> ShownCelsius(const StepperEditView* temperature, bool fahrenheit);
// The field's value; none when it holds no number.
std::optional<int> ShownNumber(const StepperEditView* field);

} // namespace hl
