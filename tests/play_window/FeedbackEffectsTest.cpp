// The window's feedback on a headless session of the first level: a hit on a unit starts a number at
// the unit that rises and goes, and a delivery's pay starts a coin at the police point whose flight
// ends on the HUD's coin label.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>

#include "combat/Health.h"
#include "framework/Model.h"
#include "framework/ModelRegistry.h"
#include "platform/core/Context.h"
#include "platform/scene/Node.h"
#include "platform/scenedata/SceneManager.h"
#include "play/FeedbackEffects.h"
#include "play/PlaySession.h"
#include "play/ScreenView.h"
#include "play/WidgetLayout.h"
#include "progress/DataManager.h"
#include "support/TempDirectory.h"
#include "units/Mask.h"
#include "units/Movement.h"

// A namespace of its own: the folder is compiled as one unit.
namespace FeedbackPictures {

using TheGame::Play::FeedbackEffects;

const glm::vec2 kWindow(450.0f, 800.0f);

class Feedback : public ::testing::Test {
protected:
    void SetUp() override {
        TheGame::Play::PlayOptions options;
        options.assets = std::string(THEGAME_SOURCE_DIR) + "/assets";
        options.dataDir = (directory.Path() / "data").string();
        options.frameTime = 1.0 / 60;
        std::ostringstream err;
        session = TheGame::Play::PlaySession::Open(options, err);
        ASSERT_NE(session, nullptr) << err.str();
        session->Frame(1.0f / 60);
        feedback.Update(Context());
    }

    Engine::Context& Context() { return session->GetContext(); }
    double Now() { return Context().Time().time; }

    /// Plays on for `seconds`, the feedback looking at each frame as the window's does.
    void PlayFor(double seconds) {
        const double until = Now() + seconds;
        while (Now() < until) {
            session->Frame(1.0f / 60);
            feedback.Update(Context());
        }
    }

    /// A unit of the level with health to lose, the hero's or another's, and its node.
    TheGame::Components::Health* UnitWithHealth(bool hero, Engine::Node*& node) {
        for (TheGame::Models::Model* model : Context().Service<TheGame::Models::ModelRegistry>().All()) {
            TheGame::Components::Health* health = nullptr;
            TheGame::Components::Mask* mask = nullptr;
            const bool isHero = model->TryGet(mask) && mask->Is(TheGame::Components::MaskType::Player);
            if (model->ViewNode() != nullptr && model->TryGet(health) && isHero == hero &&
                health->CurrentHealth.Value() >= 2) {
                node = model->ViewNode();
                return health;
            }
        }
        return nullptr;
    }

    /// Puts the hero at `where` and plays on until the camera has caught up with him.
    void BringTheHeroTo(const glm::vec3& where) {
        Engine::Node* node = nullptr;
        ASSERT_NE(UnitWithHealth(true, node), nullptr);
        TheGame::Components::Movement* movement = nullptr;
        for (TheGame::Models::Model* model : Context().Service<TheGame::Models::ModelRegistry>().All()) {
            if (model->ViewNode() == node) {
                model->TryGet(movement);
            }
        }
        ASSERT_NE(movement, nullptr);
        movement->Teleport(where);
        PlayFor(3.0);
        ASSERT_LT(glm::distance(session->Hero()->Position(), where), 0.5f);
    }

