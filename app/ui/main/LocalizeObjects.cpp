#include "ui/main/LocalizeObjects.h"

#include "settings/IniFileModel.h"
#include "settings/Language.h"
#include "ui/alerts/LocalizeControls.h"
#include "ui/common/ScreenPictures.h"

#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <array>

#ifndef HL_APP_VERSION
// Used only when the build defines no version; the version labels and the --version line then show
// 0.0.0.
#define HL_APP_VERSION "0.0.0"
#endif

namespace hl {

namespace {

// One outlet whose text key cannot be built from its name. Object and outlet must both match, so
// the same outlet name in another object keeps the usual key.
struct KeyException {
    std::string_view object;
    std::string_view outlet;
    std::string_view key;
};

// Outlets whose key is not "Main_" + outlet: two misspelt outlet names, and the
// second comment sheet, which shows the first one's texts.
constexpr std::array<KeyException, 5> kKeyExceptions = {{
    {"CenterLocalize", "oCenButtonMesurement", "Main_oCenButtonMeasurement"},
    {"ManualLocalize", "oManButtonMesurement", "Main_oManButtonMeasurement"},
    {"MainLocalize", "oComLabelComment2", "Main_oComLabelComment"},
    {"MainLocalize", "oComButtonOk2", "Main_oComButtonOk"},
    {"MainLocalize", "oComButtonCancel2", "Main_oComButtonCancel"},
}};

std::vector<std::string> Names(std::initializer_list<const char*> names) {
    return {names.begin(), names.end()};
}

// The splash text picture's lower left corner, measured from the lower left corner
// of the splash picture.
constexpr QPoint g_pointSplImage(0, 72);

} // namespace

// Searches the exceptions first and otherwise puts "Main_" before the outlet. In MainLocalize,
// "oComButtonOk2" gives "Main_oComButtonOk", the key that "oComButtonOk" gets by the plain rule.
// Other odd spellings stay part of the key: "oManLabelInfomation" gives
// "Main_oManLabelInfomation".
std::string LocalizeKeyForOutlet(std::string_view objectName, std::string_view outlet) {
    for (const KeyException& e : kKeyExceptions) {
        if (e.object == objectName && e.outlet == outlet) {
            return std::string(e.key);
        }
    }
    return "Main_" + std::string(outlet);
}

LocalizeObject::LocalizeObject(std::string name, std::vector<std::string> outlets)
    : m_name(std::move(name)), m_outlets(std::move(outlets)) {}

// One key for each outlet, in the order of the list. Keys can repeat: in MainLocalize both comment
// sheets yield "Main_oComButtonOk".
std::vector<std::string> LocalizeObject::keys() const {
    std::vector<std::string> out;
    out.reserve(m_outlets.size());
    for (const std::string& outlet : m_outlets) {
        out.push_back(LocalizeKeyForOutlet(m_name, outlet));
    }
    return out;
}

// Accepts only listed outlets; an unknown or misspelt name is dropped without a sign, and its
// control keeps the text it had. Binding an outlet again replaces the earlier control, and null
// leaves it without one.
void LocalizeObject::bind(std::string_view outlet, QObject* control) {
    for (const std::string& o : m_outlets) {
        if (o == outlet) {
            m_controls[o] = control;
        }
    }
}

// Null does not tell apart a name that is not listed, an outlet not yet bound and one bound to
// null.
QObject* LocalizeObject::control(std::string_view outlet) const {
    auto it = m_controls.find(outlet);
    return it == m_controls.end() ? nullptr : it->second.data();
}

// Goes through the outlets and not the bound controls, so the order is that of the list. The
// bindings stay, so it can be called again with another table.
void LocalizeObject::setLocalize(const Value* table, const LocalizeBundle* bundle) {
    for (const std::string& outlet : m_outlets) {
        if (QObject* c = control(outlet)) {
            SetLocalizeItem(LocalizeKeyForOutlet(m_name, outlet), c, table, bundle);
        }
    }
}

// "window" becomes "Main_window", the same key that MainLocalize derives for its own "window", so
// one text serves both when they are given the same table.
LocalizeObject HomeLocalize() {
    return {"HomeLocalize",
            Names({"window", "oHomeButtonCreateWizard_New", "oHomeButtonCreateWizard_Continue",
                   "oHomeButtonCheckWizard_New", "oHomeButtonCheckWizard_Continue",
                   "oHomeButtonCreateManual", "oHomeButtonCheckManual", "oHomeButtonConfig",
                   "oHomeButtonRemote", "oHomeButtonExit", "oHomeTextExplanation",
                   "oHomeTextWizard", "oHomeTextManual", "oHomeTextCreate", "oHomeTextCheck",
                   "oHomeTextConfig", "oHomeTextRemote"})};
}

// Each string is both the name bind must be given and the tail of the text key, so renaming one
// means changing its bind call and its entry in the table too.
LocalizeObject WizardLocalize() {
    return {"WizardLocalize",
            Names({"oWizLabelCompensation", "oWizLabelPrinter",  "oWizLabelCalib",
                   "oWizLabelPaper",        "oWizLabelInk",      "oWizLabelQuality",
                   "oWizLabelTemperature",  "oWizLabelHumidity", "oWizLabelFeed",
                   "oWizLabelAutocut",      "oWizButtonInit",    "oWizButtonBack",
                   "oWizButtonNext",        "oWizButtonQuit",    "oWizButtonHome",
                   "oWizButtonHelp",        "oWizTablePaper",    "oWizTableQuality",
                   "oWizTableStatus",       "oWizTableApply",    "oWizTableComment"})};
}

// If the object's name is changed here, the exception for "oManButtonMesurement" no longer matches
// and the key becomes "Main_oManButtonMesurement".
LocalizeObject ManualLocalize() {
    return {"ManualLocalize", Names({"oManLabelCompensation",
                                     "oManLabelInfomation",
                                     "oManLabelPrinter",
                                     "oManLabelCalib",
                                     "oManLabelPaper",
                                     "oManLabelInk",
                                     "oManLabelQuality",
                                     "oManLabelTemperature",
                                     "oManLabelHumidity",
                                     "oManLabelFeed",
                                     "oManLabelAutocut",
                                     "oManButtonPrint",
                                     "oManButtonMesurement",
                                     "oManButtonApply",
                                     "oManButtonOutputChart",
                                     "oManButtonQuit",
                                     "oManButtonHome",
                                     "oManButtonManual",
                                     "oManButtonConfig",
                                     "oManButtonRemote",
                                     "oManTablePaper",
                                     "oManTableQuality",
                                     "oManTableStatus",
                                     "oManTableApply",
                                     "oManTableComment",
                                     "oManTextInformationIndexLabel",
                                     "oManTextInformationIndexPrinter",
                                     "oManTextInformationIndexSerial",
                                     "oManTextInformationIndexInk",
                                     "oManTextInformationIndexPday",
                                     "oManTextInformationIndexMday",
                                     "oManTextInformationIndexComment",
                                     "oManTextInformationIndexConfLabel",
                                     "oManTextInformationIndexConfPrint",
                                     "oManTextInformationIndexConfDate",
                                     "oManTextInformationIndexAccuracy",
                                     "oManTextInformationIndexAccuracy_good",
                                     "oManTextInformationIndexAccuracy_bad"})};
}

LocalizeObject ConfigLocalize() {
    return {"ConfigLocalize", Names({"oCfgLabelCompensation",
                                     "oCfgLabelInfomation",
                                     "oCfgLabelPrinter",
                                     "oCfgLabelSerial",
                                     "oCfgLabelInk",
                                     "oCfgLabelConfig",
                                     "oCfgLabelNozzle",
                                     "oCfgLabelNozzleExplanation",
                                     "oCfgLabelCleaning",
                                     "oCfgButtonSearch",
                                     "oCfgButtonMesApply",
                                     "oCfgButtonDelete",
                                     "oCfgButtonRead",
                                     "oCfgButtonWrite",
                                     "oCfgButtonComment",
                                     "oCfgButtonQuit",
                                     "oCfgButtonHome",
                                     "oCfgButtonManual",
                                     "oCfgButtonConfig",
                                     "oCfgButtonRemote",
                                     "oCfgLabelCleaningExplanation",
                                     "oCfgTablePaper",
                                     "oCfgTableQuality",
                                     "oCfgTableStatus",
                                     "oCfgTableApply",
                                     "oCfgTableComment",
                                     "oCfgTextInformationIndexLabel",
                                     "oCfgTextInformationIndexPrinter",
                                     "oCfgTextInformationIndexSerial",
                                     "oCfgTextInformationIndexInk",
                                     "oCfgTextInformationIndexPday",
                                     "oCfgTextInformationIndexMday",
                                     "oCfgTextInformationIndexComment",
                                     "oCfgTextInformationIndexConfLabel",
                                     "oCfgTextInformationIndexConfPrint",
                                     "oCfgTextInformationIndexConfDate",
                                     "oCfgTextInformationIndexAccuracy",
                                     "oCfgTextInformationIndexAccuracy_good",
                                     "oCfgTextInformationIndexAccuracy_bad"})};
}

// Only "oCenButtonMesurement" has an exception here. "oCenLabelSelial" goes into its key as spelt,
// giving "Main_oCenLabelSelial".
LocalizeObject CenterLocalize() {
    return {"CenterLocalize",
            Names({"oCenLabelCompensation", "oCenLabelPrinter", "oCenLabelSelial", "oCenLabelCalib",
                   "oCenLabelPaper", "oCenLabelQuality", "oCenLabelInk", "oCenLabelTemperature",
                   "oCenLabelHumidity", "oCenLabelDaytime", "oCenButtonChoose",
                   "oCenButtonMesurement", "oCenButtonQuit", "oCenButtonHome", "oCenButtonManual",
                   "oCenButtonConfig", "oCenButtonRemote", "oCenTableName", "oCenTableDaytime"})};
}

std::string ApplicationShortVersion() {
    return HL_APP_VERSION;
}

std::string ApplicationCopyright() {
    return "Copyright \u00a9 MIRAL. All rights reserved.";
}

// Draws the language's text picture onto the splash picture. The result is set to 1 only at the
// end, so an early return tells of failure through result and gives the reason in errorKey.
// errorKey alone does not mean failure: with no text picture to be found it holds ERR0000 while
// the plain picture is returned with result 1.
SplashComposition ComposeSplash(const std::filesystem::path& resources, std::string_view language) {
    SplashComposition out;
    const std::filesystem::path splash = resources / std::string(kSplashPicture);
    if (!QFileInfo::exists(QString::fromStdString(splash.string()))) {
        out.errorKey = "ERR0000";
        return out;
    }
    std::filesystem::path text = resources / SplashTextPicture(language);
    // The fallback covers a missing file only; a text picture that exists but cannot be read ends
    // below with ERR0002.
    if (!QFileInfo::exists(QString::fromStdString(text.string()))) {
        text = resources / SplashTextPicture(kSplashTextFallbackLanguage);
    }
    QImage textPicture;
    if (QFileInfo::exists(QString::fromStdString(text.string()))) {
        if (!textPicture.load(QString::fromStdString(text.string()))) {
            out.errorKey = "ERR0002";
            return out;
        }
    } else {
        out.errorKey = "ERR0000"; // shown, but the plain picture still serves
    }
    QImage picture;
    if (!picture.load(QString::fromStdString(splash.string()))) {
        out.errorKey = "ERR0002";
        return out;
    }
    // QPainter cannot draw on images with a colour table, so the picture is brought to a 32-bit
    // format first.
    picture = picture.convertToFormat(QImage::Format_RGB32);
    if (!textPicture.isNull()) {
        // The painter's life ends with this block, before the picture is handed over.
        QPainter painter(&picture);
        // The copy replaces what lies under the text picture.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        // Turns the offset from the lower edge into Qt's coordinates, which count from the top. A
        // picture 400 high with a text 100 high gives 400 - 72 - 100 = 228, leaving 72 rows below
        // the text. A text taller than the room above the offset gives a negative top and loses
        // its upper rows.
        const int top = picture.height() - g_pointSplImage.y() - textPicture.height();
        painter.drawImage(QPoint(g_pointSplImage.x(), top), textPicture);
    }
    out.picture = picture;
    out.result = 1;
    return out;
}

// The second comment sheet has outlets of its own, since an outlet holds one control. Three of
// them take the first sheet's keys through the exceptions, while "oComLabelEdit2" keeps
// "Main_oComLabelEdit2".
MainLocalize::MainLocalize()
    : LocalizeObject("MainLocalize", Names({"window",
                                            "oPrgLabelWait",
                                            "oPrgButtonCancel",
                                            "oPrcLabelProcessing",
                                            "oPrcButtonCancel",
                                            "oComLabelComment",
                                            "oComLabelEdit",
                                            "oComButtonCancel",
                                            "oComButtonOk",
                                            "oComLabelComment2",
                                            "oComLabelEdit2",
                                            "oComButtonOk2",
                                            "oComButtonCancel2",
                                            "oMesLabelName",
                                            "oMesButtonOk",
                                            "oMesButtonCancel",
                                            "oPrfLabelTemperature",
                                            "oPrfRadioC",
                                            "oPrfRadioF",
                                            "oPrfLabelDrytime",
                                            "oPrfLabelMinute",
                                            "oPrfButtonReset",
                                            "oPrfButtonCancel",
                                            "oPrfButtonOk",
                                            "oAppLabelExplanation",
                                            "oAppLabelPaper",
                                            "oAppLabelInk",
                                            "oAppLabelQuality",
                                            "oAppLabelMicroweeb",
                                            "oAppLabelSuper",
                                            "oAppLabelBoth",
                                            "oAppButtonOk",
                                            "oErrLabelFile",
                                            "oErrLabelPrinter",
                                            "oErrLabelSerial",
                                            "oErrLabelInkSet",
                                            "oErrLabelComment",
                                            "oErrButtonOk",
                                            "oAccuracyLabelConditionGood",
                                            "oAccuracyLabelConditionBad",
                                            "oAccuracyButtonOK"})) {}

// Stores the labels without writing to them; the texts appear at the next setLocalize. Either may
// be null and is then left out.
void MainLocalize::bindAbout(QLabel* version, QLabel* copyright) {
    m_aboutVersion = version;
    m_aboutCopyright = copyright;
}

// These labels are filled by setLocalizeVersion and not by setLocalize, so both calls are needed
// when the splash and the about labels are in use.
void MainLocalize::bindSplash(QLabel* picture, QLabel* version, QLabel* copyright) {
    m_splashPicture = picture;
    m_splashVersion = version;
    m_splashCopyright = copyright;
}

// Runs the common step for the outlets first, then writes the two about labels, which have no
// outlet and so no key.
void MainLocalize::setLocalize(const Value* table, const LocalizeBundle* bundle) {
    LocalizeObject::setLocalize(table, bundle);
    const QString version =
        QStringLiteral("Version: %1").arg(QString::fromStdString(ApplicationShortVersion()));
    if (m_aboutVersion) {
        m_aboutVersion->setText(version);
    }
    if (m_aboutCopyright) {
        m_aboutCopyright->setText(QString::fromStdString(ApplicationCopyright()));
    }
}

std::uint16_t MainLocalize::setLocalizeVersion(std::optional<std::string>& errorKey) {
    if (m_splashVersion) {
        m_splashVersion->setText(
            QStringLiteral("Version: %1").arg(QString::fromStdString(ApplicationShortVersion())));
    }
    if (m_splashCopyright) {
        m_splashCopyright->setText(QString::fromStdString(ApplicationCopyright()));
    }
    SplashComposition splash = ComposeSplash(IniFileModel::defaultIniFileModel().resourcesFolder(),
                                             GetCurrentLocaleString());
    errorKey = splash.errorKey;
    if (splash.result == 0) {
        return 0;
    }
    // Reached only with a composed picture, so a failed call leaves the earlier image and label in
    // place.
    m_splashImage = splash.picture;
    if (m_splashPicture) {
        m_splashPicture->setPixmap(QPixmap::fromImage(m_splashImage));
        m_splashPicture->setFixedSize(m_splashImage.size());
    }
    return 1;
}

// Only keeps the pointers; setLocalize reads them, so this comes first.
void MenuLocalize::bind(QMenuBar* mainMenu, QAction* helpItem) {
    m_mainMenu = mainMenu;
    m_helpItem = helpItem;
}

void MenuLocalize::setLocalize(const Value* table) {
    SetLocalizeMenu(m_mainMenu, nullptr, table);
    SetLocalizeMenuItem(m_helpItem, "help", table);
    // The menus' own titles; like an item, a menu whose key has no text keeps its title.
    auto title = [&](const char* menuName, const char* key) {
        // Finds the menu by its object name, at any depth below the bar; with no bar or no such
        // menu the title is passed over.
        QMenu* menu = m_mainMenu ? m_mainMenu->findChild<QMenu*>(QLatin1String(menuName)) : nullptr;
        const std::string text = GetLocalizeStringFromDic(key, table);
        // A returned text equal to the key means that the table has none, so "Menu_Title_File"
        // itself is not put in the menu bar.
        if (menu && text != key) {
            menu->setTitle(QString::fromStdString(text));
        }
    };
    title("fileMenu", "Menu_Title_File");
    title("editMenu", "Menu_Title_Edit");
    title("helpMenu", "Menu_Title_Help");
}

} // namespace hl
