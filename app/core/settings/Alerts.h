// Alert panels whose title, message and buttons come from the localisation table.
//
// Each panel function takes a message key, the table, a window (or null) and a
// bundle (or null for the main bundle). With a window the panel is a sheet on it
// (window-modal); without one it is a free-standing modal panel. The answer is the
// panel result by position: 1 for the first button, 0 for the second and -1 for
// the third. The first button is the default (Return presses it) unless the panel
// says otherwise: a confirmation of something that cannot be undone names its
// action on the first button and makes Cancel the default. The message text is
// shown as it is, never expanded as a format.
//
// The panels are shown by an injectable presenter: the application installs the
// Qt presenter (hl::ui_alerts), tests install a ScriptedAlertPresenter that
// answers as told and records what was shown. The core itself does not link Qt.
// Panels run on the main thread.
#pragma once

#include "settings/Localize.h"

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QWidget;

namespace hl {

enum class AlertStyle { Informational, Plain, Critical };

// Panel results.
inline constexpr std::int32_t kAlertDefault = 1;
inline constexpr std::int32_t kAlertAlternate = 0;
inline constexpr std::int32_t kAlertOther = -1;

// The panel result of the button at `index` (0 default, 1 alternate, 2 other).
std::int32_t AlertResultForButtonIndex(std::size_t index);

struct AlertRequest {
    AlertStyle style = AlertStyle::Plain;
    std::string title;
    std::string message;
    // Default, alternate and other button, in this order; missing ones omitted.
    std::vector<std::string> buttons;
    // The button Return presses (an index into `buttons`).
    std::size_t defaultButton = 0;
    // The button Escape presses; none: the presenter's own choice.
    std::optional<std::size_t> cancelButton;
    // Non-null: show as a sheet on this window.
    QWidget* window = nullptr;
};

class AlertPresenter {
public:
    virtual ~AlertPresenter() = default;
    // Shows the panel and answers its panel result.
    virtual std::int32_t present(const AlertRequest& request) = 0;
};

// The presenter every panel function goes through. Without one installed, panels
// are written to the standard error stream and answer the default button, so a
// program without a display never blocks on an alert.
void SetAlertPresenter(std::shared_ptr<AlertPresenter> presenter);
std::shared_ptr<AlertPresenter> GetAlertPresenter();

// Answers panels from a script and records every panel it was shown.
class ScriptedAlertPresenter : public AlertPresenter {
public:
    // The next panel is answered by pressing the button with this text; a text
    // the panel has not got answers the default button, as does a panel with no
    // answer left (Return).
    void pressButton(std::string text);
    // The next panel is answered by pressing the button at this index.
    void pressIndex(std::size_t index);

    std::int32_t present(const AlertRequest& request) override;

