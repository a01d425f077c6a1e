/*
 * Builds the widgets the screens share and the pop-up logic behind their choices. A bar goes
 * through three steps in order: MakeScreenBar creates the buttons, AddScreenBar gives them a place
 * in a row, ConnectScreenBar wires their clicks. The scroll area and the side-or-below box
 * negotiate with the window through size hints, and call updateGeometry when those hints change.
 * Pop-up items can show one text and stand for another: AddNamedItem stores the name,
 * NamedItemIndex searches by it and SelectedName reads it back. The functions keep no state of
 * their own; it lives in the widgets and controllers passed in.
 */
#include "ui/common/ScreenParts.h"

#include "hosts/InstrumentHost.h"
#include "hosts/PrinterModel.h"
#include "notifications/Notifications.h"
#include "settings/Alerts.h"
#include "settings/Settings.h"
#include "ui/common/ScreenText.h"
#include "ui/main/LocalizeObjects.h"
#include "ui/main/MainController.h"
#include "ui/main/ScreenController.h"
#include "uikit/RoundRectView.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStyle>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <string>

namespace hl {

// The outlet serves both as object name and as key of the text. The object name is a copy, so the
// characters may be a temporary, as in MakeScreenBar.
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
    auto* popup = named<QComboBox>(outlet);
    // The pop-up asks for the width of its items whenever they change, also on a screen not yet
    // shown (Qt's default measures them at the first show only): the window opens as wide as
    // the screens need once filled, and keeps that width from one screen to the next.
    popup->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return popup;
}

QLabel* OutletBuilder::plain(const char* outlet) {
    return named<QLabel>(outlet);
}

// The layout makes the cell the parent of the widgets; the cell itself has no parent until the
// caller places it. Without the stretch the widgets share any extra width.
QWidget* SideBySide(std::initializer_list<QWidget*> widgets, bool stretch) {
    auto* cell = new QWidget;
    auto* row = new QHBoxLayout(cell);
    row->setContentsMargins(0, 0, 0, 0);
    for (QWidget* w : widgets) {
        row->addWidget(w);
    }
    if (stretch) {
        row->addStretch(1);
    }
    return cell;
}

namespace {

// Bounds of a content area's minimum, in lines of its font: wider content scrolls sideways
// below that width rather than making the window wider than a small screen.
constexpr int kContentMinimumWidthLines = 20;
constexpr int kContentMinimumHeightLines = 6;

// Reports the content's own sizes to the surrounding layout: a generous hint, so the window opens
// wide enough, and a bounded minimum, so it can still shrink.
class ScreenContentScroll final : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    QSize sizeHint() const override {
        const int frame = 2 * frameWidth();
        if (widget() == nullptr) {
            return QScrollArea::sizeHint();
        }
        // QScrollArea bounds its hint to 36 x 24 lines; the window asks for the whole content,
        // and room for the vertical bar: a content that scrolls down for a moment (while a
        // step's parts go one below the other) then keeps the width it asked for, and its parts
        // return side by side.
        const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
        // The bar's extent is added to the width alone: at the hinted width no horizontal bar is
        // needed, so the height takes just the frame.
        return widget()->sizeHint() + QSize(frame + bar, frame);
    }
    QSize minimumSizeHint() const override {
        const int frame = 2 * frameWidth();
        const int line = fontMetrics().height();
        const QSize content = widget() != nullptr ? widget()->minimumSizeHint() : QSize();
        // Room for the vertical bar, so that content that scrolls down is not cut at the side.
        const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
        // With a line of 16 pixels the bounds are 320 and 96: content at least 500 wide and 60
        // high asks for 320 plus bar and frame by 60 plus frame. Without a widget the invalid
        // QSize (-1 x -1) leaves about the bar and frame.
        return {std::min(content.width(), kContentMinimumWidthLines * line) + bar + frame,
                std::min(content.height(), kContentMinimumHeightLines * line) + frame};
    }

protected:
    // The content's new size (a longer text, a row that appears) reaches the screen's layout,
    // and so the window, which grows to it where the screen has room.
    bool eventFilter(QObject* watched, QEvent* event) override {
        // QScrollArea::setWidget installs this object as the content's event filter, so its layout
        // requests arrive here. Without updateGeometry the outer layout would go on using the old
        // hints. The event still goes to the base class, which resizes the content.
        if (watched == widget() && event->type() == QEvent::LayoutRequest) {
            updateGeometry();
        }
        return QScrollArea::eventFilter(watched, event);
    }
};

