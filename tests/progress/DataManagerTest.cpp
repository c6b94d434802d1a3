#include "progress/DataManager.h"

#include <gtest/gtest.h>

#include "platform/core/Context.h"
#include "progress/DataText.h"

namespace {

using TheGame::Data::DataManager;

constexpr const char* kFreshText =
    R"({"currentPass":0,"currentLevel":0,"currentStage":0,"tutorialCompleted":{"value":false},)"
    R"("firstArrested":{"value":false},"firstUpgraded":{"value":false},"currentCoins":{"value":20},)"
    R"("currentUpgradeLevel":{"value":0},"currentUpgradeSpeed":{"value":0},"currentUpgradeStack":{"value":0},)"
    R"("currentUpgradeIncome":{"value":0}})";

class DataManagerTest : public ::testing::Test {
protected:
    Engine::Context context;
    std::shared_ptr<Engine::PreferenceStore> store = Engine::PreferenceStore::InMemory();

    void SetUp() override { DataManager::UseStore(store); }
};

TEST_F(DataManagerTest, SavingAFreshRecordStoresTheFreshText) {
    ASSERT_FALSE(DataManager::Save().has_value());
    EXPECT_EQ(store->GetString("DATA"), kFreshText);
}

}  // namespace
