#include "play/FeedbackEffects.h"

#include <algorithm>

#include "combat/Health.h"
#include "framework/Model.h"
#include "framework/ModelRegistry.h"
#include "platform/core/Context.h"
#include "platform/scene/Node.h"
#include "platform/scenedata/SceneManager.h"
#include "progress/DataManager.h"
#include "units/Mask.h"

namespace TheGame::Play {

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
        if (before != healths.end() && before->second.node.Get() == node && current < before->second.health) {
            Components::Mask* mask = nullptr;
            const bool hero = model->TryGet(mask) && mask->Is(Components::MaskType::Player);
            numbers.push_back(
                {node->Position() + glm::vec3(0.0f, 2.1f, 0.0f), before->second.health - current, hero, now});
        }
        seen[model] = Watched{Engine::Ref<Engine::Node>(node), current};
    }
    healths = std::move(seen);

    // A rise of the balance while the hero is by the police is a delivery's pay; it pops there.
    const int balance = Data::DataManager::Current(context).currentCoins.Value();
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
