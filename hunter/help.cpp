/*
 * Fills the help screen's three pages and keeps them current while the screen is up. Each frame
 * the last device used is worked out, and the two columns of controls are written again when that
 * device or the settings revision has changed. The page and animal handlers go through showPage
 * and showAnimal; the latter also puts the animal's model in a studio whose camera draws into the
 * picture's texture. That camera is shared state: it should draw only while this object is active
 * and page 2, the animals, is showing.
 */
#include "hunter/help.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "engine/anim/animation.h"
#include "engine/core/engine.h"
#include "engine/core/reflect.h"
#include "engine/render/render.h"
#include "engine/ui/actions.h"
#include "engine/ui/catalogue.h"
#include "hunter/species.h"
#include "hunter/studio.h"

namespace ws {

namespace {

// The centre is measured from the model's origin and lies a little over half the height up: the
// boar is 0.9 tall with its centre at 0.5, so its box starts 0.05 above the ground.
struct Framing {
    vec3 size, centre;  // the animal's body as its prefab's collider has it
};

// The prey first, then the predators by how they come at the hunter.
const std::vector<AnimalGuide> kGuides = {
    {"boar", N_("PREY - grazes, roams and flees"), N_("Grunts and bolts with its sounder when it senses you"),
     N_("Aim behind the shoulder, low on the chest")},
    {"stag", N_("PREY - grazes, roams and flees"), N_("Lifts its head, barks an alarm, then the herd flees"),
     N_("Aim behind the shoulder")},
    {"zebra", N_("PREY - grazes, roams and flees"), N_("Barks an alarm; the herd runs as one"), N_("Aim behind the shoulder")},
    {"lion", N_("PREDATOR - charges at 15 m/s"), N_("Roars when you come near; the mark on the ring shows where"),
     N_("Aim at the chest; three hits stop it")},
    {"bear", N_("PREDATOR - charges at 14 m/s"), N_("Roars; a wounded bear charges from any distance"),
     N_("Aim at the chest; four hits stop it")},
    {"wolf", N_("PREDATOR - charges at 14.5 m/s"), N_("Howls before it charges"), N_("Aim at the chest; three hits stop it")},
    {"elephant", N_("PREDATOR - charges at 14 m/s"), N_("Trumpets before it charges"), N_("Aim at the chest; four hits stop it")},
    {"rhino", N_("PREDATOR - charges at 14 m/s"), N_("Snorts, then charges"), N_("Aim at the shoulder; four hits stop it")},
    {"croc", N_("PREDATOR - lunges from the water at 6 m/s"), N_("Hisses from the water's edge"),
     N_("Stop it from afar; three hits")},
    {"fox", N_("PREDATOR - small and quick, 14.5 m/s"), N_("Barks before it charges"), N_("Aim at the chest; three hits stop it")},
};

// The last return serves the fox, and also catches a species without a line here, which would then
// be framed as a body 0.9 long. A larger animal added to kGuides needs its own line.
Framing framingOf(std::string_view species) {
    if (species == "boar") return {{0.8f, 0.9f, 1.5f}, {0, 0.5f, 0}};
    if (species == "stag") return {{0.8f, 1.6f, 1.8f}, {0, 0.88f, 0}};
    if (species == "zebra") return {{0.8f, 1.5f, 2.0f}, {0, 0.83f, 0}};
    if (species == "lion") return {{0.9f, 1.1f, 2.0f}, {0, 0.61f, 0}};
    if (species == "bear") return {{1.2f, 1.5f, 2.2f}, {0, 0.83f, 0}};
    if (species == "wolf") return {{0.6f, 0.9f, 1.4f}, {0, 0.5f, 0}};
    if (species == "elephant") return {{2.2f, 3.0f, 4.0f}, {0, 1.65f, 0}};
    if (species == "rhino") return {{1.4f, 1.7f, 3.2f}, {0, 0.94f, 0}};
    if (species == "croc") return {{0.9f, 0.5f, 3.0f}, {0, 0.28f, 0}};
    return {{0.4f, 0.5f, 0.9f}, {0, 0.28f, 0}};
}

const vec3 kStudio(400, -3000, 0);  // far below every world, beside the briefing's portraits

}  // namespace

const std::vector<AnimalGuide>& animalGuides() { return kGuides; }

void HelpScreen::describe(Describe<HelpScreen>& d) {
    d.field("controlsPage", &HelpScreen::controlsPage)
        .field("hudPage", &HelpScreen::hudPage)
        .field("animalsPage", &HelpScreen::animalsPage)
        .field("controlNames", &HelpScreen::controlNames)
        .field("controlInputs", &HelpScreen::controlInputs)
        .field("animalName", &HelpScreen::animalName)
        .field("animalRole", &HelpScreen::animalRole)
        .field("animalWarns", &HelpScreen::animalWarns)
        .field("animalAim", &HelpScreen::animalAim)
        .field("animalCount", &HelpScreen::animalCount)
        .field("animalPicture", &HelpScreen::animalPicture);
    // Handlers are registered by string, so a renamed method keeps working only while the string
    // stays what the callers use.
    d.handler("ShowControls", &HelpScreen::ShowControls)
        .handler("ShowHud", &HelpScreen::ShowHud)
        .handler("ShowAnimals", &HelpScreen::ShowAnimals)
        .handler("NextAnimal", &HelpScreen::NextAnimal)
        .handler("PreviousAnimal", &HelpScreen::PreviousAnimal);
}

// Builds both columns row by row, so row n of the names belongs to row n of the inputs. A name or
// input with a line break inside would shift every row below it.
void HelpScreen::controlsFor(Device device, const ActionMap& actions, std::string& names, std::string& inputs) {
    names.clear();
    inputs.clear();
    // The break goes before a row, not after it, so neither column ends in an empty line. Each
    // device's first input is fixed text, so the inputs are empty only at the first row.
    auto line = [&](std::string_view name, const std::string& input) {
        names += (names.empty() ? "" : "\n") + std::string(name);
        inputs += (inputs.empty() ? "" : "\n") + input;
    };
    // An action the map doesn't know reads "none" instead of passing kNoAction on to describe.
    auto bound = [&](std::string_view action) {
        const ActionId id = actions.find(action);
        return id == kNoAction ? std::string(N_("none")) : actions.describe(id);
    };
    switch (device) {
        case Device::Touch:
            line(N_("Move"), N_("the stick on the left"));
            line(N_("Look"), N_("drag on the right of the screen"));
            line(N_("Aim"), N_("hold SCOPE; the ZOOM slider magnifies"));
            line(N_("Fire"), N_("hold FIRE"));
            line(N_("Reload"), N_("hold RELOAD"));
            line(N_("Stalk"), N_("STALK, and STAND to rise"));
            line(N_("Night vision"), N_("NV ON and NV OFF"));
            line(N_("Pause"), N_("the II button"));
            break;
        // The pad writes its own Move and Look, then falls into the keyboard's case for the nine
        // rows they share. The test on the device there keeps Move and Look from appearing twice.
        case Device::Pad:
            line(N_("Move"), N_("left stick"));
            line(N_("Look"), N_("right stick"));
            [[fallthrough]];
        case Device::KeyboardAndMouse:
            if (device == Device::KeyboardAndMouse) {
                line(N_("Move"), "W A S D");
                line(N_("Look"), N_("click the view, then the mouse; or the arrow keys"));
            }
            line(N_("Aim"), bound("Scope"));
            line(N_("Zoom"), device == Device::Pad ? std::string(N_("the ZOOM slider")) : std::string(N_("mouse wheel")));
            line(N_("Fire"), bound("Fire"));
            line(N_("Reload"), bound("Reload"));
            line(N_("Run"), bound("Run"));
            line(N_("Stalk"), bound("Stalk"));
            line(N_("Jump"), bound("Jump"));
            line(N_("Night vision"), bound("NightVisionOn") + " / " + bound("NightVisionOff"));
            line(N_("Pause"), bound("Pause"));
            break;
    }
}

// showPage comes before a studio exists, so it only switches the pages; showAnimal then builds the
// studio and sets its camera by page_. With page_ at 0 the camera starts switched off.
void HelpScreen::start() {
    showPage(page_);
    showAnimal(animal_);
}

void HelpScreen::onEnable() {
    shownRevision_ = ~0u;  // the bindings may have changed while it was shut
    if (studio_) studio_->setEnabled(page_ == 2);
}

// The camera belongs to the studio in the scene, so it is switched off here by hand; onEnable
// switches it on again if the guide was the page left open.
void HelpScreen::onDisable() {
    if (studio_) studio_->setEnabled(false);
}

// A touch wins over all else, then a captured pointer. Otherwise the later tests overwrite the
// earlier, so a key or mouse movement beats a pad button in the same frame. With no input device_
// keeps its value, and the page doesn't flicker back.
void HelpScreen::noticeDevice() {
    const Input& in = engine().input();
    if (in.touchCount() > 0) device_ = Device::Touch;
    else if (in.pointerCaptured()) device_ = Device::KeyboardAndMouse;
    else {
        for (int b = 0; b < int(PadButton::Count); ++b)
            if (in.padButton(PadButton(b))) device_ = Device::Pad;
        for (int k = 1; k < int(Key::Count); ++k)
            if (in.key(Key(k))) device_ = Device::KeyboardAndMouse;
        if (in.mouseDelta() != vec2(0)) device_ = Device::KeyboardAndMouse;
    }
}

void HelpScreen::update() {
    noticeDevice();
    const std::uint32_t revision = engine().settings().revision();
    // Both devices start out equal, so it is the ~0u in shownRevision_ that lets the first update
    // through to write the text.
    if (device_ == shown_ && revision == shownRevision_) return;
    shown_ = device_;
    shownRevision_ = revision;
    std::string names, inputs;
    controlsFor(device_, engine().actions(), names, inputs);
    if (controlNames) controlNames->text = names;
    if (controlInputs) controlInputs->text = inputs;
}

void HelpScreen::showPage(int page) {
    page_ = page;
    // The order here gives the page numbers: the Show handlers pass them, and the tests for page 2
    // in onEnable and showAnimal rely on the guide being last.
    const Ref<GameObject>* pages[] = {&controlsPage, &hudPage, &animalsPage};
    for (int i = 0; i < 3; ++i)
        if (GameObject* p = pages[i]->get(); p && p->activeSelf() != (i == page)) p->setActive(i == page);
    // The picture costs a drawing only while the guide shows.
    if (studio_) studio_->setEnabled(page == 2);
}

// Takes any index from 0 up and wraps it. With ten guides, Next at 9 passes 10 and lands on 0;
// Previous at 0 passes 0 + 10 - 1 = 9. Previous adds the size because % keeps a negative sign,
// which would index far outside the list.
void HelpScreen::showAnimal(int index) {
    const auto& guides = animalGuides();
    animal_ = index % int(guides.size());
    const AnimalGuide& g = guides[std::size_t(animal_)];
    const std::string species(g.species);
    if (animalName) animalName->text = upper(species == "croc" ? std::string("crocodile") : species);
    if (animalRole) animalRole->text = std::string(g.role);
    if (animalWarns) animalWarns->text = std::string(g.warns);
    if (animalAim) animalAim->text = std::string(g.aim);
    if (animalCount) animalCount->text = fmt::format("{} / {}", animal_ + 1, guides.size());
    if (!animalPicture) return;
    // One sitter in the studio at a time, with the camera framed by its body's size.
    if (sitter_) scene().destroy(*sitter_);
    const Framing f = framingOf(g.species);
    StudioShot shot = threeQuarterShot(kStudio, f.centre, f.size, 2.3f);
    shot.name = "Help portrait";
    shot.model = species;
    // Camera and widget must carry the same texture name, or the picture would not show what the
    // studio draws.
    shot.texture = animalPicture->texture = "portrait:help";
    const Studio studio = buildStudio(scene(), shot);
    Camera& camera = *studio.camera;
    // start comes here with another page open, so the new camera takes its state from the page and
    // from whether this object is active.
    camera.setEnabled(page_ == 2 && object().activeInHierarchy());
    studio_ = &camera;
    sitter_ = studio.sitter;
}

void registerHelpScreen(Registry& registry) { registry.add<HelpScreen>("HelpScreen"); }

}  // namespace ws
