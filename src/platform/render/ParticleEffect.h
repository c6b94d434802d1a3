#pragma once

// A particle effect on a scene node (a hit flash, an explosion). Headless runs draw nothing, so it
// keeps what it was asked to do, a play count, for tests and the trace to observe.

#include "platform/scene/Behaviour.h"

namespace Engine {

/// Play starts the effect from its beginning; an effect whose node is hidden does not play, as a
/// hidden object shows nothing.
class ParticleEffect : public Behaviour {
public:
    /// Returns whether it played.
    bool Play() {
        if (!IsActiveAndEnabled()) {
            return false;
        }
        ++playCount;
        playing = true;
        return true;
    }
    void Stop() { playing = false; }

    int PlayCount() const { return playCount; }
    bool IsPlaying() const { return playing; }

private:
    int playCount = 0;
    bool playing = false;
};

}  // namespace Engine
