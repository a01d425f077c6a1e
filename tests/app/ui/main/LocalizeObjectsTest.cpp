/*
 * Checks how interface texts get from a string table onto widgets and menus, and how the splash
 * picture is put together. An outlet name is turned into a table key, a widget is bound to the
 * outlet, and setLocalize then looks the keys up and writes the texts, so binding has to come
 * before setLocalize. The splash tests work on a scratch folder of their own, where pictures can
 * be removed or spoiled without touching the shared resources.
 */
#include "ui/main/LocalizeObjects.h"

#include "HostsTestSupport.h"
#include "UiTestSupport.h"
#include "settings/Settings.h"
#include "support/QtTestApp.h"
#include "support/TestSupport.h"
#include "ui/main/MainController.h"
#include "ui/main/SharedSheets.h"

#include <QAction>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <gtest/gtest.h>

namespace hl {
namespace {

// A key is normally "Main_" followed by the outlet's name. Two outlets spelled "Mesurement" map to
// keys spelled "Measurement", and three outlets of the second comment sheet drop their final 2, so
// they share the first sheet's table entries.
TEST(LocalizeObjects, KeyIsMainAndTheOutletSaveFiveExceptions) {
    struct Row {
        const char* object;
        const char* outlet;
        const char* key;
    };
    for (const Row& r : {
             Row{"WizardLocalize", "oWizLabelPaper", "Main_oWizLabelPaper"},
             Row{"MainLocalize", "window", "Main_window"},
             Row{"CenterLocalize", "oCenButtonMesurement", "Main_oCenButtonMeasurement"},
             Row{"ManualLocalize", "oManButtonMesurement", "Main_oManButtonMeasurement"},
             Row{"MainLocalize", "oComLabelComment2", "Main_oComLabelComment"},
             Row{"MainLocalize", "oComButtonOk2", "Main_oComButtonOk"},
             Row{"MainLocalize", "oComButtonCancel2", "Main_oComButtonCancel"},
             // The exceptions belong to their object only.
             Row{"WizardLocalize", "oComButtonOk2", "Main_oComButtonOk2"},
             Row{"CenterLocalize", "oCenLabelSelial", "Main_oCenLabelSelial"},
         }) {
        EXPECT_EQ(LocalizeKeyForOutlet(r.object, r.outlet), r.key) << r.object << " " << r.outlet;
    }
}

TEST(LocalizeObjects, EachObjectSetsItsKeysInOrder) {
    EXPECT_EQ(HomeLocalize().keys().size(), 17u);
    EXPECT_EQ(WizardLocalize().keys().size(), 21u);
    EXPECT_EQ(ManualLocalize().keys().size(), 38u);
    EXPECT_EQ(ConfigLocalize().keys().size(), 39u);
    EXPECT_EQ(CenterLocalize().keys().size(), 19u);
    const std::vector<std::string> main = MainLocalize().keys();
    ASSERT_EQ(main.size(), 41u);
    EXPECT_EQ(main.front(), "Main_window");
    EXPECT_EQ(main[7], "Main_oComButtonCancel"); // the first comment sheet's Cancel
    EXPECT_EQ(main[9], "Main_oComLabelComment"); // the second comment sheet
    EXPECT_EQ(main.back(), "Main_oAccuracyButtonOK");
    EXPECT_EQ(HomeLocalize().keys().front(), "Main_window");
    EXPECT_EQ(HomeLocalize().keys().back(), "Main_oHomeTextRemote");
    EXPECT_EQ(ManualLocalize().keys()[12], "Main_oManButtonMeasurement");
    EXPECT_EQ(CenterLocalize().keys()[11], "Main_oCenButtonMeasurement");
}

TEST(LocalizeObjects, BoundControlsTakeTheirTexts) {
    test::App();
    Value table = Value::dictionary();
    table["Main_oWizLabelPaper"] = "Paper:";
    LocalizeObject wizard = WizardLocalize();
    QLabel paper;
    QPushButton unbound(QStringLiteral("kept"));
    QLabel missing;
    wizard.bind("oWizLabelPaper", &paper);
    wizard.bind("oWizLabelInk", &missing);
    // A name that is no outlet of the object is accepted by bind but gets no text from
    // setLocalize, so the button keeps "kept".
    wizard.bind("notAnOutlet", &unbound);
    wizard.setLocalize(&table, nullptr);
    EXPECT_EQ(paper.text(), "Paper:");
    EXPECT_EQ(missing.text(), "Main_oWizLabelInk"); // a missing text shows its key
    EXPECT_EQ(unbound.text(), "kept");
}

TEST(LocalizeObjects, SecondCommentSheetShowsTheFirstOnesTexts) {
    test::App();
    MainController controller;
    controller.mainLocalize().setLocalize(GetLocalizeIniDic().get(), nullptr);
    SharedSheets& s = controller.sheets();
    EXPECT_EQ(s.oComButtonOk2->text(), s.oComButtonOk->text());
    // qobject_cast gives null both for an unbound outlet and for a control of another class, so
    // the assertion below covers both before the pointers are used.
    auto* label = qobject_cast<QLabel*>(controller.mainLocalize().control("oComLabelComment2"));
    auto* first = qobject_cast<QLabel*>(controller.mainLocalize().control("oComLabelComment"));
    ASSERT_TRUE(label && first);
    EXPECT_EQ(label->text(), first->text());
    EXPECT_EQ(label->text().toStdString(),
              GetLocalizeStringFromDic("Main_oComLabelComment", GetLocalizeIniDic().get()));
    // Every outlet of the object has its control.
    for (const std::string& outlet : controller.mainLocalize().outlets()) {
        EXPECT_NE(controller.mainLocalize().control(outlet), nullptr) << outlet;
    }
}

// Every character of the Chinese, Japanese and Korean texts has a font to be drawn in (the
// fonts scripts/install-deps installs); without one it shows as an empty box.
TEST(LocalizeObjects, TheEastAsianTextsHaveAFont) {
    test::App();
    const std::pair<const char*, QFontDatabase::WritingSystem> languages[] = {
        {"Japanese", QFontDatabase::Japanese},
        {"ko", QFontDatabase::Korean},
        {"zh_CN", QFontDatabase::SimplifiedChinese},
        {"zh_TW", QFontDatabase::TraditionalChinese}};
    for (const auto& [language, writing] : languages) {
        SCOPED_TRACE(language);
        const QStringList families = QFontDatabase::families(writing);
        ASSERT_FALSE(families.isEmpty()) << "no font for the language";
        // Just the first family listed for the writing system is measured; characters that another
        // installed font could supply still count as missing.
        const QFontMetrics font{QFont(families.front())};
        const std::vector<std::uint8_t> bytes =
            test::ReadFileBytes(test::TreeResources() / language / "Settings" / "Localize.ini");
        const QString texts = QString::fromUtf8(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<qsizetype>(bytes.size()));
        int eastAsian = 0;
        int missing = 0;
        // toUcs4 yields one value per code point, so a character outside the basic plane is not
        // split into two surrogates. Code points from U+2E80, where the CJK blocks begin, are
        // counted at each occurrence, repeats included; ASCII keys and punctuation are passed
        // over.
        for (const char32_t c : texts.toUcs4()) {
            if (c >= 0x2e80) {
                ++eastAsian;
                missing += font.inFontUcs4(c) ? 0 : 1;
            }
        }
        // Guards against a pass without content: an empty file would have no missing characters
        // either.
        EXPECT_GT(eastAsian, 1000);
        EXPECT_EQ(missing, 0) << families.front().toStdString();
    }
}

TEST(MenuLocalize, ItemsTakeTheirActionKeys) {
    test::App();
    MainController controller;
    Value table = Value::dictionary();
    table["Menu_Action_showAbout"] = "About it";
    table["Menu_Action_helpAction_help"] = "Help pages";
    MenuLocalize menus;
    menus.bind(controller.mainMenu(), controller.menuAction("helpAction"));
    const QString quit = controller.menuAction("exitAction")->text();
    menus.setLocalize(&table);
    EXPECT_EQ(controller.menuAction("showAbout")->text(), "About it");
    EXPECT_EQ(controller.menuAction("helpAction")->text(), "Help pages");
    EXPECT_EQ(controller.menuAction("exitAction")->text(), quit); // no text: title kept
    // The menus' titles take theirs the same way.
    table["Menu_Title_Edit"] = "&Bearbeiten";
    auto* file = controller.mainMenu()->findChild<QMenu*>(QStringLiteral("fileMenu"));
    auto* edit = controller.mainMenu()->findChild<QMenu*>(QStringLiteral("editMenu"));
    ASSERT_TRUE(file && edit);
    const QString fileTitle = file->title();
    // The same table, now with a menu title, is applied a second time to the already bound menus;
    // File has no entry and keeps its title.
    menus.setLocalize(&table);
    EXPECT_EQ(edit->title(), "&Bearbeiten");
    EXPECT_EQ(file->title(), fileTitle);
}

// Builds a minimal resources folder with the plain picture and the English text picture.
// GoogleTest makes a new fixture object for each test, so what one test deletes is back for the
// next.
class SplashTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::App();
        std::filesystem::create_directories(m_dir / "English/Settings");
        std::filesystem::copy_file(test::TreeResources() / "Splash.bmp", m_dir / "Splash.bmp");
        std::filesystem::copy_file(test::TreeResources() / "English/Settings/Splash_String.bmp",
                                   m_dir / "English/Settings/Splash_String.bmp");
    }
    test::ScratchDir m_dir{"hl-splash"};
};

