/*
 * Shows alerts, notices, file panels and modal windows through Qt Widgets, behind an interface
 * that can be replaced. The Alert functions build an AlertRequest, pass it to whatever Ui()
 * returns and turn the button key that comes back into a number. The order of the button keys
 * matters: the first becomes the default button, and the last is the answer when no button was
 * clicked. The replacement pointer is the one piece of shared state, kept under a mutex, with null
 * standing for the Qt version.
 */
#include "instruments/plugin/PlugInUi.h"

#include "instruments/plugin/QtText.h"

#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <mutex>

namespace hl::instr {

namespace {

// Fills buttons in the order of r.buttons, so that an index means the same button in both. The
// caller has to see to it that the box is deleted.
QMessageBox* MakeBox(const AlertRequest& r, std::vector<QAbstractButton*>& buttons) {
    auto* box = new QMessageBox(r.parent);
    box->setIcon(r.style == AlertStyle::Critical ? QMessageBox::Critical : QMessageBox::Warning);
    if (r.titleOnly) {
        box->setText(Q(Localized(r.table, r.key)));
    } else {
        box->setText(Q(Localized(r.table, r.key + " title")));
        box->setInformativeText(Q(r.message.empty() ? Localized(r.table, r.key + " msg")
                                                    : r.message));
    }
    for (std::size_t i = 0; i < r.buttons.size(); ++i) {
        QPushButton* b = box->addButton(Q(Localized(r.table, r.buttons[i])),
                                        i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole);
        if (i == 0) {
            box->setDefaultButton(b);
        }
        buttons.push_back(b);
    }
    if (r.parent != nullptr) {
        box->setWindowModality(Qt::WindowModal);
    }
    return box;
}

class QtPlugInUi final : public PlugInUi {
public:
    std::string alert(const AlertRequest& r) override {
        std::vector<QAbstractButton*> buttons;
        QMessageBox* box = MakeBox(r, buttons);
        // Runs its own event loop and returns once the box is closed, so other events are handled
        // while the caller waits.
        box->exec();
        // The last key is the starting value and stays when clickedButton() matches none of the
        // buttons.
        std::string answer = r.buttons.empty() ? std::string(kOkButton) : r.buttons.back();
        for (std::size_t i = 0; i < buttons.size(); ++i) {
            if (box->clickedButton() == buttons[i]) {
                answer = r.buttons[i];
            }
        }
        // Deletion waits for the event loop; the button pointers had to stay valid for the
        // comparison above.
        box->deleteLater();
        return answer;
    }

    void notice(const AlertRequest& r) override {
        std::vector<QAbstractButton*> buttons;
        QMessageBox* box = MakeBox(r, buttons);
        // Nothing holds on to the box after this method returns, so it must delete itself on
        // closing.
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    }

    void chooseFile(const FileRequest& request,
                    std::function<void(std::optional<std::filesystem::path>)> done) override {
        // Returns while the panel is still open. What done refers to must therefore live until the
        // panel closes, not just until this call ends.
        auto* panel =
            new QFileDialog(request.parent, Q(request.title), Q(request.start.string()));
        panel->setFileMode(QFileDialog::ExistingFile);
        panel->setAcceptMode(QFileDialog::AcceptOpen);
        if (!request.filters.empty()) {
            QStringList filters;
            for (const std::string& f : request.filters) {
                filters << Q(f);
            }
            panel->setNameFilters(filters);
        }
        panel->setAttribute(Qt::WA_DeleteOnClose);
        if (request.parent != nullptr) {
            panel->setWindowModality(Qt::WindowModal);
        }
        // The choice is kept when it is made and handed on once the panel has closed
        // (`finished` comes after the hide): the result window that follows is not behind it.
        auto chosen = std::make_shared<std::optional<std::filesystem::path>>();
        // Both handlers share the chosen path through the shared_ptr, as the local variable is
        // gone by the time they run.
        QObject::connect(panel, &QFileDialog::fileSelected, panel, [chosen](const QString& file) {
            *chosen = std::filesystem::path(file.toStdString());
        });
        // Emitted for a cancelled panel too, so done is also told when nothing was chosen.
        QObject::connect(panel, &QDialog::finished, panel,
                         [chosen, done = std::move(done)](int result) {
                             done(result == QDialog::Accepted ? *chosen : std::nullopt);
                         });
        panel->open();
    }

