/*
 * Keeps a fixed set of icons as flat coloured shapes in a unit square, x to the right and y down,
 * and answers which colour an icon shows at a point. The icons are built once, on first use, and
 * looked up by name. A look's shapes are listed from back to front, and the colour query walks
 * them from the front. Every outline has to be convex for the inside test, so bent figures such as
 * the bolt and the star are put together from several pieces.
 */
#include "play/SpriteAtlas.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <numbers>

namespace TheGame::Play {

namespace {

SpriteShape Box(const Engine::Color& color, glm::vec2 min, glm::vec2 max) {
    return {color, {min, glm::vec2(max.x, min.y), max, glm::vec2(min.x, max.y)}};
}

SpriteShape Disc(const Engine::Color& color, glm::vec2 centre, float radius) {
    // Enough corners that a disc a hundred pixels wide reads as round.
    constexpr int kCorners = 40;
    // The last corner is not a repeat of the first; the inside test closes the outline itself.
    SpriteShape shape{color, {}};
    for (int i = 0; i < kCorners; ++i) {
        const float angle = 2.0f * std::numbers::pi_v<float> * static_cast<float>(i) / kCorners;
        shape.outline.push_back(centre + radius * glm::vec2(std::cos(angle), std::sin(angle)));
    }
    return shape;
}

// The outline must be convex, in either winding. A hollow figure has to be split into convex
// pieces first.
SpriteShape Polygon(const Engine::Color& color, std::initializer_list<glm::vec2> outline) {
    return {color, outline};
}

constexpr Engine::Color kWhite{1.0f, 1.0f, 1.0f, 1.0f};

std::vector<SpriteLook> MakeLooks() {
    std::vector<SpriteLook> looks;

    // Power: a lightning bolt on a red badge.
    const Engine::Color bolt{1.0f, 0.86f, 0.2f, 1.0f};
    // The two triangles overlap between y 0.42 and 0.56, which joins them into one bolt without a
    // gap.
    looks.push_back({"icon_power",
                     {Disc({0.8f, 0.2f, 0.16f, 1.0f}, {0.5f, 0.5f}, 0.47f),
                      Polygon(bolt, {{0.62f, 0.08f}, {0.54f, 0.56f}, {0.28f, 0.56f}}),
                      Polygon(bolt, {{0.46f, 0.42f}, {0.74f, 0.42f}, {0.38f, 0.92f}})}});

    // Speed: two chevrons on a blue badge, each of two slanted bars.
    SpriteLook speed{"icon_speed", {Disc({0.2f, 0.5f, 0.9f, 1.0f}, {0.5f, 0.5f}, 0.47f)}};
    // The upper and lower bar share the edge at y 0.5, where they form the chevron's tip. The
    // second chevron is the same figure moved right by 0.24.
    for (const float dx : {0.0f, 0.24f}) {
        speed.shapes.push_back(Polygon(
            kWhite, {{0.2f + dx, 0.22f}, {0.34f + dx, 0.22f}, {0.54f + dx, 0.5f}, {0.4f + dx, 0.5f}}));
        speed.shapes.push_back(Polygon(
            kWhite, {{0.4f + dx, 0.5f}, {0.54f + dx, 0.5f}, {0.34f + dx, 0.78f}, {0.2f + dx, 0.78f}}));
    }
    looks.push_back(std::move(speed));

    // Stack: three bodies piled up, narrower towards the top, on a green badge.
    const Engine::Color body{0.94f, 0.78f, 0.55f, 1.0f};
    looks.push_back(
        {"icon_stack",
         {Disc({0.18f, 0.62f, 0.45f, 1.0f}, {0.5f, 0.5f}, 0.47f), Box(body, {0.22f, 0.62f}, {0.78f, 0.76f}),
          Box(body, {0.27f, 0.45f}, {0.73f, 0.59f}), Box(body, {0.32f, 0.28f}, {0.68f, 0.42f})}});

    // Income: a gold coin with a blocky dollar sign.
    const Engine::Color ink{0.55f, 0.35f, 0.05f, 1.0f};
    // The smaller, lighter disc leaves a darker rim 0.09 wide. The sign is one upright bar with an
    // S over it, made of three level bars and two short side bars.
    looks.push_back({"icon_income",
                     {Disc({0.85f, 0.6f, 0.1f, 1.0f}, {0.5f, 0.5f}, 0.47f),
                      Disc({1.0f, 0.82f, 0.25f, 1.0f}, {0.5f, 0.5f}, 0.38f),
                      Box(ink, {0.46f, 0.16f}, {0.54f, 0.84f}), Box(ink, {0.34f, 0.26f}, {0.66f, 0.34f}),
                      Box(ink, {0.34f, 0.26f}, {0.42f, 0.54f}), Box(ink, {0.34f, 0.46f}, {0.66f, 0.54f}),
                      Box(ink, {0.58f, 0.46f}, {0.66f, 0.74f}), Box(ink, {0.34f, 0.66f}, {0.66f, 0.74f})}});

    // The police point: a blue shield with a gold star.
    SpriteLook police{
        "icon_police",
        {Polygon({0.95f, 0.95f, 1.0f, 1.0f},
                 {{0.1f, 0.06f}, {0.9f, 0.06f}, {0.9f, 0.55f}, {0.5f, 0.97f}, {0.1f, 0.55f}}),
         Polygon({0.12f, 0.3f, 0.75f, 1.0f},
                 {{0.17f, 0.12f}, {0.83f, 0.12f}, {0.83f, 0.53f}, {0.5f, 0.88f}, {0.17f, 0.53f}})}};
    const Engine::Color gold{1.0f, 0.82f, 0.2f, 1.0f};
    const glm::vec2 middle(0.5f, 0.47f);
    std::vector<glm::vec2> inner;
    for (int i = 0; i < 5; ++i) {
        // Starting at minus a quarter turn puts the first tip straight up, at (0.5, 0.2), because
        // y grows downwards. The other tips follow 72 degrees apart.
        const float angle = -std::numbers::pi_v<float> / 2.0f +
                            2.0f * std::numbers::pi_v<float> * static_cast<float>(i) / 5.0f;
        // The notches between tips lie 36 degrees to either side of a tip, so one point's
        // `between` is the next point's `before` and neighbouring triangles meet there.
        const float between = angle + std::numbers::pi_v<float> / 5.0f;
        inner.push_back(middle + 0.11f * glm::vec2(std::cos(between), std::sin(between)));
        const glm::vec2 tip = middle + 0.27f * glm::vec2(std::cos(angle), std::sin(angle));
        const float before = angle - std::numbers::pi_v<float> / 5.0f;
        police.shapes.push_back(
            Polygon(gold, {middle + 0.11f * glm::vec2(std::cos(before), std::sin(before)), tip,
                           middle + 0.11f * glm::vec2(std::cos(between), std::sin(between))}));
    }
    // The five notches form a convex pentagon that fills the middle the triangles leave open.
    police.shapes.push_back({gold, inner});
    looks.push_back(std::move(police));

    // The upgrade point: a white arrow up on a gold badge.
    looks.push_back({"icon_upgrade",
                     {Disc({1.0f, 1.0f, 1.0f, 1.0f}, {0.5f, 0.5f}, 0.48f),
                      Disc({0.95f, 0.62f, 0.08f, 1.0f}, {0.5f, 0.5f}, 0.42f),
                      Polygon(kWhite, {{0.5f, 0.14f}, {0.8f, 0.48f}, {0.2f, 0.48f}}),
                      Box(kWhite, {0.39f, 0.46f}, {0.61f, 0.84f})}});

    // The tutorial's pointer: a hand in a blue sleeve, its index finger pointing up at what to press.
    const Engine::Color skin{1.0f, 0.84f, 0.68f, 1.0f};
    // The discs round off the fingertip and the knuckles of the folded fingers, and the last
    // polygon is the thumb.
    looks.push_back({"tutorial_hand",
                     {Box({0.25f, 0.45f, 0.85f, 1.0f}, {0.34f, 0.84f}, {0.8f, 1.0f}),
                      Box(skin, {0.3f, 0.46f}, {0.82f, 0.86f}), Box(skin, {0.3f, 0.1f}, {0.46f, 0.5f}),
                      Disc(skin, {0.38f, 0.1f}, 0.08f), Disc(skin, {0.56f, 0.47f}, 0.085f),
                      Disc(skin, {0.67f, 0.49f}, 0.085f), Disc(skin, {0.77f, 0.52f}, 0.07f),
                      Polygon(skin, {{0.3f, 0.58f}, {0.3f, 0.76f}, {0.1f, 0.56f}, {0.16f, 0.48f}})}});
    return looks;
}

/// Whether a point lies inside a convex outline of either winding (on an edge counts).
bool Inside(const std::vector<glm::vec2>& outline, glm::vec2 point) {
    bool left = false;
    bool right = false;
    for (std::size_t i = 0; i < outline.size(); ++i) {
        const glm::vec2 a = outline[i];
        const glm::vec2 b = outline[(i + 1) % outline.size()];
        // The sign tells which side of the edge the point is on. For the unit square, (0.5, 0.5)
        // gives a positive value at every edge and is inside, while (2, 0.5) gives 0.5 at the
        // first edge and -1 at the second and is outside. A point on an edge gives 0, which sets
        // neither flag.
        const float cross = (b.x - a.x) * (point.y - a.y) - (b.y - a.y) * (point.x - a.x);
        left = left || cross > 0.0f;
        right = right || cross < 0.0f;
    }
    return !(left && right);
}

}  // namespace

const std::vector<SpriteLook>& SpriteAtlas::Looks() {
    // Built on the first call and never changed afterwards, so pointers handed out by Find stay
    // valid until the program ends.
    static const std::vector<SpriteLook> looks = MakeLooks();
    return looks;
}

// The name must match exactly; null when no look has it.
const SpriteLook* SpriteAtlas::Find(std::string_view name) {
    const std::vector<SpriteLook>& looks = Looks();
    const auto found =
        std::find_if(looks.begin(), looks.end(), [&](const SpriteLook& look) { return look.name == name; });
    return found != looks.end() ? &*found : nullptr;
}

// The first hit from the front wins and is returned as it is, without mixing in the shapes
// beneath. On the upgrade icon (0.5, 0.3) meets the white arrow before the gold disc. Nothing is
// returned where no shape covers the point, as in the corners around a badge.
std::optional<Engine::Color> SpriteAtlas::ColorAt(const SpriteLook& look, glm::vec2 point) {
    for (auto shape = look.shapes.rbegin(); shape != look.shapes.rend(); ++shape) {
        if (Inside(shape->outline, point)) {
            return shape->color;
        }
    }
    return std::nullopt;
}

// Multiplies channel by channel, so a white tint changes nothing, a white shape takes on the
// tint's own colour, and the tint's alpha fades the shape.
Engine::Color SpriteAtlas::Tinted(const Engine::Color& shape, const Engine::Color& tint) {
    return {shape.r * tint.r, shape.g * tint.g, shape.b * tint.b, shape.a * tint.a};
}

}  // namespace TheGame::Play
