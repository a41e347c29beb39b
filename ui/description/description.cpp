#include "ui/description/description.h"

#include "platform/backends/keys.h"
#include "platform/drawing/cp437.h"
#include "platform/files/files.h"

#include <algorithm>
#include <climits>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <set>
#include <span>

#include "ui/resource/record_fields.h"
#include "ui/resource/regular_file.h"
#include "ui/resource/shortcut_keys.h"

namespace endplate::uir::description {

namespace {

// The reader unwinds with a DescriptionError from wherever, deep in the
// field visitors, a value is found wrong; the error never leaves this file:
// from_json returns it.
[[noreturn]] void fail(const std::string& where, const std::string& what) {
    throw DescriptionError{{}, 0, 0, where, what};
}

// A value of the description in a message: its JSON, every character
// outside ASCII escaped, cut to a short excerpt.
std::string shown(const Json& j) {
    std::string text = j.dump(-1, ' ', true, Json::error_handler_t::replace);
    if (text.size() > platform::quote_excerpt_bytes) text = text.substr(0, platform::quote_excerpt_bytes) + "...";
    return text;
}

// utf8_to_cp437 for the reader: a character the code page lacks fails.
std::string cp437_text(std::string_view text, const std::string& where) {
    std::string out;
    char32_t missing = 0;
    if (!platform::utf8_to_cp437(text, &out, &missing)) {
        if (missing == 0) fail(where, "the text is not valid UTF-8");
        char code[16];
        std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(missing));
        fail(where, std::string("the character ") + code + " has no code page 437 byte");
    }
    return out;
}

// --- Names -------------------------------------------------------------------

constexpr const char* colour_names[] = {"black",      "blue",        "green",      "cyan",
                                        "red",        "magenta",     "brown",      "light_gray",
                                        "dark_gray",  "light_blue",  "light_green", "light_cyan",
                                        "light_red",  "light_magenta", "yellow",   "white"};

// The KeyCode a key name stands for: 0 for "none" (or nothing), otherwise a
// key named as the headless scripts name it.
std::optional<std::uint16_t> key_code(const std::string& name) {
    if (name.empty() || name == "none") return 0;
    return platform::keys::key_from_name(name);
}

// --- Numbers and hex ---------------------------------------------------------

std::string hex(std::span<const std::uint8_t> bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string s;
    s.reserve(bytes.size() * 2);
    for (auto b : bytes) {
        s.push_back(digits[b >> 4]);
        s.push_back(digits[b & 15]);
    }
    return s;
}

std::vector<std::uint8_t> from_hex(const Json& j, const std::string& where) {
    if (!j.is_string()) fail(where, "expected a string of hex digits");
    const auto& s = j.get_ref<const std::string&>();
    if (s.size() % 2) fail(where, "expected an even number of hex digits");
    std::vector<std::uint8_t> out;
    out.reserve(s.size() / 2);
    auto digit = [&](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        fail(where, platform::quote(std::string_view(&c, 1)) + " is not a hex digit");
    };
    for (std::size_t i = 0; i < s.size(); i += 2) out.push_back(static_cast<std::uint8_t>(digit(s[i]) * 16 + digit(s[i + 1])));
    return out;
}

// An integer given as a JSON number or as a "0x..." string.
std::optional<long long> integer_value(const Json& j) {
    if (j.is_number_integer()) {
        if (j.is_number_unsigned() && j.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<long long>::max()))
            return std::nullopt;
        return j.get<long long>();
    }
    if (j.is_string()) {
        const auto& s = j.get_ref<const std::string&>();
        if (s.size() > 2 && s.size() <= 10 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
            long long v = 0;
            for (char c : s.substr(2)) {
                int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                        : (c >= 'a' && c <= 'f')                    ? c - 'a' + 10
                        : (c >= 'A' && c <= 'F')                    ? c - 'A' + 10
                                                                     : -1;
                if (d < 0) return std::nullopt;
                v = v * 16 + d;
            }
            return v;
        }
    }
    return std::nullopt;
}

template <class T>
T integer(const Json& j, const std::string& where) {
    const long long lo = std::numeric_limits<T>::min();
    const long long hi = std::numeric_limits<T>::max();
    auto v = integer_value(j);
    if (!v || *v < lo || *v > hi)
        fail(where, "expected an integer from " + std::to_string(lo) + " to " + std::to_string(hi) + ", got " + shown(j));
    return static_cast<T>(*v);
}

std::array<std::uint8_t, 8> raw8(const Json& j, const std::string& where) {
    auto bytes = from_hex(j, where);
    if (bytes.size() != 8) fail(where, "expected 16 hex digits");
    std::array<std::uint8_t, 8> a{};
    std::copy(bytes.begin(), bytes.end(), a.begin());
    return a;
}

double number(const Json& j, const std::string& where) {
    if (j.is_number()) return j.get<double>();
    if (j.is_object() && j.size() == 1 && j.contains("raw")) {
        auto a = raw8(j["raw"], where + "/raw");
        std::uint64_t u = 0;
        for (int i = 7; i >= 0; --i) u = (u << 8) | a[static_cast<std::size_t>(i)];
        double d;
        std::memcpy(&d, &u, 8);
        return d;
    }
    fail(where, "expected a number, got " + shown(j));
}

Json number_json(double d) {
    if (std::isfinite(d)) return d;
    std::uint64_t u;
    std::memcpy(&u, &d, 8);
    std::array<std::uint8_t, 8> a{};
    for (std::size_t i = 0; i < 8; ++i) a[i] = static_cast<std::uint8_t>(u >> (8 * i));
    return Json{{"raw", hex(a)}};
}

