// The parameter dialog's exchange as the user meets it: what the fields show,
// which message a bad field gives, where the focus goes, what reads back.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "experiment/GetParams.h"
#include "framework/AfxIds.h"
#include "framework/Dialog.h"
#include "framework/MessageBox.h"
#include "resources/resource.h"
#include "tests/unit/RowNames.h"

namespace {

using SDH = CScriptedDialogHost;

// Runs one CGetParams preset to 64, 12 and -1 with the given actions.
struct CRun {
    // The hosts are members while the scopes that install them are locals of the constructor, so
    // the recordings can still be read once the hosts are no longer in use.
    SDH dialogs;
    CRecordingMessageHost messages;
    CGetParams dlg;
    INT_PTR result = 0;

    // The whole modal run happens in here: a test that holds a CRun sees the final result,
    // messages and fields, and no action can be added afterwards.
    explicit CRun(std::vector<SDH::Action> actions, double dThreshold = -1.0) {
        CDialogHostScope dialogScope(&dialogs);
        CMessageHostScope messageScope(&messages);
        // All three presets are acceptable values, so a message in a run with these defaults comes
        // from what the script typed.
        dlg.m_nPoints = 64;
        dlg.m_nSteps = 12;
        dlg.m_dThreshold = dThreshold;
        // The script has to be queued before DoModal, which plays it. A script that runs out with
        // the dialog still open ends in IDCANCEL, which is how a refused OK shows in the result.
        dialogs.runs.push_back({std::move(actions)});
        result = dlg.DoModal();
    }
    // Throws if no dialog was recorded, so the test fails instead of reading past the end.
    const SDH::Seen& Seen() const { return dialogs.seen.at(0); }
};

TEST(GetParamsTest, OpensShowingTheMembers) {
    CRun run({SDH::PressCancel()});
    EXPECT_EQ(run.Seen().nIDTemplate, static_cast<UINT>(IDD_GETPARAMS));
    EXPECT_EQ(run.Seen().opened.at(IDC_POINTS), "64");
    EXPECT_EQ(run.Seen().opened.at(IDC_STEPS), "12");
    EXPECT_EQ(run.Seen().opened.at(IDC_THRESHOLD), "-1");
    EXPECT_EQ(run.result, IDCANCEL);
    EXPECT_TRUE(run.messages.messages.empty());
}

// Out of range values open unchanged, without a message.
TEST(GetParamsTest, OpensOutOfRangeValuesSilently) {
    // No script is queued here, and DoModal then opens the dialog and returns IDCANCEL.
    SDH dialogs;
    CRecordingMessageHost messages;
    CDialogHostScope dialogScope(&dialogs);
    CMessageHostScope messageScope(&messages);
    CGetParams dlg;
    // 1 is below the lowest count of points, 2, and 1000 is above the highest count of steps, 100.
    // The limits are checked only when the fields are read back, not when they are filled.
    dlg.m_nPoints = 1;
    dlg.m_nSteps = 1000;
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dialogs.seen.at(0).opened.at(IDC_POINTS), "1");
    EXPECT_EQ(dialogs.seen.at(0).opened.at(IDC_STEPS), "1000");
    // The test sets no threshold, so this is the value a fresh CGetParams starts with.
    EXPECT_EQ(dialogs.seen.at(0).opened.at(IDC_THRESHOLD), "0");
    EXPECT_TRUE(messages.messages.empty());
}

// One text typed into one field. The other two fields keep the valid presets of CRun, so a message
// can only be about the field named here.
struct FieldCase {
    const char* name;
    int nIDC;
    std::string text;
    std::string message; // empty: accepted
};

// googletest finds this by argument lookup and prints it for a failing case in place of the raw
// bytes of the struct.
void PrintTo(const FieldCase& c, std::ostream* os) {
    *os << c.name << ": control " << c.nIDC << " \"" << c.text << '"';
}

class GetParamsFieldTest : public testing::TestWithParam<FieldCase> {};

