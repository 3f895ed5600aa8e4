/*
 * Rebuilds a document's picture or sound from its current codebook and shows the result beside the
 * original, with the coding figures and a table of the codebook sizes seen. Follow compares a
 * stamp of the document with the last one, weighs the memory and calls Show, which fills m_data
 * through SignalRebuild and then brings the widgets up to date from it. The helpers Show calls
 * read m_kind, m_bRebuilt and m_data, so those are set first. When memory runs short, Refuse
 * empties the panel and hides it from a later turn of the event loop.
 */
#include "view/qt/ReconstructionPanel.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMediaDevices>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "experiment/decoders/qt/ImageDecoder.h"
#include "experiment/lobuDoc.h"
#include "experiment/memory/MemoryRoom.h"
#include "framework/AfxIds.h"
#include "framework/FileDialog.h"
#include "framework/MessageBox.h"
#include "framework/OutputFiles.h"
#include "framework/Translate.h"
#include "framework/qt/Translation.h"

namespace {

QString Decibels(double d) {
    // Infinity is caught first because it has no figure to print with a unit; a finite 34.567
    // comes out as "34.57 dB".
    if (std::isinf(d))
        return d > 0 ? AfxTrQ("Reconstruction", "infinite (no difference)")
                     : AfxTrQ("Reconstruction", "-infinite");
    return QString::number(d, 'f', 2) + AfxTrQ("Reconstruction", " dB");
}

// What the rebuilding holds at once, in bytes a point, rounded up: each point's
// entry (4), the original and rebuilt levels (two of 4 each), the three pictures'
// pixels (2 each) and what their pixmaps take.
constexpr std::uint64_t kRebuildBytesPerPoint = 32;

} // namespace

// A sound's original and rebuilt samples over a window of them: the original in blue,
// the rebuilt in red over it, both against the original's largest sample.
class CWaveView : public QWidget {
public:
    CWaveView() {
        setMinimumHeight(120);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }
    // The vectors are borrowed, not copied: the panel passes the addresses of its own m_data
    // members. Those members stay in place when m_data is emptied, so a paint in between finds
    // empty vectors and draws no trace.
    void SetSamples(const std::vector<std::int32_t>* pOriginal, const std::vector<std::int32_t>* pRebuilt,
                    int nFirst) {
        m_pOriginal = pOriginal;
        m_pRebuilt = pRebuilt;
        m_nFirst = nFirst;
        // Starting from 1 keeps the division in paintEvent defined for a silent or missing
        // original.
        m_nPeak = 1;
        if (m_pOriginal)
            for (std::int32_t v : *m_pOriginal)
                m_nPeak = std::max(m_nPeak, std::abs(v));
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        // Four pixels stay free above and below the largest sample: at a height of 120 the middle
        // is 60 and the half 56, so a sample at the peak lies at y = 4 and one at minus the peak
        // at y = 116. A rebuilt sample larger than the original's peak goes further out.
        const double dMid = height() / 2.0, dHalf = height() / 2.0 - 4;
        painter.setPen(QPen(QColor(190, 190, 190), 1));
        painter.drawLine(QPointF(0, dMid), QPointF(width(), dMid));
        const int nSamples = CReconstructionPanel::kWaveSamples;
        // The first sample of the window falls on the left edge and the last on the right, hence
        // the division by nSamples - 1. A sound shorter than the window ends before the right
        // edge, since the scale across stays the same.
        auto trace = [&](const std::vector<std::int32_t>* pLevels, const QColor& colour) {
            if (!pLevels || pLevels->empty())
                return;
            QPolygonF line;
            for (int i = 0; i < nSamples && m_nFirst + i < static_cast<int>(pLevels->size()); ++i)
                line << QPointF(
                    width() * static_cast<double>(i) / (nSamples - 1),
                    dMid - dHalf *
                               (*pLevels)[static_cast<std::size_t>(m_nFirst) + static_cast<std::size_t>(i)] /
                               m_nPeak);
            painter.setPen(QPen(colour, 1.5));
            painter.drawPolyline(line);
        };
        painter.setRenderHint(QPainter::Antialiasing);
        trace(m_pOriginal, QColor(0, 0, 200));
        trace(m_pRebuilt, QColor(220, 0, 0));
    }

private:
    // Null means there is nothing to draw for that trace.
    const std::vector<std::int32_t>* m_pOriginal = nullptr;
    const std::vector<std::int32_t>* m_pRebuilt = nullptr;
    int m_nFirst = 0;
    std::int32_t m_nPeak = 1;
};

