/*
 * Opens an SDL window with an OpenGL 3.3 context, turns its events into stick moves and button
 * presses for the session, and draws the level over which it plays. Run repeats Frame and Present.
 * Frame empties the event queue and steps the session, and in the middle of that step the engine
 * calls Render through a hook set by Open. Render draws the world with the GL renderer and lays
 * everything flat over it with Dear ImGui. The view and widgets it computes are kept, and the next
 * frame's clicks are tested against them. Screenshots must be read between Frame and Present.
 */
#include "play/PlayWindow.h"

#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <filesystem>
#include <numeric>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/core/Context.h"
#include "platform/render/Camera.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/Renderer.h"
#include "platform/scene/Node.h"
#include "play/FollowCamera.h"
#include "play/PlaySession.h"
#include "play/PngFile.h"
#include "play/SpriteAtlas.h"
#include "play/WorldScene.h"

namespace TheGame::Play {

namespace {

// Debian's DejaVu Sans Bold (fonts-dejavu-core), rendered once at this size.
constexpr const char* kGameFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr float kGameFontPixels = 64.0f;

// Scancodes name a key's place on the keyboard, not its letter, so the W, A, S, D block stays in
// one place on any layout. Other keys give nothing, and Handle then ignores them.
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

// On failure `error` holds the reason and the result is null. Each early return destroys the
// half-built window, so the destructor has to cope with any stage reached here.
std::unique_ptr<PlayWindow> PlayWindow::Open(PlaySession& session, std::string& error) {
    std::unique_ptr<PlayWindow> self(new PlayWindow(session));
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        error = fmt::format("no window can be opened: {}", SDL_GetError());
        return nullptr;
    }
    // Without a display SDL falls back to drawing off screen, where nobody sees the window: that is
    // no window at all, unless SDL_VIDEODRIVER asked for it.
    const std::string_view driver = SDL_GetCurrentVideoDriver() != nullptr ? SDL_GetCurrentVideoDriver() : "";
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    // The off-screen drivers pass only when the environment named that very driver:
    // SDL_VIDEODRIVER=dummy with the dummy driver goes on, while an unset variable with the
    // offscreen driver ends here with the error.
    if ((driver == "offscreen" || driver == "dummy") && (asked == nullptr || driver != asked)) {
        error = fmt::format(
            "no display to open a window on ($DISPLAY and $WAYLAND_DISPLAY name none; SDL could only draw "
            "off screen, with its \"{}\" driver)",
            driver);
        return nullptr;
    }
    // SDL reads these attributes when it creates the window and the context, so they must be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    const PlayOptions& options = session.Options();
    // A level seen through the game's camera opens in the shape of its screen (a phone held
    // upright), unless the command line says otherwise.
    int width = 1280;
    int height = 720;
    if (const Engine::Camera* camera = session.GetContext().FindFirstActive<Engine::Camera>()) {
        height = 900;
        // The width follows from the fixed height: a camera with an aspect of 0.5625 gives 900 *
        // 0.5625 = 506.25, so 506 pixels.
        width = static_cast<int>(std::lround(static_cast<float>(height) * camera->Aspect()));
    }
    // Each side is replaced on its own. With only a width given, the height stays at the 900 or
    // 720 chosen above, and the window no longer has the camera's shape.
    width = options.width.value_or(width);
    height = options.height.value_or(height);
    self->window = SDL_CreateWindow("TheGame", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                    SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (self->window == nullptr) {
        error = fmt::format("no window can be opened: {}", SDL_GetError());
        return nullptr;
    }
    self->glContext = SDL_GL_CreateContext(self->window);
    if (self->glContext == nullptr) {
        error = fmt::format("no OpenGL 3.3 core context: {}", SDL_GetError());
        return nullptr;
    }
    // The swap interval and the renderer's set-up both act on the current context, so this comes
    // before them.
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
    // The overlay keeps Dear ImGui's own small font; the game's text is set large in a bold face,
    // drawn at every size from one big rendering of it.
    ImGui::GetIO().Fonts->AddFontDefault();
    // The font is optional. Without the file gameFont is not set, and the text drawing falls back
    // to Dear ImGui's current font. The default font is added first because Dear ImGui uses the
    // first font of the atlas unless told otherwise, which keeps the overlay small.
    if (std::filesystem::is_regular_file(kGameFontFile)) {
        ImFontConfig config;
        config.OversampleH = 2;
        config.OversampleV = 2;
        self->gameFont = ImGui::GetIO().Fonts->AddFontFromFileTTF(kGameFontFile, kGameFontPixels, &config);
    }
    self->overlay = options.overlay;
    // True only when both backends have started, and the destructor shuts them down on that
    // condition. The shader version given here matches the 3.3 core context asked for above.
    self->imgui =
        ImGui_ImplSDL2_InitForOpenGL(self->window, self->glContext) && ImGui_ImplOpenGL3_Init("#version 330");
    if (!self->imgui) {
        error = "Dear ImGui could not start on this OpenGL context";
        return nullptr;
    }
    // The world and the widgets are drawn where the engine's frame leaves room for a renderer:
    // after the routines have run, before the end of the frame.
    PlayWindow* raw = self.get();
    // The hook holds a plain pointer to this window. Moving the unique_ptr out to the caller does
    // not move the object, so the pointer holds until the destructor takes the hook away.
    session.GetContext().SetRenderHook([raw] { raw->Render(); });
    return self;
}

// Undoes Open in reverse, testing what was reached, since it also runs after a failed Open. The
// session must still be alive here, because its context holds the hook. That goes first, so that
// no later step of the context draws into a window that is gone.
PlayWindow::~PlayWindow() {
    session.GetContext().SetRenderHook({});
    // The backends keep their state in the Dear ImGui context and own OpenGL objects, so they shut
    // down while both contexts still exist.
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

// Feeds the session's stick even while a script or the autopilot plays; PlaySession::Frame decides
// whether it is used. Closing only sets a flag here, which Frame reads once the queue is empty.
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
                // The key releases that follow go to another window. Without this, a key held
                // while switching away would go on steering.
                stick.ReleaseAll();
            }
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            if (event.key.keysym.scancode == SDL_SCANCODE_ESCAPE && event.type == SDL_KEYDOWN) {
                closed = true;
            } else if (event.key.keysym.scancode == SDL_SCANCODE_F3 && event.type == SDL_KEYDOWN &&
                       event.key.repeat == 0) {
                // Only the first key down gets here. The system repeats a held key, and each
                // repeat would flip the overlay again.
                overlay = !overlay;
            } else if (const std::optional<StickInput::Key> key = StickKey(event.key.keysym.scancode)) {
                // Repeated key downs set the same state again and change nothing. Any event that
                // is not a key down counts as the release.
                stick.SetKey(*key, event.type == SDL_KEYDOWN);
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.button == SDL_BUTTON_LEFT) {
                // Mouse events come in window coordinates, not framebuffer pixels. The widgets are
                // laid out in the same coordinates, so the two compare directly, even on a
                // high-density display.
                const glm::vec2 point(static_cast<float>(event.button.x), static_cast<float>(event.button.y));
                // A press on a button is the button's, whether it takes it or not; anywhere else in the
                // lower half grabs the stick.
                if (const WidgetItem* hit = WidgetLayout::ButtonAt(widgets, point)) {
                    // A greyed-out button stores an empty reference: the release then presses
                    // nothing, and the click does not fall through to the stick either.
                    pressedButton = hit->interactable ? hit->button : Engine::Ref<Engine::Button>();
                } else if (!ImGui::GetIO().WantCaptureMouse) {
                    // The size is asked for at each press because the window can be resized, and
                    // the stick needs it to place the press.
                    int width = 0;
                    int height = 0;
                    SDL_GetWindowSize(window, &width, &height);
                    stick.PointerDown(point,
                                      glm::vec2(static_cast<float>(width), static_cast<float>(height)));
                }
            }
            break;
        case SDL_MOUSEMOTION:
            stick.PointerMove(
                glm::vec2(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y)));
            break;
        case SDL_MOUSEBUTTONUP:
            if (event.button.button == SDL_BUTTON_LEFT) {
                // The stick is let go wherever the pointer is, even over a button, since a drag
                // may well end on one.
                stick.PointerUp();
                const glm::vec2 point(static_cast<float>(event.button.x), static_cast<float>(event.button.y));
                const WidgetItem* hit = WidgetLayout::ButtonAt(widgets, point);
                // A click counts only when it goes down and comes up on the same button, so
                // sliding off before the release cancels it. The button may have gone with its
                // level in between, hence the check that it is alive before it is used.
                if (hit != nullptr && pressedButton.Alive() && hit->button == pressedButton) {
                    // This only queues the press. PlaySession::Frame, called right after the queue
                    // is emptied, posts it to the game in this same frame.
                    session.Press(*pressedButton.Get());
                }
                // Cleared whether or not it was pressed, so that a later release cannot fire an
                // old press.
                pressedButton = {};
            }
            break;
        default:
            break;
    }
}

