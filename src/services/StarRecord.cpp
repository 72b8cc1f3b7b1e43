/*
 * Packs a star total into a fixed six-byte record and unpacks it again, refusing a record by
 * length, then marker, then version.
 */
#include "services/StarRecord.h"

#include <bit>

namespace bs {

std::array<uint8_t, kStarRecordLength> EncodeStarRecord(float total) {
    const uint32_t bits = std::bit_cast<uint32_t>(total);
    return {kStarRecordVersion, kStarRecordMarker,
            static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8),
            static_cast<uint8_t>(bits >> 16), static_cast<uint8_t>(bits >> 24)};
}

StarRecordDecoded DecodeStarRecord(std::span<const uint8_t> bytes) {
    // The length first, so a short record is never read past its end.
    if (bytes.size() != kStarRecordLength) return {std::nullopt, StarRecordError::Length};
    if (bytes[1] != kStarRecordMarker) return {std::nullopt, StarRecordError::Marker};
    if (bytes[0] != kStarRecordVersion) return {std::nullopt, StarRecordError::Version};
    // Each byte is widened to unsigned before its shift, so a high bit in the last byte cannot
    // overflow a signed int. The bytes 00 00 80 3F give 1.0.
    const uint32_t bits = uint32_t{bytes[2]} | uint32_t{bytes[3]} << 8 | uint32_t{bytes[4]} << 16 |
                          uint32_t{bytes[5]} << 24;
    return {StarRecord{bytes[0], std::bit_cast<float>(bits)}, StarRecordError::None};
}

}  // namespace bs