// The widgets are made here without a parent; the layouts and setWidget below place them under the
// dock widget, and Qt then deletes them with it.
CReconstructionPanel::CReconstructionPanel(QWidget* pParent)
    : QDockWidget(pParent), m_pScroll(new QScrollArea), m_pOriginalLabel(new QLabel),
      m_pRebuiltLabel(new QLabel), m_pDifferenceLabel(new QLabel), m_pDifferenceCaption(nullptr),
      m_pWaves(new QWidget), m_pWave(new CWaveView), m_pWaveStart(new QSlider(Qt::Horizontal)),
      m_pWaveCaption(new QLabel), m_pSizes(new QTableWidget(0, 3)), m_pFigures(new QLabel),
      m_pNote(new QLabel), m_pPlayOriginal(new QPushButton(AfxTrQ("Reconstruction", "Play &original"))),
      m_pPlayRebuilt(new QPushButton(AfxTrQ("Reconstruction", "Play &rebuilt"))) {
    setWindowTitle(AfxTrQ("Reconstruction", "Reconstruction"));
    setObjectName(QStringLiteral("ReconstructionPanel"));
    // The View menu's item shows and hides it, as it does the curve's panel.
    toggleViewAction()->setVisible(false);
    auto* pBody = new QWidget;
    auto* pLayout = new QVBoxLayout(pBody);
    auto* pPictures = new QWidget;
    auto* pRow = new QHBoxLayout(pPictures);
    pRow->setContentsMargins(0, 0, 0, 0);
    for (QLabel* pLabel : {m_pOriginalLabel, m_pRebuiltLabel, m_pDifferenceLabel}) {
        auto* pColumn = new QVBoxLayout;
        auto* pCaption = new QLabel(pLabel == m_pOriginalLabel  ? AfxTrQ("Reconstruction", "Picture")
                                    : pLabel == m_pRebuiltLabel ? AfxTrQ("Reconstruction", "Rebuilt")
                                                                : QString());
        // Only this caption is kept in a member, because its text changes with the gain
        // ShowDifference picks.
        if (pLabel == m_pDifferenceLabel) {
            m_pDifferenceCaption = pCaption;
            pCaption->setObjectName(QStringLiteral("DifferenceCaption"));
            pCaption->setWordWrap(true);
        }
        pCaption->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
        pLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        pLabel->setMinimumSize(16, 16);
        // The stretches above and below hold the caption close to its picture and centre the two
        // together in the column.
        pColumn->addStretch(1);
        pColumn->addWidget(pCaption);
        pColumn->addWidget(pLabel);
        pColumn->addStretch(1);
        pRow->addLayout(pColumn, 1);
    }
    m_pOriginalLabel->setObjectName(QStringLiteral("Original"));
    m_pRebuiltLabel->setObjectName(QStringLiteral("Rebuilt"));
    m_pDifferenceLabel->setObjectName(QStringLiteral("Difference"));
    m_pScroll->setWidget(pPictures);
    m_pScroll->setWidgetResizable(true);
    m_pScroll->setFrameShape(QFrame::NoFrame);
    pLayout->addWidget(m_pScroll, 1);
    // A sound: its waveforms over a window of samples, the window moved by the slider.
    auto* pWaves = new QVBoxLayout(m_pWaves);
    pWaves->setContentsMargins(0, 0, 0, 0);
    m_pWave->setObjectName(QStringLiteral("Waveforms"));
    m_pWaveStart->setObjectName(QStringLiteral("WaveStart"));
    m_pWaveCaption->setObjectName(QStringLiteral("WaveCaption"));
    m_pWaveCaption->setWordWrap(true);
    pWaves->addWidget(m_pWaveCaption);
    pWaves->addWidget(m_pWave, 1);
    pWaves->addWidget(m_pWaveStart);
    pLayout->addWidget(m_pWaves, 1);
    // Only the user's moves should arrive this way: code here that changes the slider blocks its
    // signals and calls SetWaveStart itself where needed.
    connect(m_pWaveStart, &QSlider::valueChanged, this, &CReconstructionPanel::SetWaveStart);
    auto* pButtons = new QHBoxLayout;
    pButtons->addWidget(m_pPlayOriginal);
    pButtons->addWidget(m_pPlayRebuilt);
    pButtons->addStretch(1);
    pLayout->addLayout(pButtons);
    m_pFigures->setObjectName(QStringLiteral("Figures"));
    m_pFigures->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_pFigures->setWordWrap(true);
    m_pNote->setObjectName(QStringLiteral("Note"));
    m_pNote->setWordWrap(true);
    pLayout->addWidget(m_pFigures);
    // Every codebook size seen so far, one row each.
    m_pSizes->setObjectName(QStringLiteral("Sizes"));
    m_pSizes->verticalHeader()->setVisible(false);
    m_pSizes->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_pSizes->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pSizes->setMaximumHeight(200);
    pLayout->addWidget(m_pSizes);
    pLayout->addWidget(m_pNote);
    // Without pictures the lines stay together at the top.
    m_pSpacer = new QWidget;
    m_pSpacer->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    pLayout->addWidget(m_pSpacer, 1);
    setWidget(pBody);
    connect(m_pPlayOriginal, &QPushButton::clicked, this, [this] { Play(false); });
    connect(m_pPlayRebuilt, &QPushButton::clicked, this, [this] { Play(true); });
    pBody->setMinimumSize(280, 200);
    // Puts the panel in its state without a document. It comes last because Show touches nearly
    // every widget made above, the spacer and the difference caption among them.
    Show(nullptr);
}

