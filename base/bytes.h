// Little-endian reading and writing on byte buffers. Every binary file of the
// system goes through these; no packed struct is ever cast over file bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

inline uint16_t GetU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline int16_t GetS16(const uint8_t* p) { return static_cast<int16_t>(GetU16(p)); }
inline uint32_t GetU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline int32_t GetS32(const uint8_t* p) { return static_cast<int32_t>(GetU32(p)); }

inline void PutU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void PutU32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

// A bounds-checked cursor over a byte buffer: a read past the end fails
// (ok() turns false) and yields zeros instead of touching memory.
class ByteReader {
 public:
  ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  explicit ByteReader(const std::vector<uint8_t>& v) : ByteReader(v.data(), v.size()) {}

  bool ok() const { return ok_; }
  size_t pos() const { return pos_; }
  size_t size() const { return size_; }
  size_t left() const { return size_ - pos_; }
  const uint8_t* here() const { return data_ + pos_; }

  bool has(size_t n) const { return ok_ && n <= size_ - pos_; }
  bool seek(size_t at) {
    if (at > size_) return ok_ = false;
    pos_ = at;
    return ok_;
  }
  bool skip(size_t n) {
    if (!has(n)) return ok_ = false;
    pos_ += n;
    return true;
  }
  uint8_t u8() { return has(1) ? data_[pos_++] : fail<uint8_t>(1); }
  uint16_t u16() { return has(2) ? (pos_ += 2, GetU16(data_ + pos_ - 2)) : fail<uint16_t>(2); }
  int16_t s16() { return static_cast<int16_t>(u16()); }
  uint32_t u32() { return has(4) ? (pos_ += 4, GetU32(data_ + pos_ - 4)) : fail<uint32_t>(4); }
  int32_t s32() { return static_cast<int32_t>(u32()); }
  bool bytes(void* out, size_t n) {
    if (!has(n)) {
      std::memset(out, 0, n);
      return ok_ = false;
    }
    std::memcpy(out, data_ + pos_, n);
    pos_ += n;
    return true;
  }
  // A fixed-size name field: the text up to the first NUL within n bytes.
  std::string name(size_t n) {
    if (!has(n)) {
      ok_ = false;
      return {};
    }
    const char* s = reinterpret_cast<const char*>(data_ + pos_);
    pos_ += n;
    return std::string(s, strnlen(s, n));
  }

 private:
  template <typename T>
  T fail(size_t) {
    ok_ = false;
    pos_ = size_;
    return T{};
  }
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
  bool ok_ = true;
};

// Appends little-endian values to a growing buffer.
class ByteWriter {
 public:
  std::vector<uint8_t>& buffer() { return buf_; }
  const std::vector<uint8_t>& buffer() const { return buf_; }
  size_t size() const { return buf_.size(); }
  void u8(uint8_t v) { buf_.push_back(v); }
  void u16(uint16_t v) {
    u8(static_cast<uint8_t>(v));
    u8(static_cast<uint8_t>(v >> 8));
  }
  void u32(uint32_t v) {
    u16(static_cast<uint16_t>(v));
    u16(static_cast<uint16_t>(v >> 16));
  }
  void s16(int16_t v) { u16(static_cast<uint16_t>(v)); }
  void s32(int32_t v) { u32(static_cast<uint32_t>(v)); }
  void bytes(const void* p, size_t n) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    buf_.insert(buf_.end(), b, b + n);
  }
  // A fixed-size NUL-padded name field; the text is cut to n - 1 characters.
  void name(const std::string& s, size_t n) {
    size_t k = s.size() < n ? s.size() : (n ? n - 1 : 0);
    bytes(s.data(), k);
    buf_.insert(buf_.end(), n - k, 0);
  }
  void patchU32(size_t at, uint32_t v) { PutU32(buf_.data() + at, v); }

 private:
  std::vector<uint8_t> buf_;
};
