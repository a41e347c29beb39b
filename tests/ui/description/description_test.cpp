// The JSON description schema of uirc and uirdump.

#include <gtest/gtest.h>

#include <functional>

#include "tests/ui/resource/fixtures.h"
#include "ui/description/description.h"

namespace endplate::uir::description {
namespace {

std::variant<ResourceFile, DescriptionError> compiled(const std::string& text) {
    auto parsed = parse_description(text);
    if (const auto* error = std::get_if<DescriptionError>(&parsed)) return *error;
    return from_json(std::get<Json>(parsed), TOOLS_DATA);
}

// The file a description compiles to; an error fails the test.
ResourceFile compile(const std::string& text) {
    auto result = compiled(text);
    if (const auto* error = std::get_if<DescriptionError>(&result)) {
        ADD_FAILURE() << error->describe();
        return {};
    }
    return std::get<ResourceFile>(std::move(result));
}

std::string one_control(const std::string& control) { return R"({"panels": [{"controls": [)" + control + "]}]}"; }
std::string one_item(const std::string& menu, const std::string& item) {
    return R"({"menu_bars": [{"menus": [{)" + menu + R"(, "items": [{)" + item + "}]}]}]}";
}

const ControlRecord& control0(const ResourceFile& f) { return f.panels.at(0).controls.at(0); }
const MenuRecord& menu0(const ResourceFile& f) { return f.menu_bars.at(0).menus.at(0); }

TEST(Description, NamesStandForTheirNumbers) {
    struct Case {
        const char* name;
        std::string description;
        std::function<long(const ResourceFile&)> get;
        long expected;
    };
    auto label_colour = [](const ResourceFile& f) { return long{control0(f).label_colour}; };
    auto flags = [](const ResourceFile& f) { return long{control0(f).control_flags}; };
    auto shortcut = [](const ResourceFile& f) {
        return long{std::get<CommandButtonAttributes>(control0(f).attributes).shortcut_key};
    };
    auto mnemonic = [](const ResourceFile& f) { return long{menu0(f).items.at(0).mnemonic}; };
    auto led = [](const std::string& field) { return one_control(R"({"control_type": "Led", )" + field + "}"); };
    auto button = [](const std::string& key) {
        return one_control(R"({"control_type": "CommandButton", "attributes": {"shortcut_key": )" + key + "}}");
    };
    auto key = [](const std::string& k) { return one_item(R"("title": "M")", R"("mnemonic": )" + k); };
    const Case cases[] = {
        {"white", led(R"("label_colour": "white")"), label_colour, 0x0F0F},
        {"black", led(R"("label_colour": "black")"), label_colour, 0x0000},
        {"light_gray", led(R"("label_colour": "light_gray")"), label_colour, 0x0F07},
        {"none", led(R"("label_colour": "none")"), label_colour, 0x1000},
        {"colour and mono", led(R"("label_colour": {"colour": "red", "mono": "black"})"), label_colour, 0x0004},
        {"hex colour", led(R"("label_colour": "0x1234")"), label_colour, 0x1234},
        {"flags omitted: enabled", led(R"("label": "x")"), flags, 0x0001},
        {"mode by name", led(R"("control_flags": {"mode": "ValidatedEventInput"})"), flags, 0x0007},
        {"list of names", led(R"("control_flags": ["EventInput", "label_box"])"), flags, 0x000D},
        {"disabled and hidden", led(R"("control_flags": {"enabled": false, "hidden": true})"), flags, 0x0010},
        {"further bits", led(R"("control_flags": {"bits": 64})"), flags, 0x0041},
        {"flags as a number", led(R"("control_flags": 4)"), flags, 4},
        {"type by number", one_control(R"({"control_type": 42})"),
         [](const ResourceFile& f) { return long{control0(f).control_type}; }, 42},
        {"data type by name", one_control(R"({"control_type": "Ring", "attributes": {"data_type": "Single"}})"),
         [](const ResourceFile& f) { return long(std::get<RingAttributes>(control0(f).attributes).data_type); }, 4},
        {"shortcut F2", button(R"("F2")"), shortcut, 3},
        {"shortcut ^A", button(R"("^A")"), shortcut, 42},
        {"shortcut Sh-F1", button(R"("Sh-F1")"), shortcut, 12},
        {"shortcut Alt-F10", button(R"("Alt-F10")"), shortcut, 31},
        {"shortcut ^F1", button(R"("^F1")"), shortcut, 32},
        {"shortcut PgUp", button(R"("PgUp")"), shortcut, 68},
        {"shortcut Del", button(R"("Del")"), shortcut, 71},
        {"shortcut Esc", button(R"("Esc")"), shortcut, 1},
        {"Alt+F", key(R"("Alt+F")"), mnemonic, 0x0921},
        {"Alt+Q", key(R"("Alt+Q")"), mnemonic, 0x0910},
        {"Alt+A", key(R"("Alt+A")"), mnemonic, 0x091E},
        {"Alt+M", key(R"("Alt+M")"), mnemonic, 0x0932},
        {"Alt+1", key(R"("Alt+1")"), mnemonic, 0x0978},
        {"Alt+0", key(R"("Alt+0")"), mnemonic, 0x0981},
        {"Alt+Space", key(R"("Alt+Space")"), mnemonic, 0x0120},
        {"F2", key(R"("F2")"), mnemonic, 0x083C},
        {"Shift+F1", key(R"("Shift+F1")"), mnemonic, 0x0C54},
        {"Ctrl+Z", key(R"("Ctrl+Z")"), mnemonic, 0x021A},
        {"a character", key(R"("N")"), mnemonic, 'N'},
        {"no key", key(R"("none")"), mnemonic, 0},
        {"a key as scripts name it", key(R"("alt+up")"), mnemonic, 0x0948},
        {"item flags omitted", key("0"), [](const ResourceFile& f) { return long{menu0(f).items[0].item_flags}; }, 1},
        {"menu flags omitted", key("0"), [](const ResourceFile& f) { return long{menu0(f).menu_flags}; }, 1},
        {"separator and check", one_item(R"("title": "M")", R"("item_flags": {"checked": true, "separator": true})"),
         [](const ResourceFile& f) { return long{menu0(f).items[0].item_flags}; }, 0x07},
        {"panel flags omitted", R"({"panels": [{}]})",
         [](const ResourceFile& f) { return long{f.panels[0].panel_flags}; }, panel_enabled},
        {"frame style", R"({"panels": [{"panel_flags": {"has_title_bar": true, "frame_style": 3}}]})",
         [](const ResourceFile& f) { return long{f.panels[0].panel_flags}; }, 0x194},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.get(compile(c.description)), c.expected);
    }
}

TEST(Description, ErrorsNameTheValueAtFault) {
    struct Case {
        const char* name;
        std::string description;
        const char* where;
        const char* what;
    };
    const std::string three_leds = R"({"control_type": "Led"}, {"control_type": "Led"}, {"control_type": "Led"}, )";
    const Case cases[] = {
        {"number out of range",
         one_control(three_leds + R"({"control_type": "EntryControl", "attributes": {"max_length": 300}})"),
         "/panels/0/controls/3/attributes/max_length", "expected an integer from 0 to 255, got 300"},
        {"unknown field", R"({"panels": [{"colour": 1}]})", "/panels/0/colour", "unknown field"},
        {"unknown top-level field", R"({"panel": []})", "/panel", "unknown field"},
        {"unknown control type", one_control(R"({"control_type": "Knob"})"), "/panels/0/controls/0/control_type",
         "unknown control type \"Knob\""},
        {"missing control type", one_control("{}"), "/panels/0/controls/0/control_type", "missing"},
        {"control id not its position", one_control(R"({"control_type": "Led", "control_id": 1})"),
         "/panels/0/controls/0/control_id", "must equal the control's position, 0"},
        {"character outside the code page", R"({"panels": [{"title": "5 €"}]})", "/panels/0/title",
         "the character U+20AC has no code page 437 byte"},
        {"zero in a text", R"({"panels": [{"title": "a\u0000b"}]})", "/panels/0/title",
         "a text cannot hold a zero character"},
        {"missing picture", one_control(R"({"control_type": "Picture", "attributes": {"image": "none.pcx"}})"),
         "/panels/0/controls/0/attributes/image", "cannot read"},
        {"not a picture", one_control(R"({"control_type": "Picture", "attributes": {"image_data": "0a05"}})"),
         "/panels/0/controls/0/attributes/image_data", "not a PCX image"},
        {"list capacity below its items",
         one_control(R"({"control_type": "ListBox", "attributes": {"items": ["a", "b"], "capacity": 1}})"),
         "/panels/0/controls/0/attributes/capacity", "below the number of items"},
        {"strip chart of a graph", one_control(R"({"control_type": "Graph", "attributes": {"strip_chart": {}}})"),
         "/panels/0/controls/0/attributes/strip_chart", "only a StripChart"},
        {"attributes of a decoration", one_control(R"({"control_type": "Decoration", "attributes": {}})"),
         "/panels/0/controls/0/attributes", "has no attributes"},
        {"unknown colour", one_control(R"({"control_type": "Led", "label_colour": "purple"})"),
         "/panels/0/controls/0/label_colour", "unknown colour \"purple\""},
        {"unknown flag", one_control(R"({"control_type": "Led", "control_flags": {"visible": true}})"),
         "/panels/0/controls/0/control_flags/visible", "unknown flag"},
        {"unknown key", one_item(R"("title": "M")", R"("mnemonic": "Hyper+X")"),
         "/menu_bars/0/menus/0/items/0/mnemonic", "unknown key"},
        {"unknown shortcut", one_item(R"("title": "M")", R"("shortcut": "F11")"),
         "/menu_bars/0/menus/0/items/0/shortcut", "unknown shortcut key"},
        {"too many cursors",
         one_control(R"({"control_type": "Graph", "attributes": {"cursors": [{},{},{},{},{},{},{},{},{},{},{}]}})"),
         "/panels/0/controls/0/attributes/cursors", "at most 10"},
        {"version", R"({"version": 7})", "/version", "expected a version from 2 to 5"},
        {"not an object", "[]", "", "expected an object"},
        {"text of a number", R"({"panels": [{"title": 5}]})", "/panels/0/title", "expected a text or null"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = compiled(c.description);
        const auto* e = std::get_if<DescriptionError>(&result);
        ASSERT_NE(e, nullptr) << "compiled";
        EXPECT_EQ(e->path, c.where);
        EXPECT_NE(e->what.find(c.what), std::string::npos) << e->what;
    }
}

// What a hostile description puts in its keys and values reaches a
// message only as a short excerpt with its control characters escaped.
TEST(Description, HostileKeysAndValuesAreShownShortAndEscaped) {
    struct Case {
        const char* name;
        std::string description;
        std::string line;
    };
    const Case cases[] = {
        {"an escape sequence as a key", R"({"panels": [{"\u001b]0;x\u0007": 1}]})",
         "in: /panels/0/\\x1b]0;x\\x07: unknown field"},
        {"a long control type with an escape", one_control(R"({"control_type": "\u001b[2J)" + std::string(100, 'x') + "\"}"),
         "in: /panels/0/controls/0/control_type: unknown control type \"\\u001b[2J" + std::string(30, 'x') + "..."},
        {"a key of 100000 letters", R"({")" + std::string(100000, 'k') + R"(": 1})",
         "in: /" + std::string(199, 'k') + "...: unknown field"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = compiled(c.description);
        auto* e = std::get_if<DescriptionError>(&result);
        ASSERT_NE(e, nullptr);
        e->file = "in";
        EXPECT_EQ(e->describe(), c.line);
    }
}

TEST(Description, OmittedFieldsTakeTheirDefaults) {
    const ResourceFile f = compile(R"({"panels": [{"controls": [
        {"control_type": "Led"},
        {"control_type": "Picture", "attributes": {"image": "tiny.pcx"}},
        {"control_type": "ListBox", "attributes": {"items": ["a", null]}},
        {"control_type": "StripChart"}
    ]}]})");
    ASSERT_EQ(f.version, 5);
    const auto& p = f.panels[0];
    EXPECT_EQ(p.focus_control, -1);
    EXPECT_EQ(p.title, std::nullopt);
    for (std::size_t i = 0; i < p.controls.size(); ++i) {
        EXPECT_EQ(p.controls[i].control_id, static_cast<std::int16_t>(i));
        EXPECT_EQ(p.controls[i].control_flags, control_enabled);
    }
    const auto& picture = std::get<PictureAttributes>(p.controls[1].attributes);
    EXPECT_EQ(picture.image_width, 3);  // from the PCX header
    EXPECT_EQ(picture.image_height, 2);
    EXPECT_EQ(picture.image_data.size(), 903u);
    const auto& list = std::get<ListBoxAttributes>(p.controls[2].attributes);
    EXPECT_EQ(list.item_count, 2);
    EXPECT_EQ(list.capacity, 2);
    EXPECT_EQ(list.item_texts[1], std::nullopt);
    EXPECT_TRUE(std::get<StripChartAttributes>(p.controls[3].attributes).strip_chart.has_value());
}

