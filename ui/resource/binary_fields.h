/*
 * Reads and writes records field by field through two classes with the same set of calls, so that
 * one list of fields can be walked in either direction. No call carries an offset: each one moves
 * the cursor or appends bytes, so the order of calls is the stored layout, and a change on one
 * side needs its match on the other. Field names, passed first, have no effect here. Texts take up
 * four placeholder bytes in the record; their characters are not moved by these classes.
 */
#pragma once

// Visitors that move the fields of record_fields.h between a record and its
// stored bytes.

#include <array>
#include <cstring>

#include "ui/resource/byte_io.h"
#include "ui/resource/record_fields.h"

namespace endplate::uir {

// Does no checks of its own: the RecordIn must hold the whole record, since its reads only assert
// that the bytes are there. It keeps a reference, so the cursor must outlive it.
class BinaryFieldsIn {
public:
    explicit BinaryFieldsIn(RecordIn& in) : in_(in) {}

    void u8(const char*, std::uint8_t& v) { v = in_.u8(); }
    void u16(const char*, std::uint16_t& v) { v = in_.u16(); }
    void s16(const char*, std::int16_t& v) { v = static_cast<std::int16_t>(in_.u16()); }
    void u32(const char*, std::uint32_t& v) { v = in_.u32(); }
    void f64(const char*, double& v) {
        // The bits are put together low byte first and then copied, which gives the stored double
        // without an aliasing cast.
        std::uint64_t bits = in_.u64();
        std::memcpy(&v, &bits, 8);
    }
    void colour(const char* n, ColourWord& v) { u16(n, v); }
    void data_type(const char*, DataType& v) { v = static_cast<DataType>(in_.u16()); }
    void control_type(const char* n, std::uint16_t& v) { u16(n, v); }
    void flags8(const char* n, std::uint8_t& v, const FlagSet&) { u8(n, v); }
    void flags16(const char* n, std::uint16_t& v, const FlagSet&) { u16(n, v); }
    void key(const char* n, std::uint16_t& v) { u16(n, v); }
    void shortcut(const char* n, std::uint16_t& v) { u16(n, v); }
    void text(const char*, BlockText& t) {
        // The four stored bytes hold no characters. The old text is dropped, and the decoder fills
        // it afterwards from the block behind the record.
        in_.skip(4);
        t.reset();
    }
    void pointer() { in_.skip(4); }
    void slot(const char*, ValueSlot& s, DataType type, SlotText kind) {
        // The bytes are consumed before the type is looked at, so the next field starts at the
        // right place in both cases.
        for (auto& b : s.bytes) b = in_.u8();
        s.text.reset();
        // A String slot filled from a block holds a pointer in the file.
        if (kind == SlotText::FromBlock && type == DataType::String) s.bytes = {};
    }
    void rect(const char*, Rect16& r) {
        r.left = static_cast<std::int16_t>(in_.u16());
        r.top = static_cast<std::int16_t>(in_.u16());
        r.right = static_cast<std::int16_t>(in_.u16());
        r.bottom = static_cast<std::int16_t>(in_.u16());
    }
    template <std::size_t N>
    void raw(const char*, std::array<std::uint8_t, N>& a) {
        for (auto& b : a) b = in_.u8();
    }
    template <class F>
    void nested(const char*, F&& f) {
        // Passing the visitor itself lets the inner fields go on at the same cursor.
        f(*this);
    }
    template <class F>
    void array(const char*, std::size_t count, F&& f) {
        for (std::size_t i = 0; i < count; ++i) f(*this, i);
    }
    template <class T>
    void stored(T& v) {
        // The width comes from the size of T, so a 2-byte enum takes two bytes; a size other than
        // 1, 2 or 4 does not compile.
        if constexpr (sizeof(T) == 1) {
            v = static_cast<T>(in_.u8());
        } else if constexpr (sizeof(T) == 2) {
            v = static_cast<T>(in_.u16());
        } else {
            static_assert(sizeof(T) == 4);
            v = static_cast<T>(in_.u32());
        }
    }

private:
    RecordIn& in_;
};

class BinaryFieldsOut {
public:
    explicit BinaryFieldsOut(ByteWriter& out) : out_(out) {}

    void u8(const char*, std::uint8_t v) { out_.u8(v); }
    void u16(const char*, std::uint16_t v) { out_.u16(v); }
    void s16(const char*, std::int16_t v) { out_.u16(static_cast<std::uint16_t>(v)); }
    void u32(const char*, std::uint32_t v) { out_.u32(v); }
    void f64(const char*, double v) {
        std::uint64_t bits;
        std::memcpy(&bits, &v, 8);
        out_.u64(bits);
    }
    void colour(const char* n, ColourWord v) { u16(n, v); }
    void data_type(const char*, DataType v) { out_.u16(static_cast<std::uint16_t>(v)); }
    void control_type(const char* n, std::uint16_t v) { u16(n, v); }
    void flags8(const char* n, std::uint8_t v, const FlagSet&) { u8(n, v); }
    void flags16(const char* n, std::uint16_t v, const FlagSet&) { u16(n, v); }
    void key(const char* n, std::uint16_t v) { u16(n, v); }
    void shortcut(const char* n, std::uint16_t v) { u16(n, v); }
    void text(const char*, const BlockText&) { out_.zeros(4); }
    void pointer() { out_.zeros(4); }
    void slot(const char*, const ValueSlot& s, DataType type, SlotText kind) {
        // A String slot would hold a pointer, which means nothing in a file, so eight zeros keep
        // the record's length instead.
        if (kind == SlotText::FromBlock && type == DataType::String) {
            out_.zeros(8);
            return;
        }
        for (auto b : s.bytes) out_.u8(b);
    }
    void rect(const char*, const Rect16& r) {
        out_.u16(static_cast<std::uint16_t>(r.left));
        out_.u16(static_cast<std::uint16_t>(r.top));
        out_.u16(static_cast<std::uint16_t>(r.right));
        out_.u16(static_cast<std::uint16_t>(r.bottom));
    }
    template <std::size_t N>
    void raw(const char*, const std::array<std::uint8_t, N>& a) {
        for (auto b : a) out_.u8(b);
    }
    template <class F>
    void nested(const char*, F&& f) {
        f(*this);
    }
    template <class F>
    void array(const char*, std::size_t count, F&& f) {
        for (std::size_t i = 0; i < count; ++i) f(*this, i);
    }
    template <class T>
    void stored(T v) {
        if constexpr (sizeof(T) == 1) {
            out_.u8(static_cast<std::uint8_t>(v));
        } else if constexpr (sizeof(T) == 2) {
            out_.u16(static_cast<std::uint16_t>(v));
        } else {
            static_assert(sizeof(T) == 4);
            out_.u32(static_cast<std::uint32_t>(v));
        }
    }

private:
    ByteWriter& out_;
};

}  // namespace endplate::uir