CReconstructionPanel::~CReconstructionPanel() {
    // Done explicitly so that the sink goes before the buffer it reads, whatever order the members
    // are declared in.
    StopPlaying();
}

// Cheap to call often: an unchanged stamp ends it before any work. While the panel is hidden the
// stamp is left as it was, so the first call after it is shown again catches up with the document.
void CReconstructionPanel::Follow(const CLobuDoc* pDoc) {
    if (isHidden())
        return;
    // The error figures go into the stamp as bit patterns. A NaN compared as a double differs from
    // itself and would force a rebuild on every call, while its bits compare equal.
    CStamp stamp;
    if (pDoc) {
        // A Lloyd iteration moves the codebook without a step.
        stamp = {pDoc,
                 pDoc->m_nStep,
                 pDoc->m_nCentroids,
                 pDoc->m_nIteration,
                 std::bit_cast<std::uint64_t>(pDoc->m_dTotalError),
                 std::bit_cast<std::uint64_t>(pDoc->m_dMeanError),
                 std::bit_cast<std::uint64_t>(pDoc->m_dSquaredError),
                 pDoc->m_signal.kind,
                 pDoc->GetTitle()};
    }
    // While a refusal waits to be told, nothing is tried again, so one shortage gives one message.
    // After it m_bShown is false, and the same stamp no longer stops a new attempt once the panel
    // is visible.
    if (m_bRefusing || (m_bShown && stamp == m_stamp))
        return;
    // Kept beyond the comparison: the save code takes the suggested name and the document from it.
    m_stamp = stamp;
    // A signal too large to rebuild in the memory there is is refused before the
    // work, not left for the kernel to end the program over.
    const bool bSignal = pDoc && pDoc->m_signal.kind != SignalSource::Kind::None && pDoc->m_bExperiment;
    // What the last one holds goes before the next is weighed: it is no longer needed.
    StopPlaying();
    m_data = {};
    m_original = m_rebuilt = m_difference = QImage();
    // The count is widened to 64 bits before the multiplication. A picture of 512 by 512 pixels
    // makes 131072 points of two pixels, and so asks for 4194304 bytes.
    if (bSignal && !RoomHolds(static_cast<std::uint64_t>(pDoc->m_pPoints.size()) * kRebuildBytesPerPoint)) {
        Refuse();
        return;
    }
    // The estimate can pass and an allocation still fail; Refuse then clears whatever Show had
    // half filled, including the m_bShown it set at its start.
    try {
        Show(pDoc);
    } catch (const std::bad_alloc&) {
        Refuse();
    }
}