// Plays one frame and leaves its picture in the back buffer, not yet shown. False means the window
// was closed; no game time is played then and nothing new is drawn.
bool PlayWindow::Frame(float frameTime) {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        // Dear ImGui sees every event before Handle does. Its wish to capture the mouse is worked
        // out when it starts a frame, so Handle reads the answer of the last drawn frame.
        ImGui_ImplSDL2_ProcessEvent(&event);
        Handle(event);
    }
    if (closed) {
        return false;
    }
    // A ring of the latest frame times: the counter keeps growing and its remainder picks the
    // slot, so once the array is full the oldest time is overwritten. DrawOverlay averages it.
    frameTimes[frameTimeCount++ % std::size(frameTimes)] = frameTime;
    session.Frame(frameTime);
    return true;
}

// Kept apart from Frame so that the caller can read the finished picture first: after a swap the
// contents of the back buffer are undefined.
void PlayWindow::Present() {
    SDL_GL_SwapWindow(window);
}

// Runs inside the context's step. The order matters: the view comes first because the world, the
// widgets and the projected effects all use it, and the world is drawn before Dear ImGui so that
// the flat drawing covers it.
void PlayWindow::Render() {
    const std::uint64_t started = SDL_GetPerformanceCounter();
    SDL_GL_GetDrawableSize(window, &drawableWidth, &drawableHeight);
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window, &width, &height);
    // At least one pixel each way, so that the division by this size below stays finite when a
    // window reports zero.
    const glm::vec2 windowSize(static_cast<float>(std::max(width, 1)),
                               static_cast<float>(std::max(height, 1)));
    view = ScreenView::Of(session.GetContext(), session.Hero(), windowSize);
    // The world in the game's screen, in framebuffer pixels (which a high-density display doubles).
    const glm::vec2 density =
        glm::vec2(static_cast<float>(drawableWidth), static_cast<float>(drawableHeight)) / windowSize;
    const glm::vec2 origin = view.origin * density;
    const glm::vec2 size = view.size * density;
    const auto pixel = [](float value) { return static_cast<int>(std::lround(value)); };
    // Updated before the world is collected, because the collection takes what the fade holds now.
    obstacleFade.Update(session.GetContext(), view.world.eye);
    // OpenGL measures a viewport from the bottom edge while the view's origin is measured from the
    // top, so the y is turned round: in a framebuffer 900 high, a view starting at 100 and 600
    // high has its lower edge at 900 - 100 - 600 = 200.
    renderer->Draw(world.Collect(session.GetContext(), obstacleFade.Held()), view.world, drawableWidth,
                   drawableHeight, pixel(origin.x),
                   pixel(static_cast<float>(drawableHeight) - origin.y - size.y), pixel(size.x),
                   pixel(size.y));
    // Kept after the drawing: until the next Render, mouse events find their buttons in this list.
    widgets = WidgetLayout::Collect(session.GetContext(), view);

    // Both backends have to prepare their part before ImGui::NewFrame reads the display size and
    // the input from them.
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    // These all add to one background list, so a later call covers an earlier one: the widgets lie
    // over lines, markers and bursts, and the flying numbers and coins lie over the widgets. The
    // overlay's text is a Dear ImGui window and lies above the whole list.
    DrawLines();
    DrawMarkers();
    DrawBursts();
    DrawWidgets();
    feedback.Update(session.GetContext());
    DrawFeedback();
    DrawOverlay();
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    // Summed over the session in seconds. Run prints it as a part of the stepping time, not beside
    // it, because this code runs within the step.
    drawing += static_cast<double>(SDL_GetPerformanceCounter() - started) /
               static_cast<double>(SDL_GetPerformanceFrequency());
}

