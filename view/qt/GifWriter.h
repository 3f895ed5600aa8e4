// An animated GIF made frame by frame (Debian's giflib does the encoding). Every
// frame is a whole picture with its own exact colour table: a frame of more than
// 256 colours is refused, never approximated.
#pragma once

#include <QImage>
#include <memory>
#include <string>

struct GifFileType;

class CGifWriter {
public:
    // The time each frame is shown, in milliseconds (a GIF counts hundredths).
    explicit CGifWriter(int nFrameMs);
    ~CGifWriter();
    CGifWriter(const CGifWriter&) = delete;
    CGifWriter& operator=(const CGifWriter&) = delete;

    // Frames all have the first frame's size. False, with why, on failure; the
    // writer then takes no more frames.
    bool AddFrame(const QImage& frame, std::string& why);
    int GetFrameCount() const { return m_nFrames; }
    // The whole file, played in a loop; false, with why, without frames or after a failure.
    bool Finish(std::string& contents, std::string& why);

    // Frame times a GIF can say.
    static constexpr int kMinFrameMs = 10;
    static constexpr int kMaxFrameMs = 655350;

private:
    bool Begin(int nWidth, int nHeight, std::string& why);
    bool Fail(std::string& why, const char* pszWhy);

    struct CClose {
        void operator()(GifFileType* pGif) const;
    };
    int m_nFrameMs;
    int m_nFrames = 0;
    int m_nWidth = 0;
    int m_nHeight = 0;
    bool m_bFailed = false;
    std::string m_data; // the file so far
    std::unique_ptr<GifFileType, CClose> m_pGif;
};
