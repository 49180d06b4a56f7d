// Readers of stored multi-byte values: the same answer on any processor.
#include <gtest/gtest.h>

#include "core/byte_order.h"

namespace {

TEST(ByteOrder, ReadsEachOrderWhateverTheTopBit) {
    struct read_case {
        uint8_t bytes[4];
        uint16_t le16, be16;
        uint32_t le32, be32;
    };
    const read_case cases[] = {
        {{0x01, 0x02, 0x03, 0x04}, 0x0201, 0x0102, 0x04030201u, 0x01020304u},
        {{0x80, 0x00, 0x00, 0x00}, 0x0080, 0x8000, 0x00000080u, 0x80000000u},
        {{0x00, 0xC0, 0x00, 0x00}, 0xC000, 0x00C0, 0x0000C000u, 0x00C00000u},  // 192 in the ball's order
        {{0xFF, 0xFE, 0x7F, 0x80}, 0xFEFF, 0xFFFE, 0x807FFEFFu, 0xFFFE7F80u},
    };
    for (const read_case& c : cases) {
        EXPECT_EQ(read_le16(c.bytes), c.le16);
        EXPECT_EQ(read_be16(c.bytes), c.be16);
        EXPECT_EQ(read_le32(c.bytes), c.le32);
        EXPECT_EQ(read_be32(c.bytes), c.be32);
    }
    // A stored 16-bit value at an odd address reads the same.
    const uint8_t odd[3] = {0xAA, 0x34, 0x92};
    EXPECT_EQ(read_le16(odd + 1), 0x9234);
    EXPECT_EQ(read_be16(odd + 1), 0x3492);
}

}  // namespace