namespace {

// The extra alpha multiplies the colour's own, so a translucent colour becomes fainter still
// rather than being set to `alpha`.
ImU32 ToImGui(const Engine::Color& color, float alpha = 1.0f) {
    return ImGui::ColorConvertFloat4ToU32(ImVec4(color.r, color.g, color.b, color.a * alpha));
}

/// A renderer's colour override, else `otherwise`.
Engine::Color Override(const Engine::Renderer& renderer, const Engine::Color& otherwise) {
    // The order decides: when both properties are set, _BaseColor wins.
    for (const std::string_view property : {"_BaseColor", "_Color"}) {
        if (std::optional<Engine::Color> color = renderer.PropertyBlock().GetColor(property)) {
            return *color;
        }
    }
    return otherwise;
}

/// An image that names a sprite: the sprite's look from the atlas, tinted by the image's colour, as
/// far as the image is filled. A name the atlas lacks shows as the image's rectangle crossed out, so
/// that a missing picture is seen rather than passed for a plain panel.
void DrawSprite(ImDrawList& draw, const WidgetItem& item) {
    const ImVec2 min(item.min.x, item.min.y);
    const ImVec2 max(item.max.x, item.max.y);
    const SpriteLook* look = SpriteAtlas::Find(item.text);
    if (look == nullptr) {
        draw.AddRectFilled(min, max, ToImGui(item.color));
        const ImU32 mark = IM_COL32(255, 0, 255, 255);
        draw.AddRect(min, max, mark, 0.0f, 0, 2.0f);
        draw.AddLine(min, max, mark, 2.0f);
        draw.AddLine(ImVec2(min.x, max.y), ImVec2(max.x, min.y), mark, 2.0f);
        return;
    }
    // Tested after the missing look, so that an unknown sprite is marked even on an empty bar.
    if (item.fill <= 0.0f) {
        return;
    }
    const glm::vec2 size = item.max - item.min;
    // A part-filled sprite is cut off, not squeezed: with a fill of 0.25, a sprite 200 wide shows
    // its left 50 pixels at their full scale. The last argument intersects this with the clip
    // already set, so the sprite stays inside the game's screen as well.
    draw.PushClipRect(min, ImVec2(min.x + size.x * item.fill, max.y), true);
    std::vector<ImVec2> points;
    for (const SpriteShape& shape : look->shapes) {
        points.clear();
        // Twice the signed area of the outline, summed edge by edge, with the remainder joining
        // the last point to the first. With y downwards a positive sum is clockwise: (0,0), (1,0),
        // (1,1) gives 0 + 1 + 0 = 1.
        float area = 0.0f;
        for (std::size_t i = 0; i < shape.outline.size(); ++i) {
            const glm::vec2 a = shape.outline[i];
            const glm::vec2 b = shape.outline[(i + 1) % shape.outline.size()];
            area += a.x * b.y - b.x * a.y;
            // Outlines are given as fractions of the item's rectangle, so (0.5, 0.5) lands in its
            // middle whatever its size.
            const glm::vec2 at = item.min + a * size;
            points.emplace_back(at.x, at.y);
        }
        // Dear ImGui's smoothed edges want the outline clockwise on the screen (y downwards).
        if (area < 0.0f) {
            std::reverse(points.begin(), points.end());
        }
        // This call fills convex outlines only; a hollow shape in the atlas has to be split into
        // several convex ones.
        draw.AddConvexPolyFilled(points.data(), static_cast<int>(points.size()),
                                 ToImGui(SpriteAtlas::Tinted(shape.color, item.color)));
    }
    draw.PopClipRect();
}

/// A label's text centred in its rectangle, in its colour, inside a dark outline an eighteenth of
/// its size thick (at least a pixel and a half), so that it reads over the sky, the ground and the
/// panels alike.
void DrawOutlinedText(ImDrawList& draw, ImFont* font, const WidgetItem& item) {
    if (item.text.empty()) {
        return;
    }
    // Text is never set smaller than 6 pixels, so that a far or tiny label does not vanish.
    const float size = std::max(6.0f, item.fontPixels);
    const char* text = item.text.c_str();
    const ImVec2 extent = font->CalcTextSizeA(size, FLT_MAX, 0.0f, text);
    // Text wider than the rectangle is not cut or wrapped; it sticks out by the same amount on
    // both sides.
    const ImVec2 at((item.min.x + item.max.x - extent.x) * 0.5f, (item.min.y + item.max.y - extent.y) * 0.5f);
    // The floor holds for sizes up to 27 pixels; at 64 the outline is about 3.6 thick.
    const float thick = std::max(1.5f, size / 18.0f);
    // The outline's alpha follows the text's, so the two fade away together.
    const ImU32 outline = IM_COL32(16, 18, 28, static_cast<int>(235.0f * item.color.a));
    constexpr int kAround = 12;
    // The outline is the same text drawn 12 times, each shifted 30 degrees further round a circle.
    // The coloured text must come after these, or they would cover it.
    for (int i = 0; i < kAround; ++i) {
        const float angle = 2.0f * 3.14159265f * static_cast<float>(i) / kAround;
        draw.AddText(font, size, ImVec2(at.x + thick * std::cos(angle), at.y + thick * std::sin(angle)),
                     outline, text);
    }
    draw.AddText(font, size, at, ToImGui(item.color), text);
}

/// A burst that reads as an impact: a white flash that shrinks, spikes of light thrown outward and
/// sparks flying off, all fading; `t` runs from 0 to 1 over its life, `scale` sizes it to the screen.
void DrawImpact(ImDrawList& draw, ImVec2 centre, float t, float scale) {
    const float fade = 1.0f - t;
    constexpr int kSpikes = 8;
    const float pi = 3.14159265f;
    for (int i = 0; i < kSpikes; ++i) {
        const float angle = 2.0f * pi * static_cast<float>(i) / kSpikes + 0.3f;
        const float inner = scale * (6.0f + 10.0f * t);
        // The square root throws the tips out fast and then slows them: a quarter of the way
        // through its life a long spike has already covered half its travel, from 16 to 36 of the
        // final 56. Every second spike is 0.7 as long.
        const float outer = scale * (16.0f + 40.0f * std::sqrt(t)) * (i % 2 == 0 ? 1.0f : 0.7f);
        // Half the angle of a spike's base, narrowing from 0.25 to 0.05 radians, so that spikes
        // thin out as they fade.
        const float half = 0.2f * fade + 0.05f;
        const ImVec2 tip(centre.x + std::cos(angle) * outer, centre.y + std::sin(angle) * outer);
        const ImVec2 left(centre.x + std::cos(angle - half) * inner,
                          centre.y + std::sin(angle - half) * inner);
        const ImVec2 right(centre.x + std::cos(angle + half) * inner,
                           centre.y + std::sin(angle + half) * inner);
        draw.AddTriangleFilled(left, tip, right, IM_COL32(255, 190, 60, static_cast<int>(230 * fade)));
    }
    // The remainders spread the sparks unevenly in angle and speed. No random number is drawn, so
    // each spark keeps its own path from frame to frame and a burst looks the same in every run.
    for (int i = 0; i < 10; ++i) {
        const float angle = 2.0f * pi * static_cast<float>(i) / 10.0f + 0.62f * static_cast<float>(i % 3);
        const float reach = scale * (10.0f + (45.0f + 12.0f * static_cast<float>(i % 4)) * t);
        draw.AddCircleFilled(ImVec2(centre.x + std::cos(angle) * reach,
                                    centre.y + std::sin(angle) * reach - scale * 10.0f * t),
                             scale * 2.5f * fade + 0.5f,
                             IM_COL32(255, 235, 150, static_cast<int>(255 * fade)), 8);
    }
    // Drawn last, over the roots of the spikes. Its alpha falls with the square of the fade, so at
    // half the burst's life it is down to 63 of 255 while the spikes still have half of theirs.
    draw.AddCircleFilled(centre, scale * (14.0f * (1.0f - t * 0.7f)),
                         IM_COL32(255, 255, 235, static_cast<int>(255 * fade * fade)), 20);
}

}  // namespace

