#pragma once

// What the runner records of the level and its HUD: the tutor text whenever it changes, the fill of
// the delivery progress bar, each change of a stage tile's look, the win screen and the loading
// screen shown and hidden, and level scenes unloaded (loads are the runner's "scene" records). It
// watches through the engine's and the game's public parts.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Ref.h"
#include "platform/reactive/Subscription.h"
#include "platform/scene/Node.h"
#include "sim/RunEvent.h"

namespace Engine {
class Context;
class Image;
class TextLabel;
}  // namespace Engine

namespace TheGame::Objects {
class ObjectView;
}
namespace TheGame::Components {
class Tile;
}

namespace TheGame::Sim {

class LevelRecorder {
public:
    using Emit = std::function<void(RunEvent event)>;

    /// Starts listening. Call before the scenes load, so that every HUD and tile is heard as it
    /// registers, before its set-up changes anything.
    LevelRecorder(Engine::Context& context, Emit emit);
    LevelRecorder(const LevelRecorder&) = delete;
    LevelRecorder& operator=(const LevelRecorder&) = delete;

    /// Catches tile looks that changed without asking for a new navigation surface, the win screen
    /// and the loading screen; after every frame. A HUD's loading screen is recorded from the first
    /// frame it is seen ("loading" shown), and when it shows again after it was hidden ("again"
    /// true: the level is about to be switched).
    void AfterFrame();

private:
    struct Hud {
        Engine::Ref<Engine::TextLabel> tutorText;
        Engine::Ref<Engine::Image> progressFill;
        Engine::NodeRef winScreen;
        bool winShown = false;
        Engine::NodeRef loadingScreen;
        std::optional<bool> loadingShown;
        bool loadingHidden = false;
    };
    enum class Look { Unknown, Open, Closed };
    struct TileWatch {
        std::weak_ptr<Components::Tile> tile;
        Engine::Ref<Objects::ObjectView> view;
        std::string id;
        Look look = Look::Unknown;
    };

    void Registered(const Objects::ObjectView& view);
    void CheckTiles();
    void CheckWinScreens();

    Engine::Context& context;
    Emit emit;
    std::vector<Hud> huds;
    std::vector<TileWatch> tiles;
    Engine::Subscription registrations;
    Engine::Subscription navigationRequests;
    Engine::Subscription unloads;
};

}  // namespace TheGame::Sim