// Drops the signal's data at once, but leaves the hiding and the message to the event loop.
void CReconstructionPanel::Refuse() {
    StopPlaying();
    m_data = {};
    m_original = m_rebuilt = m_difference = QImage();
    m_bRebuilt = false;
    // Lets the next Follow on a visible panel try again, even for the same document state.
    m_bShown = false;
    m_bRefusing = true;
    // Hidden and told once the paint or idle pass that asked has returned.
    QTimer::singleShot(0, this, [this] {
        // The panel is hidden before the flag is cleared, so a Follow arriving while the message
        // is up returns at its first test.
        hide();
        m_bRefusing = false;
        AfxMessageBox(AfxTr("Reconstruction", "Out of memory: the signal is too large to be rebuilt in the "
                                              "memory there is."),
                      MB_ICONEXCLAMATION);
    });
}

// Takes the document's state as it is now, or null for none. Follow has already weighed the
// memory, but std::bad_alloc may still leave this method and is caught there.
void CReconstructionPanel::Show(const CLobuDoc* pDoc) {
    m_bShown = true;
    StopPlaying();
    m_kind = pDoc ? pDoc->m_signal.kind : SignalSource::Kind::None;
    m_nEntries = pDoc ? pDoc->m_nCentroids : 0;
    m_nRate = pDoc ? pDoc->m_signal.nRate : 0;
    m_bRebuilt = false;
    m_data = {};
    if (pDoc && m_kind != SignalSource::Kind::None && pDoc->m_bExperiment) {
        // The result is false when there is no codebook to rebuild from; the code below then goes
        // on with the original alone.
        m_bRebuilt = SignalRebuild::Rebuild(pDoc->m_signal, pDoc->m_pPoints, pDoc->m_pCodebook.data(),
                                            pDoc->m_nCentroids, pDoc->m_fit, m_data);
        if (!m_bRebuilt) {
            // Before the first step: the signal alone, its codebook to come.
            SignalRebuild::Rebuilt original;
            // Rebuild needs at least one entry to run, so it gets this one. Only the original
            // levels and the dimensions are taken from the result; the levels rebuilt from this
            // entry go away with the local.
            const FPoint none{};
            SignalRebuild::Rebuild(pDoc->m_signal, pDoc->m_pPoints, &none, 1, pDoc->m_fit, original);
            m_data.original = std::move(original.original);
            m_data.nWidth = original.nWidth;
            m_data.nHeight = original.nHeight;
        }
    }
    const bool bImage = m_kind == SignalSource::Kind::Image;
    const bool bSound = m_kind == SignalSource::Kind::Sound;
    m_original = bImage && !m_data.original.empty()
                     ? ImageDecoder::ToImage(m_data.original.data(), m_data.nWidth, m_data.nHeight)
                     : QImage();
    m_rebuilt = bImage && m_bRebuilt
                    ? ImageDecoder::ToImage(m_data.rebuilt.data(), m_data.nWidth, m_data.nHeight)
                    : QImage();
    m_nLevelBits = SignalRebuild::LevelBits(m_kind, m_data.original);
    ShowDifference();
    m_pScroll->setVisible(bImage);
    m_pWaves->setVisible(bSound && !m_data.original.empty());
    // isVisibleTo asks whether the waveforms would show if the panel did. isVisible would be false
    // whenever the panel itself is not on screen, as in the constructor, and the spacer would then
    // take room beside them.
    m_pSpacer->setVisible(!bImage && !m_pWaves->isVisibleTo(this));
    if (bSound) {
        // The last start that still fills the window, or 0 when the whole sound fits into it.
        const int nLast = std::max(0, static_cast<int>(m_data.original.size()) - kWaveSamples);
        // A new range can move the slider's value and so call SetWaveStart midway; with signals
        // blocked it runs once, below, with the range settled. The old position is kept where it
        // still fits, so the window stays put from step to step.
        m_pWaveStart->blockSignals(true);
        m_pWaveStart->setRange(0, nLast);
        m_pWaveStart->setPageStep(kWaveSamples);
        m_pWaveStart->blockSignals(false);
        SetWaveStart(std::min(m_pWaveStart->value(), nLast));
    } else {
        // Takes the wave view off m_data when there is no sound to draw.
        m_pWave->SetSamples(nullptr, nullptr, 0);
    }
    // The table belongs to one experiment: a new one, or another document, starts it again.
    const void* pPoints = pDoc ? static_cast<const void*>(pDoc->m_pPoints.data()) : nullptr;
    // The addresses are only compared. A new experiment in the same document is noticed by its
    // points lying elsewhere.
    if (pDoc != m_pSizesDoc || pPoints != m_pSizesPoints) {
        m_pSizesDoc = pDoc;
        m_pSizesPoints = pPoints;
        m_sizes.clear();
    }
    AddSizesRow();
    m_pPlayOriginal->setVisible(bSound);
    m_pPlayRebuilt->setVisible(bSound);
    const bool bPlay = bSound && CanPlay();
    m_pPlayOriginal->setEnabled(bPlay && !m_data.original.empty());
    m_pPlayRebuilt->setEnabled(bPlay && m_bRebuilt);
    m_pFigures->setText(GetFigures());
    QString note;
    // The first case that holds gives the note. A rebuilt sound matches none and leaves it empty,
    // so the sentence on audio output, which begins with a space, may stand alone; trimmed()
    // removes that space.
    if (!pDoc)
        note = AfxTrQ("Reconstruction", "No experiment is active.");
    else if (m_kind == SignalSource::Kind::None)
        note = AfxTrQ("Reconstruction",
                      "The active experiment is not on a picture or a sound: open one (File > Open) "
                      "to see it rebuilt from its codebook.");
    else if (!m_bRebuilt)
        note = AfxTrQ("Reconstruction", "No codebook yet: the first step makes one.");
    else if (bImage)
        note = AfxTrQ("Reconstruction", "Each pair of neighbouring pixels is coded by its nearest entry.");
    if (bSound && !CanPlay())
        note +=
            AfxTrQ("Reconstruction", " This machine has no audio output: the sounds cannot be played here.");
    m_pNote->setText(note.trimmed());
    ShowPictures();
}