TEST_F(SplashTest, TextPictureIsCopiedSeventyTwoAboveTheBottom) {
    QImage text(m_dir.path().string().c_str());
    text.load(QString::fromStdString((m_dir / "English/Settings/Splash_String.bmp").string()));
    // A language without its own text picture takes the English one.
    const SplashComposition s = ComposeSplash(m_dir.path(), "Japanese");
    EXPECT_EQ(s.result, 1);
    EXPECT_FALSE(s.errorKey);
    const QImage& p = s.picture;
    // With a picture 300 high and a text 40 high, top is 300 - 72 - 40 = 188: the text covers rows
    // 188 to 227 and leaves 72 rows below. The offset added is QPoint(0, top), so the text starts
    // at the left edge.
    const int top = p.height() - 72 - text.height();
    for (QPoint at : {QPoint(0, 0), QPoint(text.width() / 2, text.height() / 2),
                      QPoint(text.width() - 1, text.height() - 1)}) {
        EXPECT_EQ(p.pixel(at + QPoint(0, top)), text.pixel(at));
    }
}

// The result tells whether the composition can be used; errorKey alone does not, as ERR0000 comes
// with result 1 when the text picture is absent and with 0 when the plain one is.
TEST_F(SplashTest, MissingPicturesAndTheirResults) {
    std::filesystem::remove(m_dir / "English/Settings/Splash_String.bmp");
    SplashComposition s = ComposeSplash(m_dir.path(), "English");
    EXPECT_EQ(s.result, 1); // the plain picture serves
    EXPECT_EQ(s.errorKey, "ERR0000");
    EXPECT_FALSE(s.picture.isNull());
    test::WriteFileText(m_dir / "English/Settings/Splash_String.bmp", "garbage");
    s = ComposeSplash(m_dir.path(), "English");
    EXPECT_EQ(s.result, 0);
    EXPECT_EQ(s.errorKey, "ERR0002");
    // The unreadable text picture is still in place here, so ERR0000 instead of ERR0002 shows that
    // the missing plain picture takes precedence.
    std::filesystem::remove(m_dir / "Splash.bmp");
    s = ComposeSplash(m_dir.path(), "English");
    EXPECT_EQ(s.result, 0);
    EXPECT_EQ(s.errorKey, "ERR0000");
}

} // namespace
} // namespace hl
