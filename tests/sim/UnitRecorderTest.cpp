// The runner's record of animation requests: a bool is news only when it changes, and every record
// names the animator's node by the id it has at that moment, through renames, moves to another
// parent and animators replaced by new ones.

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "platform/animation/Animator.h"
#include "platform/core/Context.h"
#include "platform/scene/Node.h"
#include "sim/UnitRecorder.h"

namespace {
namespace THEGAME_FILE_ID {

using TheGame::Sim::RunEvent;

std::string FieldText(const RunEvent& event, const char* field) {
    const RunEvent::Value* value = event.Find(field);
    return value != nullptr && std::holds_alternative<std::string>(*value) ? std::get<std::string>(*value)
                                                                           : "";
}

TEST(UnitRecorder, AnimationRecordsNameTheNodeAsItIsNowAndOnlyChangedBools) {
    Engine::Context context;
    std::vector<RunEvent> events;
    TheGame::Sim::UnitRecorder recorder(context, [&](RunEvent event) { events.push_back(std::move(event)); });
    const auto animations = [&] {
        std::vector<std::string> seen;
        for (const RunEvent& event : events) {
            if (event.type == "animation") {
                seen.push_back(FieldText(event, "node") + " " + FieldText(event, "name"));
            }
        }
        events.clear();
        return seen;
    };
    using Seen = std::vector<std::string>;

    Engine::Node& bandit = context.CreateNode("body");
    bandit.SetSceneId("bandit#1");
    auto* animator = &bandit.AddBehaviour<Engine::Animator>();
    animator->SetBool("IsStacked", false);
    animator->SetBool("IsStacked", false);  // sent again unchanged: no news
    animator->SetTrigger("Attack");
    EXPECT_EQ(animations(), (Seen{"bandit#1 IsStacked", "bandit#1 Attack"}));

    bandit.SetSceneId("bandit#2");
    animator->SetBool("IsStacked", false);  // the same node, now named anew: its bools start afresh
    animator->SetTrigger("Attack");
    EXPECT_EQ(animations(), (Seen{"bandit#2 IsStacked", "bandit#2 Attack"}));

    Engine::Node& group = context.CreateNode("group");
    group.SetSceneId("crowd#7");
    Engine::Node& inner = context.CreateNode("inner", &bandit);
    auto& nested = inner.AddBehaviour<Engine::Animator>();
    nested.SetTrigger("Hit");
    bandit.SetSceneId("");
    bandit.SetParent(&group);
    nested.SetTrigger("Hit");  // its id now comes from the new ancestor
    EXPECT_EQ(animations(), (Seen{"bandit#2/inner Hit", "crowd#7/inner Hit"}));

    // An animator destroyed and another made, perhaps where the first one stood in memory.
    animator->GetNode().Destroy();
    context.Step(1.0f / 60);
    Engine::Node& police = context.CreateNode("officer");
    police.SetSceneId("police#3");
    animator = &police.AddBehaviour<Engine::Animator>();
    animator->SetTrigger("Attack");
    EXPECT_EQ(animations(), (Seen{"police#3 Attack"}));
}

}  // namespace THEGAME_FILE_ID
}  // namespace
