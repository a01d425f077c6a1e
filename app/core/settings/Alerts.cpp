/*
 * Turns a message key into a filled alert request and hands it to the installed presenter. The
 * key-based panel functions go through KeyPanel and differ in style, buttons and default; the
 * functions near the end that take a title or message directly fill the request themselves. Both
 * paths meet in Present, which gets the presenter from GetAlertPresenter and returns its answer.
 * The installed presenter is global state under a mutex, with a stderr presenter standing in when
 * none is set.
 */
#include "settings/Alerts.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>

namespace hl {

namespace {

// Guards the pointer below, not the presenter's own work: a presenter that several threads call
// needs its own lock, as ScriptedAlertPresenter has.
std::mutex g_presenterMutex;
std::shared_ptr<AlertPresenter> g_presenter;

// Writes the panel to stderr and answers the default button.
class StderrAlertPresenter : public AlertPresenter {
public:
    // Returns at once without waiting for input. With defaultButton 0 the answer is 1; with
    // defaultButton 1 it is 0.
    std::int32_t present(const AlertRequest& request) override {
        std::fprintf(stderr, "[alert] %s\n%s\n", request.title.c_str(), request.message.c_str());
        return AlertResultForButtonIndex(request.defaultButton);
    }
};

std::int32_t Present(AlertRequest request) {
    // The local shared_ptr lets the mutex go before present runs, so a presenter that blocks on a
    // modal panel does not hold up SetAlertPresenter, and one replaced meanwhile lives until it
    // has answered.
    std::shared_ptr<AlertPresenter> presenter = GetAlertPresenter();
    return presenter->present(request);
}

// A panel of `style` for `key`: title and message from the key, buttons from the
// button keys in order (default, alternate, other).
std::int32_t KeyPanel(AlertStyle style, std::string_view key, const Value* table, QWidget* window,
                      const LocalizeBundle* bundle,
                      std::initializer_list<std::string_view> buttonKeys,
                      std::size_t defaultButton = 0,
                      std::optional<std::size_t> cancelButton = std::nullopt) {
    AlertRequest request;
    request.defaultButton = defaultButton;
    request.cancelButton = cancelButton;
    request.style = style;
    request.title = GetKindString("title", key, table, bundle);
    request.message = GetKindString("msg", key, table, bundle);
    // The order of the keys becomes the order of request.buttons and so fixes the result codes:
    // reordering them changes what the caller gets back for the same text.
    for (std::string_view buttonKey : buttonKeys) {
        request.buttons.push_back(GetKindString(buttonKey, key, table, bundle));
    }
    request.window = window;
    return Present(std::move(request));
}

constexpr std::string_view kOk = "OK Button";
constexpr std::string_view kCancel = "Cancel Button";
constexpr std::string_view kYes = "YES Button";
constexpr std::string_view kNo = "NO Button";
constexpr std::string_view kSave = "Save Button";
constexpr std::string_view kRetry = "Retry Button";
constexpr std::string_view kDefOk = "Def OK Button";

} // namespace

// Index 2 and all above it give -1, so a caller can tell at most three buttons apart.
std::int32_t AlertResultForButtonIndex(std::size_t index) {
    switch (index) {
    case 0:
        return kAlertDefault;
    case 1:
        return kAlertAlternate;
    default:
        return kAlertOther;
    }
}

// Passing null removes the installed presenter; the next GetAlertPresenter then creates the stderr
// one.
void SetAlertPresenter(std::shared_ptr<AlertPresenter> presenter) {
    std::lock_guard lock(g_presenterMutex);
    g_presenter = std::move(presenter);
}

// Creates the fallback under the same lock that reads the pointer, so two first callers share one
// object. The result is never null, which Present relies on when it calls through it.
std::shared_ptr<AlertPresenter> GetAlertPresenter() {
    std::lock_guard lock(g_presenterMutex);
    if (!g_presenter) {
        g_presenter = std::make_shared<StderrAlertPresenter>();
    }
    return g_presenter;
}

void ScriptedAlertPresenter::pressButton(std::string text) {
    std::lock_guard lock(m_mutex);
    // A present text takes precedence in present(), so the index 0 stored here is not used.
    m_script.push_back(Answer{std::move(text), 0});
}

// The index is not checked against the panel: pressIndex(2) answers -1 even when the panel has two
// buttons.
void ScriptedAlertPresenter::pressIndex(std::size_t index) {
    std::lock_guard lock(m_mutex);
    m_script.push_back(Answer{std::nullopt, index});
}

// Records the request before looking at the script, so panels without a scripted answer also
// appear in shown(). One answer is used up per panel, even when its text matches no button. With
// buttons {"Yes", "No"} and pressButton("No"), the search gives index 1 and the result 0.
std::int32_t ScriptedAlertPresenter::present(const AlertRequest& request) {
    std::lock_guard lock(m_mutex);
    m_shown.push_back(request);
    std::size_t index = request.defaultButton;
    if (!m_script.empty()) {
        Answer answer = std::move(m_script.front());
        m_script.pop_front();
        if (answer.text) {
            auto it = std::find(request.buttons.begin(), request.buttons.end(), *answer.text);
            index = it == request.buttons.end()
                        ? request.defaultButton
                        : static_cast<std::size_t>(it - request.buttons.begin());
        } else {
            index = answer.index;
        }
    }
    return AlertResultForButtonIndex(index);
}

// Returns a copy, so the caller can walk it while further panels are being recorded.
std::vector<AlertRequest> ScriptedAlertPresenter::shown() const {
    std::lock_guard lock(m_mutex);
    return m_shown;
}

// A test can compare this with 0 to see that each scripted answer met a panel.
std::size_t ScriptedAlertPresenter::pendingAnswers() const {
    std::lock_guard lock(m_mutex);
    return m_script.size();
}

// The trailing macro arguments become the button key list. Default and cancel button are left to
// KeyPanel's defaults: index 0 and none. Default arguments of the generated functions belong to
// the header's declarations.
#define HL_ALERT_DEFINE(name, style, ...)                                                          \
    std::int32_t name(std::string_view key, const Value* table, QWidget* window,                   \
                      const LocalizeBundle* bundle) {                                              \
        return KeyPanel(style, key, table, window, bundle, {__VA_ARGS__});                         \
    }
// In YesNoCancel the Cancel button sits second, so Yes is 1, Cancel 0 and No -1, whereas in YesNo
// the 0 means No.
#define HL_ALERT_FAMILY(prefix, style)                                                             \
    HL_ALERT_DEFINE(prefix##Ok, style, kOk)                                                        \
    HL_ALERT_DEFINE(prefix##Cancel, style, kCancel)                                                \
    HL_ALERT_DEFINE(prefix##OkCancel, style, kOk, kCancel)                                         \
    HL_ALERT_DEFINE(prefix##YesNo, style, kYes, kNo)                                               \
    HL_ALERT_DEFINE(prefix##YesNoCancel, style, kYes, kCancel, kNo)                                \
    HL_ALERT_DEFINE(prefix##Save, style, kOk, kCancel, kSave)

HL_ALERT_FAMILY(InformationalAlertPanelRelativeToWindow, AlertStyle::Informational)
HL_ALERT_FAMILY(AlertPanelRelativeToWindow, AlertStyle::Plain)
HL_ALERT_FAMILY(CriticalAlertPanelRelativeToWindow, AlertStyle::Critical)
HL_ALERT_DEFINE(CriticalAlertPanelRelativeToWindowRetryCancel, AlertStyle::Critical, kRetry,
                kCancel)

#undef HL_ALERT_FAMILY
#undef HL_ALERT_DEFINE

// The question whose Yes keeps something doubtful (a large correction): No is the default and
// the Escape answer, so that only a deliberate Yes keeps it.
std::int32_t AlertPanelRelativeToWindowYesNoDefaultNo(std::string_view key, const Value* table,
                                                      QWidget* window,
                                                      const LocalizeBundle* bundle) {
    // No stands at index 0, so No answers 1 and Yes answers 0, the reverse of the YesNo panels; a
    // caller looks for kAlertAlternate to find a Yes.
    return KeyPanel(AlertStyle::Plain, key, table, window, bundle, {kNo, kYes}, 0, 0);
}

std::int32_t CriticalAlertPanelRelativeToWindowOkDefault(std::string_view key, const Value*,
                                                         QWidget* window,
                                                         const LocalizeBundle* bundle) {
    return KeyPanel(AlertStyle::Critical, key, nullptr, window, bundle, {kDefOk});
}

std::int32_t StatusAlertPanelRelativeToWindowOk(std::string_view key, const Value* table,
                                                QWidget* window, const LocalizeBundle* bundle) {
    // Only the start of the key counts, and case matters: "ERR_1" is critical, "err_1" plain.
    const AlertStyle style = key.starts_with("INF")   ? AlertStyle::Informational
                             : key.starts_with("ERR") ? AlertStyle::Critical
                                                      : AlertStyle::Plain;
    return KeyPanel(style, key, table, window, bundle, {kOk});
}

std::int32_t AlertPanelRelativeToWindowWithButtons(
    AlertStyle style, std::string_view key, std::initializer_list<std::string_view> buttonKeys,
    std::size_t defaultButton, std::size_t cancelButton, const Value* table, QWidget* window,
    const LocalizeBundle* bundle) {
    // The two indexes are passed on without a range check, so the caller keeps them below the
    // number of button keys.
    return KeyPanel(style, key, table, window, bundle, buttonKeys, defaultButton, cancelButton);
}

void CriticalAlertPanelRelativeToWindowOkAddSubMsg(std::string_view key,
                                                   std::optional<std::string_view> message,
                                                   const Value* table, QWidget* window,
                                                   const LocalizeBundle* bundle) {
    AlertRequest request;
    request.style = AlertStyle::Critical;
    request.title = GetKindString("title", key, table, bundle);
    // An empty message that is given still counts as given: the panel shows it empty and does not
    // fall back to the "msg" text.
    request.message = message ? std::string(*message) : GetKindString("msg", key, table, bundle);
    request.buttons.push_back(GetKindString(kOk, key, table, bundle));
    request.window = window;
    // The answer is dropped because a panel with one button leaves nothing to decide.
    Present(std::move(request));
}

std::int32_t AlertPanelRelativeToWindowOkWithMessage(std::string_view title, const Value* table,
                                                     QWidget* window,
                                                     const LocalizeBundle* bundle) {
    AlertRequest request;
    request.style = AlertStyle::Plain;
    request.title = std::string(title);
    // The title also serves as the key in the button text lookup.
    request.buttons.push_back(GetKindString(kOk, title, table, bundle));
    request.window = window;
    return Present(std::move(request));
}

std::int32_t InformationalAlertPanelRelativeToWindowWithManualButton(
    std::string_view title, const Value* table, QWidget* window, const LocalizeBundle* bundle,
    std::string_view firstButtonKey, std::string_view secondButtonKey) {
    AlertRequest request;
    request.style = AlertStyle::Informational;
    request.title = std::string(title);
    request.buttons.push_back(GetKindString(firstButtonKey, title, table, bundle));
    request.buttons.push_back(GetKindString(secondButtonKey, title, table, bundle));
    request.window = window;
    return Present(std::move(request));
}

} // namespace hl