// The texts taken without a dialog, as lobu-run takes its options: what the dialog
// takes, says and returns to, the same.
TEST_P(GetParamsFieldTest, TextsExchangedWithoutADialogAsTheDialogTakesThem) {
    const FieldCase& c = GetParam();
    // The dialog run comes first and serves as the reference. Its message host is out of use again
    // before the second one is installed below, so the two recordings do not mix.
    CRun run({SDH::TypeText(c.nIDC, c.text), SDH::PressOK()});
    CRecordingMessageHost messages;
    CMessageHostScope messageScope(&messages);
    CGetParams params;
    params.m_nPoints = 64;
    params.m_nSteps = 12;
    params.m_dThreshold = -1.0;
    // No control has the id -1, so an exchange that leaves nField unwritten stands out: it is
    // compared with the recorded focus in accepted cases too.
    int nField = -1;
    EXPECT_EQ(AfxExchangeTexts(params, {{c.nIDC, c.text}}, &nField), run.result == IDOK);
    EXPECT_EQ(messages.Texts(), run.messages.Texts());
    EXPECT_EQ(nField, run.Seen().nFocus);
    // After a refusal the members are not compared, so this test promises nothing about what they
    // hold then.
    if (run.result == IDOK) {
        EXPECT_EQ(params.m_nPoints, run.dlg.m_nPoints);
        EXPECT_EQ(params.m_nSteps, run.dlg.m_nSteps);
        // Comparing the bits tells 0.0 from -0.0, which == would treat as equal.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(params.m_dThreshold),
                  std::bit_cast<std::uint64_t>(run.dlg.m_dThreshold));
    }
}

TEST_P(GetParamsFieldTest, AcceptsOrReportsAndReturnsToTheField) {
    const FieldCase& c = GetParam();
    CRun run({SDH::TypeText(c.nIDC, c.text), SDH::PressOK()});
    if (c.message.empty()) {
        EXPECT_EQ(run.result, IDOK);
        EXPECT_TRUE(run.messages.messages.empty());
        return;
    }
    // The dialog stayed open until the script closed it.
    EXPECT_EQ(run.result, IDCANCEL);
    ASSERT_EQ(run.messages.Texts(), std::vector<std::string>{c.message});
    // nType holds the buttons as well as the icon, so the mask picks out the icon alone.
    EXPECT_EQ(run.messages.messages[0].nType & MB_ICONMASK, MB_ICONEXCLAMATION);
    EXPECT_EQ(run.Seen().nFocus, c.nIDC);
    // The refused text is still in the field for the user to correct: "12abc" is not replaced by
    // the old 64.
    EXPECT_EQ(run.Seen().closed.at(c.nIDC), c.text);
}

// The first two texts answer input that is not taken as a number, the two range texts a number
// outside the limits. Ten nines still count as a number, so they get the range text although they
// do not fit a 32-bit int.
const std::string kInt = "Please enter an integer.";
const std::string kReal = "Please enter a number.";
const std::string kPointsRange = "Please enter an integer between 2 and 10000.";
const std::string kStepsRange = "Please enter an integer between 1 and 100.";

// A bare "0" is a number out of range, but "-0" and "+0" are refused as no integer. In the last
// two rows, 31 blanks use up all that is read, so "64" is never seen and the field counts as
// empty; "64" and 29 blanks make exactly 31, so "junk" is never seen and 64 is taken. The names
// become part of the test names, so they must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, GetParamsFieldTest,
    testing::Values(
        FieldCase{"PointsLowest", IDC_POINTS, "2", ""}, FieldCase{"PointsHighest", IDC_POINTS, "10000", ""},
        FieldCase{"PointsTooFew", IDC_POINTS, "1", kPointsRange},
        FieldCase{"PointsTooMany", IDC_POINTS, "10001", kPointsRange},
        FieldCase{"PointsTenNines", IDC_POINTS, "9999999999", kPointsRange},
        FieldCase{"PointsLeadingZeros", IDC_POINTS, " 007\t", ""},
        FieldCase{"PointsMinusZero", IDC_POINTS, "-0", kInt},
        FieldCase{"PointsTrailingText", IDC_POINTS, "12abc", kInt},
        FieldCase{"PointsHex", IDC_POINTS, "0x10", kInt}, FieldCase{"PointsEmpty", IDC_POINTS, "", kInt},
        FieldCase{"StepsLowest", IDC_STEPS, "1", ""}, FieldCase{"StepsHighest", IDC_STEPS, "100", ""},
        FieldCase{"StepsZero", IDC_STEPS, "0", kStepsRange},
        FieldCase{"StepsTooMany", IDC_STEPS, "101", kStepsRange},
        FieldCase{"StepsPlusZero", IDC_STEPS, "+0", kInt},
        FieldCase{"ThresholdHalf", IDC_THRESHOLD, "0.5", ""},
        FieldCase{"ThresholdExponent", IDC_THRESHOLD, "5e-1", ""},
        FieldCase{"ThresholdZero", IDC_THRESHOLD, "0.0", ""},
        FieldCase{"ThresholdComma", IDC_THRESHOLD, "0,5", kReal},
        FieldCase{"ThresholdBareZeroFraction", IDC_THRESHOLD, ".0", kReal},
        FieldCase{"ThresholdOverflow", IDC_THRESHOLD, "1e999", kReal},
        FieldCase{"ThresholdInf", IDC_THRESHOLD, "inf", kReal},
        // Only the first 31 characters are read.
        FieldCase{"PointsAfter31Blanks", IDC_POINTS, std::string(31, ' ') + "64", kInt},
        FieldCase{"PointsThenJunkAfter31", IDC_POINTS, "64" + std::string(29, ' ') + "junk", ""}),
    [](const testing::TestParamInfo<FieldCase>& i) { return std::string(i.param.name); });

