// The job's image as the host reads it: a piece at a time, so that a host
// need not hold a whole device's image (136 MB) beside the devices.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace sim {

class ImageSource {
public:
    virtual ~ImageSource() = default;
    virtual std::uint64_t Size() const = 0;
    // Copies the `n` bytes at `offset` to `to`; offset + n is at most Size().
    virtual void Read(std::uint64_t offset, std::uint8_t* to, std::size_t n) const = 0;
};

// An image held in memory by its owner, read in place.
class ImageBytes final : public ImageSource {
public:
    ImageBytes() = default;
    explicit ImageBytes(const std::vector<std::uint8_t>& bytes) : m_bytes(&bytes) {}
    std::uint64_t Size() const override { return m_bytes ? m_bytes->size() : 0; }
    void Read(std::uint64_t offset, std::uint8_t* to, std::size_t n) const override
    {
        if (n) std::memcpy(to, m_bytes->data() + offset, n);
    }
    const std::vector<std::uint8_t>* Bytes() const { return m_bytes; }

private:
    const std::vector<std::uint8_t>* m_bytes = nullptr;
};

}  // namespace sim
