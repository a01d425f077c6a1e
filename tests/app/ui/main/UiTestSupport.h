// Set-up shared by the application-shell tests: the sample settings with the drawn
// pictures, fake printer engines (one per engine the definitions name) and a fake
// instrument in a scratch plug-ins folder, a scripted alert presenter, and a launch
// that runs until the home screen is shown or the launch quits.
#pragma once

#include "settings/Alerts.h"
#include "support/TestSupport.h"
#include "ui/main/MainController.h"

#include <QString>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QLabel;
class QWidget;

namespace hl::test {

// The drawn pictures of the build's application tree.
std::filesystem::path TreeResources();
// The plug-ins folder with the fakes.
std::filesystem::path FakePlugIns();
// The plug-ins folder of the applications TestApp makes from now on (FakePlugIns() at first).
void LaunchWithPlugIns(std::filesystem::path folder);

// The titles of the alerts shown, in order.
std::vector<std::string> Titles(const ScriptedAlertPresenter& alerts);
// The title text of a message key.
std::string TitleOf(const std::string& key);

// A main controller whose clock runs fast (the splash closes at once), whose quit is
// counted, whose help pages are recorded instead of opened and whose keep-awake finds no bus
// (its log lines are kept).
struct TestApp {
    TestApp();
    ~TestApp();
    ScratchDir noBus{"hl-ui-nobus"};
    std::vector<std::string> keepAwakeLog;
    std::unique_ptr<MainController> controller;
    std::shared_ptr<ScriptedAlertPresenter> alerts;
    int terminated = 0;
    std::vector<std::string> opened;

    // Runs the launch until the home screen is shown or the launch quits.
    void launch();
};

// Runs queued events for a while.
void Spin(int milliseconds = 20);

// The eleven languages as (preferred-language tag, language folder).
inline constexpr std::pair<const char*, const char*> kLanguages[] = {
    {"en", "English"}, {"de", "German"},     {"fr", "French"}, {"es", "Spanish"},
    {"it", "Italian"}, {"pt", "Portuguese"}, {"nl", "Dutch"},  {"ja", "Japanese"},
    {"ko", "ko"},      {"zh-Hans", "zh_CN"}, {"zh-Hant", "zh_TW"}};

// The main window as shown gives each of its menus, visible buttons and labels that name a
// visible control (their buddy) its own mnemonic, and at least `atLeast` of them one: a failure
// names the two texts that share one and every button without one, except picture-only
// buttons, the "?" help buttons and the buttons named in `wordless`, which show no word: a
// label that names them gives them theirs.
void ExpectOwnMnemonics(const MainController& main, std::size_t atLeast,
                        const std::vector<QString>& wordless = {});

// Whether the label names a pop-up or a list (its buddy), as the screens' choices and record
// lists are named.
bool NamesAPopupOrList(const QLabel* label);

// The screen's labels of pop-ups and lists, shown or not: each has a mnemonic, and one that no
// menu or button of the screen has (any text a button shows in turn counted) and no other such
// label, unless every letter of its text is taken by them; only then may it repeat one. Every
// pop-up and list of the screen is named by such a label, except those named in `unnamed`.
// Answers the repeats, one line each ("'Paper' repeats 'a' of '&Apply Calibration'").
std::vector<std::string> ExpectLabelMnemonics(const MainController& main, QWidget* screen,
                                              const std::vector<QString>& unnamed = {});

} // namespace hl::test