QString CReconstructionPanel::GetFigures() const {
    if (!m_bRebuilt)
        return QString();
    // One entry number codes two neighbouring levels, so each level costs half of log2 K. With K =
    // 256 that is 4 bits, and against 8 level bits the ratio is "2.00 : 1". K = 1 costs 0 bits and
    // is given in words, which also avoids dividing by zero.
    const double dBits = std::log2(static_cast<double>(m_nEntries)) / 2;
    const QString unit = m_kind == SignalSource::Kind::Image ? AfxTrQ("Reconstruction", "bits per pixel")
                                                             : AfxTrQ("Reconstruction", "bits per sample");
    const QString ratio = dBits > 0 ? QString::number(m_nLevelBits / dBits, 'f', 2) + QStringLiteral(" : 1")
                                    : AfxTrQ("Reconstruction", "no bits at all");
    // The first arg fills %1; the second fills %2 to %7 in a single pass, so a percent sign inside
    // one of those texts is not taken for a marker.
    return AfxTrQ("Reconstruction", "K = %1    %2 %3    compression %4 against %5 bits    %6 %7")
        .arg(m_nEntries)
        .arg(QString::number(dBits, 'g', 6), unit, ratio, QString::number(m_nLevelBits),
             m_kind == SignalSource::Kind::Image ? AfxTrQ("Reconstruction", "PSNR")
                                                 : AfxTrQ("Reconstruction", "SNR"),
             Decibels(m_data.dDecibels));
}

