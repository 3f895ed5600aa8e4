// The window's distortion-curve panel: a dock beside the documents that shows the
// active experiment's curve, grows with its steps, and saves it as lobu-run --curve
// writes it (PNG, SVG or CSV) from its context menu. Its second chart, the
// signal-to-noise ratio against the rate, shows the other open experiments too.
#pragma once

#include <QDockWidget>
#include <functional>
#include <string>
#include <vector>

#include "experiment/files/DistortionCurve.h"
#include "view/qt/CurveChart.h"

class QChartView;
class QLabel;
class CLobuDoc;

class CCurvePanel : public QDockWidget {
    Q_OBJECT

public:
    explicit CCurvePanel(QWidget* pParent = nullptr);
    ~CCurvePanel() override;

    // Shows the curve of pDoc (null: none) when it differs from the one shown. Called
    // whenever the program falls idle: cheap while nothing changed, and nothing while
    // the panel is hidden.
    // The other open experiments go on the SNR chart.
    void Follow(const CLobuDoc* pDoc, const std::vector<const CLobuDoc*>& others = {});
    // The curve shown, and whether it belongs to a document.
    const CurveData& GetCurve() const { return m_curve; }
    bool HasDocument() const { return m_bDocument; }
    QChartView* GetChartView() const { return m_pChartView; }
    // The legend, below the chart: an entry a line, wrapped where the panel is
    // narrow, never cut. Hidden when the chart has no curve.
    QLabel* GetLegend() const { return m_pLegend; }
    // The text in a larger size (1: the panel's own).
    void SetTextScale(double dScale);
    const std::vector<NamedCurve>& GetOthers() const { return m_others; }

    // Which chart the panel shows: the mean error, or the SNR (chosen in its context
    // menu; pOnChange hears of the user's choice, to remember it).
    bool IsSnrChart() const { return m_bSnr; }
    void SetSnrChart(bool bSnr);
    void SetOnChartChange(std::function<void(bool)> onChange) { m_onChartChange = std::move(onChange); }
    enum class EFormat { Png, Svg, Csv };
    // Asks for a name through the file dialog and saves the curve shown there; a
    // failure is told in a message box.
    void OnSaveCurve(EFormat format);
    // Writes the curve shown to strPath whole or not at all; false, saying why.
    bool SaveCurve(EFormat format, const std::string& strPath, std::string& why) const;

protected:
    void contextMenuEvent(QContextMenuEvent* pEvent) override;
    void showEvent(QShowEvent* pEvent) override;

private:
    void ShowChart();
    void PlaceLegend();

    QChartView* m_pChartView;
    QLabel* m_pLegend;
    double m_dTextScale = 1.0;
    CurveData m_curve;
    bool m_bDocument = false;
    std::string m_strTitle; // the document's, for the name a save proposes
    std::vector<NamedCurve> m_others;
    bool m_bSnr = false;
    std::function<void(bool)> m_onChartChange;
    bool m_bShown = false; // m_curve is on the chart
};
