/*
 * Creates the measuring dialog and turns small state numbers into localized text on its controls.
 * build makes the widgets and wires the buttons to the entry's actions; setUp dereferences those
 * widgets, so it may run only after build has returned true. The later setters look up their text
 * on the calling thread and queue just the widget change to the main thread. The Cancel button's
 * state is also kept in an atomic, so that it can be read without touching the widget.
 */
#include "instruments/dtp20/Dtp20Sheet.h"

#include "instruments/plugin/MainThread.h"
#include "instruments/plugin/PlugInUi.h"
#include "instruments/plugin/QtText.h"
#include "instruments/plugin/RoundedPanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace hl::instr {

namespace {

// Sets the control's text on the main thread, unless the control has gone by then.
template <typename Control>
void PostText(Control* control, const QString& text) {
    // The QPointer turns null when the control is destroyed. The test and the use both run on the
    // main thread, where widgets are destroyed, so the control cannot vanish between them.
    QPointer<Control> target(control);
    PostToMainThread([target, text] {
        if (target) {
            target->setText(text);
        }
    });
}

} // namespace

Dtp20Sheet::~Dtp20Sheet() {
    delete m_dialog.data();
}

bool Dtp20Sheet::build(const std::filesystem::path& resources, QWidget* parent,
                       const StringTable* texts, Actions actions) {
    // The pictures are loaded before any widget exists, so a failure leaves nothing to undo.
    auto view = StripView::create(resources / "warning.xpm", resources / "error.xpm");
    if (!view) {
        return false;
    }
    m_texts = texts;
    auto* sheet = new QDialog(parent);
    // Nothing owns the view between release() and setParent below; from then on the panel deletes
    // it.
    m_view = view.release();
    sheet->setObjectName("MRHLDTP20");
    m_panel = new RoundedPanel(sheet);
    m_view->setParent(m_panel);
    m_view->move(10, 10);
    m_labelMessage = new QLabel(sheet);
    m_labelStatus = new QLabel(sheet);
    m_labelUV = new QLabel(sheet);
    m_buttonOk = new QPushButton(sheet);
    m_buttonCancel = new QPushButton(sheet);
    m_buttonFilter = new QPushButton(sheet);
    m_buttonOk->setText(Q(Localized(texts, "Bundle_oButtonOk")));
    m_buttonCancel->setText(Q(Localized(texts, "Bundle_oButtonCancel")));
    m_buttonFilter->setText(Q(Localized(texts, "Bundle_oButtonFilter")));
    m_labelStatus->setText(Q(Localized(texts, "Bundle_oLabelStatus")));
    m_labelUV->setText(Q(Localized(texts, "Bundle_oLabelUV")));

    auto* layout = new QVBoxLayout(sheet);
    layout->addWidget(m_labelMessage);
    layout->addWidget(m_panel, 0, Qt::AlignHCenter);
    auto* states = new QHBoxLayout();
    states->addWidget(m_labelStatus);
    states->addWidget(m_labelUV);
    layout->addLayout(states);
    auto* buttons = new QHBoxLayout();
    buttons->addWidget(m_buttonFilter);
    buttons->addStretch();
    buttons->addWidget(m_buttonCancel);
    buttons->addWidget(m_buttonOk);
    layout->addLayout(buttons);
    // Ties the dialog to the layout's size hint, so it follows when setUp resizes the panel or a
    // text changes length.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    sheet->setWindowModality(Qt::WindowModal);
    // The sheet ends through its buttons only.
    QObject::connect(sheet, &QDialog::rejected, sheet, actions.cancel);
    // With the sheet as context object the connections end with the dialog. A click only calls the
    // action; it does not close the dialog by itself.
    QObject::connect(m_buttonOk, &QPushButton::clicked, sheet, std::move(actions.ok));
    QObject::connect(m_buttonCancel, &QPushButton::clicked, sheet, std::move(actions.cancel));
    QObject::connect(m_buttonFilter, &QPushButton::clicked, sheet, std::move(actions.filter));
    m_dialog = sheet;
    return true;
}

// Changes the widgets directly instead of queueing, so the sheet is complete on return.
void Dtp20Sheet::setUp(const Value& target, bool memLoad) {
    m_view->initWithTargetDic(target);
    m_dialog->setStyleSheet("QDialog { background: white; }");
    m_view->setCurrentStatus(StripView::WaitingForTargetId);
    m_labelStatus->setText(Q(Localized(m_texts, "Bundle_oLabelStatus_Online")));
    // The view sits 10 pixels inside the panel, so 20 more in each direction leave an even margin:
    // a content of 300 x 200 gives a panel of 320 x 220. The content size is read after
    // initWithTargetDic has given the view its chart.
    m_panel->changeViewSize(m_view->getContentSize() + QSize(20, 20));
    m_panel->setColorIndex(3);
    m_panel->setHighlight(true);
    m_labelMessage->setText(Q(
        Localized(m_texts, memLoad ? "Bundle_oLabelMessage_Loading" : "Bundle_oLabelMessage_TID")));
    m_buttonCancel->setText(
        Q(Localized(m_texts, memLoad ? "Bundle_oButtonStop" : "Bundle_oButtonCancel")));
    m_cancelButtonState = memLoad ? 1 : 0;
    m_buttonOk->setEnabled(false);
}

void Dtp20Sheet::setMessageLabel(int value) {
    // Indexed by the message number; the range test below has to follow the table's length.
    static constexpr const char* kKeys[] = {
        "Bundle_oLabelMessage_TID", "Bundle_oLabelMessage_Patch", "Bundle_oLabelMessage_Loading",
        "Bundle_oLabelMessage_Loaded", "Bundle_oLabelMessage_USBDown"};
    if (value < 0 || value > 4) {
        return;
    }
    PostText(m_labelMessage, Q(Localized(m_texts, kKeys[value])));
}

void Dtp20Sheet::setStatusLabel(int value) {
    if (value < 0 || value > 1) {
        return;
    }
    PostText(m_labelStatus, Q(Localized(m_texts, value == 1 ? "Bundle_oLabelStatus_Online"
                                                            : "Bundle_oLabelStatus_Offline")));
}

// A value other than 1 shows as off, whereas the neighbouring setters ignore values outside their
// range.
void Dtp20Sheet::setUVLabel(int value) {
    PostText(m_labelUV,
             Q(Localized(m_texts, value == 1 ? "Bundle_oLabelUV_On" : "Bundle_oLabelUV_Off")));
}

void Dtp20Sheet::setCancelButtonState(int value) {
    if (value < 0 || value > 1) {
        return;
    }
    // The number changes at once and the text only when the main thread gets to it, so for a
    // moment a reader can see 1 while the button still says Cancel.
    m_cancelButtonState = value;
    PostText(m_buttonCancel,
             Q(Localized(m_texts, value == 1 ? "Bundle_oButtonStop" : "Bundle_oButtonCancel")));
}

void Dtp20Sheet::setOkEnabled(bool on) {
    QPointer<QPushButton> button(m_buttonOk);
    PostToMainThread([button, on] {
        if (button) {
            button->setEnabled(on);
        }
    });
}

} // namespace hl::instr
