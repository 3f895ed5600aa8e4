/*
 * Builds an animated GIF in memory through giflib. The first frame added opens the encoder and
 * fixes the canvas size; each frame is then reduced to indexes into its own colour table and
 * written row by row, and finishing closes the encoder and hands the bytes over. giflib delivers
 * its output through a callback into one string, which has to outlive the encoder. A failure drops
 * both and bars further use; a successful finish bars it too.
 */
#include "view/qt/GifWriter.h"

#include <algorithm>
#include <gif_lib.h>
#include <new>
#include <vector>

namespace {

// UserData is the address of m_data, as Begin passed it to EGifOpen. The exception is caught here
// because giflib is C code, through which none may unwind.
int AppendOutput(GifFileType* pGif, const GifByteType* pData, int nLength) {
    auto* pOut = static_cast<std::string*>(pGif->UserData);
    try {
        pOut->append(reinterpret_cast<const char*>(pData), static_cast<std::size_t>(nLength));
    } catch (const std::bad_alloc&) {
        return 0; // giflib takes a short write as a failure
    }
    return nLength;
}

} // namespace

// Closing also writes the file's end mark through AppendOutput, so m_data must still exist: m_pGif
// is declared after it and therefore destroyed first.
void CGifWriter::CClose::operator()(GifFileType* pGif) const {
    int nError = 0;
    EGifCloseFile(pGif, &nError);
}

CGifWriter::CGifWriter(int nFrameMs) : m_nFrameMs(std::clamp(nFrameMs, kMinFrameMs, kMaxFrameMs)) {}

CGifWriter::~CGifWriter() = default;

// The encoder goes before the string is cleared, as closing it appends to m_data once more.
bool CGifWriter::Fail(std::string& why, const char* pszWhy) {
    m_bFailed = true;
    m_pGif.reset();
    m_data.clear();
    why = pszWhy;
    return false;
}

bool CGifWriter::Begin(int nWidth, int nHeight, std::string& why) {
    // The format stores each side in 16 bits. A null image, 0 by 0, is refused here too.
    if (nWidth <= 0 || nHeight <= 0 || nWidth > 65535 || nHeight > 65535)
        return Fail(why, "an animation is at most 65535 pixels a side");
    int nError = 0;
    m_pGif.reset(EGifOpen(&m_data, AppendOutput, &nError));
    if (!m_pGif)
        return Fail(why, "the animation could not be started");
    // Frame times and the loop need GIF89a; frames bring their own colour tables.
    EGifSetGifVersion(m_pGif.get(), true);
    if (EGifPutScreenDesc(m_pGif.get(), nWidth, nHeight, 8, 0, nullptr) != GIF_OK)
        return Fail(why, "the animation could not be encoded");
    // Played over and over.
    static const GifByteType kLoop[] = {1, 0, 0};
    // The block holds the id 1 and a 16-bit count of 0, which players take as no end.
    if (EGifPutExtensionLeader(m_pGif.get(), APPLICATION_EXT_FUNC_CODE) != GIF_OK ||
        EGifPutExtensionBlock(m_pGif.get(), 11, "NETSCAPE2.0") != GIF_OK ||
        EGifPutExtensionBlock(m_pGif.get(), 3, kLoop) != GIF_OK ||
        EGifPutExtensionTrailer(m_pGif.get()) != GIF_OK)
        return Fail(why, "the animation could not be encoded");
    m_nWidth = nWidth;
    m_nHeight = nHeight;
    return true;
}

