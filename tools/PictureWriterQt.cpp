// Pictures through the window's own painting and picture writer.
#include <QGuiApplication>
#include <cstdio>

#include "tools/OffscreenApp.h"
#include "tools/PictureWriter.h"
#include "view/lobuView.h"
#include "view/qt/GifWriter.h"
#include "view/qt/PictureWriter.h"

namespace {

using CPictureApp = COffscreenApp<QGuiApplication>; // fonts and images

bool Fail(const std::string& path, const std::string& why) {
    std::fprintf(stderr, "lobu-run: cannot write %s: %s\n", path.c_str(), why.c_str());
    return false;
}

// Holds one Qt application across all frames. A DrawPicture call made meanwhile finds it running
// and starts no second one.
class CGifAnimation : public CStepAnimation {
public:
    CGifAnimation(const std::string& path, bool bCells, int nFrameMs)
        : m_path(path), m_bCells(bCells), m_gif(nFrameMs) {}

    bool AddStep(CLobuView& view) override {
        view.SetCellsShown(m_bCells);
        QImage frame;
        std::string why;
        // The frame is added only if painting succeeded; either failure leaves its reason in why.
        if (!PaintPicture(view, frame, why) || !m_gif.AddFrame(frame, why))
            return Fail(m_path, why);
        return true;
    }
    bool Finish(std::string& contents) override {
        std::string why;
        // Fail returns false, so this is true only when the GIF was finished, and a failure is
        // reported once.
        return m_gif.Finish(contents, why) || Fail(m_path, why);
    }

private:
    // Declared before m_gif, so it is built first and destroyed last.
    CPictureApp m_app; // for as long as the animation is made
    std::string m_path;
    bool m_bCells;
    CGifWriter m_gif;
};

} // namespace

bool DrawPicture(CLobuView& view, PictureFormat format, const std::string& path, bool bCells,
                 std::string& contents) {
    // Must stand before the painting, which needs a running application for fonts and images.
    CPictureApp app;
    // Set anew for each picture, since the caller's view is reused between them.
    view.SetCellsShown(bCells);
    std::string why;
    return EncodePicture(view, format, contents, why) || Fail(path, why);
}

std::unique_ptr<CStepAnimation> StartAnimation(const std::string& path, bool bCells, int nFrameMs) {
    return std::make_unique<CGifAnimation>(path, bCells, nFrameMs);
}
