#include "ui/alerts/QtAlertPresenter.h"

#include "settings/Language.h"

#include <QAbstractButton>
#include <QEventLoop>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>

namespace hl {

QMessageBox* QtAlertPresenter::makeBox(const AlertRequest& request, QWidget* parent) {
    auto* box = new QMessageBox(parent);
    switch (request.style) {
    case AlertStyle::Informational:
        box->setIcon(QMessageBox::Information);
        break;
    case AlertStyle::Plain:
        box->setIcon(QMessageBox::Warning);
        break;
    case AlertStyle::Critical:
        box->setIcon(QMessageBox::Critical);
        break;
    }
    box->setWindowTitle(QString::fromStdString(request.title));
    box->setText(QString::fromStdString(request.title));
    // Shown as plain text: a message is never taken as markup or a format.
    box->setTextFormat(Qt::PlainText);
    const QString message = QString::fromStdString(request.message);
    box->setInformativeText(message);
    // QMessageBox offers no format for the informative text and guesses rich text
    // from a leading tag; the message (which may carry file or printer names) is
    // shown as written.
    for (QLabel* label : box->findChildren<QLabel*>()) {
        if (label->text() == message && label->textFormat() != Qt::PlainText) {
            label->setTextFormat(Qt::PlainText);
        }
    }
    for (std::size_t i = 0; i < request.buttons.size(); ++i) {
        // Roles only place the buttons; the answer comes from the position. A named
        // Escape button is the one rejecting button.
        QMessageBox::ButtonRole role = i == 0   ? QMessageBox::AcceptRole
                                       : i == 1 ? QMessageBox::RejectRole
                                                : QMessageBox::DestructiveRole;
        if (request.cancelButton) {
            role = i == *request.cancelButton ? QMessageBox::RejectRole
                   : i == 0                   ? QMessageBox::AcceptRole
                                              : QMessageBox::ActionRole;
        }
        QPushButton* b = box->addButton(QString::fromStdString(request.buttons[i]), role);
        b->setProperty("hlButtonIndex", static_cast<int>(i));
        if (i == request.defaultButton) {
            box->setDefaultButton(b);
        }
        if (request.cancelButton && i == *request.cancelButton) {
            box->setEscapeButton(b);
        }
    }
    return box;
}

std::int32_t QtAlertPresenter::present(const AlertRequest& request) {
    QPointer<QMessageBox> box = makeBox(request, request.window);
    std::int32_t result = kAlertDefault;
    if (request.window) {
        // The sheet form: modal to its window only; wait in a local loop.
        box->setWindowModality(Qt::WindowModal);
        QEventLoop loop;
        QObject::connect(box, &QMessageBox::finished, &loop, &QEventLoop::quit);
        box->open();
        loop.exec();
    } else {
        box->setWindowModality(Qt::ApplicationModal);
        box->exec();
    }
    if (box) {
        if (QAbstractButton* clicked = box->clickedButton()) {
            result = AlertResultForButtonIndex(
                static_cast<std::size_t>(clicked->property("hlButtonIndex").toInt()));
        }
        box->deleteLater();
    }
    return result;
}

void InstallQtAlertsAndLanguages() {
    SetAlertPresenter(std::make_shared<QtAlertPresenter>());
    SetPreferredLanguagesProvider([] {
        std::vector<std::string> out;
        for (const QString& tag : QLocale::system().uiLanguages()) {
            if (auto entry = PreferredLanguageFromLocaleName(tag.toStdString())) {
                out.push_back(std::move(*entry));
            }
        }
        return out;
    });
}

} // namespace hl
