// The gun shop, opened from the main menu: the four rifles as tabs, the chosen one's figures
// as bars, buying or carrying it, and its upgrades. Prices, names and messages are the
// arsenal's (progress/arsenal.h); every purchase is one save and updates the wallet.
//
// Its children by name: Cash, Tab0..Tab3 (buttons, each with a Label), Name, Blurb,
// Figure0..Figure5 (each with Caption, Bar/Fill and Value), Status, Buy (with a Label),
// Upgrade0..Upgrade3 (buttons with a Label) and Message.
#pragma once

#include <string>

#include "engine/core/component.h"

namespace ws {

template <class T>
class Describe;
class Registry;
class Text;
class Image;
class Button;

class GunShop : public Component {
public:
    float messageSeconds = 2;
    static void describe(Describe<GunShop>& d);

    void onEnable() override;
    void update() override;

    void Select(float index);
    void BuyOrCarry();
    void BuyUpgrade(float kind);

    int selected() const { return selected_; }
    const std::string& message() const { return message_; }

private:
    void show();
    void say(std::string text);
    Text* text(std::string_view path) const;

    int selected_ = 0;
    bool dirty_ = true;
    std::string message_;
    float messageUntil_ = 0;
};

void registerGunShop(Registry& registry);

}  // namespace ws