// Lets a row of two parts shrink below its side-by-side width: the minimum hint admits a width
// that fits just the wider part, and resizeEvent then picks the arrangement for the width actually
// given.
class SideOrBelowBox final : public QWidget {
public:
    // Adding the parts to m_box hands them over to it, and m_box belongs to this widget, so the
    // plain pointers stay valid as long as the widget lives.
    SideOrBelowBox(QLayout* first, QLayout* second)
        : m_box(new QBoxLayout(QBoxLayout::LeftToRight, this)), m_first(first), m_second(second) {
        m_box->setContentsMargins(0, 0, 0, 0);
        m_box->addLayout(first);
        m_box->addLayout(second, 1);
    }
    // Side by side where there is room: the window opens to that.
    QSize sizeHint() const override {
        // Computed from the parts rather than from m_box, whose hint would follow the current
        // direction: a stacked box still asks for the width that puts it back in one row. Parts of
        // 300 x 40 and 120 x 30 with a spacing of 6 give 426 x 40.
        const QSize first = m_first->sizeHint();
        const QSize second = m_second->sizeHint();
        return {first.width() + m_box->spacing() + second.width(),
                std::max(first.height(), second.height())};
    }
    // As narrow as the wider part, as high as the parts are in the arrangement shown.
    QSize minimumSizeHint() const override {
        const QSize first = m_first->minimumSize();
        const QSize second = m_second->minimumSize();
        // Minimum parts of 200 x 30 and 90 x 30 with a spacing of 6 give 200 x 30 in a row and 200
        // x 66 when stacked.
        const int height = m_box->direction() == QBoxLayout::LeftToRight
                               ? std::max(first.height(), second.height())
                               : first.height() + m_box->spacing() + second.height();
        return {std::max(first.width(), second.width()), height};
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        // The threshold uses minimum widths, not hints, so the parts are squeezed before they are
        // stacked: with minimums of 200 and 90 and a spacing of 6 they stay in a row down to 296
        // and stack at 295.
        const int sideBySide =
            m_first->minimumSize().width() + m_box->spacing() + m_second->minimumSize().width();
        const auto direction = event->size().width() >= sideBySide ? QBoxLayout::LeftToRight
                                                                   : QBoxLayout::TopToBottom;
        // The minimum height depends on the direction, so the outer layout must be told when it
        // flips. Acting on a real change alone keeps ordinary resizes from invalidating the
        // geometry each time.
        if (direction != m_box->direction()) {
            m_box->setDirection(direction);
            updateGeometry();
        }
        QWidget::resizeEvent(event);
    }

private:
    QBoxLayout* m_box;
    // Kept beside m_box because the size calculations need each part's own size, whatever the
    // arrangement.
    QLayout* m_first;
    QLayout* m_second;
};

} // namespace