void PlayWindow::DrawWidgets() {
    ImDrawList* draw = ImGui::GetBackgroundDrawList();
    // Through the game's camera the view can be smaller than the window, and widgets reaching past
    // the game's screen are cut at its edge. The pop at the end depends on the same flag, so the
    // two stay paired.
    if (view.gameCamera) {
        draw->PushClipRect(ImVec2(view.origin.x, view.origin.y),
                           ImVec2(view.origin.x + view.size.x, view.origin.y + view.size.y));
    }
    const ImVec2 mouse = ImGui::GetIO().MousePos;
    // Items are drawn in the order they were collected, later ones on top.
    for (const WidgetItem& item : widgets) {
        const ImVec2 min(item.min.x, item.min.y);
        const ImVec2 max(item.max.x, item.max.y);
        switch (item.kind) {
            case WidgetItem::Kind::Image: {
                if (!item.text.empty()) {
                    DrawSprite(*draw, item);
                    break;
                }
                // The unfilled part stays faintly visible, so that a bar reads as a bar.
                draw->AddRectFilled(min, max, ToImGui(item.color, 0.18f));
                // Drawn over the faint full rectangle: at a fill of 0.3 a bar 200 wide gets 60
                // solid pixels from the left.
                if (item.fill > 0.0f) {
                    draw->AddRectFilled(min, ImVec2(min.x + (max.x - min.x) * item.fill, max.y),
                                        ToImGui(item.color));
                }
                break;
            }
            case WidgetItem::Kind::Text:
                DrawOutlinedText(*draw, gameFont != nullptr ? gameFont : ImGui::GetFont(), item);
                break;
            case WidgetItem::Kind::Button: {
                // The image on the button's node draws it; the button says whether it can be pressed.
                if (!item.interactable) {
                    // The veil is translucent, so the button's picture drawn before it shows
                    // through, only darker.
                    draw->AddRectFilled(min, max, IM_COL32(40, 40, 40, 150));
                } else if (item.Contains(glm::vec2(mouse.x, mouse.y))) {
                    draw->AddRectFilled(min, max, IM_COL32(255, 255, 255, 50));
                    draw->AddRect(min, max, IM_COL32(255, 255, 255, 200), 0.0f, 0, 2.0f);
                }
                break;
            }
        }
    }
    if (view.gameCamera) {
        draw->PopClipRect();
    }
}

