/*
 * Frames one animal by the size of its body, then builds the object, camera and lamp that picture
 * it. threeQuarterShot leaves the name, model and texture of the shot for its caller to fill in
 * before buildStudio uses them.
 */
#include "hunter/studio.h"

#include <algorithm>

#include "engine/anim/animation.h"

namespace ws {

StudioShot threeQuarterShot(vec3 at, vec3 centre, vec3 size, float distanceFactor) {
    StudioShot shot;
    shot.at = at;
    // Height counts 1.6 times. A body 1 wide, 1 high and 2 long has a reach of 2, so a
    // distanceFactor of 1.5 puts the eye 3.4 from the target and the lamp reaches 12.
    const float reach = std::max({size.z, size.x, size.y * 1.6f});
    const vec3 look = glm::normalize(vec3(0.85f, 0.22f, 0.5f));
    shot.target = at + centre + vec3(0, 0.1f * size.y, 0);
    shot.eye = shot.target + look * (distanceFactor * reach + 0.4f);
    shot.lampRange = 4 * reach + 4;
    return shot;
}

Studio buildStudio(Scene& scene, const StudioShot& shot) {
    GameObject& sitter = scene.createObject(shot.name);
    sitter.setActive(false);  // built once its model is named
    sitter.setLayer(kStudioLayer);
    sitter.transform.setPosition(shot.at);
    sitter.addComponent<Model>().model = shot.model;
    GameObject& eye = scene.createObject("Camera", &sitter);
    eye.transform.setPosition(shot.eye);
    eye.transform.setRotation(lookRotation(glm::normalize(shot.target - shot.eye)));
    auto& camera = eye.addComponent<Camera>();
    camera.fieldOfView = kStudioFieldOfView;
    camera.nearClipPlane = 0.05f;
    camera.farClipPlane = shot.farClip;
    // Only the studio layer's bit is set, so the camera draws nothing from the other layers.
    camera.cullingMask = 1 << kStudioLayer;
    camera.depth = -5;
    camera.clearSky = false;
    camera.clearColor = shot.background;
    camera.targetTexture = shot.texture;
    auto& lamp = eye.addComponent<Light>();
    lamp.type = "point";
    lamp.range = shot.lampRange;
    lamp.intensity = 1.3f;
    sitter.setActive(true);
    return {&sitter, &eye, &camera};
}

}  // namespace ws
