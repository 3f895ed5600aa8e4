// Sounds read and written through libsndfile: the sound half of the decoders, which
// needs no Qt (lobu-run reads sounds without loading it). The image half, on Qt's
// image readers, is experiment/decoders/qt/ImageDecoder.
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace SoundDecoder {

// A sound's samples as 16-bit values: the first channel of an 8 or 16 bit PCM WAV,
// 8 bit values scaled by 256. `in` must seek. More than nMaxSamples samples are
// refused before they are read; a file shorter than its header says is refused.
struct Sound {
    std::int32_t nRate = 0;
    std::vector<std::int16_t> samples;
};
bool ReadSound(std::istream& in, std::uint64_t nMaxSamples, Sound& sound, std::string& error);
// Writes a mono 16-bit PCM WAV into bytes.
bool WriteSound(const std::vector<std::int16_t>& samples, std::int32_t nRate, std::string& bytes,
                std::string& error);

} // namespace SoundDecoder
