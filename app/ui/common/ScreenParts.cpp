#include "ui/common/ScreenParts.h"

#include "hosts/InstrumentHost.h"
#include "hosts/PrinterModel.h"
#include "notifications/Notifications.h"
#include "settings/Alerts.h"
#include "ui/common/ScreenText.h"
#include "ui/main/LocalizeObjects.h"
#include "ui/main/MainController.h"
#include "ui/main/ScreenController.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <chrono>

namespace hl {

Date NowDate() {
    using namespace std::chrono;
    return Date{duration<double>(system_clock::now().time_since_epoch()).count()};
}

void OutletBuilder::bind(const char* outlet, QObject* control) const {
    control->setObjectName(QLatin1String(outlet));
    texts.bind(outlet, control);
}

QPushButton* OutletBuilder::button(const char* outlet) const {
    auto* b = new QPushButton;
    bind(outlet, b);
    return b;
}

QLabel* OutletBuilder::label(const char* outlet) const {
    auto* l = new QLabel;
    bind(outlet, l);
    return l;
}

QComboBox* OutletBuilder::popup(const char* outlet) {
    auto* p = new QComboBox;
    p->setObjectName(QLatin1String(outlet));
    return p;
}

QLabel* OutletBuilder::plain(const char* outlet) {
    auto* l = new QLabel;
    l->setObjectName(QLatin1String(outlet));
    return l;
}

void ConnectScreenBar(const ScreenBar& bar, QObject* context, MainController& main,
                      ScreenController& screen) {
    auto go = [&](QPushButton* b, int view, int mode) {
        QObject::connect(b, &QPushButton::clicked, context, [&main, &screen, view, mode] {
            screen.pickupSaveParameter();
            main.setCurrentContentViewAtIndex(view, mode);
        });
    };
    go(bar.manual, kViewManual, 6);
    go(bar.config, kViewConfig, 8);
    go(bar.remote, kViewRemote, 9);
    go(bar.home, kViewHome, 9);
    QObject::connect(bar.help, &QPushButton::clicked, context, [&main] { main.openTargetHelp(); });
    QObject::connect(bar.quit, &QPushButton::clicked, context, [&main, &screen] {
        screen.pickupSaveParameter();
        main.performExitAction();
    });
}

void SelectText(QComboBox* popup, const QString& text) {
    const int at = popup->findText(text);
    popup->setCurrentIndex(at >= 0 ? at : 0);
}

void FillPopup(QComboBox* popup, const Value& items) {
    popup->clear();
    if (const Array* list = items.asArray()) {
        for (const Value& v : *list) {
            popup->addItem(QText(&v));
        }
    }
}

void FollowPrinterChange(QComboBox* popup, int32_t index, const std::function<void()>& refresh) {
    if (index >= 0 && index < popup->count()) {
        popup->setCurrentIndex(index);
    }
    refresh();
    InitPrinterSelectedFlag();
    NotificationCenter::defaultCenter().post("ListUpdateNotification", 0);
}

void ShowInstrumentFailure(int32_t code, QWidget* window) {
    const std::optional<std::string> key = GetSpectrometerErrorCodeKey(code);
    if (!key) {
        return;
    }
    const std::optional<std::string> detail = GetErrorSubMsg(code);
    CriticalAlertPanelRelativeToWindowOkAddSubMsg(
        *key, detail ? std::optional<std::string_view>(*detail) : std::nullopt, ScreenTable(),
        window);
}

} // namespace hl
