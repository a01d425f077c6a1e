#include "ui/common/ScreenPictures.h"

#include "../main/UiTestSupport.h"

#include <QImageReader>
#include <QPixmap>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <set>

namespace hl {
namespace {

// The format an image file's content must have, by its suffix.
std::string FormatOfSuffix(const std::filesystem::path& name) {
    static const std::map<std::string, std::string> formats = {
        {".png", "png"}, {".bmp", "bmp"}, {".ico", "ico"}, {".tif", "tiff"}};
    const auto it = formats.find(name.extension().string());
    return it == formats.end() ? std::string() : it->second;
}

// Every picture a screen asks for is drawn into the application tree, has the format its
// suffix names, loads as the screens load it, and has the size of the pictures it takes
// turns with in one place (so a control does not change size when its picture changes).
TEST(ScreenPicturesTest, EveryPictureIsInTheTreeAndLoads) {
    std::set<std::string> seen;
    for (const std::vector<std::string>& set : ScreenPictureSets()) {
        ASSERT_FALSE(set.empty());
        QSize size;
        for (const std::string& name : set) {
            SCOPED_TRACE(name);
            EXPECT_TRUE(seen.insert(name).second) << "in two sets";
            const std::filesystem::path file = test::TreeResources() / name;
            ASSERT_TRUE(std::filesystem::is_regular_file(file));
            const QString path = QString::fromStdString(file.string());
            EXPECT_EQ(QImageReader::imageFormat(path).toStdString(), FormatOfSuffix(name));
            const QPixmap picture(path);
            ASSERT_FALSE(picture.isNull());
            if (size.isEmpty()) {
                size = picture.size();
            }
            EXPECT_EQ(picture.size(), size);
        }
    }
}

// The names the screens build: each state has its own picture, and unknown record
// states have none.
TEST(ScreenPicturesTest, NamesByStateAreDistinct) {
    std::set<std::string_view> units;
    for (PictureUnit unit : {PictureUnit::Celsius, PictureUnit::Fahrenheit, PictureUnit::Percent}) {
        for (UnitLook look : {UnitLook::On, UnitLook::Off, UnitLook::Lit}) {
            units.insert(UnitPicture(unit, look));
        }
    }
    EXPECT_EQ(units.size(), 9u);
    EXPECT_EQ(TemperatureUnitPicture(true, UnitLook::Lit), "degF_on2.tif");
    EXPECT_EQ(UnitPicture(PictureUnit::Percent, UnitLook::Off), "per_off.tif");
    EXPECT_EQ(RecordStatusPicture(0), "status_drying.png");
    EXPECT_EQ(RecordStatusPicture(5), "status_mesuremented2.png");
    EXPECT_EQ(RecordStatusPicture(-1), "");
    EXPECT_EQ(RecordStatusPicture(6), "");
    EXPECT_NE(ManualModePicture(false), ManualModePicture(true));
    EXPECT_NE(WizardExplainPicture(false), WizardExplainPicture(true));
    EXPECT_EQ(SplashTextPicture("French"), "French/Settings/Splash_String.bmp");
}

} // namespace
} // namespace hl
