// The window's reconstruction panel: a dock beside the documents that shows, for the
// active experiment on a picture, the picture and the one its codebook rebuilds side
// by side, and for a sound plays the two; beneath them the codebook's size, the rate,
// the compression against 8 bits a sample and the PSNR (SNR for a sound). It follows
// every change of the codebook, and its context menu saves the rebuilt picture.
#pragma once

#include <QDockWidget>
#include <QImage>
#include <QPointer>
#include <cstdint>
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
class CLobuDoc;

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
    void ShowPictures();
    void Play(bool bRebuilt);
    void StopPlaying();

    CStamp m_stamp;
    bool m_bShown = false;
    SignalSource::Kind m_kind = SignalSource::Kind::None;
    std::int32_t m_nEntries = 0, m_nRate = 0;
    SignalRebuild::Rebuilt m_data;
    bool m_bRebuilt = false;
    QImage m_original, m_rebuilt;
    bool m_bFitted = true;

    QScrollArea* m_pScroll;
    QLabel* m_pOriginalLabel;
    QLabel* m_pRebuiltLabel;
    QLabel* m_pFigures;
    QLabel* m_pNote;
    QWidget* m_pSpacer;
    QPushButton* m_pPlayOriginal;
    QPushButton* m_pPlayRebuilt;
    std::unique_ptr<QAudioSink> m_pSink;
    std::unique_ptr<QBuffer> m_pPlaying;
};