TEST(Description, TextsAreCodePage437) {
    const ResourceFile f = compile(R"({"panels": [{"title": "5 µs ±1 ░ μ"}]})");
    EXPECT_EQ(f.panels[0].title, "5 \xE6s \xF1" "1 \xB0 \xE6");
    std::string every;
    for (int b = 1; b < 256; ++b) every.push_back(static_cast<char>(b));
    EXPECT_EQ(std::get<std::string>(utf8_to_cp437(cp437_to_utf8(every), "")), every);
}

TEST(Description, DumpsCompileBackToTheSameFile) {
    for (std::uint16_t version = 2; version <= 5; ++version) {
        SCOPED_TRACE(version);
        const auto bytes = uir::test::written(uir::test::sample_file(version));
        auto read = read_resource_file(bytes, "x.uir");
        ASSERT_TRUE(read.ok());
        const std::string text = pretty(to_json(read.value()));
        const ResourceFile back = compile(text);
        EXPECT_EQ(uir::test::written(back), bytes);
    }
}

TEST(Description, ValuesJsonCannotHoldAreWrittenRaw) {
    PanelRecord p;
    p.panel_flags = panel_enabled;  // as every panel reads
    uir::GraphAttributes g;
    g.x_axis.minimum = std::numeric_limits<double>::infinity();
    g.y_axis.maximum = std::numeric_limits<double>::quiet_NaN();
    p.controls.push_back(uir::test::make_control(ControlType::Graph, g));
    uir::EntryAttributes e;
    e.data_type = DataType::Integer;
    e.minimum.bytes = {1, 2, 3, 4, 5, 6, 7, 8};  // bytes beyond the Integer
    p.controls.push_back(uir::test::make_control(ControlType::EntryControl, e));
    p.controls[1].control_id = 1;
    ResourceFile f;
    f.panels.push_back(p);
    const auto bytes = uir::test::written(f);
    const Json j = to_json(read_resource_file(bytes).value());
    EXPECT_TRUE(j["panels"][0]["controls"][0]["attributes"]["x_axis"]["minimum"].contains("raw"));
    EXPECT_EQ(j["panels"][0]["controls"][1]["attributes"]["minimum"]["raw"], "0102030405060708");
    EXPECT_EQ(uir::test::written(std::get<ResourceFile>(from_json(j, TOOLS_DATA))), bytes);
}

}  // namespace
}  // namespace endplate::uir::description
