#pragma once

// The desktop window of thegame-play: an SDL2 window with an OpenGL 3.3 core context, the world
// drawn in plain shaded 3D, and Dear ImGui on top for the debug overlay and the on-screen stick.

#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/core/Ref.h"
#include "platform/render/ParticleEffect.h"
#include "play/FeedbackEffects.h"
#include "play/GlRenderer.h"
#include "play/ObstacleFade.h"
#include "play/ScreenView.h"
#include "play/WidgetLayout.h"
#include "play/WorldScene.h"

struct ImFont;
struct SDL_Window;
union SDL_Event;

namespace TheGame::Play {

class PlaySession;

class PlayWindow {
public:
    /// Opens the window over a loaded session; nothing, with what failed in `error`, when no window
    /// or OpenGL 3.3 core context can be had (no display, no driver).
    static std::unique_ptr<PlayWindow> Open(PlaySession& session, std::string& error);
    PlayWindow(const PlayWindow&) = delete;
    PlayWindow& operator=(const PlayWindow&) = delete;
    ~PlayWindow();

    /// Plays until the window is closed (or Escape), or for --frames frames, then writes the
    /// --screenshot. Returns the exit code: 0, or 2 when the screenshot cannot be written.
    int Run(std::ostream& out, std::ostream& err);

    /// Takes the pending events, then plays and draws one frame of `frameTime` seconds (not yet
    /// shown: Present shows it). False once the player has closed the window.
    bool Frame(float frameTime);
    void Present();
    /// The picture of the last frame drawn; empty on success, the fault otherwise.
    std::string SaveScreenshot(const std::string& file);

private:
    explicit PlayWindow(PlaySession& session) : session(session) {}
    void Handle(const SDL_Event& event);
    void Render();
    void DrawWidgets();
    void DrawLines();
    void DrawMarkers();
    void DrawBursts();
    void DrawFeedback();
    void DrawOverlay();
    void DrawStickThumb(glm::vec2 axes);

    PlaySession& session;
    SDL_Window* window = nullptr;
    // The game's own lettering (a bold sans-serif face); null where it is not installed, and the
    // widgets' text falls back to Dear ImGui's font.
    ImFont* gameFont = nullptr;
    bool overlay = false;
    void* glContext = nullptr;
    bool imgui = false;
    bool closed = false;
    std::unique_ptr<GlRenderer> renderer;
    WorldScene world;
    FeedbackEffects feedback;
    ObstacleFade obstacleFade;
    int drawableWidth = 0;
    int drawableHeight = 0;
    // What the last frame showed, in window units: the screen's place, and the widgets that clicks
    // are tested against.
    ScreenView view;
    std::vector<WidgetItem> widgets;
    // The button a press went down on; the click happens when it comes up over the same one.
    Engine::Ref<Engine::Button> pressedButton;
    // Each particle effect's play count when last seen, and when its newest burst began (game time).
    struct Burst {
        Engine::Ref<Engine::ParticleEffect> effect;
        int playCount = 0;
        double started = -1.0;
    };
    std::map<const Engine::ParticleEffect*, Burst> bursts;
    // Frame times of the latest frames, for the overlay's average.
    float frameTimes[60] = {};
    // Seconds spent in Render, for the frame rate summary.
    double drawing = 0.0;
    std::size_t frameTimeCount = 0;
};

}  // namespace TheGame::Play