// A file the description names, of at most `limit` bytes: a regular file,
// so that a FIFO never blocks and a device is never read without end.
std::vector<std::uint8_t> read_binary_file(const std::filesystem::path& path, std::size_t limit,
                                           const std::string& where) {
    auto read = platform::read_regular_file(path.string(), limit);
    if (const auto* error = std::get_if<platform::FileError>(&read))
        fail(where, "cannot read " + platform::quote(path.string()) + ": " + error->reason);
    const auto& text = std::get<std::string>(read);
    return {text.begin(), text.end()};
}

// --- Flags -------------------------------------------------------------------

// A field that a description may set with true or false: one bit, or the
// separator field of menu items, whose value 1 draws a separator.
bool takes_boolean(const FlagField& f) { return f.width == 1 || f.name == item_separator.name; }

std::uint32_t flags_value(const Json& j, const FlagSet& set, const std::string& where) {
    if (!j.is_object() && !j.is_array()) return static_cast<std::uint32_t>(integer<std::uint16_t>(j, where));
    // The fields that are on when the word is left out stay on unless named.
    std::uint32_t v = set.omitted;
    auto set_field = [&](const FlagField& f, std::uint32_t value, const std::string& at) {
        if (value >= (1u << f.width)) fail(at, "out of range for " + std::string(f.name));
        v = (v & ~std::uint32_t{f.mask()}) | f.of(value);
    };
    auto field_value = [&](const FlagField& f, const Json& value, const std::string& at) -> std::uint32_t {
        if (value.is_boolean()) {
            if (!takes_boolean(f)) fail(at, "expected a number");
            return value.get<bool>() ? 1 : 0;
        }
        if (value.is_string() && !f.value_names.empty()) {
            for (std::size_t i = 0; i < f.value_names.size(); ++i)
                if (value.get_ref<const std::string&>() == f.value_names[i]) return static_cast<std::uint32_t>(i);
            fail(at, "unknown name " + shown(value));
        }
        return static_cast<std::uint32_t>(integer<std::uint16_t>(value, at));
    };
    if (j.is_object()) {
        for (auto it = j.begin(); it != j.end(); ++it) {
            const std::string at = where + "/" + it.key();
            if (it.key() == "bits") {
                v |= integer<std::uint16_t>(it.value(), at);
                continue;
            }
            const FlagField* field = nullptr;
            for (const auto& f : set.fields)
                if (it.key() == f.name) field = &f;
            if (!field) fail(at, "unknown flag");
            set_field(*field, field_value(*field, it.value(), at), at);
        }
        return v;
    }
    for (std::size_t i = 0; i < j.size(); ++i) {
        const std::string at = where + "/" + std::to_string(i);
        if (!j[i].is_string()) fail(at, "expected a flag name");
        const auto& name = j[i].get_ref<const std::string&>();
        bool found = false;
        for (const auto& f : set.fields) {
            if (name == f.name && takes_boolean(f)) {
                set_field(f, 1, at);
                found = true;
            }
            for (std::size_t e = 0; e < f.value_names.size() && !found; ++e) {
                if (name == f.value_names[e]) {
                    set_field(f, static_cast<std::uint32_t>(e), at);
                    found = true;
                }
            }
        }
        if (!found) fail(at, "unknown flag " + shown(j[i]));
    }
    return v;
}

// --- JSON to records ---------------------------------------------------------

// The fields of one JSON object as they are read; every key must be used.
class ObjectIn {
public:
    ObjectIn(const Json& j, std::string where) : j_(j), where_(std::move(where)) {
        if (!j_.is_object()) fail(where_, "expected an object");
    }
    const Json* take(const char* key) {
        used_.insert(key);
        auto it = j_.find(key);
        return it == j_.end() ? nullptr : &*it;
    }
    std::string at(const std::string& key) const { return where_ + "/" + key; }
    const std::string& where() const { return where_; }
    void done() const {
        for (auto it = j_.begin(); it != j_.end(); ++it) {
            if (it.key() == "comment" || used_.count(it.key())) continue;
            fail(at(it.key()), "unknown field");
        }
    }

private:
    const Json& j_;
    std::string where_;
    std::set<std::string> used_;
};

class JsonFieldsIn {
public:
    explicit JsonFieldsIn(ObjectIn& in) : in_(in) {}

