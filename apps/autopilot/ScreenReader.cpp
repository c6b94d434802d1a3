/*
 * Builds a Screen snapshot of the running scene, meant to be taken again and again. Read first
 * refreshes two caches: FindWidgets collects upgrade rows, the arrow and zones from the context's
 * behaviours, and CheckStructure collects models with a view node from the registry. It then walks
 * both caches and copies out what is active at that moment, using the small helpers to turn labels
 * into text and numbers and masks into kinds. The caches say where to look, while texts, poses,
 * positions and meshes are read afresh on each call.
 */
#include "autopilot/ScreenReader.h"

#include <algorithm>
#include <charconv>
#include <glm/geometric.hpp>

#include "framework/Model.h"
#include "framework/ModelRegistry.h"
#include "platform/core/Context.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/SkinnedMeshRenderer.h"
#include "platform/scene/Node.h"
#include "platform/scenedata/SceneManager.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/TextLabel.h"
#include "ui/UI_Gameplay.h"
#include "ui/UI_UpgradeElement.h"
#include "units/Mask.h"
#include "units/Ragdoll.h"

namespace TheGame::Autopilot {

namespace {

using Components::MaskType;

// The first number in a text ("25$" is 25, "LV3" is 3); none when there is no digit.
std::optional<int> NumberIn(const std::string& text) {
    // A sign before the digits is not part of the number, so "-5" reads as 5, and parsing stops at
    // the first character that is not a digit.
    const auto digit = std::find_if(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (digit == text.end()) {
        return std::nullopt;
    }
    int value = 0;
    const char* begin = text.data() + (digit - text.begin());
    // A run of digits too large for an int is reported by from_chars as out of range and gives no
    // number, rather than a wrapped one.
    if (std::from_chars(begin, text.data() + text.size(), value).ec != std::errc()) {
        return std::nullopt;
    }
    return value;
}

std::string TextOf(const Engine::Ref<Engine::TextLabel>& label) {
    // A label that is gone, inactive or disabled reads as an empty string, from which NumberIn
    // then gets no number.
    const Engine::TextLabel* shown = label.Get();
    return shown != nullptr && shown->IsActiveAndEnabled() ? shown->Text() : std::string();
}

Screen::Kind KindOf(MaskType mask) {
    switch (mask) {
        case MaskType::Player:
            return Screen::Kind::Hero;
        case MaskType::Bot:
            return Screen::Kind::Bandit;
        case MaskType::UnstackPoint:
            return Screen::Kind::Police;
        case MaskType::UpgradePoint:
            return Screen::Kind::Upgrade;
        case MaskType::Spawn:
            return Screen::Kind::Spawn;
        case MaskType::Skyscraper:
            return Screen::Kind::Skyscraper;
        case MaskType::JumpPoint:
            return Screen::Kind::Jump;
        default:
            return Screen::Kind::Other;
    }
}

// The skinned meshes of a subtree, depth first: a node's own before its children's.
void CollectSkins(const Engine::Node& node, std::vector<const Engine::SkinnedMeshRenderer*>& skins) {
    // The order matters to LookOf, which takes the first skin in the list that has a mesh.
    for (const Engine::Behaviour* behaviour : node.Behaviours()) {
        if (const auto* skin = dynamic_cast<const Engine::SkinnedMeshRenderer*>(behaviour)) {
            skins.push_back(skin);
        }
    }
    for (const Engine::Node* child : node.Children()) {
        CollectSkins(*child, skins);
    }
}

}  // namespace

void ScreenReader::CheckStructure() {
    const Models::ModelRegistry& registry = context.Service<Models::ModelRegistry>();
    // Both versions must match, because the entries hold plain pointers to models, nodes and
    // components that can be relied on only while neither the tree nor the registry has changed.
    // The stored versions start at the largest 64-bit value, so that the first call does the walk.
    if (context.StructureVersion() == structure && registry.Version() == models) {
        return;
    }
    structure = context.StructureVersion();
    models = registry.Version();
    seen.clear();
    for (const Models::Model* model : registry.All()) {
        const Engine::Node* node = model->ViewNode();
        if (node == nullptr) {
            continue;
        }
        Seen entry;
        entry.model = model;
        entry.node = node;
        Components::UI_Gameplay* hud = nullptr;
        Components::Mask* mask = nullptr;
        Components::Ragdoll* ragdoll = nullptr;
        entry.hud = model->TryGet(hud) ? hud : nullptr;
        entry.mask = model->TryGet(mask) ? mask : nullptr;
        entry.ragdoll = model->TryGet(ragdoll) ? ragdoll : nullptr;
        // Only masked models become things on the screen, so the subtree walk and the id lookup
        // are spared for the rest.
        if (entry.mask != nullptr) {
            CollectSkins(*node, entry.skins);
            entry.id = Engine::SceneManager::IdOf(*node);
        }
        seen.push_back(std::move(entry));
    }
}

const std::string& ScreenReader::LookOf(const Seen& entry) {
    // Returning a reference needs a string that outlives the call, even when no skin has a mesh.
    static const std::string none;
    // Whether a skin has a mesh can change at any time (a skin changer); read it now.
    for (const Engine::SkinnedMeshRenderer* skin : entry.skins) {
        if (skin->HasMesh()) {
            return skin->SharedMesh();
        }
    }
    return none;
}

// Counts the poses set by Read, so it tells how many units hung on the hero when the snapshot was
// taken.
int Screen::Carried() const {
    return static_cast<int>(
        std::count_if(things.begin(), things.end(), [](const Thing& t) { return t.pose == Pose::Carried; }));
}

// Rebuilds the three lists from nothing. Inactive widgets are kept too, since Read checks at each
// look whether they are shown. If several behaviours wear the arrow's mesh, the last one found is
// kept.
void ScreenReader::FindWidgets() {
    rows.clear();
    arrow = {};
    zones.clear();
    for (const Engine::Ref<Engine::Behaviour>& ref : context.Behaviours()) {
        Engine::Behaviour* behaviour = ref.Get();
        if (auto* row = dynamic_cast<UI_UpgradeElement*>(behaviour)) {
            rows.emplace_back(row);
        } else if (auto* mesh = dynamic_cast<Engine::MeshRenderer*>(behaviour);
                   mesh != nullptr && mesh->SharedMesh() == kArrowMesh) {
            arrow = Engine::Ref<Engine::MeshRenderer>(mesh);
        } else if (mesh != nullptr && mesh->SharedMesh() == kZoneMesh) {
            zones.emplace_back(mesh);
        }
    }
}

Screen ScreenReader::Read() {
    Screen screen;
    Read(screen);
    return screen;
}

void ScreenReader::Read(Screen& screen) {
    // A fresh screen, but for the memory of its lists.
    std::vector<Screen::Thing> things = std::move(screen.things);
    // Moving a list out, clearing it and moving it back keeps its capacity, which the assignment
    // of a new Screen would otherwise drop.
    std::vector<Screen::Row> shownRows = std::move(screen.rows);
    std::vector<Screen::Zone> marked = std::move(screen.zones);
    things.clear();
    shownRows.clear();
    marked.clear();
    // Resets every other field to its default, so that something not written below, such as the
    // next button when there is none, cannot linger from the previous look.
    screen = Screen{};
    screen.things = std::move(things);
    screen.rows = std::move(shownRows);
    screen.zones = std::move(marked);

    screen.time = context.Time().time;
    // The widgets and markings are made with the level (the boss's zone with the boss).
    const std::size_t made = context.Behaviours().size();
    // The changed count catches widgets added later, and the liveness checks catch a level that
    // was torn down. While there is no arrow or no row at all, the search runs on every read. A
    // zone that has died needs no new search, as the loop over the zones skips it.
    if (!arrow.Alive() || rows.empty() || made != behavioursSeen ||
        std::any_of(rows.begin(), rows.end(), [](const auto& row) { return !row.Alive(); })) {
        behavioursSeen = made;
        FindWidgets();  // a level was loaded, or the first look
    }

    // Must run before anything touches the entries of `seen`, whose pointers may be stale after a
    // change of the tree or the registry.
    CheckStructure();
    const Engine::Node* heroNode = nullptr;
    // The hero is found in a pass of its own because a carried unit may stand before him in
    // registry order, and its pose can be told only once his node is known.
    for (const Seen& entry : seen) {
        if (entry.mask != nullptr && entry.node->ActiveInHierarchy() && entry.mask->Is(MaskType::Player)) {
            heroNode = entry.node;
            break;
        }
    }

    screen.things.reserve(seen.size());
    for (const Seen& entry : seen) {
        const Engine::Node* node = entry.node;
        if (!node->ActiveInHierarchy()) {
            continue;
        }
        // The HUD's model fills the screen's own fields and is not a thing in the world, hence the
        // `continue` at the end of this block.
        if (const Components::UI_Gameplay* hud = entry.hud) {
            screen.tutorText = TextOf(hud->TutorText());
            screen.coins = NumberIn(TextOf(hud->MoneyLabel()));
            if (const Engine::Image* fill = hud->EnemyProgressFill().Get()) {
                screen.progress = fill->FillAmount();
            }
            const Engine::Node* loading = hud->LoadingScreen().Get();
            screen.loading = loading != nullptr && loading->ActiveInHierarchy();
            const Engine::Node* win = hud->WinScreen().Get();
            screen.winShown = win != nullptr && win->ActiveInHierarchy();
            // The button's id is given even while it cannot be pressed; nextPressable tells the
            // two cases apart.
            if (const Engine::Button* next = hud->WinScreenNextButton().Get()) {
                screen.nextButton = Engine::SceneManager::IdOf(next->GetNode());
                screen.nextPressable = next->Interactable() && next->IsActiveAndEnabled();
            }
            continue;
        }
        if (entry.mask == nullptr) {
            continue;
        }
        Screen::Thing thing;
        thing.id = entry.id;
        thing.kind = KindOf(entry.mask->Kind());
        thing.position = node->Position();
        thing.look = LookOf(entry);
        if (const Components::Ragdoll* ragdoll = entry.ragdoll) {
            const Engine::RigidBody* hips = ragdoll->Hips().Get();
            // One body that is not kinematic is enough to call the unit limp, since physics rather
            // than animation then moves it.
            const bool limp =
                std::any_of(ragdoll->Bodies().begin(), ragdoll->Bodies().end(),
                            [](const auto& body) { return body.Get() && !body.Get()->IsKinematic(); });
            // Carried is tested before lying, because a carried unit's hips have also left its own
            // node and would match the second test. The hero is excluded since his own hips are
            // always below his node, which would make him carry himself.
            if (hips != nullptr && heroNode != nullptr && node != heroNode &&
                hips->GetNode().IsDescendantOf(*heroNode)) {
                thing.pose = Screen::Pose::Carried;
            } else if (limp || (hips != nullptr && !hips->GetNode().IsDescendantOf(*node))) {
                thing.pose = Screen::Pose::Lying;
            }
            // Hips that hang under another node, or that physics moves, no longer follow the
            // unit's own node, so the place is taken from them.
            if (hips != nullptr && thing.pose != Screen::Pose::Standing) {
                thing.position = hips->GetNode().Position();
            }
        }
        // The hero is stored as an index into `things`, so it has to be taken before the push:
        // with two things already listed, he gets index 2.
        if (node == heroNode) {
            screen.hero = screen.things.size();
        }
        screen.things.push_back(std::move(thing));
    }

    for (const Engine::Ref<UI_UpgradeElement>& ref : rows) {
        const UI_UpgradeElement* row = ref.Get();
        if (row == nullptr || !row->GetNode().ActiveInHierarchy()) {
            continue;
        }
        // One active row is enough for the panel to count as open.
        screen.panelOpen = true;
        Screen::Row seen;
        seen.title = TextOf(row->TitleLabel);
        // A level without a number becomes -1, while a price without one stays empty.
        seen.level = NumberIn(TextOf(row->LevelLabel)).value_or(-1);
        seen.price = NumberIn(TextOf(row->PriceLabel));
        if (const Engine::Button* buy = row->ActivationButton.Get()) {
            seen.button = Engine::SceneManager::IdOf(buy->GetNode());
            seen.interactable = buy->Interactable() && buy->IsActiveAndEnabled();
        }
        screen.rows.push_back(std::move(seen));
    }

    for (const Engine::Ref<Engine::MeshRenderer>& ref : zones) {
        if (const Engine::MeshRenderer* zone = ref.Get();
            zone != nullptr && zone->GetNode().ActiveInHierarchy()) {
            const glm::vec3 scale = zone->GetNode().LocalScale();
            // The marking's mesh has radius 1, so its larger horizontal scale is the zone's
            // radius: a scale of (3, 1, 2) gives 3.
            screen.zones.push_back(Screen::Zone{zone->GetNode().Position(), std::max(scale.x, scale.z)});
        }
    }
    if (const Engine::MeshRenderer* shown = arrow.Get();
        shown != nullptr && shown->GetNode().ActiveInHierarchy()) {
        screen.arrowShown = true;
        screen.arrowPosition = shown->GetNode().Position();
        glm::vec3 forward = shown->GetNode().Forward();
        // Only the heading on the ground is kept, brought back to length 1: (0, -0.8, 0.6) becomes
        // (0, 0, 1). An arrow pointing almost straight up or down has no heading and gives a zero
        // vector, which avoids dividing by a length near zero.
        forward.y = 0.0f;
        const float length = glm::length(forward);
        screen.arrowDirection = length > 1e-4f ? forward / length : glm::vec3(0.0f);
    }
}

}  // namespace TheGame::Autopilot
