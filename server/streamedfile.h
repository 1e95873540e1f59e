#pragma once
// A package file as the server sends it: opened once per request, read in chunks at any offset,
// never whole.

#include "result.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace updateserver {

class StreamedFile {
public:
    // Opens a regular file for reading; a FIFO or device is refused without blocking on it.
    static Result<std::shared_ptr<StreamedFile>> open(const QString &path);
    ~StreamedFile();
    StreamedFile(const StreamedFile &) = delete;
    StreamedFile &operator=(const StreamedFile &) = delete;

    // The size when it was opened.
    std::uint64_t size() const { return size_; }

    // Reads up to `length` bytes at `offset`; the number read, 0 past the end, -1 on error.
    std::int64_t readAt(std::uint64_t offset, char *buffer, std::size_t length) const;

private:
    StreamedFile(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
    int fd_;
    std::uint64_t size_;
};

} // namespace updateserver