    void u8(const char* n, std::uint8_t& v) { read_integer(n, v); }
    void u16(const char* n, std::uint16_t& v) { read_integer(n, v); }
    void s16(const char* n, std::int16_t& v) { read_integer(n, v); }
    void u32(const char* n, std::uint32_t& v) { read_integer(n, v); }
    void f64(const char* n, double& v) {
        if (auto* j = in_.take(n)) v = number(*j, in_.at(n));
    }
    void colour(const char* n, ColourWord& v) {
        if (auto* j = in_.take(n)) v = colour_word(*j, in_.at(n));
    }
    void data_type(const char* n, DataType& v) {
        auto* j = in_.take(n);
        if (!j) return;
        if (j->is_string()) {
            for (int i = 0; i < 5; ++i)
                if (j->get_ref<const std::string&>() == data_type_names[i]) {
                    v = static_cast<DataType>(i);
                    return;
                }
            fail(in_.at(n), "unknown data type " + shown(*j));
        }
        v = static_cast<DataType>(integer<std::uint16_t>(*j, in_.at(n)));
    }
    void control_type(const char* n, std::uint16_t& v) {
        auto* j = in_.take(n);
        if (!j) fail(in_.at(n), "missing");
        if (j->is_string()) {
            for (int i = 1; i < 16; ++i)
                if (j->get_ref<const std::string&>() == control_type_names[i]) {
                    v = static_cast<std::uint16_t>(i);
                    return;
                }
            fail(in_.at(n), "unknown control type " + shown(*j));
        }
        v = integer<std::uint16_t>(*j, in_.at(n));
    }
    void flags8(const char* n, std::uint8_t& v, const FlagSet& set) {
        auto* j = in_.take(n);
        std::uint32_t value = j ? flags_value(*j, set, in_.at(n)) : set.omitted;
        if (value > 0xFF) fail(in_.at(n), "expected a value from 0 to 255");
        v = static_cast<std::uint8_t>(value);
    }
    void flags16(const char* n, std::uint16_t& v, const FlagSet& set) {
        auto* j = in_.take(n);
        v = static_cast<std::uint16_t>(j ? flags_value(*j, set, in_.at(n)) : set.omitted);
    }
    void key(const char* n, std::uint16_t& v) {
        auto* j = in_.take(n);
        if (!j) return;
        if (j->is_string() && !integer_value(*j)) {
            const auto& s = j->get_ref<const std::string&>();
            if (auto code = key_code(s)) {
                v = *code;
                return;
            }
            const std::string byte = cp437_text(s, in_.at(n));
            if (byte.size() == 1) {
                v = static_cast<std::uint8_t>(byte[0]);
                return;
            }
            fail(in_.at(n), "unknown key " + shown(*j));
        }
        v = integer<std::uint16_t>(*j, in_.at(n));
    }
    void shortcut(const char* n, std::uint16_t& v) {
        auto* j = in_.take(n);
        if (!j) return;
        if (j->is_string() && !integer_value(*j)) {
            if (const auto index = shortcut_index(j->get_ref<const std::string&>())) {
                v = static_cast<std::uint16_t>(*index);
                return;
            }
            fail(in_.at(n), "unknown shortcut key " + shown(*j));
        }
        v = integer<std::uint16_t>(*j, in_.at(n));
    }
    void text(const char* n, BlockText& t) {
        auto* j = in_.take(n);
        t = j ? text_value(*j, in_.at(n)) : BlockText{};
    }
    void pointer() {}
    void slot(const char* n, ValueSlot& s, DataType type, SlotText kind) {
        auto* j = in_.take(n);
        s = ValueSlot{};
        if (!j) return;
        const std::string at = in_.at(n);
        if (j->is_object()) {
            ObjectIn raw(*j, at);
            if (auto* r = raw.take("raw")) s.bytes = raw8(*r, raw.at("raw"));
            raw.done();
            return;
        }
        if (type == DataType::String && kind == SlotText::FromBlock) {
            s.text = text_value(*j, at);
            return;
        }
        switch (type) {
            case DataType::Integer: s = ValueSlot::from_integer(integer<std::int16_t>(*j, at)); break;
            case DataType::Long: s = ValueSlot::from_long(integer<std::int32_t>(*j, at)); break;
            case DataType::Single: s = ValueSlot::from_single(static_cast<float>(number(*j, at))); break;
            case DataType::Double: s = ValueSlot::from_double(number(*j, at)); break;
            default:
                if (integer_value(*j) != 0) fail(at, "expected 0 or {\"raw\": ...} for a slot of this data type");
        }
    }
    void rect(const char* n, Rect16& r) {
        auto* j = in_.take(n);
        if (!j) return;
        const std::string at = in_.at(n);
        if (!j->is_array() || j->size() != 4) fail(at, "expected [left, top, right, bottom]");
        r.left = integer<std::int16_t>((*j)[0], at + "/0");
        r.top = integer<std::int16_t>((*j)[1], at + "/1");
        r.right = integer<std::int16_t>((*j)[2], at + "/2");
        r.bottom = integer<std::int16_t>((*j)[3], at + "/3");
    }
    template <std::size_t N>
    void raw(const char* n, std::array<std::uint8_t, N>& a) {
        auto* j = in_.take(n);
        if (!j) return;
        const std::string at = in_.at(n);
        if (!j->is_array() || j->size() > N) fail(at, "expected an array of at most " + std::to_string(N) + " bytes");
        a = {};
        for (std::size_t i = 0; i < j->size(); ++i) a[i] = integer<std::uint8_t>((*j)[i], at + "/" + std::to_string(i));
    }
    template <class F>
    void nested(const char* n, F&& f) {
        auto* j = in_.take(n);
        if (!j) return;
        ObjectIn sub(*j, in_.at(n));
        JsonFieldsIn fields(sub);
        f(fields);
        sub.done();
    }
    template <class F>
    void array(const char* n, std::size_t count, F&& f) {
        auto* j = in_.take(n);
        if (!j) return;
        const std::string at = in_.at(n);
        if (!j->is_array() || j->size() > count) fail(at, "expected an array of at most " + std::to_string(count) + " objects");
        for (std::size_t i = 0; i < j->size(); ++i) {
            ObjectIn sub((*j)[i], at + "/" + std::to_string(i));
            JsonFieldsIn fields(sub);
            f(fields, i);
            sub.done();
        }
    }
    template <class T>
    void stored(T&) {}

