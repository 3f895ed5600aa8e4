#include "view/qt/CurvePanel.h"

#include <QAbstractAxis>
#include <QActionGroup>
#include <QByteArray>
#include <QChart>
#include <QChartView>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QMenu>
#include <QTimer>
#include <QVBoxLayout>
#include <QXYSeries>
#include <cctype>
#include <cmath>
#include <memory>

#include "experiment/lobuDoc.h"
#include "framework/AfxIds.h"
#include "framework/FileDialog.h"
#include "framework/MessageBox.h"
#include "framework/OutputFiles.h"
#include "framework/StringTable.h"
#include "resources/resource.h"
#include "view/qt/CurveChart.h"

namespace {

const char* Extension(CCurvePanel::EFormat format) {
    switch (format) {
    case CCurvePanel::EFormat::Png:
        return ".png";
    case CCurvePanel::EFormat::Svg:
        return ".svg";
    case CCurvePanel::EFormat::Csv:
        break;
    }
    return ".csv";
}

} // namespace

CCurvePanel::CCurvePanel(QWidget* pParent)
    : QDockWidget(pParent), m_pChartView(new QChartView), m_pLegend(new QLabel) {
    setWindowTitle(QString::fromStdString(AfxLoadString(IDS_CURVE_PANEL_TITLE)));
    setObjectName(QStringLiteral("CurvePanel"));
    // The View menu's item shows and hides the panel; the main window's own pop-up
    // of bars keeps the entries it always had.
    toggleViewAction()->setVisible(false);
    m_pChartView->setRenderHint(QPainter::Antialiasing);
    m_pChartView->setFrameShape(QFrame::NoFrame);
    // The panel's menu, wherever in it the click lands.
    m_pChartView->setContextMenuPolicy(Qt::NoContextMenu);
    m_pChartView->setMinimumSize(320, 240);
    m_pLegend->setObjectName(QStringLiteral("CurveLegend"));
    m_pLegend->setWordWrap(true);
    m_pLegend->setTextFormat(Qt::RichText);
    m_pLegend->setContentsMargins(8, 2, 8, 6);
    m_pLegend->setContextMenuPolicy(Qt::NoContextMenu);
    auto* pBody = new QWidget;
    auto* pLayout = new QVBoxLayout(pBody);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->setSpacing(0);
    pLayout->addWidget(m_pChartView, 1);
    pLayout->addWidget(m_pLegend);
    pBody->setAutoFillBackground(true);
    pBody->setPalette(QPalette(Qt::white));
    setWidget(pBody);
    ShowChart();
}

CCurvePanel::~CCurvePanel() = default;

void CCurvePanel::Follow(const CLobuDoc* pDoc, const std::vector<const CLobuDoc*>& others) {
    if (isHidden())
        return;
    const bool bDocument = pDoc != nullptr;
    // A copy of a row per step and iteration: a few thousand at most.
    CurveData curve = pDoc ? pDoc->GetCurve() : CurveData{};
    std::string strTitle = pDoc ? pDoc->GetTitle() : std::string();
    std::vector<NamedCurve> named;
    for (const CLobuDoc* pOther : others)
        if (pOther && pOther != pDoc)
            named.push_back({pOther->GetTitle(), pOther->GetCurve()});
    if (m_bShown && bDocument == m_bDocument && curve == m_curve && strTitle == m_strTitle &&
        named == m_others)
        return;
    m_bDocument = bDocument;
    m_curve = std::move(curve);
    m_strTitle = std::move(strTitle);
    m_others = std::move(named);
    ShowChart();
}

void CCurvePanel::SetSnrChart(bool bSnr) {
    if (bSnr == m_bSnr)
        return;
    m_bSnr = bSnr;
    ShowChart();
}

void CCurvePanel::ShowChart() {
    std::unique_ptr<QChart> pOld(m_pChartView->chart());
    std::unique_ptr<QChart> pChart =
        m_bSnr ? MakeSnrChartItem({m_strTitle, m_curve}, m_others) : MakeCurveChartItem(m_curve);
    QChart* pNew = pChart.get();
    // Smaller type than the saved picture's, so that the title and the legend's lines
    // fit a panel beside the documents.
    auto setSize = [this](QFont font, int nPixels) {
        font.setPixelSize(static_cast<int>(std::lround(nPixels * m_dTextScale)));
        return font;
    };
    pNew->setTitleFont(setSize(pNew->titleFont(), 14));
    pNew->legend()->setFont(setSize(pNew->legend()->font(), 11));
    for (QAbstractAxis* pAxis : pNew->axes()) {
        pAxis->setTitleFont(setSize(pAxis->titleFont(), 12));
        pAxis->setLabelsFont(setSize(pAxis->labelsFont(), 11));
    }
    // The view owns the new chart and lets go of the old one, which goes here.
    m_pChartView->setChart(pChart.release());
    pOld.reset();
    // Below the plot, in room of its own (in a panel's narrow plot a legend inside it
    // would cover the first steps' points), an entry a line, wrapped rather than cut.
    pNew->legend()->attachToChart();
    QString html;
    QStringList names;
    if (!pNew->series().isEmpty())
        for (QLegendMarker* pMarker : pNew->legend()->markers()) {
            // The SNR chart leaves the other experiments' iterations out of its legend.
            if ((m_bSnr && !pMarker->isVisible()) || pMarker->label().isEmpty())
                continue;
            QColor colour =
                pMarker->brush().style() != Qt::NoBrush ? pMarker->brush().color() : pMarker->pen().color();
            if (auto* pLine = qobject_cast<QXYSeries*>(pMarker->series());
                pLine && pLine->type() == QAbstractSeries::SeriesTypeLine)
                colour = pLine->pen().color();
            colour.setAlpha(255);
            if (!html.isEmpty())
                html += QStringLiteral("<br>");
            html += QStringLiteral("<span style=\"color:%1\">&#9632;</span>&nbsp;%2")
                        .arg(colour.name(), pMarker->label().toHtmlEscaped());
            names << pMarker->label();
        }
    pNew->legend()->setVisible(false);
    QFont legendFont = m_pLegend->font();
    legendFont.setPixelSize(static_cast<int>(std::lround(12 * m_dTextScale)));
    m_pLegend->setFont(legendFont);
    m_pLegend->setText(html);
    m_pLegend->setToolTip(names.join('\n'));
    m_pLegend->setVisible(!html.isEmpty());
    m_bShown = true;
}

