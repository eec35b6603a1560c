// Modules: what a module builds on goes in first, each module once, classes before systems.
#include <gtest/gtest.h>

#include "tests/core/core_fixture.h"

namespace ws::coretest {
namespace {

class Marker : public Component {};

// A subsystem that notes when it is added and checks the classes are already there.
class Probe : public Subsystem {
public:
    Probe(Engine& engine, std::string label) : label_(std::move(label)) {
        note(label_ + ":installed" + (engine.registry().find(label_ + "Class") ? " after its class" : ""));
    }
    const char* name() const override { return "probe"; }

private:
    std::string label_;
};

Module probeModule(const std::string& label, std::vector<Module> needs = {}) {
    Module m;
    m.name = label;
    m.needs = std::move(needs);
    m.registerClasses = [label](Registry& r) { r.add<Marker>(label + "Class"); };
    m.install = [label](Engine& e) { e.addSubsystem(std::make_unique<Probe>(e, label)); };
    return m;
}

class ModuleTest : public CoreTest {};

TEST_F(ModuleTest, NeedsGoFirstAndEachModuleGoesInOnce) {
    const Module ground = probeModule("ground");
    const Module bodies = probeModule("bodies", {ground});
    const Module agents = probeModule("agents", {bodies, ground});
    EXPECT_TRUE(engine().addModule(agents));
    EXPECT_FALSE(engine().addModule(bodies));
    EXPECT_FALSE(engine().addModule(probeModule("ground")));
    EXPECT_EQ(journal(), (std::vector<std::string>{"ground:installed after its class", "bodies:installed after its class",
                                                   "agents:installed after its class"}));
    EXPECT_TRUE(engine().hasModule("bodies"));
    EXPECT_FALSE(engine().hasModule("water"));
}

}  // namespace
}  // namespace ws::coretest
