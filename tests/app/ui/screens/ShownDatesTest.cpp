// Wherever the screens show or edit a date, it reads the same in each language, whatever
// the C library's or Qt's locale would write.
#include "HostsTestSupport.h"
#include "ScreensTestSupport.h"
#include "records/ClbFileFunctions.h"
#include "settings/DateStyle.h"
#include "settings/Language.h"
#include "ui/config/CfgListController.h"
#include "ui/controls/DateEditView.h"
#include "ui/controls/MaxTextField.h"
#include "ui/controls/TimeEditView.h"
#include "ui/remote/CenListController.h"

#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTableView>
#include <chrono>
#include <fcntl.h>
#include <ostream>
#include <sys/stat.h>

namespace hl::test {
namespace {

struct DateCase {
    const char* tag;    // the preferred language
    const char* locale; // the locale the application runs in
    const char* shown;  // 6 May 2031 19:08:09 as every screen shows it
};

void PrintTo(const DateCase& c, std::ostream* out) {
    *out << c.locale;
}

// A text as its parts, one space between them: numbers by their value (an entry field holds
// "5" where a list writes "05"), and the other runs of characters; spaces only separate.
std::string Parts(const QString& text) {
    QStringList parts;
    QString run;
    bool digits = false;
    auto flush = [&] {
        if (!run.isEmpty()) {
            parts << (digits ? QString::number(run.toInt()) : run);
        }
        run.clear();
    };
    for (const QChar c : text) {
        if (c.isSpace()) {
            flush();
            continue;
        }
        if (!run.isEmpty() && c.isDigit() != digits) {
            flush();
        }
        digits = c.isDigit();
        run += c;
    }
    flush();
    return parts.join(u' ').toStdString();
}

// What the date and time entries show, left to right.
QString EntryText(const DateEditView& date, const TimeEditView& time) {
    QString text = date.field(0)->text() + date.separator(0) + date.field(1)->text() +
                   date.separator(1) + date.field(2)->text() + u' ';
    for (int i = 0; i < 4; ++i) {
        if (time.field(i)->isEnabled()) {
            text += (i > 0 ? time.delimiter(i - 1) : QString()) + time.field(i)->text() + u' ';
        }
    }
    return text;
}

class ShownDatesTest : public ScreensTest, public ::testing::WithParamInterface<DateCase> {};

TEST_P(ShownDatesTest, EveryScreenShowsADateInTheLanguagesOneForm) {
    const DateCase& c = GetParam();
    struct Restore {
        QLocale locale;
        ~Restore() {
            QLocale::setDefault(locale);
            SetPreferredLanguagesProvider(nullptr);
        }
    } restore;
    SetPreferredLanguagesProvider([tag = std::string(c.tag)] { return std::vector{tag}; });
    m_env.Set("LC_ALL", c.locale);
    m_env.Set("LANG", c.locale);
    QLocale::setDefault(QLocale(QString::fromLatin1(c.locale).section(u'.', 0, 0)));
    using namespace std::chrono;
    const sys_seconds printed = sys_days{year{2031} / May / 6} + 19h + 8min + 9s;
    useClockAt(printed);
    launch();
    makeRecord(true, true);
    const std::string shown = c.shown;
    const std::string measured = ShownDateTime(DateNumbers{2031, 5, 6, 22, 8, 9});

    // Record details: the manual screen's and Printers and Records'.
    EXPECT_EQ(m_manual->oManTextInformationPday->text().toStdString(), shown);
    EXPECT_EQ(m_manual->oManTextInformationMday->text().toStdString(), measured);
    main().setCurrentContentViewAtIndex(kViewConfig, 7);
    ASSERT_EQ(m_config->list().getListIndex(), 0);
    EXPECT_EQ(m_config->list().oCfgTextInformationPday->text().toStdString(), shown);
    EXPECT_EQ(m_config->list().oCfgTextInformationMday->text().toStdString(), measured);

    // The remote screen's file list (the file's date) and, for the file selected, the entries
    // of its print date.
    ScratchDir folder("hl-ui-dates");
    const std::filesystem::path file = folder.path() / "record.clb";
    m_panels->answer(file);
    m_config->oCfgButtonWrite->click();
    ASSERT_TRUE(std::filesystem::exists(file));
    const timespec times[2] = {{printed.time_since_epoch().count(), 0},
                               {printed.time_since_epoch().count(), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    main().setCurrentContentViewAtIndex(kViewRemote, 9);
    m_panels->answer(folder.path());
    m_remote->oCenButtonChoose->click();
    QAbstractItemModel* files = m_remote->list().tableView()->model();
    ASSERT_EQ(files->rowCount(), 1);
    EXPECT_EQ(files->index(0, 1).data().toString().toStdString(), shown);
    m_remote->list().selectRow(0);
    ASSERT_EQ(m_remote->oCenTextSerial->text(), QString::fromLatin1(kScreensSerial));
    EXPECT_EQ(Parts(EntryText(*m_remote->oDate, *m_remote->oTime)),
              Parts(QString::fromUtf8(c.shown)));
}

INSTANTIATE_TEST_SUITE_P(
    Languages, ShownDatesTest,
    ::testing::Values(DateCase{"en", "en_US.UTF-8", "05/06/2031 07:08:09 PM"},
                      DateCase{"de", "de_DE.UTF-8", "06.05.2031 19:08:09"},
                      DateCase{"fr", "fr_FR.UTF-8", "06/05/2031 19:08:09"},
                      DateCase{"es", "es_ES.UTF-8", "06/05/2031 19:08:09"},
                      DateCase{"it", "it_IT.UTF-8", "06/05/2031 19:08:09"},
                      DateCase{"pt", "pt_BR.UTF-8", "06/05/2031 19:08:09"},
                      DateCase{"nl", "nl_NL.UTF-8", "06-05-2031 19:08:09"},
                      DateCase{"ja", "ja_JP.UTF-8", "2031/05/06 19:08:09"},
                      DateCase{"ko", "ko_KR.UTF-8", "2031-05-06 19:08:09"},
                      DateCase{"zh-Hans", "zh_CN.UTF-8", "2031/05/06 19:08:09"},
                      DateCase{"zh-Hant", "zh_TW.UTF-8", "2031/05/06 19:08:09"}),
    [](const auto& info) { return std::string(info.param.locale).substr(0, 5); });

} // namespace
} // namespace hl::test
