// Sounds where there is no libsndfile (the WebAssembly build): refused, saying why.
#include "experiment/decoders/SoundDecoder.h"

namespace SoundDecoder {

bool ReadSound(std::istream& /*in*/, std::uint64_t /*nMaxSamples*/, Sound& /*sound*/, std::string& error) {
    error = "sounds cannot be read in this build (it has no libsndfile)";
    return false;
}

bool WriteSound(const std::vector<std::int16_t>& /*samples*/, std::int32_t /*nRate*/, std::string& bytes,
                std::string& error) {
    bytes.clear();
    error = "sounds cannot be written in this build (it has no libsndfile)";
    return false;
}

} // namespace SoundDecoder
