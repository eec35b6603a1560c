// Reflection: reading described fields from content, their errors, and command text.
#include <gmock/gmock.h>

#include "tests/core/core_fixture.h"

namespace ws::coretest {
namespace {

using ::testing::HasSubstr;

// A component with nothing to describe. Its presence on the object "Tagged" and absence from
// "Plain" let the tag field be tested both ways.
class Tag : public Component {
public:
    static void describe(Describe<Tag>&) {}
};

// One member for each kind of field the tests read. Reading goes through the names given in
// describe, so those strings must match the ones in the test tables.
class Fields : public Component {
public:
    int count = 0;
    float speed = 0;
    bool armed = false;
    std::string label;
    vec3 offset{0};
    Color tint;
    Ref<GameObject> target;
    Ref<Tag> tag;
    std::vector<Ref<GameObject>> points;
    // hits and last are left out of describe: the handlers write them, and the tests read them
    // directly to see that a handler ran.
    int hits = 0;
    float last = 0;
    void hit() { ++hits; }
    void setLast(float v) { last = v; }
    static void describe(Describe<Fields>& d) {
        d.field("count", &Fields::count)
            .field("speed", &Fields::speed)
            .field("armed", &Fields::armed)
            .field("label", &Fields::label)
            .field("offset", &Fields::offset)
            .field("tint", &Fields::tint)
            .field("target", &Fields::target)
            .field("tag", &Fields::tag)
            .field("points", &Fields::points);
        d.handler("Hit", &Fields::hit).handler("SetLast", &Fields::setLast);
    }
};

class ReflectTest : public CoreTest {
protected:
    // Both classes are registered before load because the scene text names them by class string.
    // fields_ is a raw pointer into that scene, so a test that loads another one must fetch it
    // again.
    void SetUp() override {
        CoreTest::SetUp();
        engine().registry().add<Tag>("Tag");
        info_ = &engine().registry().add<Fields>("Fields");
        load(R"({"objects": [{"name": "Plain"}, {"name": "Tagged", "components": [{"class": "Tag"}]},
                             {"name": "F", "components": [{"class": "Fields"}]}]})");
        fields_ = scene().find("F")->getComponent<Fields>();
        ctx_.engine = &engine();
        // The scene is looked up on each call, so paths resolve against whatever scene is current
        // when a field is read.
        ctx_.resolve = [this](std::string_view p) { return scene().findByPath(p); };
    }
    // The FieldError text, or "" when the value was taken.
    std::string read(const char* field, const nlohmann::json& value) {
        try {
            // field() gives null for an unknown name and the result is used unchecked, so callers
            // must pass a described name. Exceptions other than FieldError escape and fail the
            // test.
            info_->field(field)->read(*fields_, value, ctx_);
            return "";
        } catch (const FieldError& e) {
            return e.what();
        }
    }
    const ClassInfo* info_ = nullptr;
    Fields* fields_ = nullptr;
    FieldContext ctx_;
};

