#include "view/qt/ReconstructionPanel.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMediaDevices>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <bit>
#include <cctype>
#include <cmath>

#include "experiment/decoders/qt/ImageDecoder.h"
#include "experiment/lobuDoc.h"
#include "framework/AfxIds.h"
#include "framework/FileDialog.h"
#include "framework/MessageBox.h"
#include "framework/OutputFiles.h"

namespace {

QString Decibels(double d) {
    if (std::isinf(d))
        return d > 0 ? QStringLiteral("infinite (no difference)") : QStringLiteral("-infinite");
    return QString::number(d, 'f', 2) + QStringLiteral(" dB");
}

} // namespace

CReconstructionPanel::CReconstructionPanel(QWidget* pParent)
    : QDockWidget(pParent), m_pScroll(new QScrollArea), m_pOriginalLabel(new QLabel),
      m_pRebuiltLabel(new QLabel), m_pFigures(new QLabel), m_pNote(new QLabel),
      m_pPlayOriginal(new QPushButton(QStringLiteral("Play &original"))),
      m_pPlayRebuilt(new QPushButton(QStringLiteral("Play &rebuilt"))) {
    setWindowTitle(QStringLiteral("Reconstruction"));
    setObjectName(QStringLiteral("ReconstructionPanel"));
    // The View menu's item shows and hides it, as it does the curve's panel.
    toggleViewAction()->setVisible(false);
    auto* pBody = new QWidget;
    auto* pLayout = new QVBoxLayout(pBody);
    auto* pPictures = new QWidget;
    auto* pRow = new QHBoxLayout(pPictures);
    pRow->setContentsMargins(0, 0, 0, 0);
    for (QLabel* pLabel : {m_pOriginalLabel, m_pRebuiltLabel}) {
        auto* pColumn = new QVBoxLayout;
        auto* pCaption =
            new QLabel(pLabel == m_pOriginalLabel ? QStringLiteral("Picture") : QStringLiteral("Rebuilt"));
        pCaption->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
        pLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        pLabel->setMinimumSize(16, 16);
        pColumn->addStretch(1);
        pColumn->addWidget(pCaption);
        pColumn->addWidget(pLabel);
        pColumn->addStretch(1);
        pRow->addLayout(pColumn, 1);
    }
    m_pOriginalLabel->setObjectName(QStringLiteral("Original"));
    m_pRebuiltLabel->setObjectName(QStringLiteral("Rebuilt"));
    m_pScroll->setWidget(pPictures);
    m_pScroll->setWidgetResizable(true);
    m_pScroll->setFrameShape(QFrame::NoFrame);
    pLayout->addWidget(m_pScroll, 1);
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
    pLayout->addWidget(m_pNote);
    // Without pictures the lines stay together at the top.
    m_pSpacer = new QWidget;
    m_pSpacer->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    pLayout->addWidget(m_pSpacer, 1);
    setWidget(pBody);
    connect(m_pPlayOriginal, &QPushButton::clicked, this, [this] { Play(false); });
    connect(m_pPlayRebuilt, &QPushButton::clicked, this, [this] { Play(true); });
    pBody->setMinimumSize(280, 200);
    Show(nullptr);
}

CReconstructionPanel::~CReconstructionPanel() {
    StopPlaying();
}

void CReconstructionPanel::Follow(const CLobuDoc* pDoc) {
    if (isHidden())
        return;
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
    if (m_bShown && stamp == m_stamp)
        return;
    m_stamp = stamp;
    Show(pDoc);
}

