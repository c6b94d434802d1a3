/*
 * Turns changes of the level and its HUD into RunEvents for the emit callback. Registering views
 * fill two lists, one of HUDs and one of tiles. Text and fill changes are pushed by widget
 * watchers and matched against the HUD list; tile looks are compared with the last one recorded,
 * on a navigation request and again after a frame, and the win and loading screens after a frame.
 * The handlers capture `this`, so the recorder must stay in place and outlive their last call.
 */
#include "sim/LevelRecorder.h"

#include "framework/Model.h"
#include "framework/ObjectView.h"
#include "framework/messages/RecalculateNavigationRequest.h"
#include "framework/messages/RegisterViewRequest.h"
#include "platform/core/Context.h"
#include "platform/scenedata/SceneManager.h"
#include "platform/ui/Image.h"
#include "platform/ui/TextLabel.h"
#include "platform/ui/WidgetWatch.h"
#include "progress/LevelManager.h"
#include "progress/Tile.h"
#include "sim/FirstOf.h"
#include "sim/RecordTypes.h"
#include "sim/UnitRecorder.h"
#include "ui/UI_Gameplay.h"

namespace TheGame::Sim {

LevelRecorder::LevelRecorder(Engine::Context& context, Emit emit) : context(context), emit(std::move(emit)) {
    registrations = context.Bus().SubscribeUnbound<Messages::RegisterViewRequest>(
        [this](const Messages::RegisterViewRequest& request) {
            if (const Objects::ObjectView* view = request.view.Get()) {
                Registered(*view);
            }
        });
    // A tile has switched its looks by the time it asks for a new surface.
    navigationRequests = context.Bus().SubscribeUnbound<Messages::RecalculateNavigationRequest>(
        [this](const Messages::RecalculateNavigationRequest&) { CheckTiles(); });

    Engine::WidgetWatch& widgets = context.Service<Engine::WidgetWatch>();
    widgets.AddTextWatcher([this](const Engine::TextLabel& label) {
        // Matched by address: a label that is not the tutor text of a known HUD leaves no record.
        for (const Hud& hud : huds) {
            if (hud.tutorText.Get() == &label) {
                RunEvent event = Record(RecordType::Tutor);
                event.Set("text", label.Text());
                // The `this->` is needed: a plain `emit` would name the constructor's parameter,
                // which has been moved from and is not captured.
                this->emit(std::move(event));
                return;
            }
        }
    });
    widgets.AddFillWatcher([this](const Engine::Image& image) {
        for (const Hud& hud : huds) {
            if (hud.progressFill.Get() == &image) {
                RunEvent event = Record(RecordType::Progress);
                event.Set("fill", image.FillAmount());
                this->emit(std::move(event));
                return;
            }
        }
    });

    unloads = context.Service<Engine::SceneManager>().SubscribeSceneUnloadedUnbound(
        [this](const Engine::SceneInfo& scene) {
            RunEvent event = Record(RecordType::Unload);
            event.Set("name", scene.name).Set("buildIndex", static_cast<std::int64_t>(scene.buildIndex));
            this->emit(std::move(event));
        });
}

void LevelRecorder::Registered(const Objects::ObjectView& view) {
    if (const std::shared_ptr<Components::UI_Gameplay> hud =
            FirstOf<Components::UI_Gameplay>(view.components)) {
        // Drops a HUD once both its widgets are gone, so that the list doesn't keep growing as
        // levels are loaded. One with either widget still alive stays, since that widget's changes
        // can still be matched.
        std::erase_if(
            huds, [](const Hud& known) { return !known.tutorText.Alive() && !known.progressFill.Alive(); });
        // The win screen starts as not shown, so one hidden from the start gives no record. The
        // loading screen's state starts empty, which differs from both true and false, so its
        // first state is recorded whichever it is.
        huds.push_back(Hud{hud->TutorText(), hud->EnemyProgressFill(), hud->WinScreen(), false,
                           hud->LoadingScreen(), std::nullopt, false});
    }
    if (const std::shared_ptr<Components::Tile> tile = FirstOf<Components::Tile>(view.components)) {
        std::erase_if(tiles, [](const TileWatch& known) { return !known.view.Alive(); });
        // Unknown equals neither real look, so the first check records the look the tile starts
        // with. The const_cast serves the reference's type; the view is used here for its liveness
        // and its address.
        tiles.push_back(TileWatch{tile,
                                  Engine::Ref<Objects::ObjectView>(const_cast<Objects::ObjectView*>(&view)),
                                  UnitRecorder::IdOf(view.GetNode()), Look::Unknown});
    }
}

// Runs on navigation requests and from AfterFrame; the stored look keeps one switch from being
// recorded by both.
void LevelRecorder::CheckTiles() {
    for (TileWatch& watch : tiles) {
        const std::shared_ptr<Components::Tile> tile = watch.tile.lock();
        if (!tile || !watch.view.Alive()) {
            continue;
        }
        // What the player sees: the open look shown, or else the closed one.
        Look now = tile->IsTileActive() ? Look::Open : Look::Closed;
        // The look nodes override IsTileActive, the open one first. An inactive open node gives
        // Closed whatever the closed node shows; with no open node, an inactive closed one gives
        // Open.
        if (const Engine::Node* open = tile->ActiveLook().Get()) {
            now = open->ActiveSelf() ? Look::Open : Look::Closed;
        } else if (const Engine::Node* closed = tile->InactiveLook().Get()) {
            now = closed->ActiveSelf() ? Look::Closed : Look::Open;
        }
        if (now == watch.look) {
            continue;
        }
        watch.look = now;
        RunEvent event = Record(RecordType::Tile);
        event.Set("node", watch.id);
        const auto& stages = Levels::LevelManager::Stages(context);
        // The stage is the view's position in the level manager's list, counted from 0. A tile
        // whose view is not in the list gets a record without "stage".
        for (std::size_t i = 0; i < stages.size(); ++i) {
            if (stages[i].Get() == watch.view.Get()) {
                event.Set("stage", static_cast<std::int64_t>(i));
                break;
            }
        }
        event.Set("look", std::string(now == Look::Open ? "open" : "closed"));
        emit(std::move(event));
    }
}

void LevelRecorder::CheckWinScreens() {
    for (Hud& hud : huds) {
        const Engine::Node* screen = hud.winScreen.Get();
        // A missing win screen counts as hidden, so one that goes away while shown still gets a
        // record with shown false. A missing loading screen is skipped instead.
        const bool shown = screen != nullptr && screen->ActiveInHierarchy();
        if (shown != hud.winShown) {
            hud.winShown = shown;
            RunEvent event = Record(RecordType::Win);
            event.Set("shown", shown);
            emit(std::move(event));
        }
        const Engine::Node* loading = hud.loadingScreen.Get();
        if (loading == nullptr) {
            continue;
        }
        const bool loadingNow = loading->ActiveInHierarchy();
        if (hud.loadingShown != loadingNow) {
            hud.loadingShown = loadingNow;
            RunEvent event = Record(RecordType::Loading);
            event.Set("shown", loadingNow);
            if (loadingNow) {
                // Shown, hidden and shown again gives "again" false, then a record without the
                // field, then "again" true: loadingHidden is set by the first hidden state and
                // stays set.
                event.Set("again", hud.loadingHidden);
            }
            hud.loadingHidden = hud.loadingHidden || !loadingNow;
            emit(std::move(event));
        }
    }
}

void LevelRecorder::AfterFrame() {
    CheckTiles();
    CheckWinScreens();
}

}  // namespace TheGame::Sim
