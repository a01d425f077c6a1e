/*
 * Prepares, checks and reads back the two number fields for temperature and humidity. Stored
 * temperatures are Celsius: TemperatureRangeOf turns the bounds and the default into the shown
 * unit, SetUpConditions does the same for the starting value, and ConditionsValid compares in that
 * unit, so it needs the same range the fields were set up with. ShownCelsius and CelsiusOf lead
 * back to Celsius.
 */
#include "ui/common/Conditions.h"

#include "foundation/DateTime.h"
#include "ui/controls/MaxTextField.h"
#include "settings/Alerts.h"
#include "ui/common/ScreenText.h"
#include "ui/controls/StepperEditView.h"
#include "ui/wizard/WizardText.h"

#include <QPointer>
#include <QTimer>

namespace hl {

namespace {

constexpr int kDefaultCelsius = 20;
constexpr int kDefaultHumidity = 50;
constexpr int kMaxLen = 3;

// A conversion without a result passes the number through unchanged. Example: 20 becomes 68.
int ToF(int celsius) {
    return ConvertTemperatureCtoF(static_cast<double>(celsius)).value_or(celsius);
}

// A lone minus sign is the start of a negative entry and counts as not valid yet, like an empty
// field.
bool FieldValid(const StepperEditView* view, int lowest, int highest) {
    const QString text = view->textField()->text();
    if (text.isEmpty() || text == QStringLiteral("-")) {
        return false;
    }
    bool ok = false;
    const int v = text.toInt(&ok);
    return ok && v >= lowest && v <= highest;
}

void SayWhyRefused(StepperEditView* view, std::string unit, QWidget* window) {
    view->setRefusedDelegate([view, unit = std::move(unit),
                              window = QPointer<QWidget>(window)](int lowest, int highest,
                                                                  int set) {
        // The zero timer opens the alert from the event loop, not inside the field's commit. With
        // the view as context nothing is shown once the view is gone, and the QPointer reads null
        // if the window went first.
        QTimer::singleShot(0, view, [=] {
            auto shown = [&unit](int v) { return std::to_string(v) + unit; };
            const std::string message = FormatWizardText(ScreenString("Alert_range msg"),
                                                         {shown(lowest), shown(highest), shown(set)});
            CriticalAlertPanelRelativeToWindowOkAddSubMsg("Alert_range", message, ScreenTable(),
                                                          window.data());
        });
    });
}

} // namespace

void SayWhyConditionsRefused(StepperEditView* temperature, StepperEditView* humidity,
                             bool fahrenheit, QWidget* window) {
    // The unit text is fixed by this call, so a change of the shown unit needs another one.
    SayWhyRefused(temperature, ScreenString(fahrenheit ? "Temperature_Unit_F" : "Temperature_Unit_C"),
                  window);
    SayWhyRefused(humidity, ScreenString("Print_Humidity_Unit"), window);
}

TemperatureRange TemperatureRangeOf(const Value* definition, int temperatureMode) {
    TemperatureRange range;
    const Value* env = definition ? definition->find("environment") : nullptr;
    const Value* bounds = env ? env->find("temperature_2") : nullptr;
    // Entries "0" (lowest) and "1" (highest), as a list or keyed.
    auto bound = [bounds](std::size_t i, int fallback) {
        const Value* v = bounds ? bounds->at(i) : nullptr;
        if (v == nullptr && bounds) {
            v = bounds->find(std::to_string(i));
        }
        return v ? static_cast<int>(v->toInt(fallback)) : fallback;
    };
    range.lowest = bound(0, range.lowest);
    range.highest = bound(1, range.highest);
    range.fallback = kDefaultCelsius;
    range.fahrenheit = temperatureMode == 1;
    // This must follow the lookups, because the definition's bounds and the built-in ones are both
    // Celsius. With no definition, 0, 40 and 20 become 32, 104 and 68.
    if (range.fahrenheit) {
        range.lowest = ToF(range.lowest);
        range.highest = ToF(range.highest);
        range.fallback = ToF(range.fallback);
    }
    return range;
}

void SetUpConditions(StepperEditView* temperature, StepperEditView* humidity,
                     std::optional<int> celsius, std::optional<int> percent,
                     const TemperatureRange& range, std::function<void()> owner) {
    // Only the given value is converted; range.fallback is already in the shown unit and would
    // otherwise be converted twice. In Fahrenheit, 25 is shown as 77.
    std::optional<int> shown = celsius;
    if (shown && range.fahrenheit) {
        shown = ToF(*shown);
    }
    temperature->setup(shown, range.lowest, range.highest, range.fallback, kMaxLen, false, true,
                       owner);
    humidity->setup(percent, 0, 100, kDefaultHumidity, kMaxLen, true, false, owner);
}

// The humidity limits 0 and 100 are also written in SetUpConditions; change both together.
bool ConditionsValid(const StepperEditView* temperature, const StepperEditView* humidity,
                     const TemperatureRange& range) {
    return FieldValid(temperature, range.lowest, range.highest) && FieldValid(humidity, 0, 100);
}

std::optional<int> ShownNumber(const StepperEditView* field) {
    bool ok = false;
    const int value = field->stringValue().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

std::optional<int> ShownCelsius(const StepperEditView* temperature, bool fahrenheit) {
    const std::optional<int> shown = ShownNumber(temperature);
    if (!shown) {
        return std::nullopt;
    }
    // This range only carries the unit to CelsiusOf. Its bounds are not applied, so a number
    // outside the model's range is converted too.
    TemperatureRange unit;
    unit.fahrenheit = fahrenheit;
    return CelsiusOf(*shown, unit);
}

int CelsiusOf(int shown, const TemperatureRange& range) {
    return range.fahrenheit ? ConvertTemperatureFtoC(static_cast<double>(shown)).value_or(shown)
                            : shown;
}

} // namespace hl