void CReconstructionPanel::Show(const CLobuDoc* pDoc) {
    m_bShown = true;
    StopPlaying();
    m_kind = pDoc ? pDoc->m_signal.kind : SignalSource::Kind::None;
    m_nEntries = pDoc ? pDoc->m_nCentroids : 0;
    m_nRate = pDoc ? pDoc->m_signal.nRate : 0;
    m_bRebuilt = false;
    m_data = {};
    if (pDoc && m_kind != SignalSource::Kind::None && pDoc->m_bExperiment) {
        m_bRebuilt = SignalRebuild::Rebuild(pDoc->m_signal, pDoc->m_pPoints, pDoc->m_pCodebook.data(),
                                            pDoc->m_nCentroids, pDoc->m_fit, m_data);
        if (!m_bRebuilt) {
            // Before the first step: the signal alone, its codebook to come.
            SignalRebuild::Rebuilt original;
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
    m_pScroll->setVisible(bImage);
    m_pSpacer->setVisible(!bImage);
    m_pPlayOriginal->setVisible(bSound);
    m_pPlayRebuilt->setVisible(bSound);
    const bool bPlay = bSound && CanPlay();
    m_pPlayOriginal->setEnabled(bPlay && !m_data.original.empty());
    m_pPlayRebuilt->setEnabled(bPlay && m_bRebuilt);
    m_pFigures->setText(GetFigures());
    QString note;
    if (!pDoc)
        note = QStringLiteral("No experiment is active.");
    else if (m_kind == SignalSource::Kind::None)
        note = QStringLiteral("The active experiment is not on a picture or a sound: open one (File > Open) "
                              "to see it rebuilt from its codebook.");
    else if (!m_bRebuilt)
        note = QStringLiteral("No codebook yet: the first step makes one.");
    else if (bImage)
        note = QStringLiteral("Each pair of neighbouring pixels is coded by its nearest entry.");
    if (bSound && !CanPlay())
        note += QStringLiteral(" This machine has no audio output: the sounds cannot be played here.");
    m_pNote->setText(note.trimmed());
    ShowPictures();
}

QString CReconstructionPanel::GetFigures() const {
    if (!m_bRebuilt)
        return QString();
    const double dBits = std::log2(static_cast<double>(m_nEntries)) / 2;
    const QString unit = m_kind == SignalSource::Kind::Image ? QStringLiteral("bits per pixel")
                                                             : QStringLiteral("bits per sample");
    const QString ratio = dBits > 0 ? QString::number(8 / dBits, 'f', 2) + QStringLiteral(" : 1")
                                    : QStringLiteral("no bits at all");
    return QStringLiteral("K = %1    %2 %3    compression %4 against 8 bits    %5 %6")
        .arg(m_nEntries)
        .arg(QString::number(dBits, 'g', 6), unit, ratio,
             m_kind == SignalSource::Kind::Image ? QStringLiteral("PSNR") : QStringLiteral("SNR"),
             Decibels(m_data.dDecibels));
}

QString CReconstructionPanel::GetNote() const {
    return m_pNote->text();
}

void CReconstructionPanel::SetFitted(bool bFitted) {
    m_bFitted = bFitted;
    ShowPictures();
}

void CReconstructionPanel::ShowPictures() {
    const QSize room = m_pScroll->viewport()->size();
    for (auto [pLabel, pImage] : {std::pair{m_pOriginalLabel, &m_original}, {m_pRebuiltLabel, &m_rebuilt}}) {
        if (pImage->isNull()) {
            pLabel->setPixmap(QPixmap());
            pLabel->setText(pImage == &m_rebuilt && !m_original.isNull() ? QStringLiteral("(no codebook yet)")
                                                                         : QString());
            continue;
        }
        QImage shown = *pImage;
        if (m_bFitted) {
            // Each picture in half the room, its aspect kept, its pixels sharp.
            const QSize half((room.width() - 24) / 2, room.height() - 40);
            if (half.width() > 0 && half.height() > 0)
                shown = pImage->scaled(half, Qt::KeepAspectRatio, Qt::FastTransformation);
        }
        pLabel->setPixmap(QPixmap::fromImage(shown));
    }
}

void CReconstructionPanel::resizeEvent(QResizeEvent* pEvent) {
    QDockWidget::resizeEvent(pEvent);
    if (m_bFitted)
        QTimer::singleShot(0, this, &CReconstructionPanel::ShowPictures);
}

bool CReconstructionPanel::CanPlay() const {
    return !QMediaDevices::audioOutputs().isEmpty();
}

void CReconstructionPanel::StopPlaying() {
    if (m_pSink)
        m_pSink->stop();
    m_pSink.reset();
    m_pPlaying.reset();
}

void CReconstructionPanel::Play(bool bRebuilt) {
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
        m_pNote->setText(QStringLiteral("The audio output cannot play %1 samples a second.").arg(m_nRate));
        return;
    }
    QByteArray pcm(static_cast<qsizetype>(levels.size() * 2), Qt::Uninitialized);
    for (std::size_t i = 0; i < levels.size(); ++i) {
        const auto v = static_cast<std::uint16_t>(static_cast<std::int16_t>(levels[i]));
        pcm[2 * static_cast<qsizetype>(i)] = static_cast<char>(v & 0xFF);
        pcm[2 * static_cast<qsizetype>(i) + 1] = static_cast<char>(v >> 8);
    }
    m_pPlaying = std::make_unique<QBuffer>();
    m_pPlaying->setData(pcm);
    m_pPlaying->open(QIODevice::ReadOnly);
    m_pSink = std::make_unique<QAudioSink>(device, format);
    m_pSink->start(m_pPlaying.get());
}

void CReconstructionPanel::contextMenuEvent(QContextMenuEvent* pEvent) {
    QMenu menu(this);
    QAction* pSave = menu.addAction(QStringLiteral("&Save rebuilt picture as PNG..."));
    pSave->setEnabled(!m_rebuilt.isNull());
    connect(pSave, &QAction::triggered, this,
            [this] { QTimer::singleShot(0, this, [this] { OnSaveRebuilt(); }); });
    QAction* pFit = menu.addAction(QStringLiteral("&Fit to panel"));
    pFit->setCheckable(true);
    pFit->setChecked(m_bFitted);
    pFit->setEnabled(m_kind == SignalSource::Kind::Image);
    connect(pFit, &QAction::toggled, this, &CReconstructionPanel::SetFitted);
    menu.exec(pEvent->globalPos());
    pEvent->accept();
}

void CReconstructionPanel::OnSaveRebuilt() {
    if (m_rebuilt.isNull())
        return;
    std::string strPath =
        (m_stamp.strTitle.empty() ? std::string("lobu") : m_stamp.strTitle) + "-rebuilt.png";
    if (!AfxDoPromptFileName(strPath, AFX_IDS_SAVEFILE, false))
        return;
    std::string why;
    if (!SaveRebuilt(strPath, why)) {
        if (!why.empty())
            why[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(why[0])));
        AfxMessageBox(why + ".", MB_ICONEXCLAMATION);
    }
}

bool CReconstructionPanel::SaveRebuilt(const std::string& strPath, std::string& why) const {
    COutputFiles files;
    // Never over the picture the experiment was opened from.
    if (!files.Claim(strPath) || (m_stamp.pDoc && !files.Spare(m_stamp.pDoc->GetPathName()))) {
        why = files.LastError();
        return false;
    }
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
