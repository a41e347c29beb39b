#pragma once

// Byte-level reading and writing of resource files. Every multi-byte value
// is little-endian and composed byte by byte; every read from a file is
// checked against its end.

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "ui/resource/records.h"
#include "ui/resource/result.h"

namespace endplate::uir {

// A cursor over the bytes of a whole file.
class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::size_t position() const { return pos_; }
    std::size_t size() const { return bytes_.size(); }
    std::size_t remaining() const { return bytes_.size() - pos_; }
    std::span<const std::uint8_t> bytes() const { return bytes_; }

    Status seek(std::uint64_t offset) {
        if (offset > bytes_.size()) {
            ReadFault f = past_the_end(offset);
            f.problem = "lies past the end of the file";
            return f;
        }
        pos_ = static_cast<std::size_t>(offset);
        return Done{};
    }
    Status skip(std::uint64_t count) {
        if (count > remaining()) return past_the_end(pos_);
        pos_ += static_cast<std::size_t>(count);
        return Done{};
    }
    Result<std::uint8_t> u8() {
        if (remaining() < 1) return past_the_end(pos_);
        return bytes_[pos_++];
    }
    Result<std::uint16_t> u16() {
        if (remaining() < 2) return past_the_end(pos_);
        std::uint16_t v = static_cast<std::uint16_t>(bytes_[pos_] | (bytes_[pos_ + 1] << 8));
        pos_ += 2;
        return v;
    }
    Result<std::uint32_t> u32() {
        if (remaining() < 4) return past_the_end(pos_);
        std::uint32_t v = std::uint32_t(bytes_[pos_]) | (std::uint32_t(bytes_[pos_ + 1]) << 8) |
                          (std::uint32_t(bytes_[pos_ + 2]) << 16) | (std::uint32_t(bytes_[pos_ + 3]) << 24);
        pos_ += 4;
        return v;
    }
    // The next `count` bytes, which must all be in the file.
    Result<std::span<const std::uint8_t>> take(std::size_t count) {
        if (count > remaining()) return past_the_end(pos_);
        auto s = bytes_.subspan(pos_, count);
        pos_ += count;
        return s;
    }
    // A record stored with `file_size` bytes and held with `memory_size`
    // bytes: the part the file does not supply is zero.
    Result<std::vector<std::uint8_t>> record(std::size_t file_size, std::size_t memory_size) {
        assert(file_size <= memory_size);
        UIR_TRY(stored, take(file_size));
        std::vector<std::uint8_t> buffer(memory_size, 0);
        std::memcpy(buffer.data(), stored.data(), stored.size());
        return buffer;
    }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
};

// Growing output, little-endian: a whole file, or one record encoded at its
// full in-memory size.
class ByteWriter {
public:
    std::size_t position() const { return bytes_.size(); }
    void u8(std::uint8_t v) { bytes_.push_back(v); }
    void u16(std::uint16_t v) {
        u8(static_cast<std::uint8_t>(v));
        u8(static_cast<std::uint8_t>(v >> 8));
    }
    void u32(std::uint32_t v) {
        u16(static_cast<std::uint16_t>(v));
        u16(static_cast<std::uint16_t>(v >> 16));
    }
    void u64(std::uint64_t v) {
        u32(static_cast<std::uint32_t>(v));
        u32(static_cast<std::uint32_t>(v >> 32));
    }
    void zeros(std::size_t n) { bytes_.insert(bytes_.end(), n, 0); }
    void bytes(std::span<const std::uint8_t> b) { bytes_.insert(bytes_.end(), b.begin(), b.end()); }
    // Overwrites four bytes written before.
    void patch_u32(std::size_t at, std::uint32_t v) {
        assert(at + 4 <= bytes_.size());
        for (int i = 0; i < 4; ++i) bytes_[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
    }
    std::vector<std::uint8_t>& data() { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
};

// Decoding of one record held in memory at its full size: the record's
// bytes are known to be present, so these reads cannot fail.
class RecordIn {
public:
    explicit RecordIn(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::size_t position() const { return pos_; }

    std::uint8_t u8() {
        assert(pos_ + 1 <= bytes_.size());
        return bytes_[pos_++];
    }
    std::uint16_t u16() {
        assert(pos_ + 2 <= bytes_.size());
        std::uint16_t v = static_cast<std::uint16_t>(bytes_[pos_] | (bytes_[pos_ + 1] << 8));
        pos_ += 2;
        return v;
    }
    std::uint32_t u32() {
        std::uint32_t lo = u16();
        std::uint32_t hi = u16();
        return lo | (hi << 16);
    }
    std::uint64_t u64() {
        std::uint64_t lo = u32();
        std::uint64_t hi = u32();
        return lo | (hi << 32);
    }
    void skip(std::size_t n) {
        assert(pos_ + n <= bytes_.size());
        pos_ += n;
    }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
};

}  // namespace endplate::uir