    static BlockText text_value(const Json& j, const std::string& at) {
        if (j.is_null()) return BlockText{};
        if (!j.is_string()) fail(at, "expected a text or null");
        std::string bytes = cp437_text(j.get_ref<const std::string&>(), at);
        if (bytes.find('\0') != std::string::npos) fail(at, "a text cannot hold a zero character");
        if (bytes.size() > 65534) fail(at, "a text of more than 65534 characters");
        return bytes;
    }

    static ColourWord colour_word(const Json& j, const std::string& at) {
        auto palette = [&](const Json& v, const std::string& where) -> std::uint8_t {
            if (v.is_string() && !integer_value(v)) {
                for (int i = 0; i < 16; ++i)
                    if (v.get_ref<const std::string&>() == colour_names[i]) return static_cast<std::uint8_t>(i);
                fail(where, "unknown colour " + shown(v));
            }
            return integer<std::uint8_t>(v, where);
        };
        if (j.is_object()) {
            ObjectIn o(j, at);
            const Json* c = o.take("colour");
            const Json* m = o.take("mono");
            o.done();
            if (!c) fail(at, "missing colour");
            const std::uint8_t low = palette(*c, at + "/colour");
            const std::uint8_t high = m ? palette(*m, at + "/mono") : (low == 0 ? 0 : 15);
            return static_cast<ColourWord>(low | (high << 8));
        }
        if (j.is_string() && !integer_value(j)) {
            if (j.get_ref<const std::string&>() == "none") return no_colour;
            const std::uint8_t low = palette(j, at);
            return static_cast<ColourWord>(low | ((low == 0 ? 0 : 15) << 8));
        }
        return integer<std::uint16_t>(j, at);
    }

private:
    template <class T>
    void read_integer(const char* n, T& v) {
        if (auto* j = in_.take(n)) v = integer<T>(*j, in_.at(n));
    }

    ObjectIn& in_;
};

template <class T, class... Extra>
void read_fields(ObjectIn& in, T& rec, Extra... extra) {
    JsonFieldsIn fields(in);
    visit_fields(fields, rec, extra...);
}

class DescriptionReader {
public:
    explicit DescriptionReader(std::filesystem::path base) : base_(std::move(base)) {}

    // Bytes given as hex under `data_key` or in the file named under
    // `file_key`, of at most `limit` bytes.
    std::vector<std::uint8_t> data_or_file(ObjectIn& in, const char* data_key, const char* file_key, std::size_t limit,
                                           const char* what) {
        const Json* data = in.take(data_key);
        const Json* file = in.take(file_key);
        if (data && file) fail(in.where(), std::string("give either ") + data_key + " or " + file_key);
        std::vector<std::uint8_t> bytes;
        if (data) {
            bytes = from_hex(*data, in.at(data_key));
        } else if (file) {
            if (!file->is_string() || file->get_ref<const std::string&>().empty())
                fail(in.at(file_key), "expected a file name");
            bytes = read_binary_file(base_ / file->get_ref<const std::string&>(), limit, in.at(file_key));
        } else {
            fail(in.where(), std::string("missing ") + data_key + " or " + file_key);
        }
        if (bytes.size() > limit)
            fail(in.at(data ? data_key : file_key), std::string(what) + " of more than " + std::to_string(limit) + " bytes");
        return bytes;
    }

    void attributes(ControlRecord& c, const Json* j, const std::string& at) {
        const std::uint16_t type = c.control_type;
        if (attribute_memory_size(type) == 0) {
            if (j) fail(at, "a control of type " + std::to_string(type) + " has no attributes");
            with_attributes_of_type(c.attributes, type, [](auto&) {});  // a decoration, or no type
            return;
        }
        static const Json empty = Json::object();
        ObjectIn in(j ? *j : empty, at);
        with_attributes_of_type(c.attributes, type, [&](auto& a) {
            read_fields(in, a);
            tail(in, a, type);
        });
        in.done();
    }

    template <class T>
    void tail(ObjectIn&, T&, std::uint16_t) {}

    void items(ObjectIn& in, std::vector<ItemEntry>& items, DataType type) {
        const Json* j = in.take("items");
        items.clear();
        if (!j) return;
        const std::string at = in.at("items");
        if (!j->is_array() || j->size() > 255) fail(at, "expected an array of at most 255 items");
        for (std::size_t i = 0; i < j->size(); ++i) {
            ObjectIn item((*j)[i], at + "/" + std::to_string(i));
            ItemEntry e;
            read_fields(item, e, type);
            item.done();
            items.push_back(std::move(e));
        }
    }
    void tail(ObjectIn& in, SlideAttributes& a, std::uint16_t) { items(in, a.items, a.data_type); }
    void tail(ObjectIn& in, RingAttributes& a, std::uint16_t) { items(in, a.items, a.data_type); }

    void tail(ObjectIn& in, ListBoxAttributes& a, std::uint16_t) {
        const Json* j = in.take("items");
        const Json* capacity = in.take("capacity");
        a.item_texts.clear();
        if (j) {
            const std::string at = in.at("items");
            if (!j->is_array() || j->size() > 32767) fail(at, "expected an array of at most 32767 texts");
            for (std::size_t i = 0; i < j->size(); ++i)
                a.item_texts.push_back(JsonFieldsIn::text_value((*j)[i], at + "/" + std::to_string(i)));
        }
        a.item_count = static_cast<std::int16_t>(a.item_texts.size());
        a.capacity = capacity ? integer<std::int16_t>(*capacity, in.at("capacity")) : a.item_count;
        if (a.capacity < a.item_count) fail(in.at("capacity"), "below the number of items");
        a.item_texts.resize(static_cast<std::size_t>(a.capacity));
    }

