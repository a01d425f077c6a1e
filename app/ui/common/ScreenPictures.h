// The names of the pictures the screens show, all in one place, and their loader.
// Every name is a path relative to the application's Resources folder, where the
// build draws the pictures (tools/picgen); the tests check each one is there and
// loads.
#pragma once

#include <QPixmap>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace hl {

// The record lists' apply mark: the record is applied to the printer.
inline constexpr std::string_view kApplyPicture = "apply.ico";
// The splash picture, and the name of its text picture in a language's "Settings"
// folder; a language without one uses English's.
inline constexpr std::string_view kSplashPicture = "Splash.bmp";
inline constexpr std::string_view kSplashTextPicture = "Splash_String.bmp";
inline constexpr std::string_view kSplashTextFallbackLanguage = "English";
// The splash text picture of a language, relative to Resources.
std::string SplashTextPicture(std::string_view language);

// A record status mark: 0 drying, 1 printed, 2 measured, then the same three for a
// confirmation chart (3 to 5). Empty for any other status.
std::string_view RecordStatusPicture(std::int64_t status);

enum class PictureUnit { Celsius, Fahrenheit, Percent };
// How a unit picture beside a temperature or humidity field looks: On while the field
// can be edited, Off while it cannot, Lit on the wizard step that asks for it.
enum class UnitLook { On, Off, Lit };
std::string_view UnitPicture(PictureUnit unit, UnitLook look);
inline std::string_view TemperatureUnitPicture(bool fahrenheit, UnitLook look) {
    return UnitPicture(fahrenheit ? PictureUnit::Fahrenheit : PictureUnit::Celsius, look);
}

// The manual screen's mode picture beside its "create" / "confirm" caption.
std::string_view ManualModePicture(bool confirm);
// The wizard's explanation picture: creating a calibration or confirming one.
std::string_view WizardExplainPicture(bool confirm);
// The two frames of the cleaning-progress sheet.
std::string_view WaitPicture(bool second);

// The pictures that take turns in one place (a record mark, a unit picture, ...), one
// set per place; every name above is in exactly one set.
std::vector<std::vector<std::string>> ScreenPictureSets();

// A picture of the application's Resources folder, loaded once per path; a null
// picture when it is missing or unreadable.
QPixmap ResourcePicture(std::string_view name);

} // namespace hl
