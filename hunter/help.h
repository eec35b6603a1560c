// The help screen, from the main menu and the pause panel: the controls of the device in use
// (with the keys and pad buttons bound now), what the HUD shows, and a guide to the animals,
// one at a time with its picture: its role, how it warns and where to aim.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/ui/ui.h"

namespace ws {

template <class T>
class Describe;
class ActionMap;
class Camera;
class Registry;

// What the help says about one kind of animal.
struct AnimalGuide {
    std::string_view species;  // the model's name
    std::string_view role, warns, aim;
};
// Every animal of the game, prey first.
const std::vector<AnimalGuide>& animalGuides();

class HelpScreen : public Component {
public:
    static void describe(Describe<HelpScreen>& d);
    Ref<GameObject> controlsPage, hudPage, animalsPage;  // one shows at a time
    Ref<Text> controlNames, controlInputs;               // two columns: what, and with what
    Ref<Text> animalName, animalRole, animalWarns, animalAim, animalCount;
    Ref<RawImage> animalPicture;

    // What the player holds, as the controls page tells it.
    enum class Device { KeyboardAndMouse, Touch, Pad };
    // The two columns of the controls page for `device`, with the inputs bound now.
    static void controlsFor(Device device, const ActionMap& actions, std::string& names, std::string& inputs);

    void ShowControls() { showPage(0); }
    void ShowHud() { showPage(1); }
    void ShowAnimals() { showPage(2); }
    void NextAnimal() { showAnimal(animal_ + 1); }
    void PreviousAnimal() { showAnimal(animal_ + int(animalGuides().size()) - 1); }
    int page() const { return page_; }
    int animal() const { return animal_; }

    void start() override;
    void onEnable() override;
    void onDisable() override;
    void update() override;

private:
    void showPage(int page);
    void showAnimal(int index);
    void noticeDevice();
    int page_ = 0;
    int animal_ = 0;
    Device device_ = Device::KeyboardAndMouse;
    Device shown_ = Device::KeyboardAndMouse;
    std::uint32_t shownRevision_ = ~0u;
    Ref<Camera> studio_;     // draws the animal shown into the picture
    Ref<GameObject> sitter_;
};

void registerHelpScreen(Registry& registry);

}  // namespace ws