    void tail(ObjectIn& in, PictureAttributes& a, std::uint16_t) {
        // Written by uirdump for information; the writer computes them.
        in.take("image_position");
        in.take("image_length");
        const bool width_given = in.take("image_width") != nullptr;
        const bool height_given = in.take("image_height") != nullptr;
        a.image_data = data_or_file(in, "image_data", "image", resource_file_limit, "a picture");
        const std::string at = in.at(in.take("image") ? "image" : "image_data");
        const auto& d = a.image_data;
        if (d.size() < 128 || d[0] != 10 || d[2] != 1) fail(at, "not a PCX image");
        auto word = [&](std::size_t i) { return static_cast<std::int16_t>(d[i] | (d[i + 1] << 8)); };
        if (!width_given) a.image_width = static_cast<std::int16_t>(word(8) - word(4) + 1);
        if (!height_given) a.image_height = static_cast<std::int16_t>(word(10) - word(6) + 1);
    }

    void tail(ObjectIn& in, StripChartAttributes& a, std::uint16_t type) {
        tail(in, static_cast<GraphAttributes&>(a), type);
    }
    void tail(ObjectIn& in, GraphAttributes& a, std::uint16_t type) {
        a.control_type = type;
        const Json* j = in.take("strip_chart");
        if (type != 15) {
            if (j) fail(in.at("strip_chart"), "only a StripChart has a strip_chart");
            return;
        }
        StripChartRecord chart;
        if (j) {
            ObjectIn s(*j, in.at("strip_chart"));
            read_fields(s, chart);
            if (const Json* traces = s.take("traces")) {
                const std::string at = s.at("traces");
                if (!traces->is_array() || traces->size() > 0xFFFF) fail(at, "expected an array of traces");
                for (std::size_t i = 0; i < traces->size(); ++i) {
                    ObjectIn t((*traces)[i], at + "/" + std::to_string(i));
                    TraceEntry trace;
                    read_fields(t, trace);
                    t.done();
                    chart.traces.push_back(std::move(trace));
                }
            }
            s.done();
        }
        chart.trace_count = static_cast<std::uint16_t>(chart.traces.size());
        a.strip_chart = std::move(chart);
    }

    PanelRecord panel(const Json& j, const std::string& at) {
        ObjectIn in(j, at);
        in.take("name");
        PanelRecord p;
        read_fields(in, p);
        const Json* controls = in.take("controls");
        if (controls) {
            const std::string cat = in.at("controls");
            if (!controls->is_array() || controls->size() > 255) fail(cat, "expected an array of at most 255 controls");
            for (std::size_t i = 0; i < controls->size(); ++i) p.controls.push_back(control((*controls)[i], cat + "/" + std::to_string(i), i));
        }
        p.control_count = static_cast<std::uint8_t>(p.controls.size());
        in.done();
        return p;
    }

    ControlRecord control(const Json& j, const std::string& at, std::size_t position) {
        ObjectIn in(j, at);
        in.take("name");
        ControlRecord c;
        c.control_id = static_cast<std::int16_t>(position);
        read_fields(in, c);
        if (c.control_id != static_cast<std::int16_t>(position))
            fail(in.at("control_id"), "must equal the control's position, " + std::to_string(position));
        attributes(c, in.take("attributes"), in.at("attributes"));
        in.done();
        return c;
    }

    MenuBarRecord menu_bar(const Json& j, const std::string& at) {
        ObjectIn in(j, at);
        in.take("name");
        MenuBarRecord bar;
        read_fields(in, bar);
        if (const Json* menus = in.take("menus")) {
            const std::string mat = in.at("menus");
            if (!menus->is_array() || menus->size() > 255) fail(mat, "expected an array of at most 255 menus");
            for (std::size_t m = 0; m < menus->size(); ++m) {
                ObjectIn min((*menus)[m], mat + "/" + std::to_string(m));
                min.take("name");
                MenuRecord menu;
                read_fields(min, menu);
                if (const Json* items = min.take("items")) {
                    const std::string iat = min.at("items");
                    if (!items->is_array() || items->size() > 255) fail(iat, "expected an array of at most 255 items");
                    for (std::size_t i = 0; i < items->size(); ++i) {
                        ObjectIn iin((*items)[i], iat + "/" + std::to_string(i));
                        iin.take("name");
                        MenuItemRecord item;
                        read_fields(iin, item);
                        iin.done();
                        menu.items.push_back(std::move(item));
                    }
                }
                menu.item_count = static_cast<std::uint8_t>(menu.items.size());
                min.done();
                bar.menus.push_back(std::move(menu));
            }
        }
        bar.menu_count = static_cast<std::uint8_t>(bar.menus.size());
        in.done();
        return bar;
    }

