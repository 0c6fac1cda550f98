#pragma once

namespace atk {

// One end of a 16-bit audio stream.
class AudioIO
{
public:
    virtual ~AudioIO() = default;
    virtual int read(void* dst, int bytes)
    {
        (void)dst;
        (void)bytes;
        return 0;
    }
    virtual int write(const void* src, int bytes)
    {
        (void)src;
        (void)bytes;
        return 0;
    }
};

} // namespace atk
