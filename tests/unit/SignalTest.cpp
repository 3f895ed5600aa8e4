// Images and sounds as data, without Qt: the pairs of samples and where they lie,
// the levels taken back, the files known by their first bytes, WAV read and
// refused, the rebuilding against the error's search written out here, and the
// stored form of a signal's experiment.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "experiment/decoders/ImageFiles.h"
#include "experiment/decoders/SoundDecoder.h"
#include "experiment/files/ExperimentFile.h"
#include "experiment/files/SignalRebuild.h"
#include "experiment/files/SignalSource.h"
#include "experiment/lobuDoc.h"
#include "framework/Archive.h"

namespace {

using SignalSource::Kind;
// Headers hold zero bytes: the literals keep their whole length.
using namespace std::string_literals;

// Sweeps the colour cube against integer arithmetic, which has no rounding of its own, then pins
// single colours. Blue goes in steps of 3 to keep the sweep short; 255 is still reached, since 255
// = 85 x 3.
TEST(SignalTest, LumaIsTheNearestWholeLevelWithHalvesRoundedUp) {
    // Each colour's luma times 1000 lies within half a level of the weighted sum,
    // above it on a tie.
    int nHalves = 0;
    for (int r = 0; r < 256; ++r)
        for (int g = 0; g < 256; ++g)
            for (int b = 0; b < 256; b += 3) {
                const int sum = 299 * r + 587 * g + 114 * b;
                // Pure red gives sum 76245 and level 76, so diff is 76000 - 76245 = -245. A value
                // of -500 would be a half rounded down, which is why that end of the range is
                // refused while +500 is allowed.
                const int diff = 1000 * SignalSource::Luma(r, g, b) - sum;
                if (diff <= -500 || diff > 500)
                    FAIL() << r << "," << g << "," << b << " gives " << int(SignalSource::Luma(r, g, b));
                nHalves += diff == 500;
            }
    // Shows that the sweep met real ties; without one, the rule for halves would have passed
    // untested.
    EXPECT_GT(nHalves, 0);
    EXPECT_EQ(SignalSource::Luma(255, 0, 0), 76);  // 76.245
    EXPECT_EQ(SignalSource::Luma(0, 255, 0), 150); // 149.685
    EXPECT_EQ(SignalSource::Luma(0, 0, 255), 29);  // 29.07
    EXPECT_EQ(SignalSource::Luma(0, 0, 75), 9);    // 8.55
    EXPECT_EQ(SignalSource::Luma(0, 5, 0), 3);     // 2.935
    EXPECT_EQ(SignalSource::Luma(5, 0, 0), 1);     // 1.495
    EXPECT_EQ(SignalSource::Luma(0, 0, 25), 3);    // 2.85
    EXPECT_EQ(SignalSource::Luma(1, 0, 0), 0);     // 0.299
    EXPECT_EQ(SignalSource::Luma(0, 1, 0), 1);     // 0.587
    EXPECT_EQ(SignalSource::Luma(1, 1, 3), 1);     // 1.228
    EXPECT_EQ(SignalSource::Luma(0, 0, 125), 14);  // 14.25
    // 250 is no multiple of 3, so the sweep above does not reach this tie.
    EXPECT_EQ(SignalSource::Luma(0, 0, 250), 29);  // 28.5: a half, rounded up
    // The weights 299, 587 and 114 add up to 1000, so a grey colour must come back as its own
    // level.
    for (int v = 0; v < 256; ++v)
        EXPECT_EQ(SignalSource::Luma(v, v, v), v);
}

// A pair is two neighbours of one row, each level moved up by 0.5 to the middle of its unit:
// levels 0 and 1 become (0.5, 1.5). With an odd width the last column is skipped before the next
// row starts, so 4 is not paired with 10.
TEST(SignalTest, ImagePairsAreHorizontalNeighboursInTheMiddleOfTheirLevels) {
    // 5 by 3: the fifth column is left out.
    const std::uint8_t grey[] = {0, 1, 2, 3, 4, 10, 20, 30, 40, 50, 255, 254, 7, 7, 9};
    std::vector<FPoint> points;
    SignalSource::ImagePairs(grey, 5, 3, points);
    const float expected[][2] = {{0.5f, 1.5f},   {2.5f, 3.5f},     {10.5f, 20.5f},
                                 {30.5f, 40.5f}, {255.5f, 254.5f}, {7.5f, 7.5f}};
    // Stops here on a wrong count, since the loop below indexes the expected table by the number
    // of points.
    ASSERT_EQ(points.size(), std::size(expected));
    for (std::size_t i = 0; i < points.size(); ++i) {
        EXPECT_EQ(points[i].x, expected[i][0]) << i;
        EXPECT_EQ(points[i].y, expected[i][1]) << i;
        EXPECT_EQ(points[i].nCentroid, 0);
    }
    // One column: no pair.
    SignalSource::ImagePairs(grey, 1, 3, points);
    // The vector still held six points before this call, so an empty one shows that the output is
    // replaced and not added to.
    EXPECT_TRUE(points.empty());
}

// Sample s lies at (s + 32768.5) / 256, which spreads the 65536 values over 0 to 256 in the middle
// of their steps: -32768 gives 0.5 / 256 = 0.001953125 and 32767 gives 65535.5 / 256 =
// 255.998046875.
TEST(SignalTest, SoundPairsTakeEverySampleValueToItsOwnPlaceAndBack) {
    const std::int16_t samples[] = {-32768, 32767, 0, -1, 1234};
    std::vector<FPoint> points;
    SignalSource::SoundPairs(samples, std::size(samples), points);
    ASSERT_EQ(points.size(), 2u); // the odd last sample left out
    EXPECT_EQ(points[0].x, 0.001953125f);
    EXPECT_EQ(points[0].y, 255.998046875f);
    EXPECT_EQ(points[1].x, 128.001953125f);
    EXPECT_EQ(points[1].y, 127.998046875f);
    // Goes through the whole 16-bit range. The counter is an int, as a 16-bit one could not pass
    // 32767 to end the loop.
    for (int s = -32768; s <= 32767; ++s) {
        const std::int16_t pair[2] = {static_cast<std::int16_t>(s), 0};
        SignalSource::SoundPairs(pair, 2, points);
        // Exact: (s + 32768.5) / 256 has 17 significant bits.
        ASSERT_EQ(static_cast<double>(points[0].x), (s + 32768.5) / 256) << s;
        // Taking the level back must undo the mapping without loss; a coordinate rounded to a
        // neighbouring step would show here as a sample off by one.
        ASSERT_EQ(SignalSource::LevelAt(Kind::Sound, points[0].x), s);
    }
}

TEST(SignalTest, LevelsAreTheUnitsThatHoldTheCoordinatesClamped) {
    struct Row {
        Kind kind;
        double coordinate;
        std::int32_t level;
    };
    const double nan = std::nan("");
    for (const Row& r :
         {Row{Kind::Image, 0.5, 0}, Row{Kind::Image, 17.999, 17}, Row{Kind::Image, 18.0, 18},
          Row{Kind::Image, 255.5, 255}, Row{Kind::Image, 256.0, 255}, Row{Kind::Image, 1e30, 255},
          Row{Kind::Image, -0.01, 0}, Row{Kind::Image, -1e30, 0}, Row{Kind::Image, nan, 0},
          Row{Kind::Sound, 128.0, 0}, Row{Kind::Sound, 127.999, -1}, Row{Kind::Sound, -3, -32768},
          Row{Kind::Sound, 300, 32767}, Row{Kind::Sound, nan, 0}})
        EXPECT_EQ(SignalSource::LevelAt(r.kind, r.coordinate), r.level) << r.coordinate;
}

// Low byte first, as WAV and BMP store their numbers: 300 is 0x012C and gives 2C 01. The masks
// also make negative samples come out right, -2 as FE FF.
std::string Le16(int v) {
    return {static_cast<char>(v & 255), static_cast<char>((v >> 8) & 255)};
}
// The low half goes first, so 1000 gives E8 03 00 00. The parameter is unsigned, so a negative
// height passed through a cast keeps its two's complement bits.
std::string Le32(std::uint32_t v) {
    return Le16(static_cast<int>(v & 0xFFFF)) + Le16(static_cast<int>(v >> 16));
}

// A PCM WAV as its bytes: channels, bits, rate, the sample bytes.
std::string Wav(int nChannels, int nBits, int nRate, const std::string& data, int nExtraRiff = 0) {
    // The bytes of one sample across the channels: 2 channels of 16 bits make 4, and at a rate of
    // 22050 the byte rate in the header is then 88200.
    const int nBlock = nChannels * nBits / 8;
    std::string fmt =
        Le16(1) + Le16(nChannels) + Le32(nRate) + Le32(nRate * nBlock) + Le16(nBlock) + Le16(nBits);
    // The layout is fixed, and tests below patch it by position: the format chunk's name is at
    // byte 12, the data chunk's size at 40, and the samples start at 44.
    std::string body = "WAVE" + std::string("fmt ") + Le32(16) + fmt + "data" +
                       Le32(static_cast<std::uint32_t>(data.size())) + data;
    // The RIFF size counts what follows the first eight bytes, so it covers "WAVE" and the chunks
    // but not itself.
    return "RIFF" + Le32(static_cast<std::uint32_t>(body.size() + nExtraRiff)) + body;
}

// The kind comes from the content alone; no file name is passed. Several rows are texts that
// merely begin like a picture, such as a table whose first column is named BM or P5, and these
// must stay ordinary data.
TEST(SignalTest, FilesAreKnownByTheirFirstBytes) {
    struct Row {
        std::string head;
        Kind kind;
    };
    // The 14 bytes of a bitmap's file header. The four bytes that a row adds are the length of the
    // header after it, which tells a real bitmap from a text that starts with BM.
    const std::string bmpHeader = std::string("BM") + Le32(1000) + Le32(0) + Le32(54);
    for (const Row& r : {
             Row{"\x89PNG\r\n\x1a\n\0\0\0\rIHDR"s, Kind::Image},
             Row{"\xff\xd8\xff\xe0\0\x10JFIF"s, Kind::Image},
             Row{"GIF87a\1\0\1\0"s, Kind::Image},
             Row{"GIF89a\1\0\1\0"s, Kind::Image},
             Row{bmpHeader + Le32(40), Kind::Image},
             Row{bmpHeader + Le32(124), Kind::Image},
             Row{bmpHeader + Le32(41), Kind::None}, // no bitmap header is 41 bytes long
             Row{"BM,x\n1,2\n3,4\n5,6\n", Kind::None},
             Row{"P5\n3 2\n255\n", Kind::Image},
             Row{"P6 3 2 255\n", Kind::Image},
             Row{"P2\n# grey\n", Kind::Image},
             Row{"P3\t3 2 255\n", Kind::Image},
             Row{"P4\n3 2\n", Kind::None}, // a bitmap of black and white: not grey levels
             Row{"P5,x\n", Kind::None},
             Row{Wav(1, 16, 8000, "").substr(0, 16), Kind::Sound},
             Row{"RIFF\0\0\0\0AVI LIST"s, Kind::None},
             Row{"1,2\n3,4\n", Kind::None},
             Row{"# lobu experiment 3\n", Kind::None},
             Row{"", Kind::None},
         })
        EXPECT_EQ(SignalSource::KindOf(r.head), r.kind) << r.head;
}

// Checks the test for cut files on small files built by hand. A JPEG or GIF has to be walked
// through its parts: looking for an end marker anywhere, or at the last byte alone, would misjudge
// the thumbnail row, the rows with bytes after the end, and the row with a trailer put after a
// cut.
TEST(SignalTest, AnImageCutShortIsToldByHowItsFormatEnds) {
    struct Row {
        const char* name;
        std::string bytes;
        bool bWhole;
    };
    // A JPEG's segments, a scan whose data holds a stuffed zero and a restart, its end.
    const std::string start = "\xff\xd8\xff\xe0"s + "\x00\x04\x4a\x46"s;
    // The length 00 04 counts its own two bytes, so two more belong to the header and the coded
    // data starts at 12. FF 00 and FF D0 inside that data must not be taken for the end of the
    // scan.
    const std::string scan = "\xff\xda\x00\x04\x01\x02"s + "\x12\xff\x00\x34\xff\xd0\x56"s;
    const std::string jpeg = start + scan + "\xff\xd9"s;
    // A thumbnail's end marker inside a segment ends nothing.
    const std::string thumbnail = "\xff\xd8\xff\xe1\x00\x06\xff\xd9\x00\x00"s + scan.substr(0, 7);
    // A GIF of one pixel: screen, two colours, one frame of one sub-block, trailer.
    const std::string gif = "GIF89a\x01\x00\x01\x00\x80\x00\x00"s + "\0\0\0\xff\xff\xff"s +
                            "\x2c\0\0\0\0\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;"s;
    // The cut GIF keeps 25 bytes: 13 of signature and screen, 6 of colours and 6 of the frame's
    // 10-byte descriptor, so the added semicolon falls inside the descriptor and is no trailer.
    // The PNG row is a bare signature and still counts as whole, so a PNG's end is not judged
    // here.
    for (const Row& r :
         {Row{"a JPEG", jpeg, true}, Row{"a JPEG and 2 KiB after it", jpeg + std::string(2048, 'x'), true},
          Row{"a JPEG without its end", start + scan, false},
          Row{"a JPEG cut in a segment", start.substr(0, 6), false},
          Row{"a JPEG cut after a thumbnail", thumbnail, false}, Row{"a GIF", gif, true},
          Row{"a GIF and zeros", gif + std::string(5, '\0'), true},
          Row{"a GIF cut in its frame, a trailer after", gif.substr(0, 25) + ";", false},
          Row{"a GIF without its trailer", gif.substr(0, gif.size() - 1), false},
          Row{"a PNG", "\x89PNG\r\n\x1a\n", true}}) {
        std::istringstream in(r.bytes);
        EXPECT_EQ(SignalSource::LooksWhole(in), r.bWhole) << r.name;
        // The stream has to be back at its start for the decoder that reads it next. tellg gives
        // -1 on a stream left in failure, so 0 also shows that running into the end was cleared.
        EXPECT_EQ(in.tellg(), 0) << r.name;
    }
}

// A bitmap as its bytes: the header of nInfo bytes (12: OS/2's), the palette's
// colours, the pixel data; nOffset and nColours where they are to be wrong.
struct Bmp {
    // The members' order matters: the tests fill this struct by position, from the header length
    // to the planes.
    std::uint32_t nInfo = 40;
    // A negative height means that the top row is stored first; a positive one, that the bottom
    // row is.
    std::int32_t nWidth = 0, nHeight = 0;
    int nBits = 24;
    // In the rows below, 0 is plain pixels, 1 is runs of 8-bit pixels, 2 is runs of 4-bit pixels
    // and 3 is pixels split by masks.
    std::uint32_t nCompression = 0;
    // Palette colours are written 0xRRGGBB. Stored low byte first they become blue, green, red and
    // a zero, the order the file wants.
    std::vector<std::uint32_t> palette, masks;
    std::string pixels;
    // -1 means that the right value is worked out from the parts; zero or more is written as it
    // stands, which is how a test makes a header that contradicts its content.
    std::int64_t nOffset = -1, nColours = -1;
    int nPlanes = 1;
    std::string Bytes() const {
        std::string info;
        // The 12-byte header has 16-bit sizes and ends after the depth: it has no field for
        // compression or for the number of colours.
        if (nInfo == 12) {
            info = Le32(12) + Le16(nWidth) + Le16(nHeight) + Le16(nPlanes) + Le16(nBits);
        } else {
            info = Le32(nInfo) + Le32(static_cast<std::uint32_t>(nWidth)) +
                   Le32(static_cast<std::uint32_t>(nHeight)) + Le16(nPlanes) + Le16(nBits) +
                   Le32(nCompression) + Le32(0) + Le32(0) + Le32(0) +
                   Le32(static_cast<std::uint32_t>(
                       nColours >= 0 ? nColours : static_cast<std::int64_t>(palette.size()))) +
                   Le32(0);
            // The fields above fill 40 bytes, so this changes nothing for a 40-byte header and
            // adds 84 zero bytes for one of 124.
            info.resize(nInfo, '\0');
            // A longer header holds the masks itself, from byte 40 on. After a 40-byte header they
            // follow as extra bytes, and since they are added to info, the pixel offset below
            // counts them: with three masks it is 14 + 52 = 66.
            for (std::size_t i = 0; i < masks.size(); ++i) {
                if (nInfo > 40)
                    info.replace(40 + 4 * i, 4, Le32(masks[i]));
                else
                    info += Le32(masks[i]);
            }
        }
        std::string colours;
        // The 12-byte header goes with colours of three bytes, the others with four, so the fourth
        // byte is cut off for it.
        for (std::uint32_t c : palette)
            colours += nInfo == 12 ? Le32(c).substr(0, 3) : Le32(c);
        // The pixels come after the 14-byte file header, the info header and the colours. Eight
        // colours give 14 + 40 + 32 = 86, or 14 + 12 + 24 = 50 with the short header.
        const auto nAt =
            static_cast<std::uint32_t>(nOffset >= 0 ? nOffset : 14 + info.size() + colours.size());
        return "BM" + Le32(static_cast<std::uint32_t>(nAt + pixels.size())) + Le32(0) + Le32(nAt) + info +
               colours + pixels;
    }
};

SignalSource::Result ReadImage(const std::string& bytes) {
    std::istringstream in(bytes);
    return SignalSource::Read(Kind::Image, "a.bmp", in, 1000);
}

// The grey levels a decoder gives, row by row; none when it refuses.
std::vector<int> Decoded(const std::string& bytes) {
    std::istringstream in(bytes);
    SignalSource::GreyImage image;
    std::string error;
    // Calls the decoders directly, so the levels are seen before they are paired. What is not a
    // bitmap is taken for Netpbm, so other formats come back as an empty list.
    const bool bOk = ImageFiles::IsBitmap(bytes) ? ImageFiles::DecodeBitmap(in, 1000, image, error)
                                                 : ImageFiles::DecodeNetpbm(in, 1000, image, error);
    return bOk ? std::vector<int>(image.grey.begin(), image.grey.end()) : std::vector<int>{};
}

// The grey levels of an image's pairs, row by row.
std::vector<int> LevelsOf(const SignalSource::Result& r) {
    std::vector<int> levels;
    // x is the left pixel and y the right one, so taking them in turn restores the order along the
    // row. A last odd column is missing from the result, as it is in no pair.
    for (const FPoint& p : r.points)
        for (float v : {p.x, p.y})
            levels.push_back(SignalSource::LevelAt(Kind::Image, v));
    return levels;
}

// The same eight pixels are stored in ten ways and must give one list of levels, so a mistake in
// row order, padding, palette or runs shows as a difference from it. Red gives 76 and blue of 75
// gives 9, as in the luma test.
TEST(SignalTest, BitmapsOfEveryDepthAndOrderGiveTheirPixels) {
    // 4 by 2, the top row first: grey levels and one colour.
    const std::vector<int> want = {0, 255, 76, 9, 100, 50, 29, 200};
    // As 24-bit rows, bottom-up: blue, green, red.
    const std::string bottom = "\x64\x64\x64\x32\x32\x32\xff\x00\x00\xc8\xc8\xc8"s;
    // Four pixels of three bytes make 12, a multiple of four, so these rows need no padding.
    const std::string top = "\x00\x00\x00\xff\xff\xff\x00\x00\xff\x4b\x00\x00"s;
    // The same with a palette: black, white, red, 75 blue, 100, 50, 255 blue, 200.
    const std::vector<std::uint32_t> palette = {0,        0xffffff, 0xff0000, 0x4b,
                                                0x646464, 0x323232, 0xff,     0xc8c8c8};
    // Packs 5 bits each of red, green and blue with the top bit unused: (31, 0, 0) is 0x7C00,
    // stored as 00 7C.
    auto px16 = [](int r, int g, int b) { return Le16((r << 10) | (g << 5) | b); };
    struct Row {
        const char* name;
        Bmp bmp;
    };
    // In the 4-bit row, 45 67 holds four pixels and two zero bytes fill the row up to four. In the
    // runs, 00 04 announces four pixels given one by one, 00 00 ends a row and 00 01 ends the
    // picture; other pairs are a length and a colour. With 4 bits, 02 23 is two pixels that
    // alternate, 2 and then 3.
    for (const Row& r : {
             Row{"24 bits", {40, 4, 2, 24, 0, {}, {}, bottom + top}},
             Row{"24 bits from the top", {40, 4, -2, 24, 0, {}, {}, top + bottom}},
             Row{"24 bits, a 124-byte header", {124, 4, 2, 24, 0, {}, {}, bottom + top}},
             Row{"OS/2, 24 bits", {12, 4, 2, 24, 0, {}, {}, bottom + top}},
             Row{"8 bits", {40, 4, 2, 8, 0, palette, {}, "\x04\x05\x06\x07\x00\x01\x02\x03"s}},
             Row{"OS/2, 8 bits", {12, 4, 2, 8, 0, palette, {}, "\x04\x05\x06\x07\x00\x01\x02\x03"s}},
             Row{"4 bits", {40, 4, 2, 4, 0, palette, {}, "\x45\x67\0\0\x01\x23\0\0"s}},
             Row{"8 bits in runs",
                 {40,
                  4,
                  2,
                  8,
                  1,
                  palette,
                  {},
                  "\x00\x04\x04\x05\x06\x07\x00\x00\x01\x00\x01\x01\x01\x02\x01\x03\x00\x01"s}},
             Row{"4 bits in runs",
                 {40, 4, 2, 4, 2, palette, {}, "\x00\x04\x45\x67\x00\x00\x02\x01\x02\x23\x00\x01"s}},
             Row{"32 bits",
                 {40,
                  4,
                  2,
                  32,
                  0,
                  {},
                  {},
                  "\x64\x64\x64\x00\x32\x32\x32\x00\xff\x00\x00\x00\xc8\xc8\xc8\x00"s
                  "\x00\x00\x00\x00\xff\xff\xff\x00\x00\x00\xff\x00\x4b\x00\x00\x00"s}},
         }) {
        const SignalSource::Result got = ReadImage(r.bmp.Bytes());
        ASSERT_TRUE(got.bOk) << r.name << ": " << got.message;
        EXPECT_EQ(got.signal.nWidth, 4) << r.name;
        EXPECT_EQ(got.signal.nHeight, 2) << r.name;
        EXPECT_EQ(LevelsOf(got), want) << r.name;
    }
    // 5, 6 and 5 bits to the nearest of 256: 31 is 255, 16 of 31 is 132 (131.6), 32 of 63
    // is 130 (129.5, up), their luma 131; 1 of 31 is 8 (8.2).
    const Bmp rgb565{
        40, 2, 1, 16, 3, {}, {0xf800, 0x07e0, 0x001f}, Le16(0xffff) + Le16((16 << 11) | (16 << 6) | 16)};
    // The second pixel's green is written 16 << 6, which is 32 in the 6-bit field that starts at
    // bit 5. Its colour becomes (132, 130, 132), and 299 x 132 + 587 x 130 + 114 x 132 = 130826
    // gives 131.
    EXPECT_EQ(Decoded(rgb565.Bytes()), (std::vector<int>{255, 131}));
    // With no compression and no masks, 16 bits are read as 5, 5 and 5. Full red widens to 255
    // first and then gives the usual 76.
    const Bmp rgb555{40, 2, 1, 16, 0, {}, {}, px16(1, 1, 1) + px16(31, 0, 0)};
    EXPECT_EQ(Decoded(rgb555.Bytes()), (std::vector<int>{8, 76}));
}

// Each row breaks one thing and expects a refusal whose message names that kind of damage, so a
// file refused for another reason fails the test too.
TEST(SignalTest, DamagedBitmapsAreRefusedNeverReadFromWhatTheFileLacks) {
    const std::string rows = std::string(12, 'x') + std::string(12, 'y');
    const std::vector<std::uint32_t> two = {0, 0xffffff};
    // Both rows are complete here, four pixels of colour 1 and four of colour 0; what is missing
    // is the closing 00 01.
    std::string noEnd = Bmp{40, 4, 2, 8, 1, {0, 0xffffff}, {}, "\x04\x01\x00\x00\x04\x00"s}.Bytes();
    // Keeps the 54 header bytes and 6 of the 24 pixel bytes.
    std::string halfAndNoSize = Bmp{40, 4, 2, 24, 0, {}, {}, rows}.Bytes().substr(0, 60);
    // The file size is stored at byte 2. With it set to zero, the cut has to be noticed from the
    // pixels themselves.
    halfAndNoSize.replace(2, 4, Le32(0));
    struct Row {
        const char* name;
        std::string bytes;
        const char* says;
    };
    // The numbers after the pixels are the offset, the colour count and the planes. Offset 30 lies
    // inside the 54 header bytes. Offset 58 lies inside the palette, which runs from 54 to 62 with
    // two colours. Three colours are more than the two that one bit can choose between. The mask
    // 0xf00f has a gap, so its bits form no single number.
    for (const Row& r : {
             Row{"cut in half, no file size", halfAndNoSize, "cut short"},
             Row{"pixels past its end", Bmp{40, 4, 2, 24, 0, {}, {}, rows, 5000}.Bytes(), "do not agree"},
             Row{"pixels inside its header", Bmp{40, 4, 2, 24, 0, {}, {}, rows, 30}.Bytes(), "do not agree"},
             Row{"runs without their end", noEnd, "cut short"},
             Row{"a run's colour past the palette", Bmp{40, 4, 2, 8, 1, two, {}, "\x04\x02\x00\x01"s}.Bytes(),
                 "palette lacks"},
             Row{"a pixel past the palette", Bmp{40, 4, 1, 8, 0, two, {}, "\x00\x01\x05\x00"s}.Bytes(),
                 "palette lacks"},
             Row{"more colours than the depth", Bmp{40, 4, 1, 1, 0, two, {}, "\0\0\0\0"s, -1, 3}.Bytes(),
                 "do not agree"},
             Row{"a palette past the pixels' start", Bmp{40, 4, 1, 8, 0, two, {}, "\0\0\0\0"s, 58}.Bytes(),
                 "do not agree"},
             Row{"no planes", Bmp{40, 4, 2, 24, 0, {}, {}, rows, -1, -1, 0}.Bytes(), "do not agree"},
             Row{"no width", Bmp{40, 0, 2, 24, 0, {}, {}, rows}.Bytes(), "do not agree"},
             Row{"runs from the top", Bmp{40, 4, -2, 8, 1, two, {}, "\x00\x01"s}.Bytes(), "do not agree"},
             Row{"a mask in two runs",
                 Bmp{40, 2, 1, 16, 3, {}, {0xf00f, 0x07e0, 0x001f}, "\0\0\0\0"s}.Bytes(), "do not agree"},
             Row{"runs of 24 bits", Bmp{40, 4, 2, 24, 1, {}, {}, rows}.Bytes(), "does not read"},
             Row{"a header cut short", Bmp{40, 4, 2, 24, 0, {}, {}, ""}.Bytes().substr(0, 30),
                 "do not agree"},
         }) {
        const SignalSource::Result got = ReadImage(r.bytes);
        EXPECT_FALSE(got.bOk) << r.name;
        EXPECT_NE(got.message.find(r.says), std::string::npos) << r.name << ": " << got.message;
    }
}

// Samples are scaled by 255 / maximum and rounded with halves up, in the binary and the text forms
// alike. Colours are scaled before the luma is taken: 65535 red becomes 255 and then 76, and 257
// of 65535 becomes 1.
TEST(SignalTest, NetpbmLevelsOfEveryMaximumGoToTheNearestOf256) {
    // High byte first, the opposite of Le16, as Netpbm stores samples whose maximum is above 255.
    auto be16 = [](int v) { return std::string{static_cast<char>(v >> 8), static_cast<char>(v & 255)}; };
    struct Row {
        const char* name;
        std::string bytes;
        std::vector<int> levels;
    };
    for (const Row& r : {
             // 58310 x 255 / 65535 = 226.9; 89 x 255 / 100 = 226.95; 2 x 255 / 4 = 127.5, up.
             Row{"16 bits", "P5\n2 1\n65535\n"s + be16(58310) + be16(65535), {227, 255}},
             Row{"maximum 100", "P5 2 1 100\n\x59\x00"s, {227, 0}},
             Row{"maximum 4, as text", "P2\n# a comment\n2 1\n4\n2 4\n", {128, 255}},
             Row{"8 bits", "P5\n2 1\n255\n\x07\xfe"s, {7, 254}},
             Row{"colour of 16 bits",
                 "P6\n2 1\n65535\n"s + be16(65535) + be16(0) + be16(0) + be16(257) + be16(257) + be16(257),
                 {76, 1}},
             Row{"colour as text", "P3 2 1 255 0 0 250 9 9 9\n", {29, 9}},
         }) {
        EXPECT_EQ(Decoded(r.bytes), r.levels) << r.name;
    }
    // These go through Read and not the decoder alone, since the message is what is checked; their
    // level lists stay empty. Byte 0x65 is 101, one above the stated maximum of 100, and the first
    // row has three of its four samples.
    for (const Row& r : {Row{"cut short", "P5\n2 2\n255\n\x01\x02\x03"s, {}},
                         Row{"a sample above the maximum", "P5\n2 1\n100\n\x01\x65"s, {}},
                         Row{"a word among the samples", "P2\n2 1\n255\n1 x\n", {}},
                         Row{"no maximum", "P5\n2 1\n\n", {}}, Row{"a maximum of 0", "P2 2 1 0 0 0\n", {}},
                         Row{"a maximum past 16 bits", "P2 2 1 65536 0 0\n", {}}}) {
        std::istringstream in(r.bytes);
        const SignalSource::Result got = SignalSource::Read(Kind::Image, "a.pgm", in, 1000);
        EXPECT_FALSE(got.bOk) << r.name;
        EXPECT_NE(got.message.find("damaged"), std::string::npos) << r.name << ": " << got.message;
    }
}

TEST(SignalTest, ASoundIsItsFirstChannelInSixteenBits) {
    // Stereo, 16 bit: the left samples.
    std::string data;
    // Left and right samples alternate, so the first channel is every second value from the start:
    // -32768, 32767, 0, 1000 and -1000.
    for (int s : {-32768, 5, 32767, -7, 0, 9, 1000, 11, -1000, 13})
        data += Le16(s);
    std::istringstream stereo(Wav(2, 16, 22050, data));
    SoundDecoder::Sound sound;
    std::string error;
    ASSERT_TRUE(SoundDecoder::ReadSound(stereo, 100, sound, error)) << error;
    EXPECT_EQ(sound.nRate, 22050);
    EXPECT_EQ(sound.samples, (std::vector<std::int16_t>{-32768, 32767, 0, 1000, -1000}));
    // Mono, 8 bit unsigned: 128 is silence, each step 256.
    std::istringstream mono(Wav(1, 8, 8000, std::string("\x00\x80\xff\x81", 4)));
    ASSERT_TRUE(SoundDecoder::ReadSound(mono, 100, sound, error)) << error;
    // An 8-bit sample v becomes (v - 128) x 256, so FF gives 127 x 256 = 32512, not quite the
    // 16-bit maximum. The same sound object served the stereo file before, so its old samples must
    // be gone.
    EXPECT_EQ(sound.samples, (std::vector<std::int16_t>{-32768, 0, 32512, 256}));
    // The pairs of that file.
    std::istringstream again(Wav(1, 8, 8000, std::string("\x00\x80\xff\x81\x10", 5)));
    const SignalSource::Result r = SignalSource::Read(Kind::Sound, "a.wav", again, 100);
    ASSERT_TRUE(r.bOk) << r.message;
    EXPECT_EQ(r.signal.kind, Kind::Sound);
    EXPECT_EQ(r.signal.nRate, 8000);
    // Five samples make two pairs, and the fifth is left over. The second pair starts with the
    // third sample, 32512, which is checked below.
    ASSERT_EQ(r.points.size(), 2u);
    EXPECT_EQ(r.points[1].x, (32512 + 32768.5f) / 256);
}

// Tells apart the ways in which a sound can be unusable by the message each gives. The whole file
// is 44 header bytes and 200 bytes of data, 100 samples.
TEST(SignalTest, DamagedCutAndUnsupportedSoundsAreRefused) {
    std::string data;
    for (int i = 0; i < 100; ++i)
        data += Le16(i * 300);
    const std::string whole = Wav(1, 16, 8000, data);
    struct Row {
        const char* name;
        std::string bytes;
        std::uint64_t nMax;
        const char* says;
    };
    // Renames the format chunk at byte 12, so the file is sound in size but lacks the chunk that
    // describes its samples.
    std::string noFormat = whole;
    noFormat.replace(12, 4, "fmX ");
    // The RIFF size right, the data chunk's wrong.
    std::string bigData = whole, hugeData = whole;
    // The data chunk now claims 2000 bytes where 200 follow. As the RIFF size still agrees with
    // the file, the reader must report a wrong chunk and not a file cut short.
    bigData.replace(40, 4, Le32(2000));
    hugeData.replace(40, 4, Le32(2000000000));
    // The 24-bit row gets 198 bytes, 66 whole samples, so its depth is the one thing wrong with
    // it. The bound counts samples: 99 is one too few for this file.
    for (const Row& r : {
             Row{"cut short", whole.substr(0, whole.size() - 31), 1000, "cut short"},
             Row{"header only", whole.substr(0, 44), 1000, "cut short"},
             Row{"no format chunk", noFormat, 1000, "not a sound"},
             Row{"24 bit", Wav(1, 24, 8000, data.substr(0, 198)), 1000, "only 8 or 16 bit"},
             Row{"too long for the bound", whole, 99, "memory bound"},
             Row{"riff of nothing", "RIFF\4\0\0\0WAVE"s, 1000, "not a sound"},
             Row{"data chunk ten times the file", bigData, 1000, "data chunk gives more"},
             Row{"data chunk of 2 GB", hugeData, 1000, "data chunk gives more"},
         }) {
        std::istringstream in(r.bytes);
        SoundDecoder::Sound sound;
        std::string error;
        EXPECT_FALSE(SoundDecoder::ReadSound(in, r.nMax, sound, error)) << r.name;
        EXPECT_NE(error.find(r.says), std::string::npos) << r.name << ": " << error;
    }
    // One sample: no pair.
    std::istringstream one(Wav(1, 16, 8000, Le16(5) + Le16(6) + Le16(7)));
    // Three samples make the pair of 5 and 6 and leave 7 over. A single pair is still refused
    // here, with a message that asks for at least two.
    const SignalSource::Result r = SignalSource::Read(Kind::Sound, "one.wav", one, 100);
    EXPECT_FALSE(r.bOk);
    EXPECT_NE(r.message.find("at least two"), std::string::npos) << r.message;
}

// Writes samples across nearly the whole range, from -32768 to 4999 x 13 - 32768 = 32219, so both
// signs and both bytes of a sample are exercised on the way out and back.
TEST(SignalTest, AWrittenSoundReadsBackSampleForSample) {
    std::vector<std::int16_t> samples;
    for (int i = 0; i < 5000; ++i)
        samples.push_back(static_cast<std::int16_t>(i * 13 - 32768));
    std::string bytes, error;
    ASSERT_TRUE(SoundDecoder::WriteSound(samples, 11025, bytes, error)) << error;
    std::istringstream in(bytes);
    SoundDecoder::Sound sound;
    ASSERT_TRUE(SoundDecoder::ReadSound(in, 1 << 20, sound, error)) << error;
    EXPECT_EQ(sound.nRate, 11025);
    EXPECT_EQ(sound.samples, samples);
}

// The document reads a sound from the stream it is given, as the framework opened
// it: the name only names it (here, one that holds nothing).
TEST(SignalTest, ADocumentReadsASoundFromTheStreamItIsGiven) {
    std::vector<std::int16_t> samples;
    // From i = 544 on the value passes 32767 and the cast wraps it round, so the sound jumps to
    // -32768. That does no harm: the file and the expected pairs are made from the same samples.
    for (int i = 0; i < 600; ++i)
        samples.push_back(static_cast<std::int16_t>(i * 97 - 20000));
    std::string bytes, error;
    ASSERT_TRUE(SoundDecoder::WriteSound(samples, 8000, bytes, error)) << error;
    std::istringstream in(bytes);
    // The path leads nowhere, so a document that opened it again by name would get no samples from
    // it.
    CArchive ar(in, "/nonexistent/tune.wav");
    CLobuDoc doc;
    doc.Serialize(ar);
    std::vector<FPoint> want;
    // The expected points come from the samples directly, without the WAV step between, and are
    // compared exactly: writing and reading must not change a bit.
    SignalSource::SoundPairs(samples.data(), samples.size(), want);
    ASSERT_EQ(doc.m_pPoints.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i)
        ASSERT_TRUE(doc.m_pPoints[i].x == want[i].x && doc.m_pPoints[i].y == want[i].y) << i;
    EXPECT_EQ(doc.m_signal.nRate, 8000);
}

TEST(SignalTest, AnImageWithoutADecoderIsRefusedAndNamesWhy) {
    // A PNG needs a decoder from outside, while the bitmaps and Netpbm files above are read
    // without setting one. Clearing it first makes the result independent of what was set earlier.
    SignalSource::SetImageDecoder(nullptr);
    std::istringstream in("\x89PNG\r\n\x1a\n");
    const SignalSource::Result r = SignalSource::Read(Kind::Image, "a.png", in, 100);
    EXPECT_FALSE(r.bOk);
    EXPECT_NE(r.message.find("reads no images"), std::string::npos) << r.message;
}

// The error's search written out: the least double-precision distance, the first
// entry that reaches it.
std::int32_t NearestAsWritten(const std::vector<FPoint>& book, const FPoint& p) {
    // The limit is part of the search: an entry at this distance or farther is not taken, and with
    // no nearer one the result is -1.
    double best = 100000.0;
    std::int32_t k = -1;
    for (std::size_t i = 0; i < book.size(); ++i) {
        const double dx = double(p.x) - double(book[i].x), dy = double(p.y) - double(book[i].y);
        const double d = std::sqrt(dx * dx + dy * dy);
        // The strict comparison makes the first of equally near entries win. An entry whose
        // distance is NaN compares false and is passed over.
        if (d < best) {
            best = d;
            k = static_cast<std::int32_t>(i);
        }
    }
    return k;
}

// A fitted picture's pairs lie anywhere, many to a level's unit: over 65536 of them
// (where each position's search is kept) every pair is still coded by its own search.
TEST(SignalTest, AFittedPicturesManyPairsAreEachCodedByTheirOwnSearch) {
    // A fixed seed repeats the generator's numbers. It is printed so that a failure can be traced
    // to its data, though the distribution's values may differ between standard libraries.
    const std::uint32_t nSeed = 2028;
    std::cout << "seed " << nSeed << "\n";
    std::mt19937 rng(nSeed);
    std::uniform_real_distribution<float> where(0.0f, 200.0f);
    // 66000 is what the picture below must have, 600 / 2 pairs in each of 220 rows, and it is just
    // above 65536.
    std::vector<FPoint> points(66000), book(16);
    for (FPoint& p : points)
        p = FPoint{where(rng), where(rng), 0};
    for (FPoint& e : book)
        e = FPoint{where(rng), where(rng), 0};
    SignalSource::Signal signal;
    signal.kind = Kind::Image;
    signal.nWidth = 600;
    signal.nHeight = 220;
    const std::vector<std::int32_t> codes = SignalRebuild::Code(signal, points, book.data(), 16);
    ASSERT_EQ(codes.size(), points.size());
    // Counts the mismatches and does not stop at the first, so a failure tells whether a few pairs
    // or most of them went wrong.
    std::size_t nWrong = 0;
    for (std::size_t j = 0; j < points.size(); ++j)
        nWrong += codes[j] != NearestAsWritten(book, points[j]);
    EXPECT_EQ(nWrong, 0u);
}

// Compares the codes with the plain search and, in the same loop, builds the squared error by
// hand, so the rebuilding's figures are checked against numbers that it had no part in.
TEST(SignalTest, RebuildingCodesEachPairByTheErrorsSearchAndMeasuresThePsnr) {
    const std::uint32_t nSeed = 2027;
    std::cout << "seed " << nSeed << "\n";
    std::mt19937 rng(nSeed);
    // 601 by 300: more pairs than positions, so that the positions are searched once.
    const int nWidth = 601, nHeight = 300;
    std::vector<std::uint8_t> grey(static_cast<std::size_t>(nWidth) * nHeight);
    // Six pixels in seven have levels from 100 to 139, close to the codebook's entries; the
    // seventh may have any level. Many pairs therefore repeat and compete for near entries, while
    // some lie far away.
    for (std::size_t i = 0; i < grey.size(); ++i)
        grey[i] = static_cast<std::uint8_t>(i % 7 == 0 ? rng() % 256 : 100 + rng() % 40);
    std::vector<FPoint> points;
    SignalSource::ImagePairs(grey.data(), nWidth, nHeight, points);
    // Entries on lattice positions and halves, so that many pairs lie at the same
    // distance from two of them; a copy of an entry; one far off.
    std::vector<FPoint> book;
    // Odd entries get half a unit in x. The braces evaluate their values from left to right, so
    // the random numbers go to x and then y in a fixed order.
    for (int i = 0; i < 40; ++i)
        book.push_back({static_cast<float>(90 + rng() % 60) + (i % 2 ? 0.5f : 0.0f),
                        static_cast<float>(90 + rng() % 60), 0});
    // This copy of entry 3 is entry 40. A pair nearest to both must be coded 3, as the lower index
    // wins.
    book.push_back(book[3]);
    book.push_back({-50.25f, 300.75f, 0});
    // Its distance from any pair is far above the search's limit of 100000, so no pair may be
    // given this code.
    book.push_back({1e30f, 5, 0});
    const SignalSource::Signal signal{Kind::Image, nWidth, nHeight, 0};
    const std::vector<std::int32_t> codes =
        SignalRebuild::Code(signal, points, book.data(), static_cast<std::int32_t>(book.size()));
    ASSERT_EQ(codes.size(), points.size());
    double noise = 0;
    std::size_t nTies = 0;
    for (std::size_t j = 0; j < points.size(); ++j) {
        const std::int32_t k = NearestAsWritten(book, points[j]);
        ASSERT_EQ(codes[j], k) << "pair " << j;
        // Looks at later entries alone, because k is already the first that reaches the least
        // distance.
        for (std::size_t i = static_cast<std::size_t>(k) + 1; i < book.size(); ++i)
            nTies += std::hypot(double(points[j].x) - book[i].x, double(points[j].y) - book[i].y) ==
                     std::hypot(double(points[j].x) - book[k].x, double(points[j].y) - book[k].y);
        // Turns a pair's number into its place in the picture, 300 pairs to a row: pair 301 is row
        // 1, column 2. The row is then stepped by the full 601, which skips the unpaired last
        // column.
        const std::size_t r = j / (nWidth / 2), c = 2 * (j % (nWidth / 2));
        for (int e = 0; e < 2; ++e) {
            const float coordinate = e == 0 ? book[k].x : book[k].y;
            // An entry outside the range is drawn at the nearer end: x = -50.25 becomes level 0
            // and y = 300.75 becomes 255.
            const int level = static_cast<int>(std::clamp(std::floor(coordinate), 0.0f, 255.0f));
            const double diff = grey[r * nWidth + c + e] - level;
            noise += diff * diff;
        }
    }
    // Requires that ties were common in this data, or the agreement above would say little about
    // which of two equal entries is taken.
    EXPECT_GT(nTies, 1000u);
    SignalRebuild::Rebuilt rebuilt;
    ASSERT_TRUE(SignalRebuild::Rebuild(signal, points, book.data(), static_cast<std::int32_t>(book.size()),
                                       {}, rebuilt));
    EXPECT_EQ(rebuilt.nWidth, 600);
    EXPECT_EQ(rebuilt.nHeight, 300);
    ASSERT_EQ(rebuilt.original.size(), 600u * 300u);
    // The rebuilt picture is 600 wide and the source 601, so the index is split into row and
    // column: i = 600 is row 1, column 0, which is grey[601].
    for (std::size_t i = 0; i < rebuilt.original.size(); ++i)
        ASSERT_EQ(rebuilt.original[i], grey[i / 600 * nWidth + i % 600]) << i;
    const double mse = noise / (600.0 * 300.0);
    EXPECT_DOUBLE_EQ(rebuilt.dMse, mse);
    // The PSNR sets the highest level, 255, squared against the mean squared error over the 180000
    // levels that lie in pairs.
    EXPECT_DOUBLE_EQ(rebuilt.dDecibels, 10 * std::log10(255.0 * 255 / mse));
    // Without a codebook there is nothing to rebuild.
    EXPECT_FALSE(SignalRebuild::Rebuild(signal, points, book.data(), 0, {}, rebuilt));
}

TEST(SignalTest, AFittedSignalIsTakenBackThroughItsFit) {
    // Levels 10, 20 / 30, 40 mapped by scale 0.5 and offsets 3, -2.
    const DataFit::Mapping fit{0.5, 3.0, -2.0};
    // Puts data values where the fit puts them: (10.5, 20.5) becomes (8.25, 8.25) and (30.5, 40.5)
    // becomes (18.25, 18.25). The search runs on these mapped places, and levels are read after
    // mapping back.
    auto map = [&](float a, float b) {
        return FPoint{static_cast<float>(a * 0.5 + 3.0), static_cast<float>(b * 0.5 - 2.0), 0};
    };
    const std::vector<FPoint> points = {map(10.5f, 20.5f), map(30.5f, 40.5f)};
    // An entry between the pairs, at data (20.9, 31.2); and one at the first pair.
    const std::vector<FPoint> book = {map(20.9f, 31.2f), points[0]};
    SignalRebuild::Rebuilt rebuilt;
    const SignalSource::Signal signal{Kind::Image, 4, 1, 0};
    ASSERT_TRUE(SignalRebuild::Rebuild(signal, points, book.data(), 2, fit, rebuilt));
    EXPECT_EQ(rebuilt.original, (std::vector<std::int32_t>{10, 20, 30, 40}));
    // The first pair lies on the second entry and returns unchanged. The second pair is nearer to
    // the first entry, which maps back to (20.9, 31.2) and so to levels 20 and 31. The differences
    // are 10 and 9, hence 100 + 81 over four levels.
    EXPECT_EQ(rebuilt.rebuilt, (std::vector<std::int32_t>{10, 20, 20, 31}));
    EXPECT_DOUBLE_EQ(rebuilt.dMse, (100.0 + 81.0) / 4);
    // A sound's SNR: the power of the samples over the power of the differences.
    const std::int16_t samples[] = {1000, -2000, 3000, 0};
    std::vector<FPoint> pairs;
    SignalSource::SoundPairs(samples, 4, pairs);
    // The second entry is the first pair moved by 1.0 in x, which is 256 sample steps, so 1000
    // comes back as 1256. The second pair has an exact entry.
    const std::vector<FPoint> two = {pairs[1], {pairs[0].x + 1.0f, pairs[0].y, 0}};
    ASSERT_TRUE(SignalRebuild::Rebuild({Kind::Sound, 0, 0, 8000}, pairs, two.data(), 2, {}, rebuilt));
    EXPECT_EQ(rebuilt.rebuilt, (std::vector<std::int32_t>{1256, -2000, 3000, 0}));
    // The one difference is 256, so the ratio of the sums is 14e6 / 65536, about 23.3 decibels.
    // Both sums run over the same four samples, so the count cancels out.
    EXPECT_DOUBLE_EQ(rebuilt.dDecibels, 10 * std::log10((1e6 + 4e6 + 9e6) / (256.0 * 256.0)));
}

// Follows the signal's line through writing and reading for an image and a sound. Both use the
// same four pairs, as the line and not the points is what differs between them.
TEST(SignalTest, ASignalsExperimentIsStoredAsVersionThreeAndReadBack) {
    CTestHosts hosts;
    for (const SignalSource::Signal& signal :
         {SignalSource::Signal{Kind::Image, 5, 2, 0}, SignalSource::Signal{Kind::Sound, 0, 0, 44100}}) {
        CLobuDoc doc;
        doc.m_nWidth = doc.m_nHeight = 256;
        const std::uint8_t grey[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
        std::vector<FPoint> points;
        SignalSource::ImagePairs(grey, 5, 2, points);
        doc.TakePoints(points, signal);
        // Two steps give the experiment some progress to store besides its points.
        doc.OnNextStep();
        doc.OnNextStep();
        std::ostringstream out;
        ExperimentFile::Write(doc, GetRandomState(), out);
        const std::string text = out.str();
        EXPECT_TRUE(text.starts_with("# lobu experiment 3\n")) << text.substr(0, 40);
        EXPECT_NE(
            text.find(signal.kind == Kind::Image ? "\n# signal image 5 2\n" : "\n# signal sound 44100\n"),
            std::string::npos);
        // An experiment without a fit has no fit line, and reading it back must leave the fit
        // unset, as checked further down.
        EXPECT_EQ(text.find("# fit"), std::string::npos);
        std::istringstream in(text);
        ExperimentFile::Stored st;
        ASSERT_EQ(ExperimentFile::Read(in, 1000, st).kind, ExperimentFile::ReadKind::Ok);
        EXPECT_EQ(st.signal.kind, signal.kind);
        EXPECT_EQ(st.signal.nWidth, signal.nWidth);
        EXPECT_EQ(st.signal.nHeight, signal.nHeight);
        EXPECT_EQ(st.signal.nRate, signal.nRate);
        EXPECT_FALSE(st.fit);
        // With a fit, both lines.
        doc.m_fit = DataFit::Mapping{2.0, 1.0, 0.5};
        std::ostringstream fitted;
        ExperimentFile::Write(doc, GetRandomState(), fitted);
        std::istringstream in2(fitted.str());
        ASSERT_EQ(ExperimentFile::Read(in2, 1000, st).kind, ExperimentFile::ReadKind::Ok);
        ASSERT_TRUE(st.fit);
        // The same Stored object is read into again, so the fit must come from this second file,
        // since the first reading left none.
        EXPECT_EQ(st.fit->dScale, 2.0);
        EXPECT_EQ(st.signal.kind, signal.kind);
        // The same experiment without a signal is written as before.
        doc.m_signal = {};
        std::ostringstream plain;
        ExperimentFile::Write(doc, GetRandomState(), plain);
        // The fit set above is still there, so a fit alone does not need version 3; the signal's
        // line does.
        EXPECT_TRUE(plain.str().starts_with("# lobu experiment 2\n"));
    }
}

// Replaces the signal's line in a good file, so the rest stays valid and the refusal can be put
// down to that line. The message and the line number are both checked.
TEST(SignalTest, ADamagedSignalLineIsRefusedWithItsLine) {
    CTestHosts hosts;
    CLobuDoc doc;
    doc.m_nWidth = doc.m_nHeight = 256;
    const std::uint8_t grey[] = {1, 2, 3, 4, 5, 6, 7, 8};
    std::vector<FPoint> points;
    SignalSource::ImagePairs(grey, 4, 2, points);
    doc.TakePoints(points, {Kind::Image, 4, 2, 0});
    doc.OnNextStep();
    std::ostringstream out;
    ExperimentFile::Write(doc, GetRandomState(), out);
    const std::string text = out.str();
    const std::string line = "# signal image 4 2";
    // Stops here if the line is absent: the replacement below would otherwise be asked to start at
    // npos, and replace throws for that.
    ASSERT_NE(text.find(line), std::string::npos);
    struct Row {
        std::string replacement;
        const char* says;
    };
    // The stored experiment has four pairs, while 6 by 2 and 4 by 3 would both give six. A width
    // of 1 makes no pair at all, although 1 x 8 has the right number of levels. The last rows have
    // a sound rate of 0, an unknown word, a missing height and a different line in its place.
    for (const Row& r :
         {Row{"# signal image 6 2", "has not the 4 pairs"}, Row{"# signal image 4 3", "has not the"},
          Row{"# signal image 1 8", "from 2 to"}, Row{"# signal sound 0", "from 1 to"},
          Row{"# signal tone 5", "expected '# signal image"}, Row{"# signal image 4", "expected"},
          Row{"# codebook 1 2", "expected '# signal'"}}) {
        std::string damaged = text;
        damaged.replace(damaged.find(line), line.size(), r.replacement);
        std::istringstream in(damaged);
        ExperimentFile::Stored st;
        const ExperimentFile::Result res = ExperimentFile::Read(in, 1000, st);
        EXPECT_EQ(res.kind, ExperimentFile::ReadKind::Refused) << r.replacement;
        EXPECT_EQ(res.nLine, 12) << r.replacement;
        EXPECT_NE(res.message.find(r.says), std::string::npos) << r.replacement << ": " << res.message;
    }
}

} // namespace