void PlayWindow::DrawMarkers() {
    // Each stands this high over its mesh, this wide (world units), bobbing gently.
    constexpr float kHeight = 2.3f;
    constexpr float kSize = 1.1f;
    ImDrawList* draw = ImGui::GetBackgroundDrawList();
    // Game time rather than the clock: the bobbing keeps step with the game, and with --frame-time
    // a given frame shows it at the same height in every run.
    const float now = static_cast<float>(session.GetContext().Time().time);
    for (const Marker& marker : world.Markers()) {
        const glm::vec3 at = marker.at + glm::vec3(0.0f, kHeight + 0.12f * std::sin(now * 2.5f), 0.0f);
        const float depth = (view.world.view * glm::vec4(at, 1.0f)).z;
        const std::optional<glm::vec2> centre = view.world.Project(at, view.size);
        // A marker behind the camera or almost at it is left out; the size below divides by the
        // depth and would grow without bound there.
        if (!centre || depth <= 0.1f) {
            continue;
        }
        // The perspective scale: the height in world units times the projection's vertical factor
        // and half the view's height, divided by the depth. With a factor of 1.732 and a view 900
        // high, a marker 10 units away is 1.1 * 1.732 * 450 / 10, about 86 pixels.
        const float pixels = kSize * view.world.projection[1][1] * view.size.y * 0.5f / depth;
        WidgetItem item;
        item.kind = WidgetItem::Kind::Image;
        // Project gives a place within the view, so the view's origin is added to reach window
        // coordinates, as in the other drawing methods.
        item.min = view.origin + *centre - glm::vec2(pixels * 0.5f);
        item.max = item.min + glm::vec2(pixels);
        item.color = Engine::Color{1.0f, 1.0f, 1.0f, 1.0f};
        item.text = marker.sprite;
        // A soft shadow on the ground under it, so that it reads as standing over its place.
        if (const std::optional<glm::vec2> ground = view.world.Project(marker.at, view.size)) {
            draw->AddLine(ImVec2(view.origin.x + centre->x, view.origin.y + centre->y + pixels * 0.5f),
                          ImVec2(view.origin.x + ground->x, view.origin.y + ground->y),
                          IM_COL32(255, 255, 255, 110), std::max(1.5f, pixels * 0.06f));
        }
        DrawSprite(*draw, item);
    }
}