QScrollArea* MakeScreenContent(QWidget* content) {
    auto* scroll = new ScreenContentScroll;
    scroll->setObjectName(QStringLiteral("oContentScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // Makes the content follow the viewport's size where there is room; otherwise it would keep
    // its own size and leave the rest of the area bare.
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);
    return scroll;
}

QWidget* SideOrBelow(QLayout* first, QLayout* second) {
    return new SideOrBelowBox(first, second);
}

QPushButton* MakeHelpButton(const char* name) {
    auto* help = new QPushButton(QStringLiteral("?"));
    help->setObjectName(QLatin1String(name));
    help->setFixedSize(30, 30);
    return help;
}

ScreenBar MakeScreenBar(const OutletBuilder& make, std::string_view prefix) {
    // The joined name lives in a local string, long enough for the call that uses its characters.
    auto button = [&](std::string_view part) {
        const std::string outlet = std::string(prefix).append(part);
        return make.button(outlet.c_str());
    };
    ScreenBar bar{};
    bar.home = button("ButtonHome");
    bar.manual = button("ButtonManual");
    bar.config = button("ButtonConfig");
    bar.remote = button("ButtonRemote");
    bar.quit = button("ButtonQuit");
    // Made apart from the others because its "?" is a fixed label with no text bound to the
    // outlet.
    bar.help = MakeHelpButton(std::string(prefix).append("ButtonHelp").c_str());
    return bar;
}

void AddScreenBar(QBoxLayout* row, const ScreenBar& bar) {
    auto* screens = new QHBoxLayout;
    for (QPushButton* b : {bar.home, bar.manual, bar.config, bar.remote}) {
        screens->addWidget(b);
    }
    auto* end = new QHBoxLayout;
    // The stretch comes first, so it takes the spare width and pushes Help and Quit to the far
    // end, in a row as well as when stacked.
    end->addStretch(1);
    end->addWidget(bar.help);
    end->addWidget(bar.quit);
    // Help and Quit go below the screens' buttons where the window is narrow.
    row->addWidget(SideOrBelow(screens, end), 1);
}

RoundRectView_Main* MakeScreenPanel(const char* name) {
    auto* panel = new RoundRectView_Main;
    panel->setObjectName(QLatin1String(name));
    panel->setBackgroundColorIndex(2);
    panel->setHighlight(true);
    return panel;
}

// The clicks hold references to main and screen, so both must outlive the connections, which end
// with context or with the button.
void ConnectScreenBar(const ScreenBar& bar, QObject* context, MainController& main,
                      ScreenController& screen) {
    auto go = [&](QPushButton* b, int view, int mode) {
        QObject::connect(b, &QPushButton::clicked, context, [&main, &screen, view, mode] {
            // The choices are kept before the view changes, so whatever the switch sets off
            // already finds them kept. Help does without this step.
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

// A missing "popup", a missing entry and an entry of another type all end in the same empty
// answer, so a caller needs one test before falling back to its defaults.
std::optional<Value> SavedChoices(const Value& prefDic, std::string_view entry) {
    const Value* popup = prefDic.find("popup");
    const Value* saved = popup ? popup->find(entry) : nullptr;
    if (saved == nullptr || !saved->isDictionary()) {
        return std::nullopt;
    }
    Value choices = Value::dictionary();
    // The entry stays as the outer key, which gives the result the same shape as PrinterChoice.
    choices[entry] = *saved;
    return choices;
}

Value PrinterChoice(std::string_view entry, const std::string& printer) {
    Value choice = Value::dictionary();
    choice["printer"] = printer;
    Value choices = Value::dictionary();
    choices[entry] = std::move(choice);
    return choices;
}

namespace {
// Item role of the name an item stands for. Qt::UserRole itself is where addItem puts its optional
// user data, so the next role keeps the two apart.
constexpr int kNameRole = Qt::UserRole + 1;
} // namespace

bool SelectLastChosenInstrument(const MainController& main, QComboBox* popup) {
    const std::string& chosen = main.lastChosenInstrument();
    // An empty name means no choice yet; looking it up could match an item with an empty text.
    const int index = chosen.empty() ? -1 : NamedItemIndex(popup, QString::fromStdString(chosen));
    if (index < 0 || index == popup->currentIndex()) {
        return false;
    }
    popup->setCurrentIndex(index);
    return true;
}

// The stored name is tried first because the shown text may differ: "MIRAL QM04(Simulated QM04)"
// is found although the item shows a space before the parenthesis. The text search serves items
// added without a name, such as those of FillPopup.
int NamedItemIndex(const QComboBox* popup, const QString& name) {
    const int at = popup->findData(name, kNameRole);
    return at >= 0 ? at : popup->findText(name);
}

void SelectText(QComboBox* popup, const QString& text) {
    const int at = NamedItemIndex(popup, text);
    // On an empty pop-up index 0 matches no row, so nothing is selected.
    popup->setCurrentIndex(at >= 0 ? at : 0);
}

void AddNamedItem(QComboBox* popup, const std::string& name, const QString& shown) {
    popup->addItem(shown);
    popup->setItemData(popup->count() - 1, Q(name), kNameRole);
}

std::string SelectedName(const QComboBox* popup) {
    // The variant is invalid both for an item without a stored name and without a selection; in
    // the second case the current text is empty too.
    const QVariant name = popup->currentData(kNameRole);
    return S(name.isValid() ? name.toString() : popup->currentText());
}

QString ShownPrinterName(std::string_view name) {
    QString shown = Q(name);
    const qsizetype open = shown.indexOf(u'(');
    // The test for open > 0 must come before the look at the character in front of it. "QM04(A)"
    // has its parenthesis at 4 and becomes "QM04 (A)"; "QM04 (A)", "(A)" and "QM04(A) x" stay as
    // they are.
    if (open > 0 && shown.endsWith(u')') && !shown[open - 1].isSpace()) {
        shown.insert(open, u' ');
    }
    return shown;
}

void FillPopup(QComboBox* popup, const Value& items) {
    popup->clear();
    // A value that is not an array leaves the pop-up empty, since the old items are already gone.
    if (const Array* list = items.asArray()) {
        for (const Value& v : *list) {
            popup->addItem(QText(&v));
        }
    }
}

// Appends without clearing, so a caller that refills the pop-up must clear it first. The order of
// the list is kept.
void AddCalibratedQualities(QComboBox* popup, const Value& qualities, std::string_view printer,
                            std::string_view paper, int ink) {
    if (const Array* names = qualities.asArray()) {
        for (const Value& q : *names) {
            if (CheckCalibIndexFromItems(printer, paper, q.toText(), ink) == 1) {
                popup->addItem(QText(&q));
            }
        }
    }
}

// Works in two passes: first every item gets its state, then the selection is checked against the
// new states. With items A, B and C, A selected and just C fitting, it selects C and answers 2.
std::optional<int> EnableFittingItems(QComboBox* popup,
                                      const std::function<bool(const QString&)>& fits) {
    // Single items can be switched off this way in a QStandardItemModel, the model a QComboBox has
    // by default; with another model nothing is changed.
    auto* items = qobject_cast<QStandardItemModel*>(popup->model());
    if (!items) {
        return std::nullopt;
    }
    auto enabled = [items](int row) {
        const QStandardItem* item = items->item(row);
        return item == nullptr || item->isEnabled();
    };
    for (int i = 0; i < popup->count(); ++i) {
        if (QStandardItem* item = items->item(i)) {
            item->setEnabled(fits(popup->itemText(i)));
        }
    }
    const int selected = popup->currentIndex();
    if (selected < 0 || enabled(selected)) {
        return std::nullopt;
    }
    for (int i = 0; i < popup->count(); ++i) {
        if (enabled(i)) {
            popup->setCurrentIndex(i);
            return i;
        }
    }
    // No item fits: the disabled one stays selected, and the caller gets the same answer as when
    // the selection was fine.
    return std::nullopt;
}

// The order matters: the index is set first so that refresh reads the new printer, and the list is
// notified last so that its observers find the screen up to date. An index out of range keeps the
// selection, but the other steps still run.
void FollowPrinterChange(QComboBox* popup, int32_t index, const std::function<void()>& refresh) {
    if (index >= 0 && index < popup->count()) {
        popup->setCurrentIndex(index);
    }
    refresh();
    InitPrinterSelectedFlag();
    NotificationCenter::defaultCenter().post("ListUpdateNotification", 0);
}

// The zero timer fires from the event loop. The key is moved into the closure to outlive this
// call, and the table is fetched when the alert opens, because a pointer from ScreenTable lasts
// just until the next call. Only context is watched for destruction, so window must live at least
// as long.
void CriticalAlertLater(QObject* context, std::string key, QWidget* window) {
    QTimer::singleShot(0, context, [key = std::move(key), window] {
        CriticalAlertPanelRelativeToWindowOk(key, ScreenTable(), window);
    });
}

void ShowInstrumentFailure(int32_t code, QWidget* window) {
    const std::optional<std::string> key = GetSpectrometerErrorCodeKey(code);
    if (!key) {
        return;
    }
    CriticalAlertPanelRelativeToWindowOkAddSubMsg(*key, GetErrorMsg(code), ScreenTable(), window);
}

} // namespace hl
