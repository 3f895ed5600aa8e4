// Pictures through the window's own painting and picture writer.
#include <QBuffer>
#include <QGuiApplication>
#include <cstdio>

#include "experiment/decoders/qt/ImageDecoder.h"
#include "framework/qt/Translation.h"
#include "lobu-run/OffscreenApp.h"
#include "lobu-run/PictureWriter.h"
#include "view/lobuView.h"
#include "view/qt/GifWriter.h"
#include "view/qt/PictureWriter.h"

namespace {

using CPictureApp = COffscreenApp<QGuiApplication>; // fonts and images

bool Fail(const std::string& path, const std::string& why) {
    std::fprintf(stderr, "lobu-run: cannot write %s: %s\n", path.c_str(), why.c_str());
    return false;
}

class CGifAnimation : public CStepAnimation {
public:
    CGifAnimation(const std::string& path, bool bCells, int nFrameMs)
        : m_path(path), m_bCells(bCells), m_gif(nFrameMs) {}

    bool AddStep(CLobuView& view) override {
        view.SetCellsShown(m_bCells);
        QImage frame;
        std::string why;
        // Every frame has the first one's size: its memory is asked once.
        if ((m_gif.GetFrameCount() == 0 && !AnimationFits(view, why)) || !PaintPicture(view, frame, why) ||
            !m_gif.AddFrame(frame, why))
            return Fail(m_path, why);
        return true;
    }
    bool Finish(std::string& contents) override {
        std::string why;
        return m_gif.Finish(contents, why) || Fail(m_path, why);
    }

private:
    CPictureApp m_app; // for as long as the animation is made
    std::string m_path;
    bool m_bCells;
    CGifWriter m_gif;
};

} // namespace

bool DrawPicture(CLobuView& view, PictureFormat format, const std::string& path, bool bCells,
                 std::string& contents) {
    CPictureApp app;
    view.SetCellsShown(bCells);
    std::string why;
    return EncodePicture(view, format, contents, why) || Fail(path, why);
}

std::unique_ptr<CStepAnimation> StartAnimation(const std::string& path, bool bCells, int nFrameMs) {
    return std::make_unique<CGifAnimation>(path, bCells, nFrameMs);
}

bool EncodeGreyPng(const std::int32_t* pLevels, std::int32_t nWidth, std::int32_t nHeight,
                   const std::string& path, std::string& contents) {
    const QImage image = ImageDecoder::ToImage(pLevels, nWidth, nHeight);
    if (image.isNull())
        return Fail(path, "out of memory for a picture of " + std::to_string(nWidth) + " x " +
                              std::to_string(nHeight) + " pixels");
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Deflate's fastest level: a rebuilt picture is written once and soon read
    // again, and the default level costs several times the run for a few per cent.
    constexpr int kFastestDeflate = 80; // Qt's quality for compression level 1
    if (!image.save(&buffer, "PNG", kFastestDeflate))
        return Fail(path, "the picture cannot be encoded");
    contents.assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    return true;
}

bool UsePictureLanguage(const std::string& lang) {
    return AfxSetLanguage(QString::fromStdString(lang));
}

void InstallImageReader() {
    // Qt's image plugins (JPEG, GIF) are found by an application; no more than
    // the core one is needed.
    SignalSource::SetImageDecoder([](const std::string& path, std::istream& in, std::uint64_t nMaxPixels,
                                     SignalSource::GreyImage& image, std::string& error) {
        COffscreenApp<QCoreApplication> app;
        return ImageDecoder::Decode(path, in, nMaxPixels, image, error);
    });
}