void PlayWindow::DrawLines() {
    ImDrawList* draw = ImGui::GetBackgroundDrawList();
    for (const Engine::Ref<Engine::Behaviour>& ref : session.GetContext().Behaviours()) {
        // A reference whose behaviour has gone gives null, and the cast passes null on, so it is
        // skipped together with behaviours of other types.
        const auto* line = dynamic_cast<const Engine::LineRenderer*>(ref.Get());
        if (line == nullptr || !line->IsActiveAndEnabled() || line->PositionCount() < 2) {
            continue;
        }
        const ImU32 color = ToImGui(Override(*line, Engine::Color{0.25f, 0.2f, 0.15f, 1.0f}));
        const std::vector<glm::vec3>& points = line->Positions();
        for (std::size_t i = 1; i < points.size(); ++i) {
            // Each segment stands alone: when one of its ends has no place on the screen that
            // segment is left out, and the rest of the line is still drawn.
            const std::optional<glm::vec2> from = view.world.Project(points[i - 1], view.size);
            const std::optional<glm::vec2> to = view.world.Project(points[i], view.size);
            // A line pulled in to one point (a hook put away) shows nothing.
            if (from && to && points[i - 1] != points[i]) {
                draw->AddLine(ImVec2(view.origin.x + from->x, view.origin.y + from->y),
                              ImVec2(view.origin.x + to->x, view.origin.y + to->y), color, 3.0f);
            }
        }
    }
}

void PlayWindow::DrawBursts() {
    // A burst shows for this long after each play: a ring that grows and fades.
    constexpr double kBurstSeconds = 0.45;
    const Engine::Context& context = session.GetContext();
    const double now = context.Time().time;
    for (const Engine::Ref<Engine::Behaviour>& ref : context.Behaviours()) {
        auto* effect = dynamic_cast<Engine::ParticleEffect*>(ref.Get());
        if (effect == nullptr) {
            continue;
        }
        // Entries are keyed by the effect's address. A new one starts with a play count of 0 and a
        // start of -1, which means it has not been seen to play.
        auto [entry, added] =
            bursts.try_emplace(effect, Burst{Engine::Ref<Engine::ParticleEffect>(effect), 0, -1.0});
        Burst& burst = entry->second;
        // An address can be used again after its effect is destroyed. The stored reference then no
        // longer gives this effect, and keeping the old count would hide the new effect's first
        // plays.
        if (!added && burst.effect.Get() != effect) {
            burst =
                Burst{Engine::Ref<Engine::ParticleEffect>(effect), 0, -1.0};  // a new effect where one went
        }
        // A play is noticed by the count having grown since the last drawn frame. Several plays
        // within one frame give a single burst, and a play during a running burst starts it
        // afresh.
        if (effect->PlayCount() > burst.playCount) {
            burst.playCount = effect->PlayCount();
            burst.started = now;
        }
    }
    ImDrawList* draw = ImGui::GetBackgroundDrawList();
    for (auto it = bursts.begin(); it != bursts.end();) {
        const Engine::ParticleEffect* effect = it->second.effect.Get();
        // Entries of destroyed effects are dropped here, so the map does not grow from level to
        // level. Erasing returns the next entry, which is why the loop advances by hand.
        if (effect == nullptr) {
            it = bursts.erase(it);
            continue;
        }
        const double age = now - it->second.started;
        // The first test keeps out effects that have not played. An age of 0.09 s gives a progress
        // of 0.09 / 0.45 = 0.2.
        if (it->second.started >= 0.0 && age <= kBurstSeconds) {
            if (const std::optional<glm::vec2> at =
                    view.world.Project(effect->GetNode().Position(), view.size)) {
                DrawImpact(*draw, ImVec2(view.origin.x + at->x, view.origin.y + at->y),
                           static_cast<float>(age / kBurstSeconds), view.size.y / 800.0f);
            }
        }
        ++it;
    }
}