    ResourceFile file(const Json& j) {
        ObjectIn in(j, "");
        ResourceFile f;
        in.take("header");  // written by uirdump for information
        if (const Json* v = in.take("version")) {
            f.version = integer<std::uint16_t>(*v, "/version");
            if (f.version < 2 || f.version > 5) fail("/version", "expected a version from 2 to 5");
        }
        auto list = [&](const char* key) -> const Json* {
            const Json* l = in.take(key);
            if (l && !l->is_array()) fail(in.at(key), "expected an array");
            return l;
        };
        if (const Json* panels = list("panels"))
            for (std::size_t i = 0; i < panels->size(); ++i) f.panels.push_back(panel((*panels)[i], "/panels/" + std::to_string(i)));
        if (const Json* bars = list("menu_bars"))
            for (std::size_t i = 0; i < bars->size(); ++i) f.menu_bars.push_back(menu_bar((*bars)[i], "/menu_bars/" + std::to_string(i)));
        if (const Json* fonts = list("fonts")) {
            for (std::size_t i = 0; i < fonts->size(); ++i) {
                const std::string at = "/fonts/" + std::to_string(i);
                if ((*fonts)[i].is_null()) {
                    f.fonts.emplace_back();
                    continue;
                }
                ObjectIn font((*fonts)[i], at);
                f.fonts.emplace_back(data_or_file(font, "data", "file", 0xFFFF, "a font"));
                font.done();
            }
        }
        if (const Json* display = list("display_resources")) {
            for (std::size_t i = 0; i < display->size(); ++i) {
                const std::string at = "/display_resources/" + std::to_string(i);
                ObjectIn d((*display)[i], at);
                DisplayResource r;
                const Json* tag = d.take("tag");
                r.tag = tag ? integer<std::uint16_t>(*tag, d.at("tag")) : 0;
                if (r.tag == 0) {
                    if (const Json* colours = d.take("colours")) {
                        if (!colours->is_array() || colours->size() > r.scheme.words.size())
                            fail(d.at("colours"), "expected an array of at most 23 colours");
                        for (std::size_t w = 0; w < colours->size(); ++w)
                            r.scheme.words[w] = JsonFieldsIn::colour_word((*colours)[w], d.at("colours") + "/" + std::to_string(w));
                    }
                } else {
                    r.font_data = data_or_file(d, "data", "file", 0xFFFF, "a font");
                }
                d.done();
                f.display_resources.push_back(std::move(r));
            }
        }
        in.done();
        return f;
    }

private:
    std::filesystem::path base_;
};

// --- Records to JSON ---------------------------------------------------------

bool all_zero(const Json& j) {
    if (j.is_number()) return j == 0;
    if (j.is_array() || j.is_object()) {
        for (const auto& e : j)
            if (!all_zero(e)) return false;
        return true;
    }
    return j.is_null();
}

class JsonFieldsOut {
public:
    explicit JsonFieldsOut(Json& out) : out_(out) {}

    void u8(const char* n, std::uint8_t v) { out_[n] = v; }
    void u16(const char* n, std::uint16_t v) { out_[n] = v; }
    void s16(const char* n, std::int16_t v) { out_[n] = v; }
    void u32(const char* n, std::uint32_t v) { out_[n] = v; }
    void f64(const char* n, double v) { out_[n] = number_json(v); }
    void colour(const char* n, ColourWord v) { out_[n] = v; }
    void data_type(const char* n, DataType v) { out_[n] = static_cast<std::uint16_t>(v); }
    void control_type(const char* n, std::uint16_t v) { out_[n] = v; }
    void flags8(const char* n, std::uint8_t v, const FlagSet&) { out_[n] = v; }
    void flags16(const char* n, std::uint16_t v, const FlagSet&) { out_[n] = v; }
    void key(const char* n, std::uint16_t v) { out_[n] = v; }
    void shortcut(const char* n, std::uint16_t v) { out_[n] = v; }
    void text(const char* n, const BlockText& t) { out_[n] = text_json(t); }
    void pointer() {}
    void slot(const char* n, const ValueSlot& s, DataType type, SlotText kind) {
        if (type == DataType::String && kind == SlotText::FromBlock) {
            out_[n] = text_json(s.text);
            return;
        }
        std::size_t width = 0;
        Json value;
        switch (type) {
            case DataType::Integer: width = 2; value = s.as_integer(); break;
            case DataType::Long: width = 4; value = s.as_long(); break;
            case DataType::Single: width = 4; value = number_json(s.as_single()); break;
            case DataType::Double: width = 8; value = number_json(s.as_double()); break;
            default: value = 0; break;
        }
        bool exact = value.is_number();
        for (std::size_t i = width; i < 8; ++i) exact = exact && s.bytes[i] == 0;
        out_[n] = exact ? value : Json{{"raw", hex(s.bytes)}};
    }
    void rect(const char* n, const Rect16& r) { out_[n] = Json::array({r.left, r.top, r.right, r.bottom}); }
    template <std::size_t N>
    void raw(const char* n, const std::array<std::uint8_t, N>& a) {
        Json list = Json::array();
        for (auto b : a) list.push_back(b);
        out_[n] = std::move(list);
    }
    template <class F>
    void nested(const char* n, F&& f) {
        Json sub = Json::object();
        JsonFieldsOut fields(sub);
        f(fields);
        out_[n] = std::move(sub);
    }
    template <class F>
    void array(const char* n, std::size_t count, F&& f) {
        Json list = Json::array();
        for (std::size_t i = 0; i < count; ++i) {
            Json sub = Json::object();
            JsonFieldsOut fields(sub);
            f(fields, i);
            list.push_back(std::move(sub));
        }
        while (!list.empty() && all_zero(list.back())) list.erase(list.size() - 1);
        out_[n] = std::move(list);
    }
    template <class T>
    void stored(T) {}

    static Json text_json(const BlockText& t) { return t ? Json(cp437_to_utf8(*t)) : Json(nullptr); }

private:
    Json& out_;
};

