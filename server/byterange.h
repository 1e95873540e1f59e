#pragma once
// The part of a package a Range request asks for.

#include <cstdint>
#include <optional>

namespace updateserver {

struct ByteRange {
    std::uint64_t first = 0;
    std::uint64_t last = 0; // inclusive
    std::uint64_t length() const { return last - first + 1; }
};

// The bytes that one range of a "Range: bytes=..." header asks for in a file of `size` bytes, or
// nothing when it asks for none of them (416). `first` or `last` is -1 where the header leaves it
// out: "-500" is the last 500 bytes, "9500-" everything from byte 9500 on. A last byte past the end
// stands for the end.
std::optional<ByteRange> satisfiableRange(std::int64_t first, std::int64_t last, std::uint64_t size);

} // namespace updateserver