void CReconstructionPanel::ShowDifference() {
    // Cleared before the test, so a sound or a missing codebook leaves a null image, which
    // ShowPictures hides.
    m_difference = QImage();
    m_nGain = 1;
    if (m_kind != SignalSource::Kind::Image || !m_bRebuilt || m_data.nWidth <= 0 || m_data.nHeight <= 0) {
        m_pDifferenceCaption->setText(QString());
        return;
    }
    // A whole gain that takes three times the differences' root mean square as far
    // from mid grey as a level goes: the rare larger ones are clipped, the rest seen.
    const double dRms = std::sqrt(m_data.dMse);
    // With a mean squared error of 16 the root is 4 and 127 / 12 gives a gain of 10: a difference
    // of 5 becomes 178, one of 13 would be 258 and is clipped to 255. A root of 50 would give 0
    // and is raised to 1, one of 0.5 would give 84 and is held at 64. Equal pictures keep 1 and
    // come out an even 128.
    m_nGain = dRms > 0 ? std::clamp(static_cast<int>(127 / (3 * dRms)), 1, 64) : 1;
    std::vector<std::int32_t> levels(m_data.original.size());
    for (std::size_t i = 0; i < levels.size() && i < m_data.rebuilt.size(); ++i)
        levels[i] = std::clamp(128 + m_nGain * (m_data.original[i] - m_data.rebuilt[i]), 0, 255);
    m_difference = ImageDecoder::ToImage(levels.data(), m_data.nWidth, m_data.nHeight);
    m_pDifferenceCaption->setText(AfxTrQ("Reconstruction", "Difference × %1 (mid grey: none)").arg(m_nGain));
}

// Reached from the slider and from Show. A start outside the sound is brought back into range, and
// the slider is then corrected with its signals blocked, so that this method is not entered again.
void CReconstructionPanel::SetWaveStart(int nFirst) {
    const int nTotal = static_cast<int>(m_data.original.size());
    nFirst = std::clamp(nFirst, 0, std::max(0, nTotal - kWaveSamples));
    if (m_pWaveStart->value() != nFirst) {
        m_pWaveStart->blockSignals(true);
        m_pWaveStart->setValue(nFirst);
        m_pWaveStart->blockSignals(false);
    }
    // A null rebuilt vector leaves the red trace out until there is a codebook.
    m_pWave->SetSamples(&m_data.original, m_bRebuilt ? &m_data.rebuilt : nullptr, nFirst);
    m_pWaveCaption->setText(AfxTrQ("Reconstruction", "Samples %1 to %2 of %3: original (blue), rebuilt (red)")
                                .arg(nFirst + 1)
                                .arg(std::min(nTotal, nFirst + kWaveSamples))
                                .arg(nTotal));
}

int CReconstructionPanel::GetWaveStart() const {
    return m_pWaveStart->value();
}

// Keeps one row for each K: further iterations at the same K overwrite its figures, a new K adds a
// row. Without a rebuilt signal no row is added, but the headings and the rows already held are
// still shown.
void CReconstructionPanel::AddSizesRow() {
    const bool bImage = m_kind == SignalSource::Kind::Image;
    m_pSizes->setHorizontalHeaderLabels(
        {AfxTrQ("Reconstruction", "K"),
         bImage ? AfxTrQ("Reconstruction", "bits per pixel") : AfxTrQ("Reconstruction", "bits per sample"),
         bImage ? AfxTrQ("Reconstruction", "PSNR") : AfxTrQ("Reconstruction", "SNR")});
    if (m_bRebuilt)
        m_sizes[m_nEntries] = {std::log2(static_cast<double>(m_nEntries)) / 2, m_data.dDecibels};
    m_pSizes->setVisible(m_kind != SignalSource::Kind::None);
    // Shrinking the count also deletes the items of the rows dropped, which empties the table
    // after m_sizes has been cleared.
    m_pSizes->setRowCount(static_cast<int>(m_sizes.size()));
    int nRow = 0;
    for (const auto& [nEntries, row] : m_sizes) {
        const QString cells[] = {QString::number(nEntries), QString::number(row.dBits, 'g', 6),
                                 Decibels(row.dDecibels)};
        for (int c = 0; c < 3; ++c) {
            // Cells are reused from one step to the next; a new item is made only where the table
            // has none, and setItem hands it over to the table.
            QTableWidgetItem* pItem = m_pSizes->item(nRow, c);
            if (!pItem) {
                pItem = new QTableWidgetItem;
                pItem->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                m_pSizes->setItem(nRow, c, pItem);
            }
            pItem->setText(cells[c]);
        }
        ++nRow;
    }
}

