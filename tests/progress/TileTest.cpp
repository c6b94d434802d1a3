/*
 * Drives a single tile with two plain nodes as its looks and counts the navigation requests it
 * sends over the bus. The fixture registers the tile through a view and steps once, so each test
 * starts with a closed tile and one request already counted.
 */
#include <gtest/gtest.h>

#include <memory>

#include "framework/messages/RecalculateNavigationRequest.h"
#include "progress/Tile.h"
#include "support/FrameworkFixture.h"

namespace {
namespace THEGAME_FILE_ID {

using TheGame::Components::Tile;

class TileTest : public TestSupport::FrameworkFixture {
protected:
    Engine::Node& open = context.CreateNode("open");
    Engine::Node& closed = context.CreateNode("closed");
    std::shared_ptr<Tile> tile = std::make_shared<Tile>(open.Handle(), closed.Handle());
    int requests = 0;

    // The subscription comes before the view and the step, otherwise the request sent on
    // registering would be missed.
    void SetUp() override {
        context.Bus().SubscribeUnbound<TheGame::Messages::RecalculateNavigationRequest>(
            [this](const auto&) { ++requests; });
        AddView("tile", {tile});
        context.Step(kFrame);
    }
};

TEST_F(TileTest, ATileClosesOnceWhenItRegisters) {
    EXPECT_FALSE(tile->IsTileActive());
    EXPECT_FALSE(open.ActiveSelf());
    EXPECT_TRUE(closed.ActiveSelf());
    EXPECT_EQ(requests, 1);
}

// The count goes 1, 1, 2, 2, 3: repeating the current state adds nothing, while each real switch
// adds exactly one.
TEST_F(TileTest, OnlyAChangeOfStateSwitchesTheLooksAndAsksForANewSurface) {
    tile->Deactivate();
    EXPECT_EQ(requests, 1) << "closed already";
    tile->Activate();
    EXPECT_TRUE(tile->IsTileActive());
    EXPECT_TRUE(open.ActiveSelf());
    EXPECT_FALSE(closed.ActiveSelf());
    EXPECT_EQ(requests, 2);
    tile->Activate();
    EXPECT_EQ(requests, 2) << "open already";
    tile->Deactivate();
    EXPECT_FALSE(open.ActiveSelf());
    EXPECT_TRUE(closed.ActiveSelf());
    EXPECT_EQ(requests, 3);
}

TEST_F(TileTest, TheLooksHaveSwitchedWhenTheRequestIsHeard) {
    // Stays false if the request arrives before the looks switch, or not at all, so either failure
    // is caught. No step follows Activate, so the handler has to run within that call.
    bool openShown = false;
    context.Bus().SubscribeUnbound<TheGame::Messages::RecalculateNavigationRequest>(
        [&](const auto&) { openShown = open.ActiveSelf(); });
    tile->Activate();
    EXPECT_TRUE(openShown) << "the navigation surface is rebuilt from what is shown";
}

}  // namespace THEGAME_FILE_ID
}  // namespace