TEST(GetParamsTest, StoresTheValuesOnOK) {
    // The blanks around 7 are dropped. 2.5e-1 is 0.25, which a double holds exactly, so the plain
    // comparison below is sound.
    CRun run({SDH::TypeText(IDC_POINTS, "100"), SDH::TypeText(IDC_STEPS, " 7 "),
              SDH::TypeText(IDC_THRESHOLD, "2.5e-1"), SDH::PressOK()});
    EXPECT_EQ(run.result, IDOK);
    EXPECT_EQ(run.dlg.m_nPoints, 100);
    EXPECT_EQ(run.dlg.m_nSteps, 7);
    EXPECT_EQ(run.dlg.m_dThreshold, 0.25);
}

// Later fields are not read: with both integers bad only the points are
// reported; the steps come up on the next OK.
TEST(GetParamsTest, BothIntegersBadReportsOnlyThePoints) {
    // The threshold is bad as well, yet there is still just one message: the first failure ends
    // the exchange.
    CRun once({SDH::TypeText(IDC_POINTS, "abc"), SDH::TypeText(IDC_STEPS, "0"),
               SDH::TypeText(IDC_THRESHOLD, "x"), SDH::PressOK()});
    EXPECT_EQ(once.messages.Texts(), std::vector<std::string>{kInt});
    EXPECT_EQ(once.Seen().nFocus, IDC_POINTS);

    // The first OK stops at "abc" and never reaches the steps. With 50 in place the second OK gets
    // as far as "0" and reports its range, and with 5 the third closes the dialog: three OKs, two
    // messages.
    CRun twice({SDH::TypeText(IDC_POINTS, "abc"), SDH::TypeText(IDC_STEPS, "0"), SDH::PressOK(),
                SDH::TypeText(IDC_POINTS, "50"), SDH::PressOK(), SDH::TypeText(IDC_STEPS, "5"),
                SDH::PressOK()});
    EXPECT_EQ(twice.messages.Texts(), (std::vector<std::string>{kInt, kStepsRange}));
    EXPECT_EQ(twice.result, IDOK);
    EXPECT_EQ(twice.dlg.m_nPoints, 50);
    EXPECT_EQ(twice.dlg.m_nSteps, 5);
}

// Whatever the dialog shows when it opens, OK takes unchanged; a value typed
// with more digits than shown comes back rounded, and then stays.
class GetParamsRoundTripTest : public testing::TestWithParam<double> {};

// The first run may round its value, so the second is compared with the first and not with the
// parameter. For 1.0 / 3.0 the field shows 15 digits, and the double read from them is no longer
// exactly a third; showing that one must give the same text and the same value again.
TEST_P(GetParamsRoundTripTest, ShownThresholdIsAcceptedAsShown) {
    CRun first({SDH::PressOK()}, GetParam());
    ASSERT_EQ(first.result, IDOK) << first.Seen().opened.at(IDC_THRESHOLD);
    EXPECT_TRUE(first.messages.messages.empty());
    CRun second({SDH::PressOK()}, first.dlg.m_dThreshold);
    ASSERT_EQ(second.result, IDOK);
    EXPECT_EQ(second.Seen().opened.at(IDC_THRESHOLD), first.Seen().opened.at(IDC_THRESHOLD));
    EXPECT_EQ(second.dlg.m_dThreshold, first.dlg.m_dThreshold);
}