int CReconstructionPanel::GetSizesRows() const {
    return m_pSizes->rowCount();
}

// A cell without an item, or a row outside the table, gives empty strings, so the list has one
// entry for each column in any case.
QStringList CReconstructionPanel::GetSizesRow(int nRow) const {
    QStringList out;
    for (int c = 0; c < m_pSizes->columnCount(); ++c)
        out << (m_pSizes->item(nRow, c) ? m_pSizes->item(nRow, c)->text() : QString());
    return out;
}

QString CReconstructionPanel::GetNote() const {
    return m_pNote->text();
}

// Only the pixmaps are made again; the images are kept unscaled, so no rebuilding is needed.
void CReconstructionPanel::SetFitted(bool bFitted) {
    m_bFitted = bFitted;
    ShowPictures();
}

// Scales from the stored images each time, never from a pixmap already shown, so repeated resizing
// does not wear the picture down.
void CReconstructionPanel::ShowPictures() {
    const QSize room = m_pScroll->viewport()->size();
    for (auto [pLabel, pImage] : {std::pair{m_pOriginalLabel, &m_original},
                                  {m_pRebuiltLabel, &m_rebuilt},
                                  {m_pDifferenceLabel, &m_difference}}) {
        if (pImage->isNull()) {
            pLabel->setPixmap(QPixmap());
            // The rebuilt picture's place explains itself only when there is an original next to
            // it; an absent difference is hidden altogether.
            pLabel->setText(pImage == &m_rebuilt && !m_original.isNull()
                                ? AfxTrQ("Reconstruction", "(no codebook yet)")
                                : QString());
            pLabel->setVisible(pImage != &m_difference);
            continue;
        }
        QImage shown = *pImage;
        if (m_bFitted) {
            // Each picture in a third of the room, its aspect kept, its pixels sharp.
            const QSize third((room.width() - 36) / 3, room.height() - 56);
            // A viewport of 636 by 356 gives each picture 200 by 300, and a square one is drawn at
            // 200 by 200. In a viewport too small to leave a positive size, the picture is shown
            // at its own size instead.
            if (third.width() > 0 && third.height() > 0)
                shown = pImage->scaled(third, Qt::KeepAspectRatio, Qt::FastTransformation);
        }
        pLabel->setVisible(true);
        pLabel->setPixmap(QPixmap::fromImage(shown));
    }
}

void CReconstructionPanel::resizeEvent(QResizeEvent* pEvent) {
    QDockWidget::resizeEvent(pEvent);
    // Put off to the event loop because ShowPictures measures the scroll area's viewport, which
    // has its new size only once the layouts inside have been resized too.
    if (m_bFitted)
        QTimer::singleShot(0, this, &CReconstructionPanel::ShowPictures);
}

// Asks for the devices on every call, so Play notices an output that has gone since Show enabled
// the buttons.
bool CReconstructionPanel::CanPlay() const {
    return !QMediaDevices::audioOutputs().isEmpty();
}

// The sink reads from the buffer without owning it, so it is stopped and freed first. Calling this
// with nothing playing does nothing.
void CReconstructionPanel::StopPlaying() {
    if (m_pSink)
        m_pSink->stop();
    m_pSink.reset();
    m_pPlaying.reset();
}

