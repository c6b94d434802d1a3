#include "play/PlayWindow.h"

#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <numeric>

#include "platform/core/Context.h"
#include "platform/scene/Node.h"
#include "play/FollowCamera.h"
#include "play/PlaySession.h"
#include "play/PngFile.h"
#include "play/WorldScene.h"

namespace TheGame::Play {

namespace {

std::optional<StickInput::Key> StickKey(SDL_Scancode code) {
    switch (code) {
        case SDL_SCANCODE_W:
        case SDL_SCANCODE_UP:
            return StickInput::Key::Up;
        case SDL_SCANCODE_S:
        case SDL_SCANCODE_DOWN:
            return StickInput::Key::Down;
        case SDL_SCANCODE_A:
        case SDL_SCANCODE_LEFT:
            return StickInput::Key::Left;
        case SDL_SCANCODE_D:
        case SDL_SCANCODE_RIGHT:
            return StickInput::Key::Right;
        default:
            return std::nullopt;
    }
}

}  // namespace

std::unique_ptr<PlayWindow> PlayWindow::Open(PlaySession& session, std::string& error) {
    std::unique_ptr<PlayWindow> self(new PlayWindow(session));
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        error = fmt::format("no window can be opened: {}", SDL_GetError());
        return nullptr;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    const PlayOptions& options = session.Options();
    self->window =
        SDL_CreateWindow("TheGame", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width,
                         options.height, SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (self->window == nullptr) {
        error = fmt::format("no window can be opened: {}", SDL_GetError());
        return nullptr;
    }
    self->glContext = SDL_GL_CreateContext(self->window);
    if (self->glContext == nullptr) {
        error = fmt::format("no OpenGL 3.3 core context: {}", SDL_GetError());
        return nullptr;
    }
    SDL_GL_MakeCurrent(self->window, self->glContext);
    SDL_GL_SetSwapInterval(options.vsync ? 1 : 0);
    self->renderer = std::make_unique<GlRenderer>();
    if (std::string failed = self->renderer->Init(); !failed.empty()) {
        error = "OpenGL: " + failed;
        return nullptr;
    }
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;  // nothing of the window's layout is written beside the game
    ImGui::StyleColorsDark();
    self->imgui =
        ImGui_ImplSDL2_InitForOpenGL(self->window, self->glContext) && ImGui_ImplOpenGL3_Init("#version 330");
    if (!self->imgui) {
        error = "Dear ImGui could not start on this OpenGL context";
        return nullptr;
    }
    // The world and the widgets are drawn where the engine's frame leaves room for a renderer:
    // after the routines have run, before the end of the frame.
    PlayWindow* raw = self.get();
    session.GetContext().SetRenderHook([raw] { raw->Render(); });
    return self;
}

PlayWindow::~PlayWindow() {
    session.GetContext().SetRenderHook({});
    if (imgui) {
        ImGui_ImplOpenGL3_Shutdown();
        ImGui_ImplSDL2_Shutdown();
    }
    if (ImGui::GetCurrentContext() != nullptr) {
        ImGui::DestroyContext();
    }
    if (glContext != nullptr) {
        renderer.reset();  // its buffers go while their context is current
        SDL_GL_DeleteContext(glContext);
    }
    if (window != nullptr) {
        SDL_DestroyWindow(window);
    }
    SDL_Quit();
}

void PlayWindow::Handle(const SDL_Event& event) {
    StickInput& stick = session.Stick();
    switch (event.type) {
        case SDL_QUIT:
            closed = true;
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                closed = true;
            } else if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                stick.ReleaseAll();
            }
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            if (event.key.keysym.scancode == SDL_SCANCODE_ESCAPE && event.type == SDL_KEYDOWN) {
                closed = true;
            } else if (const std::optional<StickInput::Key> key = StickKey(event.key.keysym.scancode)) {
                stick.SetKey(*key, event.type == SDL_KEYDOWN);
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
            // A press on a widget is the widget's; anywhere else in the lower half grabs the stick.
            if (event.button.button == SDL_BUTTON_LEFT && !ImGui::GetIO().WantCaptureMouse) {
                int width = 0;
                int height = 0;
                SDL_GetWindowSize(window, &width, &height);
                stick.PointerDown(
                    glm::vec2(static_cast<float>(event.button.x), static_cast<float>(event.button.y)),
                    glm::vec2(static_cast<float>(width), static_cast<float>(height)));
            }
            break;
        case SDL_MOUSEMOTION:
            stick.PointerMove(
                glm::vec2(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y)));
            break;
        case SDL_MOUSEBUTTONUP:
            if (event.button.button == SDL_BUTTON_LEFT) {
                stick.PointerUp();
            }
            break;
        default:
            break;
    }
}

