/*
 * Decodes an image stream into grey levels through Qt, and makes a grey QImage of such levels.
 * Decode wraps the stream in a device, takes size and format from the header, refuses what is not
 * supported or would not fit, and only then reads the pixels. Meanwhile Qt's messages are diverted
 * into a local string, because a warning counts as damage. That diversion and Qt's allocation
 * limit belong to the whole process: both are set for one call and put back, so calls to Decode
 * must not overlap.
 */
#include "experiment/decoders/qt/ImageDecoder.h"

#include <QByteArray>
#include <QIODevice>
#include <QImageReader>
#include <QString>
#include <algorithm>
#include <limits>

#include "experiment/memory/MemoryRoom.h"

namespace ImageDecoder {

namespace {

// A stream that seeks, as Qt's readers read it.
class CStreamDevice : public QIODevice {
public:
    // Measures the stream by seeking to its end; a stream that cannot tell its position counts as
    // empty. The device keeps only a reference, so the stream must outlive it.
    explicit CStreamDevice(std::istream& in) : m_in(in) {
        m_in.clear();
        m_in.seekg(0, std::ios::end);
        m_nSize = std::max<qint64>(0, static_cast<qint64>(m_in.tellg()));
        m_in.seekg(0);
        open(QIODevice::ReadOnly);
    }
    qint64 size() const override { return m_nSize; }
    bool seek(qint64 pos) override {
        m_in.clear();
        m_in.seekg(pos);
        // Both positions have to move: readData goes by the one QIODevice keeps.
        return QIODevice::seek(pos) && static_cast<bool>(m_in);
    }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        m_in.clear();
        // Starts from the device's position, wherever the stream was left.
        m_in.seekg(pos());
        m_in.read(data, maxSize);
        // The end of the data gives 0; -1 is kept for a broken stream that gave nothing.
        return m_in.gcount() > 0 || !m_in.bad() ? m_in.gcount() : -1;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    std::istream& m_in;
    qint64 m_nSize = 0;
};

// What a reader warns of while it reads (a JPEG cut short is filled in grey with
// only a warning): a warning is damage.
QString* g_pWarnings = nullptr;
QtMessageHandler g_previous = nullptr;

void CollectWarnings(QtMsgType type, const QMessageLogContext& context, const QString& msg) {
    // Debug and info messages are no sign of damage and go on to the handler that was there
    // before.
    if (g_pWarnings && type != QtDebugMsg && type != QtInfoMsg) {
        if (!g_pWarnings->isEmpty())
            *g_pWarnings += QStringLiteral("; ");
        *g_pWarnings += msg.trimmed();
        return;
    }
    if (g_previous)
        g_previous(type, context, msg);
}

// The string is set before the handler goes in and dropped after it comes out, so that no warning
// arrives with nowhere to go.
class CWarningScope {
public:
    explicit CWarningScope(QString& warnings) {
        g_pWarnings = &warnings;
        g_previous = qInstallMessageHandler(CollectWarnings);
    }
    ~CWarningScope() {
        qInstallMessageHandler(g_previous);
        g_pWarnings = nullptr;
        g_previous = nullptr;
    }
};

} // namespace

void Install() {
    SignalSource::SetImageDecoder(&Decode);
}

bool Decode(const std::string&, std::istream& in, std::uint64_t nMaxPixels, SignalSource::GreyImage& image,
            std::string& error) {
    CStreamDevice device(in);
    QImageReader reader(&device);
    reader.setDecideFormatFromContent(true);
    // A turn noted in the file is not applied: it could swap width and height against the size
    // checked below.
    reader.setAutoTransform(false);
    QString warnings;
    // In place before the header is read, so that warnings about the header count too.
    CWarningScope scope(warnings);
    const QSize size = reader.size();
    const QByteArray format = reader.format();
    static const char* const kFormats[] = {"png", "jpeg", "jpg", "bmp", "gif", "pgm", "ppm"};
    // Qt's own words, where it has some.
    auto why = [&](QString text) {
        if (!warnings.isEmpty())
            text = text.isEmpty() ? warnings : text + QStringLiteral("; ") + warnings;
        return text.isEmpty() ? std::string() : " (" + text.toStdString() + ")";
    };
    // UnknownError is also what a reader reports when nothing has failed, so its text would
    // mislead.
    const QString readerError =
        reader.error() == QImageReader::UnknownError ? QString() : reader.errorString();
    if (std::none_of(std::begin(kFormats), std::end(kFormats), [&](const char* f) { return format == f; })) {
        error = "the image cannot be read: its header is damaged or gives a size beyond its reader" +
                why(readerError);
        return false;
    }
    if (!size.isValid() || size.isEmpty()) {
        error = "the image is damaged: its header cannot be read" + why(readerError);
        return false;
    }
    // Widened before multiplying: 100000 x 50000 is 5000000000, beyond 32 bits.
    const auto nPixels = static_cast<std::uint64_t>(size.width()) * static_cast<std::uint64_t>(size.height());
    // What the decoding holds at its peak: Qt's image at up to 8 bytes a pixel (16-bit
    // colour), its 3-byte copy, and the grey levels.
    const std::uint64_t nBytes = nPixels * 12;
    const std::optional<std::uint64_t> room = AvailableMemory();
    if (nPixels > nMaxPixels || (room && nBytes > *room)) {
        error = "an image of " + std::to_string(size.width()) + " x " + std::to_string(size.height()) +
                " pixels is more than the memory bound allows";
        return false;
    }
    // Qt's own bound (256 MB by default) would refuse what the memory allows.
    const auto nMegabytes = static_cast<int>(std::min<std::uint64_t>(nBytes / (1 << 20) + 16, 1 << 30));
    const int nOldLimit = QImageReader::allocationLimit();
    QImageReader::setAllocationLimit(std::max(nOldLimit, nMegabytes));
    QImage decoded;
    const bool bRead = reader.read(&decoded);
    // Put back before any return, as the limit holds for every image reader in the process.
    QImageReader::setAllocationLimit(nOldLimit);
    // A warning alone is enough to refuse an image that Qt did deliver.
    if (!bRead || decoded.isNull() || !warnings.isEmpty()) {
        error = "the image is damaged or cut short" +
                why(!bRead || decoded.isNull() ? reader.errorString() : QString());
        return false;
    }
    const QImage rgb = decoded.convertToFormat(QImage::Format_RGB888);
    // Lets go of Qt's image before the grey levels take their memory.
    decoded = QImage();
    if (rgb.isNull()) {
        error = "out of memory while the image was read";
        return false;
    }
    image.nWidth = rgb.width();
    image.nHeight = rgb.height();
    image.grey.resize(static_cast<std::size_t>(image.nWidth) * static_cast<std::size_t>(image.nHeight));
    for (int y = 0; y < rgb.height(); ++y) {
        // Qt pads its rows to 4 bytes, so each start is asked for: 5 pixels fill 15 bytes, but the
        // rows lie 16 apart. The grey levels have no padding.
        const uchar* p = rgb.constScanLine(y);
        std::uint8_t* out =
            image.grey.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(image.nWidth);
        for (int x = 0; x < rgb.width(); ++x, p += 3)
            out[x] = SignalSource::Luma(p[0], p[1], p[2]);
    }
    return true;
}

// Takes nWidth * nHeight levels row by row, and holds those out of range at the ends: -5 becomes
// 0, 300 becomes 255. The image is null when Qt could not make it, which the caller has to check.
QImage ToImage(const std::int32_t* pLevels, std::int32_t nWidth, std::int32_t nHeight) {
    QImage image(nWidth, nHeight, QImage::Format_Grayscale8);
    if (image.isNull())
        return image;
    for (int y = 0; y < nHeight; ++y) {
        uchar* p = image.scanLine(y);
        for (int x = 0; x < nWidth; ++x)
            p[x] = static_cast<uchar>(std::clamp(pLevels[static_cast<std::size_t>(y) * nWidth + x], 0, 255));
    }
    return image;
}

} // namespace ImageDecoder
