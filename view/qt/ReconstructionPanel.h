// The window's reconstruction panel: a dock beside the documents that shows, for the
// active experiment on a picture, the picture, the one its codebook rebuilds and their
// difference side by side, and for a sound the two waveforms over a window of samples
// and plays them; beneath them the codebook's size, the rate, the compression against
// the signal's own bits a level and the PSNR (SNR for a sound), and a table of those
// figures for every codebook size the panel has seen the experiment reach. It follows
// every change of the codebook, and its context menu saves the rebuilt picture.
#pragma once

#include <QDockWidget>
#include <QImage>
#include <QPointer>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "experiment/files/SignalRebuild.h"
#include "experiment/files/SignalSource.h"

class QAudioSink;
class QBuffer;
class QLabel;
class QPushButton;
class QScrollArea;
class QSlider;
class QTableWidget;
class CLobuDoc;
class CWaveView;

class CReconstructionPanel : public QDockWidget {
    Q_OBJECT

public:
    explicit CReconstructionPanel(QWidget* pParent = nullptr);
    ~CReconstructionPanel() override;

    // Shows what pDoc (null: none) rebuilds, when its codebook differs from the one
    // shown. Called whenever the program falls idle: cheap while nothing changed, and
    // nothing while the panel is hidden.
    void Follow(const CLobuDoc* pDoc);

    // What is shown: the pictures (null when there are none), the line of figures,
    // and whether they are drawn at their own size or fitted to the panel.
    const QImage& GetOriginal() const { return m_original; }
    const QImage& GetRebuilt() const { return m_rebuilt; }
    // Original minus rebuilt, times GetGain, about mid grey (128: no difference).
    const QImage& GetDifference() const { return m_difference; }
    int GetGain() const { return m_nGain; }
    // The bits a level of the signal carries (LevelBits), what the compression is against.
    std::int32_t GetLevelBits() const { return m_nLevelBits; }
    // A sound's window of samples: where it starts, and how many it shows.
    static constexpr int kWaveSamples = 400;
    void SetWaveStart(int nFirst);
    int GetWaveStart() const;
    // The table's rows: K, the bits per level and the figure in dB, by K.
    QStringList GetSizesRow(int nRow) const;
    int GetSizesRows() const;
    QString GetFigures() const;
    QString GetNote() const;
    void SetFitted(bool bFitted);
    // Playing a sound: whether this machine has an audio output to play it on.
    bool CanPlay() const;
    QPushButton* GetPlayOriginal() const { return m_pPlayOriginal; }
    QPushButton* GetPlayRebuilt() const { return m_pPlayRebuilt; }

    // Asks for a name through the file dialog and saves the rebuilt picture as PNG;
    // a failure is told in a message box.
    void OnSaveRebuilt();
    // Writes the rebuilt picture to strPath whole or not at all; false, saying why.
    bool SaveRebuilt(const std::string& strPath, std::string& why) const;

protected:
    void contextMenuEvent(QContextMenuEvent* pEvent) override;
    void resizeEvent(QResizeEvent* pEvent) override;

private:
    struct CStamp {
        const CLobuDoc* pDoc = nullptr;
        std::int32_t nStep = -1, nCentroids = -1, nIteration = -1;
        std::uint64_t nTotalBits = 0, nMeanBits = 0, nSquaredBits = 0;
        SignalSource::Kind kind = SignalSource::Kind::None;
        std::string strTitle;
        bool operator==(const CStamp&) const = default;
    };
    void Show(const CLobuDoc* pDoc);
    // Drops what a rebuilding too large left, hides the panel and says why.
    void Refuse();
    void ShowPictures();
    void Play(bool bRebuilt);
    void StopPlaying();

    void ShowDifference();
    void AddSizesRow();

    CStamp m_stamp;
    // The experiment the table's rows belong to: its document and its points.
    const CLobuDoc* m_pSizesDoc = nullptr;
    const void* m_pSizesPoints = nullptr;
    struct CSizeRow {
        double dBits = 0, dDecibels = 0;
    };
    std::map<std::int32_t, CSizeRow> m_sizes;
    QImage m_difference;
    int m_nGain = 1;
    std::int32_t m_nLevelBits = 8;
    bool m_bShown = false;
    bool m_bRefusing = false; // until the panel is hidden and the box shown
    SignalSource::Kind m_kind = SignalSource::Kind::None;
    std::int32_t m_nEntries = 0, m_nRate = 0;
    SignalRebuild::Rebuilt m_data;
    bool m_bRebuilt = false;
    QImage m_original, m_rebuilt;
    bool m_bFitted = true;

    QScrollArea* m_pScroll;
    QLabel* m_pOriginalLabel;
    QLabel* m_pRebuiltLabel;
    QLabel* m_pDifferenceLabel;
    QLabel* m_pDifferenceCaption;
    QWidget* m_pWaves;
    CWaveView* m_pWave;
    QSlider* m_pWaveStart;
    QLabel* m_pWaveCaption;
    QTableWidget* m_pSizes;
    QLabel* m_pFigures;
    QLabel* m_pNote;
    QWidget* m_pSpacer;
    QPushButton* m_pPlayOriginal;
    QPushButton* m_pPlayRebuilt;
    std::unique_ptr<QAudioSink> m_pSink;
    std::unique_ptr<QBuffer> m_pPlaying;
};
