/*
 * Carries an edit of a layer's base transform over to its keyframes; the layer must already hold
 * the new values, since only the old ones are passed in.
 */
#include "engine/project/framebuffer_layer.h"

#include <cmath>

namespace velmar::gamedev::engine {

void framebuffer_layer::rebase_keyframes(const framebuffer_layer_state& old_base) {
    const framebuffer_layer_state& now = *this;
    for (framebuffer_layer_keyframe& key : keyframes) {
        framebuffer_layer_state& k = key.state;
        // A component whose base did not change keeps its bits (x * s / s need not give x back).
        for (int i = 0; i < 2; ++i) {
            if (now.position[i] != old_base.position[i]) k.position[i] += now.position[i] - old_base.position[i];
            if (now.anchor[i] != old_base.anchor[i]) k.anchor[i] += now.anchor[i] - old_base.anchor[i];
            if (now.scale[i] == old_base.scale[i]) continue;
            // A base scale going from 2 to 3 turns a key of 4 into 6. Dividing by a scale near
            // zero would blow up, so there the difference is added: 0 to 1.5 turns 0.5 into 2.
            if (std::fabs(old_base.scale[i]) > 1e-6f) {
                k.scale[i] = k.scale[i] * now.scale[i] / old_base.scale[i];
            } else {
                k.scale[i] = k.scale[i] + now.scale[i] - old_base.scale[i];
            }
        }
        if (now.rotation_degrees != old_base.rotation_degrees)
            k.rotation_degrees += now.rotation_degrees - old_base.rotation_degrees;
    }
}

}  // namespace velmar::gamedev::engine