    int runModal(QDialog& window) override { return window.exec(); }
};

// A function-local static is built on first use, so it is ready even for a call made while other
// globals are being set up.
std::mutex& UiMutex() {
    static std::mutex mutex;
    return mutex;
}
PlugInUi*& Installed() {
    static PlugInUi* ui = nullptr;
    return ui;
}

AlertRequest Request(std::string_view key, const StringTable* table, QWidget* parent,
                     std::vector<std::string> buttons, AlertStyle style = AlertStyle::Warning) {
    AlertRequest r;
    r.key = std::string(key);
    r.buttons = std::move(buttons);
    r.style = style;
    r.parent = parent;
    r.table = table;
    return r;
}

// Strings rather than views, because the requests hold strings and the answers are compared with
// them.
const std::string kOk(kOkButton);
const std::string kCancel(kCancelButton);
const std::string kYes(kYesButton);
const std::string kNo(kNoButton);

} // namespace

PlugInUi& Ui() {
    // The lock covers the choice of the object, not the calls made on it later. An installed
    // object must therefore stay alive while a caller may still use the reference.
    std::lock_guard lock(UiMutex());
    if (Installed() == nullptr) {
        static QtPlugInUi qt;
        return qt;
    }
    return *Installed();
}

// Only the pointer is kept; the caller still owns the object and has to reset it before destroying
// it.
void SetPlugInUi(PlugInUi* ui) {
    std::lock_guard lock(UiMutex());
    Installed() = ui;
}

std::string Localized(const StringTable* table, std::string_view key) {
    // A null table is treated like one without the key, so the key itself is shown.
    if (table != nullptr) {
        if (const auto it = table->find(key); it != table->end()) {
            return it->second;
        }
    }
    return std::string(key);
}

int32_t AlertOk(std::string_view key, const StringTable* table, QWidget* parent, AlertStyle style) {
    Ui().alert(Request(key, table, parent, {kOk}, style));
    return 1;
}

int32_t AlertOkWithMessage(std::string_view key, std::string message, const StringTable* table,
                           QWidget* parent, AlertStyle style) {
    AlertRequest r = Request(key, table, parent, {kOk}, style);
    r.message = std::move(message);
    Ui().alert(r);
    return 1;
}

int32_t AlertOkCancel(std::string_view key, const StringTable* table, QWidget* parent,
                      AlertStyle style) {
    // Any answer other than the OK key counts as 0.
    return Ui().alert(Request(key, table, parent, {kOk, kCancel}, style)) == kOk ? 1 : 0;
}

int32_t AlertYesNo(std::string_view key, const StringTable* table, QWidget* parent) {
    return Ui().alert(Request(key, table, parent, {kYes, kNo})) == kYes ? 1 : 0;
}

int32_t AlertYesNoCancel(std::string_view key, const StringTable* table, QWidget* parent) {
    const std::string answer = Ui().alert(Request(key, table, parent, {kYes, kNo, kCancel}));
    // Any answer that is neither Yes nor No gives -1, so callers must not test the result as a
    // plain true or false.
    return answer == kYes ? 1 : answer == kNo ? 0 : -1;
}

int32_t AlertYesNoDefaultNo(std::string_view key, const StringTable* table, QWidget* parent) {
    // No comes first because MakeBox makes the first button the default. The result is turned
    // round against AlertYesNo: 1 means No here.
    return Ui().alert(Request(key, table, parent, {kNo, kYes})) == kNo ? 1 : 0;
}

} // namespace hl::instr
