// The package's device rules (resources/udev/60-hueledger.rules) against the devices the
// plug-ins open: every USB vendor and product id an instrument plug-in matches has a rule, no
// rule names another id, every rule gives access through the seat (uaccess) and none makes a
// device world-writable; the printer rules take the USB printers whose IEEE 1284 device id
// names the maker the printer directory lists, and no other maker's.
#include "engines/directory/PrinterDirectory.h"
#include "gaugelib/GMIManager/GMIUSB_Linux.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <fnmatch.h>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace hl {
namespace {

using UsbId = std::pair<std::uint16_t, std::uint16_t>;

// The USB devices the instrument plug-ins open, from their own tables: the iCColor chart
// reader's (GaugeLib's USB layer). The other instruments have no USB line of their own.
std::set<UsbId> InstrumentUsbIds() {
    return {{GMIManager::kICColorVendor, GMIManager::kICColorProduct}};
}

std::string RulesText() {
    std::ifstream in(HL_UDEV_RULES, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Rules {
    std::set<UsbId> usbIds;
    std::vector<std::string> printerIdPatterns; // ATTRS{ieee1284_id} globs
    std::vector<std::string> problems;
};

std::string Hex4(std::uint16_t value) {
    char text[5];
    std::snprintf(text, sizeof text, "%04x", value);
    return text;
}

Rules ReadRules(const std::string& text) {
    Rules rules;
    std::istringstream lines(text);
    std::string line;
    const std::regex vendor(R"re(ATTRS?\{idVendor\}=="([0-9a-fA-F]{4})")re");
    const std::regex product(R"re(ATTRS?\{idProduct\}=="([0-9a-fA-F]{4})")re");
    const std::regex printer(R"re(ATTRS\{ieee1284_id\}=="([^"]*)")re");
    const std::regex mode(R"re(MODE:?="?([0-7]+)"?)re");
    for (int number = 1; std::getline(lines, line); ++number) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        const std::string where = "line " + std::to_string(number) + ": ";
        if (line.find("TAG+=\"uaccess\"") == std::string::npos) {
            rules.problems.push_back(where + "no uaccess tag");
        }
        std::smatch m;
        if (std::regex_search(line, m, mode) && (std::stoi(m[1].str(), nullptr, 8) & 02) != 0) {
            rules.problems.push_back(where + "world-writable mode " + m[1].str());
        }
        std::smatch v;
        std::smatch p;
        if (std::regex_search(line, v, vendor) && std::regex_search(line, p, product)) {
            rules.usbIds.insert({static_cast<std::uint16_t>(std::stoi(v[1].str(), nullptr, 16)),
                                 static_cast<std::uint16_t>(std::stoi(p[1].str(), nullptr, 16))});
        } else if (std::regex_search(line, m, printer)) {
            rules.printerIdPatterns.push_back(m[1].str());
        } else {
            rules.problems.push_back(where + "neither an instrument's ids nor a printer's id");
        }
    }
    return rules;
}

// What is wrong with the rules: their problems, each instrument id without a rule, each rule's
// id that no plug-in matches.
std::vector<std::string> Mismatches(const std::string& text, const std::set<UsbId>& ids) {
    Rules rules = ReadRules(text);
    std::vector<std::string> out = rules.problems;
    for (const UsbId& id : ids) {
        if (!rules.usbIds.contains(id)) {
            out.push_back("no rule for " + Hex4(id.first) + ":" + Hex4(id.second));
        }
    }
    for (const UsbId& id : rules.usbIds) {
        if (!ids.contains(id)) {
            out.push_back("no plug-in opens " + Hex4(id.first) + ":" + Hex4(id.second));
        }
    }
    return out;
}

bool AnyPrinterRuleTakes(const Rules& rules, const std::string& deviceId) {
    for (const std::string& pattern : rules.printerIdPatterns) {
        if (::fnmatch(pattern.c_str(), deviceId.c_str(), 0) == 0) {
            return true;
        }
    }
    return false;
}

std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

TEST(UdevRules, MatchTheInstrumentPlugInsIds) {
    const std::string text = RulesText();
    ASSERT_FALSE(text.empty()) << HL_UDEV_RULES;
    EXPECT_EQ(Mismatches(text, InstrumentUsbIds()), std::vector<std::string>{});
}

// The comparison itself: a rule too many, a rule missing, a rule without the seat's tag and a
// world-writable one are each found.
TEST(UdevRules, AWrongRulesFileFails) {
    const std::string uaccess = "TAG+=\"uaccess\"";
    const std::string own = "SUBSYSTEM==\"usb\", ATTR{idVendor}==\"0971\", ATTR{idProduct}==\"2002\", ";
    const struct {
        const char* name;
        std::string text;
        std::string expected;
    } cases[] = {
        {"an id no plug-in opens",
         own + uaccess + "\nSUBSYSTEM==\"usb\", ATTR{idVendor}==\"0971\", "
                         "ATTR{idProduct}==\"2003\", " + uaccess + "\n",
         "no plug-in opens 0971:2003"},
        {"a plug-in's id missing", "# nothing\n", "no rule for 0971:2002"},
        {"no uaccess tag", own + "GROUP=\"plugdev\"\n", "line 1: no uaccess tag"},
        {"world-writable", own + uaccess + ", MODE=\"0666\"\n", "line 1: world-writable mode 0666"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> found = Mismatches(c.text, InstrumentUsbIds());
        EXPECT_EQ(found, std::vector<std::string>{c.expected});
    }
}

TEST(UdevRules, TakeTheMakersUsbPrintersOnly) {
    const Rules rules = ReadRules(RulesText());
    ASSERT_FALSE(rules.printerIdPatterns.empty());
    const std::string maker(directory::kMaker);
    for (const std::string& id :
         {"MFG:" + maker + ";MDL:QM04;CMD:ESCPL2;", "MANUFACTURER:" + Lower(maker) +
                                                        " Corp;MODEL:QM17;",
          "CMD:ESCPL2;MFG:" + maker + ";MDL:QM09;"}) {
        EXPECT_TRUE(AnyPrinterRuleTakes(rules, id)) << id;
    }
    for (const std::string id : {"MFG:Other;MDL:QM04;", "MANUFACTURER:Another;MODEL:X1;", ""}) {
        EXPECT_FALSE(AnyPrinterRuleTakes(rules, id)) << id;
    }
}

} // namespace
} // namespace hl
