// The text-setting objects: one per area of the main window, each naming the
// controls whose texts are fixed and setting them from the localisation table.
//
// A control is named by its outlet and takes the text of the key "Main_" + outlet
// ("oWizLabelPaper" -> "Main_oWizLabelPaper", "window" -> "Main_window", the
// window's title), except for five outlets whose keys are misspelt or shared
// (LocalizeKeyForOutlet). The screens bind their controls to the outlet names of
// their object; an unbound outlet is passed over.
#pragma once

#include "settings/Localize.h"

#include <QImage>
#include <QPointer>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QAction;
class QLabel;
class QMenuBar;
class QObject;

namespace hl {

// The localisation key of an outlet of the named object.
std::string LocalizeKeyForOutlet(std::string_view objectName, std::string_view outlet);

class LocalizeObject {
public:
    // The object's name and its outlets, in the order their texts are set.
    LocalizeObject(std::string name, std::vector<std::string> outlets);
    virtual ~LocalizeObject() = default;

    const std::string& name() const { return m_name; }
    const std::vector<std::string>& outlets() const { return m_outlets; }
    // The keys in the order they are set.
    std::vector<std::string> keys() const;

    // Binds a control to an outlet of the object (a name not in the list is ignored).
    void bind(std::string_view outlet, QObject* control);
    QObject* control(std::string_view outlet) const;

    // Sets every bound control from its key.
    virtual void setLocalize(const Value* table, const LocalizeBundle* bundle);

private:
    std::string m_name;
    std::vector<std::string> m_outlets;
    std::map<std::string, QPointer<QObject>, std::less<>> m_controls;
};

LocalizeObject HomeLocalize();
LocalizeObject WizardLocalize();
LocalizeObject ManualLocalize();
LocalizeObject ConfigLocalize();
LocalizeObject CenterLocalize();

// The application's short version and copyright, as the about and splash windows
// show them.
std::string ApplicationShortVersion();
std::string ApplicationCopyright();

// The splash picture: "Splash.bmp" of the application's resources with the text
// picture "Splash_String.bmp" of the language's "Settings" folder (else English's)
// copied over it, its lower left corner 72 pixels above the bottom edge.
struct SplashComposition {
    // 1: go on; 0: stop the launch.
    std::uint16_t result = 0;
    // A message to show, when there is one.
    std::optional<std::string> errorKey;
    QImage picture;
};
SplashComposition ComposeSplash(const std::filesystem::path& resources, std::string_view language);

// The main window's own texts (title, shared sheets, about and splash windows).
class MainLocalize : public LocalizeObject {
public:
    MainLocalize();
    // Also the about window's version and copyright labels.
    void setLocalize(const Value* table, const LocalizeBundle* bundle) override;
    void bindAbout(QLabel* version, QLabel* copyright);
    void bindSplash(QLabel* picture, QLabel* version, QLabel* copyright);

    // Builds the splash picture from the resources folder and the current language,
    // shows it with the version and copyright; answers 1 to go on, 0 to stop, and a
    // key to show in `errorKey`.
    std::uint16_t setLocalizeVersion(std::optional<std::string>& errorKey);
    const QImage& splashImage() const { return m_splashImage; }

private:
    QPointer<QLabel> m_aboutVersion, m_aboutCopyright;
    QPointer<QLabel> m_splashPicture, m_splashVersion, m_splashCopyright;
    QImage m_splashImage;
};

// The menus: every item from "Menu_Action_" + its action name, the help item from
// the same key + "_help"; an item whose key has no text keeps its title.
class MenuLocalize {
public:
    void bind(QMenuBar* mainMenu, QAction* helpItem);
    void setLocalize(const Value* table);

private:
    QPointer<QMenuBar> m_mainMenu;
    QPointer<QAction> m_helpItem;
};

} // namespace hl
