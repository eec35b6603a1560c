// The blood trail of a wounded animal: drops on the ground along the way it went, which the
// hunter can follow through the scope by day or in the night vision's light until they fade a
// minute or two later. A level switches it on by carrying `BloodTrail`; every animal whose
// health has fallen below what it started with bleeds, predators as well as prey, and a worse
// wound bleeds more; an animal that comes into the level later bleeds once a shot has hurt it. The drops are one pool of small meshes made when the level starts and
// used round and round, so the whole trail is one instanced draw and bleeding allocates nothing.
#pragma once

#include <random>
#include <vector>

#include "engine/core/component.h"

namespace ws {

template <class T>
class Describe;
class EnemyScript;
class GunHit;
class Water;

class BloodTrail : public Component {
public:
    static void describe(Describe<BloodTrail>& d);

    int poolSize = 200;        // drops on the ground at most; the oldest go first
    float spacing = 1.6f;      // metres an animal with a light wound goes between two drops
    float size = 0.3f;         // a drop across, metres
    float seconds = 100;       // a drop lies this long ...
    float fadeSeconds = 40;    // ... shrinking away over the last of them
    Color color{0.78f, 0.02f, 0.02f, 1};

    int drops = 0;  // drops on the ground now, for tests and the figures

    void start() override;
    void update() override;

    // The animal bleeds there now: a few drops round the spot (where a shot struck it).
    void splash(vec3 at, int count);

private:
    struct Drop {
        Ref<GameObject> object;
        double fell = -1;  // when it fell; below 0 while it waits in the pool
        float scale = 1;
    };
    struct Bleeder {
        Ref<GameObject> animal;
        Ref<EnemyScript> health;
        float full = 0;
        vec3 last{0};  // where it last dropped blood
        bool bleeding = false;
    };
    void drip(vec3 at, float size);

    bool underWater(vec3 at) const;

    // A shot that hurt an animal the level did not start with (a free hunt's newcomer).
    void noteShot();

    std::vector<Drop> pool_;
    Ref<GunHit> gun_;
    int seenShot_ = 0;
    std::vector<Ref<Water>> water_;
    std::vector<Bleeder> bleeders_;
    std::size_t next_ = 0;
    std::minstd_rand rng_{7};
};

void registerBloodTrail(class Registry& registry);

}  // namespace ws
