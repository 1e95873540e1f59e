/*
 * Maps one range of a Range header onto an inclusive byte span of a file of known size, or nothing
 * where it covers no byte.
 */
#include "byterange.h"

#include <algorithm>

namespace updateserver {

std::optional<ByteRange> satisfiableRange(std::int64_t first, std::int64_t last, std::uint64_t size)
{
    if (size == 0)
        return std::nullopt;
    if (first < 0 && last < 0)
        return ByteRange{0, size - 1};
    if (first < 0) { // the last `last` bytes
        if (last == 0)
            return std::nullopt;
        // A suffix longer than the file yields all of it: the last 500 of 200 bytes is 0..199.
        const std::uint64_t suffix = std::min<std::uint64_t>(std::uint64_t(last), size);
        return ByteRange{size - suffix, size - 1};
    }
    if (std::uint64_t(first) >= size || (last >= 0 && last < first))
        return std::nullopt;
    const std::uint64_t end = last < 0 ? size - 1 : std::min<std::uint64_t>(std::uint64_t(last), size - 1);
    return ByteRange{std::uint64_t(first), end};
}

} // namespace updateserver
