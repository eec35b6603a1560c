// Detail that only the better graphics qualities draw: the children of its object are switched
// off below `minimum` and on again as soon as the player raises the quality. For what is only
// seen, never met (a level's edge dressing beyond its boundary line), so low quality keeps the
// cost it had without it.
#pragma once

#include <string>

#include "engine/core/component.h"

namespace ws {

template <class T>
class Describe;

class QualityDetail : public Component {
public:
    std::string minimum = "medium";  // "low", "medium" or "high"
    static void describe(Describe<QualityDetail>& d);

    void start() override;
    void update() override;

private:
    void apply();
    int shown_ = -1;  // -1 before the first look; then whether the children are on
};

}  // namespace ws