void CReconstructionPanel::Play(bool bRebuilt) {
    // Comes before the checks, so pressing a button ends the sound being played even when the new
    // one cannot start; pressing the same one again starts it from the beginning.
    StopPlaying();
    const std::vector<std::int32_t>& levels = bRebuilt ? m_data.rebuilt : m_data.original;
    if (m_kind != SignalSource::Kind::Sound || levels.empty() || !CanPlay())
        return;
    QAudioFormat format;
    format.setSampleRate(m_nRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (!device.isFormatSupported(format)) {
        // This replaces the panel's note until the next Show writes it anew.
        m_pNote->setText(
            AfxTrQ("Reconstruction", "The audio output cannot play %1 samples a second.").arg(m_nRate));
        return;
    }
    // Two bytes a sample, left unset because the loop fills each one, low byte first: -2 is 0xFFFE
    // and is stored as FE, FF.
    QByteArray pcm(static_cast<qsizetype>(levels.size() * 2), Qt::Uninitialized);
    for (std::size_t i = 0; i < levels.size(); ++i) {
        const auto v = static_cast<std::uint16_t>(static_cast<std::int16_t>(levels[i]));
        pcm[2 * static_cast<qsizetype>(i)] = static_cast<char>(v & 0xFF);
        pcm[2 * static_cast<qsizetype>(i) + 1] = static_cast<char>(v >> 8);
    }
    // Both the buffer and the sink are members because playing goes on after this method returns.
    // The buffer holds its own share of the bytes, so the local array may go, and it must be open
    // for reading before the sink starts.
    m_pPlaying = std::make_unique<QBuffer>();
    m_pPlaying->setData(pcm);
    m_pPlaying->open(QIODevice::ReadOnly);
    m_pSink = std::make_unique<QAudioSink>(device, format);
    m_pSink->start(m_pPlaying.get());
}

void CReconstructionPanel::contextMenuEvent(QContextMenuEvent* pEvent) {
    QMenu menu(this);
    QAction* pSave = menu.addAction(AfxTrQ("Reconstruction", "&Save rebuilt picture as PNG..."));
    pSave->setEnabled(!m_rebuilt.isNull());
    // The save waits for the event loop, so the menu, a local of this method, has closed before
    // the file dialog opens.
    connect(pSave, &QAction::triggered, this,
            [this] { QTimer::singleShot(0, this, [this] { OnSaveRebuilt(); }); });
    QAction* pFit = menu.addAction(AfxTrQ("Reconstruction", "&Fit to panel"));
    pFit->setCheckable(true);
    pFit->setChecked(m_bFitted);
    pFit->setEnabled(m_kind == SignalSource::Kind::Image);
    // Connected after setChecked, so that setting the present state does not itself call
    // SetFitted.
    connect(pFit, &QAction::toggled, this, &CReconstructionPanel::SetFitted);
    menu.exec(pEvent->globalPos());
    pEvent->accept();
}

void CReconstructionPanel::OnSaveRebuilt() {
    if (m_rebuilt.isNull())
        return;
    // The suggested name: a document titled "tower" gives "tower-rebuilt.png", one without a title
    // "lobu-rebuilt.png".
    std::string strPath =
        (m_stamp.strTitle.empty() ? std::string("lobu") : m_stamp.strTitle) + "-rebuilt.png";
    if (!AfxDoPromptFileName(strPath, AFX_IDS_SAVEFILE, false))
        return;
    std::string why;
    if (!SaveRebuilt(strPath, why)) {
        // The reasons are written to follow other text, in lower case and without a full stop, so
        // both are added for the message box. The cast to unsigned char is needed because toupper
        // is undefined for other negative values.
        if (!why.empty())
            why[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(why[0])));
        AfxMessageBox(why + ".", MB_ICONEXCLAMATION);
    }
}

// Asks the user nothing and shows no message, leaving that to the caller. It calls into the
// document of the last stamp, which must therefore still exist.
bool CReconstructionPanel::SaveRebuilt(const std::string& strPath, std::string& why) const {
    COutputFiles files;
    // Never over the picture the experiment was opened from.
    if (!files.Claim(strPath) || (m_stamp.pDoc && !files.Spare(m_stamp.pDoc->GetPathName()))) {
        why = files.LastError();
        return false;
    }
    // The PNG is encoded in memory first, so a picture that cannot be encoded is reported before
    // Write is called for the path.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (m_rebuilt.isNull() || !m_rebuilt.save(&buffer, "PNG")) {
        why = "cannot write " + strPath + ": the picture cannot be encoded";
        return false;
    }
    if (!files.Write(strPath, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())))) {
        why = files.LastError();
        return false;
    }
    return true;
}
