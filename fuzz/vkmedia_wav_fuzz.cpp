// Feeds arbitrary bytes to the RIFF WAVE decoder, and its blocks through the
// time-stretch and the resampler with rates and speeds taken from the input.

#include "sound/Resample.h"
#include "sound/TimeStretch.h"
#include "sound/decoder/SoundDecoderWav.h"

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1 << 20))
        return 0;
    using namespace vk::sound;
    decoder::SoundDecoderWav wav;
    if (wav.open(data, static_cast<int>(size)) <= 0)
        return 0;
    // Parameters for the sample routines come from the input's last bytes.
    const std::uint8_t a = data[size - 1], b = size > 1 ? data[size - 2] : 0;
    const float speed = 0.2f + static_cast<float>(a) / 255.0f * 4.8f;
    const int rate = 4000 + b * 200;

    static std::vector<std::int16_t> out(decoder::kBlockCapacity);
    decoder::SoundBlock block;
    for (int i = 0; i < 64 && wav.decode(block) > 0; ++i) {
        const std::int16_t* samples = block.buffer->samples();
        timeStretch(out.data(), static_cast<int>(out.size()), samples, speed, std::min(block.sampleCount, 4096),
                    block.channelCode);
        if (block.channelCode == decoder::kChannelStereo)
            resample(samples, std::min(block.sampleCount, 4096), wav.getSampleRate(), rate, out.data(),
                     static_cast<int>(out.size()));
    }
    wav.seek(static_cast<float>(a) / 16.0f);
    wav.decode(block);
    wav.close();
    return 0;
}