void CCurvePanel::SetTextScale(double dScale) {
    if (dScale == m_dTextScale)
        return;
    m_dTextScale = dScale;
    // Room for the axes' titles in the larger type.
    m_pChartView->setMinimumSize(static_cast<int>(std::lround(340 * dScale)), 240);
    ShowChart();
}

void CCurvePanel::PlaceLegend() {
    if (QChart* pChart = m_pChartView->chart())
        pChart->legend()->update();
}

void CCurvePanel::showEvent(QShowEvent* pEvent) {
    QDockWidget::showEvent(pEvent);
    PlaceLegend();
}

void CCurvePanel::contextMenuEvent(QContextMenuEvent* pEvent) {
    QMenu menu(this);
    const struct {
        UINT nIDText;
        EFormat format;
    } items[] = {{IDS_CURVE_SAVE_PNG, EFormat::Png},
                 {IDS_CURVE_SAVE_SVG, EFormat::Svg},
                 {IDS_CURVE_SAVE_CSV, EFormat::Csv}};
    for (const auto& item : items) {
        const EFormat format = item.format;
        // After the menu has closed, so that the file dialog is no pop-up's child.
        connect(menu.addAction(QString::fromStdString(AfxLoadString(item.nIDText))), &QAction::triggered,
                this,
                [this, format] { QTimer::singleShot(0, this, [this, format] { OnSaveCurve(format); }); });
    }
    // The charts, after the saves.
    menu.addSeparator();
    auto* pGroup = new QActionGroup(&menu);
    for (const bool bSnr : {false, true}) {
        QAction* pAction = menu.addAction(
            QString::fromStdString(AfxLoadString(bSnr ? IDS_CURVE_SNR_CHART : IDS_CURVE_MEAN_ERROR_CHART)));
        pAction->setCheckable(true);
        pAction->setChecked(bSnr == m_bSnr);
        pGroup->addAction(pAction);
        connect(pAction, &QAction::triggered, this, [this, bSnr] {
            SetSnrChart(bSnr);
            if (m_onChartChange)
                m_onChartChange(bSnr);
        });
    }
    menu.exec(pEvent->globalPos());
    pEvent->accept();
}

void CCurvePanel::OnSaveCurve(EFormat format) {
    std::string strPath =
        (m_strTitle.empty() ? AfxLoadString(AFX_IDS_APP_TITLE) : m_strTitle) + "-curve" + Extension(format);
    if (!AfxDoPromptFileName(strPath, AFX_IDS_SAVEFILE, false))
        return;
    std::string why;
    if (!SaveCurve(format, strPath, why)) {
        if (!why.empty())
            why[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(why[0])));
        AfxMessageBox(why + ".", MB_ICONEXCLAMATION);
    }
}

bool CCurvePanel::SaveCurve(EFormat format, const std::string& strPath, std::string& why) const {
    // The name is checked before the picture is drawn; the file appears only whole.
    COutputFiles files;
    if (!files.Claim(strPath)) {
        why = files.LastError();
        return false;
    }
    // The curve as it is now: drawing the picture lets the event loop run, and with
    // it the steps of a run.
    const CurveData curve = m_curve;
    std::string contents;
    if (format == EFormat::Csv) {
        contents = CurveCsv(curve);
    } else {
        QByteArray bytes;
        const CurvePicture picture = format == EFormat::Png ? CurvePicture::Png : CurvePicture::Svg;
        const std::string strDescription = AfxLoadString(AFX_IDS_APP_TITLE);
        // The chart shown; the mean error's as lobu-run --curve draws it.
        if (m_bSnr ? !DrawChartPicture(MakeSnrChartItem({m_strTitle, curve}, m_others), false, picture,
                                       strDescription.c_str(), bytes, why)
                   : !DrawCurveChart(curve, picture, strDescription.c_str(), bytes, why)) {
            why = "cannot write " + strPath + ": " + why;
            return false;
        }
        contents.assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    }
    if (!files.Write(strPath, contents)) {
        why = files.LastError();
        return false;
    }
    return true;
}