bool CGifWriter::AddFrame(const QImage& frame, std::string& why) {
    if (m_bFailed)
        return Fail(why, "the animation failed already");
    if (!m_pGif && !Begin(frame.width(), frame.height(), why))
        return false;
    if (frame.width() != m_nWidth || frame.height() != m_nHeight)
        return Fail(why, "the frames differ in size");
    try {
        const QImage image = frame.convertToFormat(QImage::Format_RGB32);
        // The frame's own colours, in order of appearance; each pixel their index.
        std::vector<QRgb> colours;
        std::vector<GifByteType> pixels(static_cast<std::size_t>(m_nWidth) *
                                        static_cast<std::size_t>(m_nHeight));
        GifByteType* pOut = pixels.data();
        QRgb last = 0;
        int nLast = -1;
        for (int y = 0; y < m_nHeight; ++y) {
            const auto* pLine = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < m_nWidth; ++x) {
                const QRgb c = pLine[x] & 0xFFFFFFu;
                // Runs of one colour skip the linear search. nLast starts negative because last
                // starts as 0, which is also black: a first black pixel must still enter the
                // table.
                if (nLast < 0 || c != last) {
                    const auto it = std::find(colours.begin(), colours.end(), c);
                    if (it == colours.end()) {
                        // Indexes are one byte, so the 257th distinct colour ends the animation.
                        if (colours.size() == 256)
                            return Fail(why, "a frame has more than 256 colours");
                        colours.push_back(c);
                        nLast = static_cast<int>(colours.size() - 1);
                    } else {
                        nLast = static_cast<int>(it - colours.begin());
                    }
                    last = c;
                }
                *pOut++ = static_cast<GifByteType>(nLast);
            }
        }
        // Table sizes are powers of two: 5 colours take 3 bits, giving 8 entries of which the last
        // three stay black and unused.
        const int nBits = std::max(GifBitSize(static_cast<int>(colours.size())), 1);
        std::vector<GifColorType> table(std::size_t(1) << nBits, GifColorType{0, 0, 0});
        for (std::size_t i = 0; i < colours.size(); ++i)
            table[i] = GifColorType{static_cast<GifByteType>(qRed(colours[i])),
                                    static_cast<GifByteType>(qGreen(colours[i])),
                                    static_cast<GifByteType>(qBlue(colours[i]))};
        std::unique_ptr<ColorMapObject, void (*)(ColorMapObject*)> map(
            GifMakeMapObject(1 << nBits, table.data()), GifFreeMapObject);
        if (!map)
            return Fail(why, "the animation could not be encoded");

        GraphicsControlBlock gcb{};
        gcb.DisposalMode = DISPOSE_DO_NOT;
        gcb.UserInputFlag = false;
        // Rounded to hundredths of a second: 125 ms gives 130 / 10 = 13. The constructor's clamp
        // keeps the result within 1 to 65535, which the 16-bit field can hold.
        gcb.DelayTime = (m_nFrameMs + 5) / 10;
        gcb.TransparentColor = NO_TRANSPARENT_COLOR;
        GifByteType ext[4];
        const std::size_t nExt = EGifGCBToExtension(&gcb, ext);
        if (EGifPutExtension(m_pGif.get(), GRAPHICS_EXT_FUNC_CODE, static_cast<int>(nExt), ext) != GIF_OK ||
            EGifPutImageDesc(m_pGif.get(), 0, 0, m_nWidth, m_nHeight, false, map.get()) != GIF_OK)
            return Fail(why, "the animation could not be encoded");
        for (int y = 0; y < m_nHeight; ++y)
            if (EGifPutLine(m_pGif.get(), pixels.data() + static_cast<std::size_t>(y) * m_nWidth, m_nWidth) !=
                GIF_OK)
                return Fail(why, "the animation could not be encoded");
    } catch (const std::bad_alloc&) {
        return Fail(why, "the animation is too large");
    }
    ++m_nFrames;
    return true;
}

bool CGifWriter::Finish(std::string& contents, std::string& why) {
    if (m_bFailed)
        return Fail(why, "the animation failed already");
    if (m_nFrames == 0)
        return Fail(why, "the animation has no frames: no step has been taken");
    int nError = 0;
    // release() keeps the deleter from closing the encoder a second time. The close must come
    // before the swap, as it appends the last byte.
    GifFileType* pGif = m_pGif.release();
    if (EGifCloseFile(pGif, &nError) != GIF_OK)
        return Fail(why, "the animation could not be encoded");
    contents.swap(m_data);
    m_data.clear();
    m_bFailed = true; // nothing more to add
    return true;
}