template <class T, class... Extra>
Json fields_json(const T& rec, Extra... extra) {
    Json j = Json::object();
    JsonFieldsOut fields(j);
    visit_fields(fields, const_cast<T&>(rec), extra...);
    return j;
}

Json items_json(const std::vector<ItemEntry>& items, DataType type) {
    Json list = Json::array();
    for (const auto& item : items) {
        Json j = fields_json(item, type);
        // String items store neither the reserved word nor anything but two texts.
        if (type == DataType::String) j.erase("reserved_0");
        list.push_back(std::move(j));
    }
    return list;
}

Json attributes_json(const ControlRecord& c, const FileSink& sink, const std::string& name) {
    Json out;
    std::visit(
        [&](const auto& a) {
            using T = std::decay_t<decltype(a)>;
            if constexpr (!std::is_same_v<T, std::monostate> && !std::is_same_v<T, DecorationAttributes>)
                out = fields_json(a);
            if constexpr (std::is_same_v<T, SlideAttributes> || std::is_same_v<T, RingAttributes>) {
                out["items"] = items_json(a.items, a.data_type);
            } else if constexpr (std::is_same_v<T, ListBoxAttributes>) {
                Json texts = Json::array();
                for (std::int16_t i = 0; i < a.item_count && std::size_t(i) < a.item_texts.size(); ++i)
                    texts.push_back(JsonFieldsOut::text_json(a.item_texts[std::size_t(i)]));
                out["items"] = std::move(texts);
                out["capacity"] = a.capacity;
            } else if constexpr (std::is_same_v<T, PictureAttributes>) {
                out["image_position"] = a.image_position;
                out["image_length"] = a.image_length;
                std::string file = sink ? sink(name + ".pcx", a.image_data) : std::string();
                if (file.empty()) {
                    out["image_data"] = hex(a.image_data);
                } else {
                    out["image"] = file;
                }
            } else if constexpr (std::is_base_of_v<GraphAttributes, T>) {
                if (a.strip_chart) {
                    Json chart = fields_json(*a.strip_chart);
                    Json traces = Json::array();
                    for (const auto& t : a.strip_chart->traces) traces.push_back(fields_json(t));
                    chart["traces"] = std::move(traces);
                    out["strip_chart"] = std::move(chart);
                }
            }
        },
        c.attributes);
    return out;
}

}  // namespace

namespace {

void pretty_to(std::string& out, const Json& j, int indent) {
    const std::string pad(static_cast<std::size_t>(indent + 2), ' ');
    if (j.is_object() && !j.empty()) {
        out += "{\n";
        bool first = true;
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (!first) out += ",\n";
            first = false;
            out += pad + Json(it.key()).dump() + ": ";
            pretty_to(out, it.value(), indent + 2);
        }
        out += "\n" + std::string(static_cast<std::size_t>(indent), ' ') + "}";
        return;
    }
    if (j.is_array() && !j.empty()) {
        bool plain = true;
        for (const auto& e : j) plain = plain && !e.is_structured();
        if (plain) {
            out += j.dump();
            return;
        }
        out += "[\n";
        for (std::size_t i = 0; i < j.size(); ++i) {
            if (i) out += ",\n";
            out += pad;
            pretty_to(out, j[i], indent + 2);
        }
        out += "\n" + std::string(static_cast<std::size_t>(indent), ' ') + "]";
        return;
    }
    out += j.dump();
}

}  // namespace

std::string pretty(const Json& j) {
    std::string out;
    pretty_to(out, j, 0);
    out += "\n";
    return out;
}

std::string cp437_to_utf8(std::string_view bytes) { return platform::cp437_to_utf8(bytes); }

namespace {

// Builds the description's values as the library's own parser does, but
// stops at the first array or object nested deeper than the limit, before
// it is built, and keeps where the text went wrong instead of throwing.
class LimitedParser {
public:
    using Builder = nlohmann::detail::json_sax_dom_parser<Json>;

    explicit LimitedParser(Json& root) : builder_(root, false) {}

    bool null() { return builder_.null(); }
    bool boolean(bool v) { return builder_.boolean(v); }
    bool number_integer(Json::number_integer_t v) { return builder_.number_integer(v); }
    bool number_unsigned(Json::number_unsigned_t v) { return builder_.number_unsigned(v); }
    bool number_float(Json::number_float_t v, const Json::string_t& s) { return builder_.number_float(v, s); }
    bool string(Json::string_t& v) { return builder_.string(v); }
    bool binary(Json::binary_t& v) { return builder_.binary(v); }
    bool key(Json::string_t& v) { return builder_.key(v); }
    bool start_object(std::size_t n) { return deeper() && builder_.start_object(n); }
    bool start_array(std::size_t n) { return deeper() && builder_.start_array(n); }
    bool end_object() { return --depth_, builder_.end_object(); }
    bool end_array() { return --depth_, builder_.end_array(); }

    template <class Exception>
    bool parse_error(std::size_t position, const std::string& token, const Exception& e) {
        position_ = position;
        std::string what = e.what();
        // "[json.exception.parse_error.101] parse error at line 1, column 2: syntax error ...":
        // the place is given once, by the caller.
        if (const auto id_end = what.find("] "); id_end != std::string::npos) what.erase(0, id_end + 2);
        if (what.rfind("parse error", 0) == 0) {
            if (const auto place_end = what.find(": "); place_end != std::string::npos) what.erase(0, place_end + 2);
        }
        if (e.id == 406) {
            // The parser stops on the number's last character: the place
            // given is its first. A number of hundreds of digits is named
            // by its start.
            position_ = position - std::min(position, token.empty() ? 0 : token.size() - 1);
            const std::string number = token.size() <= 24 ? token : token.substr(0, 20) + "...";
            what = "the number " + number + " is beyond the range of a double";
        }
        message_ = what;
        return false;
    }