    TestSupport::TempDirectory directory;
    std::unique_ptr<TheGame::Play::PlaySession> session;
    FeedbackEffects feedback;
};

TEST_F(Feedback, AHitOnAUnitStartsANumberAtItThatRisesAndGoes) {
    for (const bool hero : {false, true}) {
        SCOPED_TRACE(hero ? "the hero hit" : "a bandit hit");
        Engine::Node* node = nullptr;
        TheGame::Components::Health* health = UnitWithHealth(hero, node);
        ASSERT_NE(health, nullptr);
        const std::size_t before = feedback.Numbers().size();
        const int damage = health->CurrentHealth.Value() / 2;
        health->Punch(damage);
        feedback.Update(Context());
        ASSERT_EQ(feedback.Numbers().size(), before + 1);
        const FeedbackEffects::Number number = feedback.Numbers().back();
        EXPECT_EQ(number.amount, damage);
        EXPECT_EQ(number.hero, hero);
        EXPECT_DOUBLE_EQ(number.started, Now());
        // Over the unit's head, where it stood when hit.
        EXPECT_NEAR(number.at.x, node->Position().x, 1e-4f);
        EXPECT_NEAR(number.at.z, node->Position().z, 1e-4f);
        EXPECT_GT(number.at.y, node->Position().y + 1.5f);

        // Drawn at the unit, it rises on the screen and fades out by the end of its life.
        const TheGame::Play::ScreenView view =
            TheGame::Play::ScreenView::Of(Context(), session->Hero(), kWindow);
        const std::optional<glm::vec2> at = view.world.Project(number.at, view.size);
        ASSERT_TRUE(at.has_value());
        const glm::vec2 start = view.origin + *at;
        const float unit = view.size.y / 800.0f;
        const FeedbackEffects::Placed first = FeedbackEffects::NumberAt(start, hero, 0.0f, unit);
        const FeedbackEffects::Placed middle = FeedbackEffects::NumberAt(start, hero, 0.5f, unit);
        const FeedbackEffects::Placed last = FeedbackEffects::NumberAt(start, hero, 1.0f, unit);
        EXPECT_NEAR(glm::distance(first.centre, start), 0.0f, 0.5f);
        EXPECT_LT(middle.centre.y, first.centre.y - 10.0f * unit);
        EXPECT_LT(last.centre.y, middle.centre.y - 10.0f * unit);
        EXPECT_NEAR(last.centre.x, start.x, 0.5f);
        EXPECT_FLOAT_EQ(first.alpha, 1.0f);
        EXPECT_NEAR(last.alpha, 0.0f, 1e-4f);
        EXPECT_GT(first.size, 10.0f);

        // Once its time is over it is gone.
        PlayFor(FeedbackEffects::kNumberSeconds + 0.05);
        EXPECT_TRUE(
            std::none_of(feedback.Numbers().begin(), feedback.Numbers().end(),
                         [&](const FeedbackEffects::Number& n) { return n.started == number.started; }));
    }
}

TEST_F(Feedback, APaidDeliveryStartsACoinAtThePoliceThatFliesToTheCoinLabel) {
    TheGame::Data::Data& data = TheGame::Data::DataManager::Current(Context());
    const Engine::Node* police = Context().Service<Engine::SceneManager>().FindNode("police");
    ASSERT_NE(police, nullptr);
    BringTheHeroTo(police->Position() + glm::vec3(0.0f, 0.0f, -2.5f));

    // A balance that falls (a purchase) pops nothing.
    data.currentCoins.SetValue(data.currentCoins.Value() - 5);
    feedback.Update(Context());
    EXPECT_TRUE(feedback.Coins().empty());

    data.currentCoins.SetValue(data.currentCoins.Value() + 5);
    feedback.Update(Context());
    ASSERT_EQ(feedback.Coins().size(), 1u);
    const FeedbackEffects::Coin coin = feedback.Coins().front();
    EXPECT_EQ(coin.amount, 5);
    EXPECT_NEAR(glm::distance(glm::vec2(coin.from.x, coin.from.z),
                              glm::vec2(police->Position().x, police->Position().z)),
                0.0f, 1e-4f);

    // The label is the HUD's coin, not the fallback corner.
    const TheGame::Play::ScreenView view = TheGame::Play::ScreenView::Of(Context(), session->Hero(), kWindow);
    const std::vector<TheGame::Play::WidgetItem> widgets =
        TheGame::Play::WidgetLayout::Collect(Context(), view);
    const glm::vec2 label = FeedbackEffects::CoinLabel(widgets, view);
    EXPECT_TRUE(std::any_of(widgets.begin(), widgets.end(),
                            [&](const TheGame::Play::WidgetItem& w) {
                                return w.kind == TheGame::Play::WidgetItem::Kind::Image &&
                                       w.text == "icon_income" && w.Contains(label);
                            }))
        << "the coins land at " << label.x << ", " << label.y;

    const std::optional<glm::vec2> from = view.world.Project(coin.from, view.size);
    ASSERT_TRUE(from.has_value());
    const glm::vec2 start = view.origin + *from;
    const float unit = view.size.y / 800.0f;
    ASSERT_TRUE(view.world.Project(police->Position(), view.size).has_value());
    // It pops at the landing, stays on the screen all the way, and ends on the label, smaller.
    EXPECT_LT(glm::distance(FeedbackEffects::CoinAt(start, label, 0.0f, unit).centre, start), 40.0f * unit);
    for (float t = 0.0f; t <= 1.0f; t += 0.05f) {
        const glm::vec2 at = FeedbackEffects::CoinAt(start, label, t, unit).centre;
        EXPECT_TRUE(at.x >= view.origin.x && at.y >= view.origin.y && at.x <= view.origin.x + view.size.x &&
                    at.y <= view.origin.y + view.size.y)
            << "at " << t << ": " << at.x << ", " << at.y;
    }
    const FeedbackEffects::Placed landed = FeedbackEffects::CoinAt(start, label, 1.0f, unit);
    EXPECT_NEAR(glm::distance(landed.centre, label), 0.0f, 0.5f);
    EXPECT_LT(landed.size, FeedbackEffects::CoinAt(start, label, 0.2f, unit).size);
    // The pay shows over the landing, and is gone before the coin arrives.
    const std::optional<FeedbackEffects::Placed> pay = FeedbackEffects::PayAt(start, 0.1f, unit);
    ASSERT_TRUE(pay.has_value());
    EXPECT_LT(pay->centre.y, start.y);
    EXPECT_NEAR(pay->centre.x, start.x, 0.5f);
    EXPECT_FALSE(FeedbackEffects::PayAt(start, 0.9f, unit).has_value());

    PlayFor(FeedbackEffects::kCoinSeconds + 0.05);
    EXPECT_TRUE(feedback.Coins().empty());
}

}  // namespace FeedbackPictures