bool PlayWindow::Frame(float frameTime) {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        ImGui_ImplSDL2_ProcessEvent(&event);
        Handle(event);
    }
    if (closed) {
        return false;
    }
    frameTimes[frameTimeCount++ % std::size(frameTimes)] = frameTime;
    session.Frame(frameTime);
    return true;
}

void PlayWindow::Present() {
    SDL_GL_SwapWindow(window);
}

void PlayWindow::Render() {
    SDL_GL_GetDrawableSize(window, &drawableWidth, &drawableHeight);
    const glm::vec2 size(static_cast<float>(drawableWidth), static_cast<float>(drawableHeight));
    const Engine::Node* hero = session.Hero();
    const CameraView camera =
        FollowCamera::Behind(hero != nullptr ? hero->Position() : glm::vec3(0.0f), size);
    renderer->Draw(WorldScene::Collect(session.GetContext()), camera, drawableWidth, drawableHeight);

    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    DrawOverlay();
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

void PlayWindow::DrawOverlay() {
    const std::size_t count = std::min(frameTimeCount, std::size(frameTimes));
    const float average =
        count > 0 ? std::accumulate(frameTimes, frameTimes + count, 0.0f) / static_cast<float>(count) : 0.0f;
    const Engine::Context& context = session.GetContext();
    ImGui::SetNextWindowPos(ImVec2(8, 8));
    ImGui::SetNextWindowBgAlpha(0.55f);
    ImGui::Begin("debug", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                     ImGuiWindowFlags_NoInputs | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoFocusOnAppearing);
    ImGui::TextUnformatted(fmt::format("frame {:.1f} ms ({:.0f} fps)", static_cast<double>(average) * 1000.0,
                                       average > 0.0f ? 1.0 / static_cast<double>(average) : 0.0)
                               .c_str());
    ImGui::TextUnformatted(fmt::format("game time {:.2f} s", context.Time().time).c_str());
    ImGui::TextUnformatted(fmt::format("seed {}", session.Options().seed).c_str());
    const glm::vec2 axes = session.Stick().Axes();
    ImGui::TextUnformatted(
        fmt::format("stick {:+.2f} {:+.2f}", static_cast<double>(axes.x), static_cast<double>(axes.y))
            .c_str());
    ImGui::End();

    // The thumb of the on-screen stick while it is dragged.
    if (const std::optional<glm::vec2> origin = session.Stick().DragOrigin()) {
        ImDrawList* draw = ImGui::GetBackgroundDrawList();
        const float radius = session.Stick().FullDragRadius();
        const ImVec2 centre(origin->x, origin->y);
        draw->AddCircle(centre, radius, IM_COL32(255, 255, 255, 160), 48, 3.0f);
        draw->AddCircleFilled(ImVec2(centre.x + axes.x * radius, centre.y - axes.y * radius), radius * 0.35f,
                              IM_COL32(255, 255, 255, 200), 32);
    }
}

std::string PlayWindow::SaveScreenshot(const std::string& file) {
    return WritePng(file, drawableWidth, drawableHeight,
                    GlRenderer::ReadPixels(drawableWidth, drawableHeight));
}

int PlayWindow::Run(std::ostream& out, std::ostream& err) {
    const PlayOptions& options = session.Options();
    const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
    const std::uint64_t started = SDL_GetPerformanceCounter();
    std::uint64_t last = started;
    std::uint64_t frames = 0;
    // The first frame has no frame before it; it takes a nominal 1/60 s rather than the loading time.
    float frameTime = 1.0f / 60.0f;
    while (Frame(frameTime)) {
        ++frames;
        if (options.frames && frames >= *options.frames) {
            break;
        }
        Present();
        const std::uint64_t now = SDL_GetPerformanceCounter();
        frameTime = static_cast<float>(static_cast<double>(now - last) / frequency);
        last = now;
    }
    const double seconds = static_cast<double>(SDL_GetPerformanceCounter() - started) / frequency;
    out << fmt::format("thegame-play: {} frames in {:.2f} s, {:.1f} frames a second\n", frames, seconds,
                       seconds > 0.0 ? static_cast<double>(frames) / seconds : 0.0);
    if (!options.screenshot.empty() && options.frames && frames >= *options.frames) {
        if (std::string failed = SaveScreenshot(options.screenshot); !failed.empty()) {
            err << "thegame-play: the screenshot cannot be written: " << failed << '\n';
            return 2;
        }
    }
    return 0;
}

}  // namespace TheGame::Play
