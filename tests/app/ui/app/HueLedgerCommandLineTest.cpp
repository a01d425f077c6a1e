// Runs the built program with its command-line options and without a display: each prints
// and ends with its exit status before Qt starts (Qt without a display aborts).
#include "support/TestSupport.h"

#include <QProcess>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <utility>

namespace hl {
namespace {

struct Finished {
    int status = -1;
    std::string out, err;
};

// The program with `args`, with no display and no Qt platform chosen; its data root, private
// folder and configuration folder are scratch folders, so a program that did start touches
// nothing else.
Finished RunProgram(const std::filesystem::path& scratch, const QStringList& args) {
    std::filesystem::create_directories(scratch / "run");
    std::filesystem::permissions(scratch / "run", std::filesystem::perms::owner_all);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        env.remove(name);
    }
    env.insert("HUELEDGER_ROOT", QString::fromStdString((scratch / "root").string()));
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString((scratch / "run").string()));
    env.insert("XDG_CONFIG_HOME", QString::fromStdString((scratch / "config").string()));
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(HL_TREE_DIR "/bin/hueledger"), args);
    Finished run;
    if (!program.waitForFinished(20000)) {
        program.kill();
        program.waitForFinished(3000);
        run.err = "did not end within 20 seconds";
        return run;
    }
    run.out = program.readAllStandardOutput().toStdString();
    run.err = program.readAllStandardError().toStdString();
    if (program.exitStatus() == QProcess::NormalExit) {
        run.status = program.exitCode();
    }
    return run;
}

TEST(HueLedgerCommandLineTest, OptionsAndNoDisplayEndWithTheirStatus) {
    const test::ScratchDir dir{"hl-cmdline"};
    struct Case {
        QStringList args;
        int status;
        // What stdout and stderr start with; empty: nothing.
        std::string out, err;
    };
    const std::string usage = "Usage: hueledger ";
    const Case cases[] = {
        {{"--help"}, 0, usage, ""},
        {{"-h"}, 0, usage, ""},
        {{"--version"}, 0, "HueLedger " HL_APP_VERSION "\n", ""},
        {{"--bogus"}, 2, "", "hueledger: unknown option: --bogus\n" + usage},
        {{"-platform"}, 2, "", "hueledger: -platform needs a value\n" + usage},
        {{}, 3, "", "hueledger: no display: "},
        {{"-platform", "xcb"}, 3, "", "hueledger: no display: "},
    };
    for (const Case& c : cases) {
        const std::string name =
            c.args.isEmpty() ? "(no arguments)" : c.args.join(' ').toStdString();
        const Finished run = RunProgram(dir.path(), c.args);
        // A Qt abort ends with a signal (status -1 here; 134 from a shell).
        EXPECT_EQ(run.status, c.status) << name << ": " << run.err;
        for (const auto& [seen, expected] :
             {std::pair(run.out, c.out), std::pair(run.err, c.err)}) {
            if (expected.empty()) {
                EXPECT_EQ(seen, "") << name;
            } else {
                EXPECT_THAT(seen, ::testing::StartsWith(expected)) << name;
            }
        }
    }
    // The help names the options, the environment read and the exit statuses.
    const std::string help = RunProgram(dir.path(), {"--help"}).out;
    for (const char* word :
         {"--help", "--version", "HUELEDGER_ROOT", "HUELEDGER_SIM_CLOCK_SPEED", "QT_QPA_PLATFORM",
          "DISPLAY", "WAYLAND_DISPLAY", "\n  2  ", "\n  3  no display"}) {
        EXPECT_THAT(help, ::testing::HasSubstr(word));
    }
    // The no-display message says what to do.
    EXPECT_THAT(RunProgram(dir.path(), {}).err, ::testing::HasSubstr("xvfb-run"));
}

} // namespace
} // namespace hl
