/*
 * Finds hits and payments by comparing each frame's health and coin balance with those of the
 * frame before, and works out where their effects are drawn. Update keeps the remembered values
 * and the lists of running effects. The placement functions hold no state: they take a start point
 * and the life fraction that Progress gives, so the same inputs always give the same picture.
 */
#include "play/FeedbackEffects.h"

#include <algorithm>
#include <cmath>

#include "combat/Health.h"
#include "framework/Model.h"
#include "framework/ModelRegistry.h"
#include "platform/core/Context.h"
#include "platform/scene/Node.h"
#include "platform/scenedata/SceneManager.h"
#include "progress/DataManager.h"
#include "units/Mask.h"

namespace TheGame::Play {

float FeedbackEffects::Progress(double started, double now, double seconds) {
    // With a life of 0.8 seconds, an effect started at 10.0 is at 0.25 when the time is 10.2. The
    // clamp holds it at 1 once its time is over.
    return std::clamp(static_cast<float>((now - started) / seconds), 0.0f, 1.0f);
}

FeedbackEffects::Placed FeedbackEffects::NumberAt(glm::vec2 start, bool hero, float t, float unit) {
    Placed placed;
    placed.centre = start - glm::vec2(0.0f, unit * 45.0f * t);
    // The scale grows from 0.8 to 1.1 over the first 0.15 of the life and meets the constant 1.1
    // there without a jump.
    placed.size = unit * (hero ? 30.0f : 26.0f) * (t < 0.15f ? 0.8f + 2.0f * t : 1.1f);
    placed.alpha = t < 0.6f ? 1.0f : 1.0f - (t - 0.6f) / 0.4f;
    return placed;
}

FeedbackEffects::Placed FeedbackEffects::CoinAt(glm::vec2 start, glm::vec2 label, float t, float unit) {
    const float pop = std::clamp(t / 0.2f, 0.0f, 1.0f);
    const float fly = std::clamp((t - 0.2f) / 0.8f, 0.0f, 1.0f);
    const float eased = fly * fly * (3.0f - 2.0f * fly);
    Placed placed;
    placed.centre = start + (label - start) * eased;
    // Window y grows downwards, so subtracting lifts the coin. The sine is zero at both ends of
    // the flight and the pop's lift fades with `1 - fly`, so the coin lands exactly on the label.
    placed.centre.y -= std::sin(eased * 3.14159265f) * unit * 60.0f + unit * 30.0f * pop * (1.0f - fly);
    placed.size = unit * 38.0f * (0.6f + 0.6f * std::sin(pop * 1.57f)) * (1.0f - 0.4f * eased);
    return placed;
}

std::optional<FeedbackEffects::Placed> FeedbackEffects::PayAt(glm::vec2 start, float t, float unit) {
    const float pop = std::clamp(t / 0.2f, 0.0f, 1.0f);
    const float fly = std::clamp((t - 0.2f) / 0.8f, 0.0f, 1.0f);
    // Half the flight is reached at t = 0.6, where the alpha below would also come to 0.
    if (fly >= 0.5f) {
        return std::nullopt;
    }
    Placed placed;
    placed.centre = start - glm::vec2(0.0f, unit * (40.0f + 40.0f * pop));
    placed.size = unit * 30.0f;
    placed.alpha = 1.0f - fly * 2.0f;
    return placed;
}

glm::vec2 FeedbackEffects::CoinLabel(const std::vector<WidgetItem>& widgets, const ScreenView& view) {
    for (const WidgetItem& widget : widgets) {
        if (widget.kind == WidgetItem::Kind::Image && widget.text == "icon_income" &&
            widget.max.y < view.origin.y + view.size.y * 0.15f) {
            return (widget.min + widget.max) * 0.5f;
        }
    }
    return view.origin + glm::vec2(view.size.x * 0.8f, view.size.y * 0.03f);
}

void FeedbackEffects::Update(Engine::Context& context) {
    const double now = context.Time().time;
    std::erase_if(numbers, [now](const Number& n) { return now - n.started > kNumberSeconds; });
    std::erase_if(coins, [now](const Coin& c) { return now - c.started > kCoinSeconds; });

    std::map<const void*, Watched> seen;
    for (Models::Model* model : context.Service<Models::ModelRegistry>().All()) {
        Components::Health* health = nullptr;
        Engine::Node* node = model->ViewNode();
        if (node == nullptr || !model->TryGet(health)) {
            continue;
        }
        const int current = health->CurrentHealth.Value();
        const auto before = healths.find(model);
        // A first sighting or a rise in health makes no number. The node is compared as well,
        // because a new model may reuse the address of one that is gone.
        if (before != healths.end() && before->second.node.Get() == node && current < before->second.health) {
            Components::Mask* mask = nullptr;
            const bool hero = model->TryGet(mask) && mask->Is(Components::MaskType::Player);
            numbers.push_back(
                {node->Position() + glm::vec3(0.0f, 2.1f, 0.0f), before->second.health - current, hero, now});
        }
        seen[model] = Watched{Engine::Ref<Engine::Node>(node), current};
    }
    // Replacing the whole map drops the models that were not seen this frame.
    healths = std::move(seen);

    // A rise of the balance while the hero is by the police is a delivery's pay; it pops there.
    const int balance = Data::DataManager::Current(context).currentCoins.Value();
    // lastCoins is -1 until the first update has run, so the opening balance is not shown as a
    // payment.
    if (lastCoins >= 0 && balance > lastCoins) {
        glm::vec3 from(0.0f);
        if (const Engine::Node* police = context.Service<Engine::SceneManager>().FindNode("police")) {
            from = police->Position() + glm::vec3(0.0f, 1.0f, 0.0f);
        }
        coins.push_back({from, balance - lastCoins, now});
    }
    lastCoins = balance;
}

}  // namespace TheGame::Play
