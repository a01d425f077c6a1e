#pragma once

// What the instrument plug-ins show the operator, behind one seam: alerts that wait for an answer,
// notices that stay on the window until the operator closes them, the open panel, and the modal
// run of a result window. The default shows them with Qt Widgets (an alert or panel given a parent
// window is window-modal on it: the sheet form); tests install their own and answer.
//
// Texts come from the plug-in's own localisation table (Localize.ini): an alert of key K has the
// title of "K title" and the message of "K msg"; buttons are named by their keys ("OK Button",
// "Cancel Button", "YES Button", "NO Button"). A key the table lacks stands for itself.
//
// Main thread only.

#include "foundation/IniText.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QDialog;
class QWidget;

namespace hl::instr {

inline constexpr std::string_view kOkButton = "OK Button";
inline constexpr std::string_view kCancelButton = "Cancel Button";
inline constexpr std::string_view kYesButton = "YES Button";
inline constexpr std::string_view kNoButton = "NO Button";

enum class AlertStyle { Warning, Critical };

struct AlertRequest {
    std::string key;                  // message key
    std::vector<std::string> buttons; // button keys, the default first
    AlertStyle style = AlertStyle::Warning;
    QWidget* parent = nullptr; // null: application-modal
    const StringTable* table = nullptr;
    bool titleOnly = false; // the key itself is the title, no message (the waiting sheets)
    std::string message;    // when not empty, the message instead of the table's "K msg"
};

// An open panel for one existing file.
struct FileRequest {
    std::string title; // the panel's title: what it opens
    // Qt's name filters ("Measurement files (*.txt)"); the first is in force.
    std::vector<std::string> filters;
    std::filesystem::path start; // the folder it starts in
    QWidget* parent = nullptr;   // null: application-modal
};

class PlugInUi {
public:
    virtual ~PlugInUi() = default;
    // Shows the alert and answers the key of the button pressed.
    virtual std::string alert(const AlertRequest& request) = 0;
    // Shows the alert without waiting; it closes when its (only) button is pressed.
    virtual void notice(const AlertRequest& request) = 0;
    // Begins the open panel; `done` gets the chosen file, or nothing when the panel was
    // cancelled, once the panel has closed (so that what follows is not hidden behind it).
    virtual void chooseFile(const FileRequest& request,
                            std::function<void(std::optional<std::filesystem::path>)> done) = 0;
    // Runs the window modally; answers its result code.
    virtual int runModal(QDialog& window) = 0;
};

// The one in use; SetPlugInUi(nullptr) restores the Qt one.
PlugInUi& Ui();
void SetPlugInUi(PlugInUi* ui);

// The text of a key in the table, the key itself when the table has none.
std::string Localized(const StringTable* table, std::string_view key);

// The alert forms, answering as the application's alert functions do.
// OK: always 1.
int32_t AlertOk(std::string_view key, const StringTable* table, QWidget* parent,
                AlertStyle style = AlertStyle::Warning);
// OK: always 1; `message` is shown under the key's title instead of its message.
int32_t AlertOkWithMessage(std::string_view key, std::string message, const StringTable* table,
                           QWidget* parent, AlertStyle style = AlertStyle::Warning);
// OK 1, Cancel 0.
int32_t AlertOkCancel(std::string_view key, const StringTable* table, QWidget* parent,
                      AlertStyle style = AlertStyle::Warning);
// Yes 1, No 0.
int32_t AlertYesNo(std::string_view key, const StringTable* table, QWidget* parent);
// Yes 1, No 0, Cancel -1.
int32_t AlertYesNoCancel(std::string_view key, const StringTable* table, QWidget* parent);
// No is the default: No 1, Yes 0.
int32_t AlertYesNoDefaultNo(std::string_view key, const StringTable* table, QWidget* parent);

} // namespace hl::instr
