/*
 * Runs ParseCommandLine over tables of argument lists and compares the CCommandLineInfo it fills
 * with the values in the table. The parameterised test takes one row of kCases at a time and
 * starts from a fresh CCommandLineInfo, so no row sees what another left behind. The plain tests
 * below check which switches are kept as written, and the rule that tells a switch from a path.
 */
#include <gtest/gtest.h>

#include "framework/CommandLineInfo.h"

namespace {

using SC = CCommandLineInfo::ShellCommand;

// Rows fill the fields by position. Four strings stand side by side, so swapping two of them still
// compiles and only shows as a failing row. An empty string means that the parser must leave that
// name empty. The arguments start after the program's name.
struct CommandLineCase {
    const char* name;
    std::vector<std::string> args;
    SC nShellCommand;
    std::string strFileName;
    std::string strPrinter;
    std::string strDriver;
    std::string strPort;
    bool bEmbedded;
    bool bAutomated;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of the struct.
// Without it a failing row would be shown as raw bytes.
void PrintTo(const CommandLineCase& c, std::ostream* os) {
    *os << c.name;
}

class CommandLineTest : public testing::TestWithParam<CommandLineCase> {};

// Several rows fix that the meaning of the parameters does not depend on where the switch stands:
// with "-pt" last, "a", "PDF", "drv" and "port" still become file, printer, driver and port. A
// fifth parameter is dropped, and a missing one leaves its name empty.
TEST_P(CommandLineTest, ChoosesTheShellCommand) {
    const CommandLineCase& c = GetParam();
    CCommandLineInfo info;
    ParseCommandLine(c.args, info);
    EXPECT_EQ(info.m_nShellCommand, c.nShellCommand);
    EXPECT_EQ(info.m_strFileName, c.strFileName);
    EXPECT_EQ(info.m_strPrinterName, c.strPrinter);
    EXPECT_EQ(info.m_strDriverName, c.strDriver);
    EXPECT_EQ(info.m_strPortName, c.strPort);
    EXPECT_EQ(info.m_bRunEmbedded, c.bEmbedded);
    EXPECT_EQ(info.m_bRunAutomated, c.bAutomated);
    // The splash flag has no column of its own, as it follows from the other two: "/Unregister"
    // alone still expects it set, "/Unregister /embedding" expects it cleared.
    EXPECT_EQ(info.m_bShowSplash, !(c.bEmbedded || c.bAutomated));
}

// clang-format off
const CommandLineCase kCases[] = {
    {"Nothing", {}, SC::FileNew, "", "", "", "", false, false},
    {"FileName", {"a.lobu"}, SC::FileOpen, "a.lobu", "", "", "", false, false},
    {"AbsolutePathIsAFile", {"/tmp/x/a.lobu"}, SC::FileOpen, "/tmp/x/a.lobu", "", "", "", false, false},
    {"SecondParameterIgnored", {"a", "b"}, SC::FileOpen, "a", "", "", "", false, false},
    {"PrintSlash", {"/p", "a"}, SC::FilePrint, "a", "", "", "", false, false},
    {"PrintDash", {"-p", "a"}, SC::FilePrint, "a", "", "", "", false, false},
    {"PrintSwitchAfterFile", {"a", "/p"}, SC::FilePrint, "a", "", "", "", false, false},
    {"PrintExactCaseOnly", {"/P", "a"}, SC::FileOpen, "a", "", "", "", false, false},
    {"PrintToTakesThreeAfterFile", {"/pt", "a", "PDF", "drv", "port", "extra"}, SC::FilePrintTo, "a", "PDF", "drv", "port", false, false},
    {"PrintToSwitchLast", {"a", "PDF", "drv", "port", "-pt"}, SC::FilePrintTo, "a", "PDF", "drv", "port", false, false},
    {"PrintToMissingPort", {"/pt", "a", "PDF"}, SC::FilePrintTo, "a", "PDF", "", "", false, false},
    {"PrintToExactCaseOnly", {"/PT", "a", "PDF"}, SC::FileOpen, "a", "", "", "", false, false},
    {"PrintHasNoPrinterParameters", {"/p", "a", "PDF"}, SC::FilePrint, "a", "", "", "", false, false},
    {"Dde", {"/dde"}, SC::FileDDE, "", "", "", "", false, false},
    {"DdeWithFile", {"/dde", "a"}, SC::FileDDE, "a", "", "", "", false, false},
    {"DdeExactCaseOnly", {"/DDE"}, SC::FileNew, "", "", "", "", false, false},
    {"Unregister", {"/Unregister"}, SC::AppUnregister, "", "", "", "", false, false},
    {"UnregisterAnyCase", {"-uNREGISTER"}, SC::AppUnregister, "", "", "", "", false, false},
    {"Unregserver", {"/unregserver"}, SC::AppUnregister, "", "", "", "", false, false},
    {"UnregisterEmbedding", {"/Unregister", "/embedding"}, SC::AppUnregister, "", "", "", "", true, false},
    {"EmbeddingAlone", {"-Embedding"}, SC::FileNew, "", "", "", "", true, false},
    {"AutomationWithFile", {"/AUTOMATION", "a"}, SC::FileOpen, "a", "", "", "", false, true},
    {"UnknownSwitchesIgnored", {"/x", "-print", "--p", "a"}, SC::FileOpen, "a", "", "", "", false, false},
    {"BareDashIgnored", {"-"}, SC::FileNew, "", "", "", "", false, false},
    {"LastActionWins", {"/p", "/dde", "a"}, SC::FileDDE, "a", "", "", "", false, false},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Cases, CommandLineTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<CommandLineCase>& i) {
                             // This becomes part of the test's name, so each row's name must be
                             // unique and made of letters and digits, without blanks.
                             return std::string(i.param.name);
                         });

// Unknown switches stay ignored, yet are kept as written so the user can be told;
// so is the switch that asked for printing, for when its file is missing.
TEST(CommandLineSwitchTest, UnknownAndPrintSwitchesAreKeptAsWritten) {
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::vector<std::string> unknown;
        std::string strPrintSwitch;
    } cases[] = {
        {"none unknown", {"/p", "a", "-Embedding"}, {}, "/p"},
        {"slash, dashes and a path", {"/x", "-print", "--p", "/home/a"}, {"/x", "-print", "--p"}, ""},
        {"case matters for print", {"-P", "-pt"}, {"-P"}, "-pt"},
        {"bare dash", {"-"}, {"-"}, ""},
    };
    // The rows share one test, so the row's name is put in each message; EXPECT lets the remaining
    // rows run after a failure.
    for (const auto& c : cases) {
        CCommandLineInfo info;
        ParseCommandLine(c.args, info);
        EXPECT_EQ(info.m_unknownSwitches, c.unknown) << c.name;
        EXPECT_EQ(info.m_strPrintSwitch, c.strPrintSwitch) << c.name;
    }
}

TEST(CommandLineSwitchTest, SlashStartsASwitchOnlyWithoutAFurtherSlash) {
    EXPECT_TRUE(IsCommandLineSwitch("/p"));
    // The further slash matters only after a leading slash; a leading dash makes a switch whatever
    // follows.
    EXPECT_TRUE(IsCommandLineSwitch("-p/q"));
    EXPECT_FALSE(IsCommandLineSwitch("/home/a"));
    EXPECT_FALSE(IsCommandLineSwitch("p"));
    EXPECT_FALSE(IsCommandLineSwitch(""));
}

} // namespace