// The largest values are chosen to survive rounding to 15 digits: 1.797693134862314e308 is shown
// ending in 231 and still fits. The largest double would round up to 1.79769313486232e308, which
// overflows when read back.
INSTANTIATE_TEST_SUITE_P(Thresholds, GetParamsRoundTripTest,
                         testing::Values(1e-300, 1e300, -1.0, 0.0, 0.1, 123456789012345678.0, 1.0 / 3.0, 1e-5,
                                         1e20, 0.1 + 0.2, 4.9406564584124654e-324, 2.2250738585072014e-308,
                                         1.797693134862314e308, -1.797693134862314e308, 999999999999999.9),
                         [](const testing::TestParamInfo<double>& i) { return RowName(i.param); });

// Typing keeps the full precision and only showing rounds. The digits 1.23456789012345678 are cut
// to 15 and end in 46, and the exponent is written with three digits.
TEST(GetParamsTest, MoreThanFifteenDigitsComeBackRounded) {
    CRun typed({SDH::TypeText(IDC_THRESHOLD, "123456789012345678"), SDH::PressOK()});
    ASSERT_EQ(typed.result, IDOK);
    EXPECT_EQ(typed.dlg.m_dThreshold, 123456789012345678.0);
    CRun shown({SDH::PressOK()}, typed.dlg.m_dThreshold);
    EXPECT_EQ(shown.Seen().opened.at(IDC_THRESHOLD), "1.23456789012346e+017");
    EXPECT_EQ(shown.dlg.m_dThreshold, 1.23456789012346e17);
}

// A dialog whose exchange fails otherwise than by validation.
class CThrowingDialog : public CDialog {
public:
    explicit CThrowingDialog(int nKind) : CDialog(IDD_GETPARAMS), m_nKind(nKind) {}
    // A value that reads back without trouble, so the exchange fails by the throw and not by
    // DDX_Text.
    int m_nPoints = 5;

protected:
    // The exchange runs once to fill the fields and again on OK. It must return normally the first
    // time, or the dialog would fail while opening instead of on OK.
    void DoDataExchange(CDataExchange* pDX) override {
        DDX_Text(pDX, IDC_POINTS, m_nPoints);
        if (!pDX->m_bSaveAndValidate)
            return;
        if (m_nKind == 0)
            throw std::bad_alloc();
        if (m_nKind == 1)
            throw std::runtime_error("Disk full.");
        // An int is not a std::exception and carries no text, so the dialog has to fall back on
        // its general message.
        throw 42;
    }

private:
    int m_nKind;
};

TEST(DialogExchangeTest, OtherFailuresShowTheirMessageAndKeepTheDialogOpen) {
    // Indexed by nKind, so the order must match the branches of DoDataExchange.
    const std::string expected[] = {"Out of memory.", "Disk full.", "Internal application error."};
    for (int nKind = 0; nKind < 3; ++nKind) {
        SDH dialogs;
        CRecordingMessageHost messages;
        CDialogHostScope dialogScope(&dialogs);
        CMessageHostScope messageScope(&messages);
        CThrowingDialog dlg(nKind);
        dialogs.runs.push_back({{SDH::PressOK()}});
        // IDCANCEL shows that OK did not close the dialog: the script ran out while it was still
        // open.
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        EXPECT_EQ(messages.Texts(), std::vector<std::string>{expected[nKind]});
        EXPECT_EQ(messages.messages.at(0).nType & MB_ICONMASK, MB_ICONEXCLAMATION);
        EXPECT_EQ(dialogs.seen.at(0).nFocus, 0); // the focus did not move
    }
}

TEST(DialogExchangeTest, NoHostOrNoTemplateGivesMinusOne) {
    // With a null host in force there is nothing to run the dialog. The -1 differs from both IDOK
    // and IDCANCEL, so a caller can tell this from the user's answer.
    CDialogHostScope none(nullptr);
    CGetParams dlg;
    EXPECT_EQ(dlg.DoModal(), -1);
}

} // namespace
