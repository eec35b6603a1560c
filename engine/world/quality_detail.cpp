/*
 * Compares the graphics quality with a threshold on start and on every update, and touches the
 * object's children only when the answer changes.
 */
#include "engine/world/quality_detail.h"

#include "engine/core/engine.h"
#include "engine/core/reflect.h"
#include "engine/core/scene.h"

namespace ws {

void QualityDetail::describe(Describe<QualityDetail>& d) { d.field("minimum", &QualityDetail::minimum); }

void QualityDetail::start() { apply(); }

void QualityDetail::update() { apply(); }

void QualityDetail::apply() {
    // Text other than "high" or "low" counts as medium; the comparison below needs Quality's
    // values to rise with quality.
    const Quality wanted = minimum == "high" ? Quality::High : minimum == "low" ? Quality::Low : Quality::Medium;
    const int show = int(scene().engine().settings().values().quality) >= int(wanted) ? 1 : 0;
    if (show == shown_) return;
    shown_ = show;
    for (GameObject* child : object().children()) child->setActive(show == 1);
}

}  // namespace ws