void PlayWindow::DrawFeedback() {
    ImDrawList* draw = ImGui::GetBackgroundDrawList();
    ImFont* font = gameFont != nullptr ? gameFont : ImGui::GetFont();
    const double now = session.GetContext().Time().time;
    // Sizes are set for a view 800 high and scale with it: at 1200 the unit is 1.5.
    const float unit = view.size.y / 800.0f;
    for (const FeedbackEffects::Number& number : feedback.Numbers()) {
        const std::optional<glm::vec2> at = view.world.Project(number.at, view.size);
        if (!at) {
            continue;
        }
        const float t = FeedbackEffects::Progress(number.started, now, FeedbackEffects::kNumberSeconds);
        const FeedbackEffects::Placed placed =
            FeedbackEffects::NumberAt(view.origin + *at, number.hero, t, unit);
        WidgetItem item;
        item.kind = WidgetItem::Kind::Text;
        item.text = fmt::format("-{}", number.amount);
        item.fontPixels = placed.size;
        // Only the middle of this box counts, since the text is centred in it and not clipped to
        // it.
        item.min = placed.centre - glm::vec2(60.0f, 20.0f) * unit;
        item.max = placed.centre + glm::vec2(60.0f, 20.0f) * unit;
        item.color = number.hero ? Engine::Color{1.0f, 0.35f, 0.3f, placed.alpha}
                                 : Engine::Color{1.0f, 0.95f, 0.55f, placed.alpha};
        DrawOutlinedText(*draw, font, item);
    }
    // Where the coins fly to, found among the widgets collected for this very frame, so a label
    // that moves takes the coins' goal with it.
    const glm::vec2 label = FeedbackEffects::CoinLabel(widgets, view);
    for (const FeedbackEffects::Coin& coin : feedback.Coins()) {
        const std::optional<glm::vec2> from = view.world.Project(coin.from, view.size);
        if (!from) {
            continue;
        }
        // The start is projected anew in each frame, so it stays at its place in the world while
        // the camera moves.
        const glm::vec2 start = view.origin + *from;
        const float t = FeedbackEffects::Progress(coin.started, now, FeedbackEffects::kCoinSeconds);
        const FeedbackEffects::Placed placed = FeedbackEffects::CoinAt(start, label, t, unit);
        WidgetItem sprite;
        sprite.kind = WidgetItem::Kind::Image;
        sprite.text = "icon_income";
        sprite.min = placed.centre - glm::vec2(placed.size * 0.5f);
        sprite.max = placed.centre + glm::vec2(placed.size * 0.5f);
        sprite.color = Engine::Color{1.0f, 1.0f, 1.0f, 1.0f};
        DrawSprite(*draw, sprite);
        // The amount paid is drawn only for as long as PayAt gives it a place; the coin itself
        // does not depend on it.
        if (const std::optional<FeedbackEffects::Placed> pay = FeedbackEffects::PayAt(start, t, unit)) {
            WidgetItem text;
            text.kind = WidgetItem::Kind::Text;
            text.text = fmt::format("+{}$", coin.amount);
            text.fontPixels = pay->size;
            text.min = pay->centre - glm::vec2(60.0f, 20.0f) * unit;
            text.max = pay->centre + glm::vec2(60.0f, 20.0f) * unit;
            text.color = Engine::Color{1.0f, 0.85f, 0.25f, pay->alpha};
            DrawOutlinedText(*draw, font, text);
        }
    }
}

void PlayWindow::DrawOverlay() {
    if (!overlay) {
        DrawStickThumb(session.Stick().Axes());
        return;
    }
    // Until the ring has filled, only the slots written so far are averaged.
    const std::size_t count = std::min(frameTimeCount, std::size(frameTimes));
    // An average of 0.02 s reads as 20.0 ms and 50 fps; zero is kept out of the division below.
    const float average =
        count > 0 ? std::accumulate(frameTimes, frameTimes + count, 0.0f) / static_cast<float>(count) : 0.0f;
    const Engine::Context& context = session.GetContext();
    ImGui::SetNextWindowPos(ImVec2(8, 8));
    ImGui::SetNextWindowBgAlpha(0.55f);
    // With NoInputs the panel does not catch the mouse, so a click on it still reaches the game
    // underneath.
    ImGui::Begin("debug", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                     ImGuiWindowFlags_NoInputs | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoFocusOnAppearing);
    ImGui::TextUnformatted(fmt::format("frame {:.1f} ms ({:.0f} fps)", static_cast<double>(average) * 1000.0,
                                       average > 0.0f ? 1.0 / static_cast<double>(average) : 0.0)
                               .c_str());
    ImGui::TextUnformatted(fmt::format("game time {:.2f} s", context.Time().time).c_str());
    ImGui::TextUnformatted(fmt::format("seed {}", session.Options().seed).c_str());
    // These are the axes of the game's joystick while a script or the autopilot works it, so the
    // overlay shows what the game is given and not the player's idle keys.
    const glm::vec2 axes = session.ShownStick();
    ImGui::TextUnformatted(
        fmt::format("stick {:+.2f} {:+.2f}", static_cast<double>(axes.x), static_cast<double>(axes.y))
            .c_str());
    if (const TheGame::Autopilot::Autopilot* pilot = session.Pilot()) {
        ImGui::TextUnformatted(
            fmt::format("autopilot: {}{}", pilot->Intent(), pilot->Stuck() ? " (stuck)" : "").c_str());
    }
    ImGui::End();
    DrawStickThumb(axes);
}