    std::vector<AlertRequest> shown() const;
    std::size_t pendingAnswers() const;

private:
    struct Answer {
        std::optional<std::string> text;
        std::size_t index = 0;
    };
    mutable std::mutex m_mutex;
    std::deque<Answer> m_script;
    std::vector<AlertRequest> m_shown;
};

// The panel families. Informational: Ok, Cancel, OkCancel, YesNo, YesNoCancel,
// Save. Plain: the same plus YesNoDefaultNo. Critical: the same plus RetryCancel
// and OkDefault. Buttons (default, alternate, other):
//   Ok             "OK Button"
//   Cancel         "Cancel Button"
//   OkCancel       "OK Button", "Cancel Button"
//   YesNo          "YES Button", "NO Button"
//   YesNoCancel    "YES Button", "Cancel Button", "NO Button"
//   Save           "OK Button", "Cancel Button", "Save Button"
//   YesNoDefaultNo "NO Button", "YES Button"; Return and Escape both answer No
//   RetryCancel    "Retry Button", "Cancel Button"
//   OkDefault      "Def OK Button"
#define HL_ALERT_DECLARE(name)                                                                     \
    std::int32_t name(std::string_view key, const Value* table, QWidget* window = nullptr,         \
                      const LocalizeBundle* bundle = nullptr);

HL_ALERT_DECLARE(InformationalAlertPanelRelativeToWindowOk)
HL_ALERT_DECLARE(InformationalAlertPanelRelativeToWindowCancel)
HL_ALERT_DECLARE(InformationalAlertPanelRelativeToWindowOkCancel)
HL_ALERT_DECLARE(InformationalAlertPanelRelativeToWindowYesNo)
HL_ALERT_DECLARE(InformationalAlertPanelRelativeToWindowYesNoCancel)
HL_ALERT_DECLARE(InformationalAlertPanelRelativeToWindowSave)

HL_ALERT_DECLARE(AlertPanelRelativeToWindowOk)
HL_ALERT_DECLARE(AlertPanelRelativeToWindowCancel)
HL_ALERT_DECLARE(AlertPanelRelativeToWindowOkCancel)
HL_ALERT_DECLARE(AlertPanelRelativeToWindowYesNo)
HL_ALERT_DECLARE(AlertPanelRelativeToWindowYesNoCancel)
HL_ALERT_DECLARE(AlertPanelRelativeToWindowSave)
HL_ALERT_DECLARE(AlertPanelRelativeToWindowYesNoDefaultNo)

HL_ALERT_DECLARE(CriticalAlertPanelRelativeToWindowOk)
HL_ALERT_DECLARE(CriticalAlertPanelRelativeToWindowCancel)
HL_ALERT_DECLARE(CriticalAlertPanelRelativeToWindowOkCancel)
HL_ALERT_DECLARE(CriticalAlertPanelRelativeToWindowYesNo)
HL_ALERT_DECLARE(CriticalAlertPanelRelativeToWindowYesNoCancel)
HL_ALERT_DECLARE(CriticalAlertPanelRelativeToWindowSave)
HL_ALERT_DECLARE(CriticalAlertPanelRelativeToWindowRetryCancel)
// Title, message and button come from the bundle alone; `table` is not used.
HL_ALERT_DECLARE(CriticalAlertPanelRelativeToWindowOkDefault)

#undef HL_ALERT_DECLARE

// A panel of the key's family with one "OK Button": informational for an "INF" key
// (good news), critical for an "ERR" key, plain otherwise.
std::int32_t StatusAlertPanelRelativeToWindowOk(std::string_view key, const Value* table,
                                                QWidget* window = nullptr,
                                                const LocalizeBundle* bundle = nullptr);

// A panel of `style` for `key` whose buttons say what they do: the texts of
// `buttonKeys` in order, `defaultButton` pressed by Return and `cancelButton` by
// Escape (indexes into `buttonKeys`). The answer is the panel result of the
// pressed button's position. A confirmation of something that cannot be undone
// puts its action first (Delete) and Cancel second, and makes Cancel the
// default, so that Return does not delete.
std::int32_t AlertPanelRelativeToWindowWithButtons(
    AlertStyle style, std::string_view key, std::initializer_list<std::string_view> buttonKeys,
    std::size_t defaultButton, std::size_t cancelButton, const Value* table,
    QWidget* window = nullptr, const LocalizeBundle* bundle = nullptr);

// A critical panel with the key's title and one "OK Button"; the message is
// `message` when given, else the key's "msg" text.
void CriticalAlertPanelRelativeToWindowOkAddSubMsg(std::string_view key,
                                                   std::optional<std::string_view> message,
                                                   const Value* table, QWidget* window = nullptr,
                                                   const LocalizeBundle* bundle = nullptr);

// A plain panel titled with `title` as given, an empty message and one "OK Button".
std::int32_t AlertPanelRelativeToWindowOkWithMessage(std::string_view title, const Value* table,
                                                     QWidget* window = nullptr,
                                                     const LocalizeBundle* bundle = nullptr);

// An informational panel titled with `title` as given, an empty message, the text
// of `firstButtonKey` as the default and of `secondButtonKey` as the alternate
// button.
std::int32_t InformationalAlertPanelRelativeToWindowWithManualButton(
    std::string_view title, const Value* table, QWidget* window, const LocalizeBundle* bundle,
    std::string_view firstButtonKey, std::string_view secondButtonKey);

} // namespace hl