TEST_F(ReflectTest, WrongValuesNameWhatWasExpected) {
    struct Case {
        const char* field;
        nlohmann::json value;
        const char* error;  // "" when it reads
    };
    // 3.0 reads as an integer because it has no fraction, while 5e9 is whole but beyond the
    // 2147483647 an int holds. An array error carries the item's index from zero, so "Missing" in
    // second place is item 1.
    const Case cases[] = {
        {"count", 3, ""},
        {"count", 3.0, ""},
        {"count", 2.5, "expected an integer, got 2.5"},
        {"count", "3", "expected an integer, got \"3\""},
        {"count", 5e9, "integer out of range"},
        {"speed", true, "expected a number, got true"},
        {"armed", 1, "expected true or false, got 1"},
        {"label", nullptr, "expected a text, got null"},
        {"offset", nlohmann::json::array({1, 2}), "expected [x, y, z], got [1,2]"},
        {"tint", "#ff8000", ""},
        {"tint", nlohmann::json::array({1, 0, 0, 0.5}), ""},
        {"tint", "#ff80", "expected a colour"},
        {"tint", "#gg0000", "expected a colour"},
        {"tint", nlohmann::json::array({1, 0}), "expected a colour"},
        {"target", "Plain", ""},
        {"target", nullptr, ""},
        {"target", "Nowhere/Else", "no object 'Nowhere/Else'"},
        {"target", 4, "expected an object path or null, got 4"},
        {"tag", "Tagged", ""},
        {"tag", "Plain", "object 'Plain' has no Tag"},
        {"points", nlohmann::json::array({"Plain", "Missing"}), "item 1: no object 'Missing'"},
        {"points", "Plain", "expected an array, got \"Plain\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.field << " = " << c.value.dump());
        std::string error = read(c.field, c.value);
        // Success is compared exactly, because HasSubstr("") matches every text and would let an
        // unexpected error pass.
        if (*c.error == 0) EXPECT_EQ(error, "");
        else EXPECT_THAT(error, HasSubstr(c.error));
    }
}

TEST_F(ReflectTest, ReadValuesPrintTypesAndHandlers) {
    // Eight digits are red, green, blue and alpha: 80 in hex is 128, so green and alpha both
    // become 128/255, about 0.502. The error text is dropped here, and a failed read shows up in
    // the checks below.
    read("tint", "#ff800080");
    EXPECT_FLOAT_EQ(fields_->tint.g, 128 / 255.0f);
    EXPECT_FLOAT_EQ(fields_->tint.a, 128 / 255.0f);
    // With three numbers the alpha is filled in as 1.
    read("tint", nlohmann::json::array({0.5, 0.25, 1}));
    EXPECT_EQ(fields_->tint, Color(0.5f, 0.25f, 1, 1));
    read("tag", "Tagged");
    // The value names an object, but the field holds that object's Tag component. Printing goes
    // the other way, back to the object's path.
    EXPECT_EQ(fields_->tag.get(), scene().find("Tagged")->getComponent<Tag>());
    EXPECT_EQ(info_->field("tag")->print(*fields_), "Tagged");
    read("target", nullptr);
    EXPECT_EQ(info_->field("target")->print(*fields_), "none");

    EXPECT_EQ(info_->field("tag")->typeName, "component Tag");
    EXPECT_EQ(info_->field("points")->typeName, "array of object");
    EXPECT_EQ(info_->field("nothing"), nullptr);

    // Every handler is invoked with a float. Hit takes no argument, so its 0 goes unused, and
    // takesFloat tells the two kinds apart.
    info_->handler("Hit")->invoke(*fields_, 0);
    info_->handler("SetLast")->invoke(*fields_, 2.5f);
    EXPECT_EQ(fields_->hits, 1);
    EXPECT_EQ(fields_->last, 2.5f);
    EXPECT_FALSE(info_->handler("Hit")->takesFloat);
    EXPECT_TRUE(info_->handler("SetLast")->takesFloat);
    EXPECT_EQ(info_->handler("Missing"), nullptr);
}

TEST_F(ReflectTest, RegistryFindsByNameAndTypeAndRefusesNameClashes) {
    EXPECT_EQ(engine().registry().find("Fields"), info_);
    EXPECT_EQ(engine().registry().find(typeid(Fields)), info_);
    EXPECT_EQ(engine().registry().find("Nope"), nullptr);
    EXPECT_EQ(&engine().registry().add<Fields>("Fields"), info_);  // the same class twice is harmless
    // The name already belongs to Fields, so giving it to a different class throws, unlike the
    // repeat above.
    EXPECT_THROW(engine().registry().add<Tag>("Fields"), std::logic_error);
}

TEST(JsonFromText, CommandTextBecomesContentValues) {
    struct Case {
        const char* text;
        nlohmann::json value;
    };
    // Only the exact lowercase words become true, false or null, so "True" stays text. A comma
    // list becomes an array only when each part is a number, with spaces around the parts ignored:
    // "1,a" stays whole. Empty text stays an empty string, not null.
    const Case cases[] = {
        {"true", true},
        {"false", false},
        {"none", nullptr},
        {"3", 3},
        {"-2.5", -2.5},
        {" 1, 2.5 ,3 ", nlohmann::json::array({1, 2.5, 3})},
        {"1,a", "1,a"},
        {"HUD/Label", "HUD/Label"},
        {"True", "True"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(jsonFromText(c.text), c.value);
    }
    // The json library compares 3 and 3.0 as equal, so the table can't show that "3" became an
    // integer.
    EXPECT_TRUE(jsonFromText("3").is_number_integer());
}

}  // namespace
}  // namespace ws::coretest