void PlayWindow::DrawStickThumb(glm::vec2 axes) {
    // The thumb of the on-screen stick while it is dragged.
    if (const std::optional<glm::vec2> origin = session.Stick().DragOrigin()) {
        ImDrawList* draw = ImGui::GetBackgroundDrawList();
        const float radius = session.Stick().FullDragRadius();
        const ImVec2 centre(origin->x, origin->y);
        draw->AddCircle(centre, radius, IM_COL32(255, 255, 255, 160), 48, 3.0f);
        // Stick axes point up and the screen's y points down, so y is subtracted: axes of (0, 1)
        // with a radius of 100 put the thumb 100 pixels above the centre.
        draw->AddCircleFilled(ImVec2(centre.x + axes.x * radius, centre.y - axes.y * radius), radius * 0.35f,
                              IM_COL32(255, 255, 255, 200), 32);
    }
}

// Uses the framebuffer size taken by the last Render, so a frame must have been drawn before. An
// empty result means success; otherwise it is the reason.
std::string PlayWindow::SaveScreenshot(const std::string& file) {
    return WritePng(file, drawableWidth, drawableHeight,
                    GlRenderer::ReadPixels(drawableWidth, drawableHeight));
}

// Returns 0 when the window is closed or the frame limit is reached, and 2 when a screenshot
// cannot be written, in which case the session stops at once.
int PlayWindow::Run(std::ostream& out, std::ostream& err) {
    const PlayOptions& options = session.Options();
    const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
    const std::uint64_t started = SDL_GetPerformanceCounter();
    std::uint64_t last = started;
    std::uint64_t frames = 0;
    // The first frame has no frame before it; it takes a nominal 1/60 s rather than the loading time.
    float frameTime = 1.0f / 60.0f;
    // Where a frame's time goes: the game's step, handing the drawing to OpenGL (inside the step),
    // and showing the frame, which waits for a software renderer to finish it.
    double stepping = 0.0;
    double showing = 0.0;
    while (true) {
        const std::uint64_t before = SDL_GetPerformanceCounter();
        if (!Frame(frameTime)) {
            break;
        }
        const std::uint64_t stepped = SDL_GetPerformanceCounter();
        stepping += static_cast<double>(stepped - before) / frequency;
        // Counted before the shots are compared, so the first frame is number 1.
        ++frames;
        for (const PlayOptions::Shot& shot : options.shots) {
            if (shot.frame == frames) {
                // The frame is drawn but not yet swapped, so the back buffer holds just this
                // picture. Two shots of one frame are both written.
                if (std::string failed = SaveScreenshot(shot.file); !failed.empty()) {
                    err << "thegame-play: the screenshot cannot be written: " << failed << '\n';
                    return 2;
                }
            }
        }
        // Leaves before Present, so that the last picture stays readable for the screenshot after
        // the loop. The test follows the frame, so at least one is played even with a limit of 0.
        if (options.frames && frames >= *options.frames) {
            break;
        }
        Present();
        const std::uint64_t now = SDL_GetPerformanceCounter();
        showing += static_cast<double>(now - stepped) / frequency;
        // Measured from swap to swap, so it takes in everything between, writing screenshots
        // included. A long gap does not throw the game forward, because the session caps the time
        // or replaces it with --frame-time.
        frameTime = static_cast<float>(static_cast<double>(now - last) / frequency);
        last = now;
    }
    const double seconds = static_cast<double>(SDL_GetPerformanceCounter() - started) / frequency;
    // Turns a sum of seconds into milliseconds a frame: 3 s of stepping over 200 frames is 3 *
    // 1000 / 200 = 15 ms. It is 0 when the window closed before any frame.
    const double perFrame = frames > 0 ? 1000.0 / static_cast<double>(frames) : 0.0;
    out << fmt::format(
        "thegame-play: {} frames in {:.2f} s, {:.1f} frames a second; a frame: {:.1f} ms game and drawing "
        "({:.1f} ms of it handing the drawing over), {:.1f} ms showing it\n",
        frames, seconds, seconds > 0.0 ? static_cast<double>(frames) / seconds : 0.0, stepping * perFrame,
        drawing * perFrame, showing * perFrame);
    // Taken only when the frame limit ended the loop, for then the last frame has not been swapped
    // away. After a closed window the back buffer's contents can no longer be relied on.
    if (!options.screenshot.empty() && options.frames && frames >= *options.frames) {
        if (std::string failed = SaveScreenshot(options.screenshot); !failed.empty()) {
            err << "thegame-play: the screenshot cannot be written: " << failed << '\n';
            return 2;
        }
    }
    return 0;
}

}  // namespace TheGame::Play
