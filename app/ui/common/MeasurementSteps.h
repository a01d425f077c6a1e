// The steps the manual and remote-measurement screens share around an instrument plug-in's
// measurement and the generation that follows it, and the apply sheet the manual and
// configuration screens open. Main thread only; every message goes to `window`.
#pragma once

#include "foundation/Value.h"
#include "hosts/InstrumentHost.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class QObject;
class QString;
class QWidget;

namespace hl {

class MainController;

// Starts a measurement: the parameter step for the model, the prepare step with the record
// `prepare` builds (asked only after the parameter step passed), then the start step again
// while it answers "repeat". A result without a message key (or 0) leaves the plug-in
// measuring: it calls back. A failure is shown with its detail, then the finish step runs
// (its failure shown too). True while the plug-in measures.
bool StartMeasurement(const CallbackTargetPtr& controller, const std::string& device,
                      const std::string& model, const std::function<Value()>& prepare,
                      QWidget* window);

// The end of a measurement with the plug-in's `result`: 0 takes the data (with the request `data`
// when given), -1 (cancelled) shows nothing, any other result shows "ERR0021" application-modal;
// then the finish step. A failed data step (but a cancel) or finish step is shown with its
// detail. True when the measured data are in and the plug-in has finished.
bool EndMeasurement(const CallbackTargetPtr& controller, const std::string& device, int result,
                    const Value* data, QWidget* window);

// The question before a generation, for an instrument that measured itself; an instrument that
// reads its measurement from a file (IsMachineControll not 1) asks nothing: choosing the file in
// its open panel is the operator's answer, and Cancel there measures nothing.
// AskToGenerate asks "Alert_measurement" (OK, Cancel) for an instrument that measured itself;
// false on Cancel. Then (for a file without asking) it opens the processing sheet with its
// first text.
bool AskToGenerate(MainController& main, const std::string& device, QWidget* window);

// The work of a generation worker: runs `generate` and hands its forecast class to `ended` on
// `context`'s thread (the main thread); the hand-back is dropped when `context` is gone.
std::function<void()> GenerationWork(QObject* context, std::function<int32_t()> generate,
                                     std::function<void(int32_t)> ended);

// The generation's forecast class: 0 goes on; 1 and 2 ask "WRM0010" / "WRM0011" (No is the
// default and discards); any other class shows "ERR0017". True to go on to the comment sheet.
bool AcceptForecast(int32_t forecast, QWidget* window);

// Opens the shared comment sheet on the main window with `comment` in its field and the focus
// there. OK takes the field's text; Cancel (or Escape) puts `comment` back. Either way `ended`
// then runs on `context`'s thread with the comment to keep: the sheet only names the
// measurement, it never discards it.
void OpenCommentSheet(MainController& main, const QString& comment, QObject* context,
                      std::function<void(const std::string&)> ended);

// Applies the record at `row` of the printer's list (un-applies an applied one): the
// dictionary UpdateClbDicOfApply answered, or nothing after "ERR0032" was shown.
std::optional<Value> ApplyRecord(const std::string& printer, int row, QWidget* window);

// Fills the shared apply sheet with an applied record's driver settings (the dictionary
// UpdateClbDicOfApply answered) and opens it on the main window.
void OpenApplySheet(MainController& main, const Value& applied);

} // namespace hl
