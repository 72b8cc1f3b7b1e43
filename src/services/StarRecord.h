#pragma once
// The saved-game record of the credited star total: plain functions over bytes that
// take anything without failing.
#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace bs {

inline constexpr uint8_t kStarRecordVersion = 1;
inline constexpr uint8_t kStarRecordMarker = 0x41;  // 'A'
inline constexpr size_t kStarRecordLength = 6;

// Version, marker, then the total as a little-endian 32-bit float.
std::array<uint8_t, kStarRecordLength> EncodeStarRecord(float total);

struct StarRecord {
    uint8_t version = 0;
    float total = 0;
};
enum class StarRecordError { None, Length, Marker, Version };
struct StarRecordDecoded {
    std::optional<StarRecord> record;
    StarRecordError error = StarRecordError::None;
};
// The total may come back as any float, NaN and infinities included: the merge judges it.
StarRecordDecoded DecodeStarRecord(std::span<const uint8_t> bytes);

}  // namespace bs
