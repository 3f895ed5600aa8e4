/*
 * Moves dialog values between text fields and members: m_bSaveAndValidate false fills the fields,
 * true reads and checks them. The seed and distribution dialogs run their base's exchange first,
 * so the inherited fields are dealt with before their own. Text that does not parse brings a
 * message and then Fail, which has to leave the exchange, because the code after it uses the value
 * as valid.
 */
#include "experiment/GetParams.h"

#include <optional>

#include "framework/MessageBox.h"

void CGetParams::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_POINTS, m_nPoints);
    // Follows the transfer of its own field, so it tests the number just read; both bounds are
    // allowed.
    DDV_MinMaxInt(pDX, m_nPoints, 2, 10000);
    DDX_Text(pDX, IDC_STEPS, m_nSteps);
    DDV_MinMaxInt(pDX, m_nSteps, 1, 100);
    DDX_Text(pDX, IDC_THRESHOLD, m_dThreshold);
}

void CSeedParams::DoDataExchange(CDataExchange* pDX) {
    CGetParams::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_SEED, m_nSeed);
}

namespace {

// A text field read whole, its blanks at either end dropped.
std::string ExchangeWord(CDataExchange* pDX, int nIDC) {
    pDX->PrepareEditCtrl(nIDC);
    std::string text = pDX->Controls().GetText(nIDC);
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    // For "  fixed " the first kept character is at 2 and the last at 6, so 6 - 2 + 1 = 5
    // characters remain.
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

} // namespace

void CStartParams::DoDataExchange(CDataExchange* pDX) {
    if (!pDX->m_bSaveAndValidate) {
        pDX->Controls().SetText(IDC_START_KIND, CodebookStart::NameOf(m_kind));
        DDX_Text(pDX, IDC_START_ENTRIES, m_nEntries);
        DDX_Text(pDX, IDC_SPLIT_OFFSET, m_dSplitOffset);
        pDX->Controls().SetText(IDC_SPLIT_DIRECTION, m_bSplitFixed ? "fixed" : "random");
        return;
    }
    const std::string kind = ExchangeWord(pDX, IDC_START_KIND);
    const std::optional<CodebookStart::Kind> parsed = CodebookStart::KindNamed(kind);
    if (!parsed) {
        AfxMessageBox("Please enter split, random, kmeans++ or hand.", MB_ICONEXCLAMATION, 0);
        pDX->Fail();
    }
    m_kind = *parsed;
    // Only these two kinds take an entry count. For the others the field is not read, so leftover
    // text in it cannot block OK and m_nEntries keeps its value.
    if (m_kind == CodebookStart::Kind::Random || m_kind == CodebookStart::Kind::KMeansPlusPlus) {
        DDX_Text(pDX, IDC_START_ENTRIES, m_nEntries);
        DDV_MinMaxInt(pDX, m_nEntries, 1, m_nMaxEntries);
    }
    DDX_Text(pDX, IDC_SPLIT_OFFSET, m_dSplitOffset);
    // Written as a negated range so that NaN, which fails both comparisons, is refused too.
    if (!(m_dSplitOffset > 0 && m_dSplitOffset <= 1000000)) {
        AfxMessageBox("Please enter a split offset above 0 and up to 1000000.", MB_ICONEXCLAMATION, 0);
        pDX->Fail();
    }
    const std::string direction = ExchangeWord(pDX, IDC_SPLIT_DIRECTION);
    if (direction != "random" && direction != "fixed") {
        AfxMessageBox("Please enter random or fixed.", MB_ICONEXCLAMATION, 0);
        pDX->Fail();
    }
    m_bSplitFixed = direction == "fixed";
}

void CDistributionParams::DoDataExchange(CDataExchange* pDX) {
    CSeedParams::DoDataExchange(pDX);
    if (!pDX->m_bSaveAndValidate) {
        pDX->Controls().SetText(IDC_DISTRIBUTION, Distributions::Describe(m_recipe));
        return;
    }
    std::string error;
    const std::optional<Distributions::Recipe> recipe =
        Distributions::Parse(ExchangeWord(pDX, IDC_DISTRIBUTION), error);
    if (!recipe) {
        AfxMessageBox("The distribution: " + error + ".", MB_ICONEXCLAMATION, 0);
        pDX->Fail();
    }
    // Reached only with a parsed recipe, so refused text leaves the former one in place.
    m_recipe = *recipe;
}
