// The sound reader (libsndfile through our stream) and the checks a picture's file
// passes before Qt decodes it, on any bytes: a sound read is at most the bound, its
// pairs lie in the 256 by 256 area and give their samples back; a refusal says why.
// Bitmaps and Netpbm maps are decoded too.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>

#include "experiment/decoders/SoundDecoder.h"
#include "experiment/files/SignalSource.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string_view head = std::string_view(bytes).substr(0, SignalSource::kHeadBytes);
    const SignalSource::Kind kind = SignalSource::KindOf(head);
    std::istringstream whole(bytes);
    (void)SignalSource::LooksWhole(whole);

    constexpr std::uint64_t kMaxSamples = 1 << 16;
    std::istringstream in(bytes);
    SoundDecoder::Sound sound;
    std::string error;
    if (SoundDecoder::ReadSound(in, kMaxSamples, sound, error)) {
        if (sound.samples.size() > kMaxSamples || sound.nRate < 1 || !error.empty())
            std::abort();
    } else if (error.empty()) {
        std::abort();
    }
    if (kind == SignalSource::Kind::Image) {
        // Bitmaps and Netpbm maps decode here: every pair a level's middle, or a refusal that says why.
        std::istringstream image(bytes);
        const SignalSource::Result r = SignalSource::Read(kind, "fuzz.bmp", image, kMaxSamples / 2);
        if (r.bOk != r.message.empty())
            std::abort();
        for (const FPoint& p : r.points)
            if (p.x - std::floor(p.x) != 0.5f || p.y - std::floor(p.y) != 0.5f || p.x > 256 || p.y > 256)
                std::abort();
        return 0;
    }
    if (kind != SignalSource::Kind::Sound)
        return 0;
    std::istringstream again(bytes);
    const SignalSource::Result r = SignalSource::Read(kind, "fuzz.wav", again, kMaxSamples / 2);
    if (r.bOk != r.message.empty() || (r.bOk && r.points.size() < 2))
        std::abort();
    for (std::size_t j = 0; j < r.points.size(); ++j) {
        const FPoint& p = r.points[j];
        if (!(p.x > 0 && p.x < 256 && p.y > 0 && p.y < 256))
            std::abort();
        if (SignalSource::LevelAt(kind, p.x) != sound.samples[2 * j] ||
            SignalSource::LevelAt(kind, p.y) != sound.samples[2 * j + 1])
            std::abort();
    }
    return 0;
}