    bool too_deep() const { return too_deep_; }
    std::size_t position() const { return position_; }
    const std::string& message() const { return message_; }

private:
    bool deeper() {
        if (++depth_ <= max_description_depth) return true;
        too_deep_ = true;
        return false;
    }

    Builder builder_;
    int depth_ = 0;
    bool too_deep_ = false;
    std::size_t position_ = 0;
    std::string message_;
};

// The line and column (both from 1) where the parser stopped, after
// `position` bytes.
std::pair<int, int> line_and_column(std::string_view text, std::size_t position) {
    const std::string_view before = text.substr(0, std::min(position, text.size()));
    const std::size_t line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
    const std::size_t line_start = before.rfind('\n');
    const std::size_t column = line_start == std::string_view::npos ? before.size() : before.size() - line_start - 1;
    return {static_cast<int>(std::min<std::size_t>(line, INT_MAX)), static_cast<int>(std::min<std::size_t>(column, INT_MAX))};
}

}  // namespace

std::variant<Json, DescriptionError> parse_description(std::string_view text) {
    Json root;
    LimitedParser parser(root);
    const bool strict = true, ignore_comments = true;
    if (Json::sax_parse(text.begin(), text.end(), &parser, nlohmann::detail::input_format_t::json, strict,
                        ignore_comments))
        return root;
    if (parser.too_deep())
        return DescriptionError{{}, 0, 0, {}, "nested deeper than " + std::to_string(max_description_depth) +
                                                  " arrays and objects"};
    const auto [line, column] = line_and_column(text, parser.position());
    // The parser's message may quote what it read last.
    return DescriptionError{{}, line, std::max(column, 1), {}, platform::excerpt(parser.message(), 200)};
}

std::variant<std::string, DescriptionError> utf8_to_cp437(std::string_view text, const std::string& where) {
    try {
        return cp437_text(text, where);
    } catch (const DescriptionError& e) {
        return e;
    }
}

std::variant<ResourceFile, DescriptionError> from_json(const Json& description,
                                                       const std::filesystem::path& base_directory) {
    try {
        DescriptionReader reader(base_directory);
        return reader.file(description);
    } catch (const DescriptionError& e) {
        return e;
    }
}

Json header_to_json(const ResourceFileHeader& h) {
    return Json{{"version", h.version},
                {"magic_1", h.magic_1},
                {"magic_2", h.magic_2},
                {"panel_count", h.panel_count},
                {"panel_index_offset", h.panel_index_offset},
                {"menu_bar_count", h.menu_bar_count},
                {"menu_bar_index_offset", h.menu_bar_index_offset},
                {"font_count", h.font_count},
                {"font_table_offset", h.font_table_offset},
                {"display_resource_count", h.display_resource_count},
                {"display_resource_table_offset", h.display_resource_table_offset}};
}

Json panel_to_json(const PanelRecord& panel, const FileSink& sink, const std::string& name) {
    Json j = fields_json(panel);
    Json controls = Json::array();
    for (std::size_t i = 0; i < panel.controls.size(); ++i) {
        const auto& c = panel.controls[i];
        Json cj = fields_json(c);
        if (!std::holds_alternative<std::monostate>(c.attributes) &&
            !std::holds_alternative<DecorationAttributes>(c.attributes))
            cj["attributes"] = attributes_json(c, sink, name + ".control" + std::to_string(i));
        controls.push_back(std::move(cj));
    }
    j["controls"] = std::move(controls);
    return j;
}

Json menu_bar_to_json(const MenuBarRecord& bar) {
    Json j = fields_json(bar);
    Json menus = Json::array();
    for (const auto& m : bar.menus) {
        Json mj = fields_json(m);
        Json items = Json::array();
        for (const auto& item : m.items) items.push_back(fields_json(item));
        mj["items"] = std::move(items);
        menus.push_back(std::move(mj));
    }
    j["menus"] = std::move(menus);
    return j;
}

Json to_json(const ResourceFile& file, const ResourceFileHeader* header, const FileSink& sink) {
    Json j = Json::object();
    if (header) j["header"] = header_to_json(*header);
    j["version"] = file.version;
    Json panels = Json::array();
    for (std::size_t i = 0; i < file.panels.size(); ++i)
        panels.push_back(panel_to_json(file.panels[i], sink, "panel" + std::to_string(i)));
    j["panels"] = std::move(panels);
    Json bars = Json::array();
    for (const auto& bar : file.menu_bars) bars.push_back(menu_bar_to_json(bar));
    j["menu_bars"] = std::move(bars);
    Json fonts = Json::array();
    for (const auto& f : file.fonts) fonts.push_back(f ? Json{{"data", hex(*f)}} : Json(nullptr));
    j["fonts"] = std::move(fonts);
    Json display = Json::array();
    for (const auto& d : file.display_resources) {
        if (d.tag == 0) {
            Json words = Json::array();
            for (auto w : d.scheme.words) words.push_back(w);
            display.push_back(Json{{"tag", 0}, {"colours", std::move(words)}});
        } else {
            display.push_back(Json{{"tag", d.tag}, {"data", hex(d.font_data)}});
        }
    }
    j["display_resources"] = std::move(display);
    return j;
}

}  // namespace endplate::uir::description
