/*
 * Checks how observables and the message bus deliver calls: handlers append text to a list, which
 * is then compared with the expected order. An observable hands its current value to a new
 * subscriber at once and tells it of later changes, while the bus keeps nothing, so a message
 * published before a subscription is lost to it. Links of both kinds are tied to a node and end
 * with it, or earlier through the returned subscription. Several tests clear the list after
 * subscribing, because the immediate first call would otherwise stand in it.
 */
#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/Engine.h"

namespace {
namespace THEGAME_FILE_ID {

// The context is declared first because the owner node is created from it during member
// initialisation. The observable starts at 5, which is why the immediate call in these tests
// reports 5.
class ObservableTest : public ::testing::Test {
protected:
    Engine::Context context;
    Engine::Node& owner = context.CreateNode("owner");
    Engine::Observable<int> value{5};
    std::vector<std::string> heard;

    Engine::Observable<int>::Handler Hear(const std::string& who) {
        // The name is captured by value: the handler is kept by the observable and runs long after
        // the argument, often a temporary, is gone.
        return [this, who](const int& v) { heard.push_back(who + "=" + std::to_string(v)); };
    }
};

TEST_F(ObservableTest, NewSubscriberHearsTheCurrentValueAtOnceThenEveryChange) {
    value.Subscribe(&owner, Hear("a"));
    value.SetValue(6);
    EXPECT_EQ(heard, (std::vector<std::string>{"a=5", "a=6"}));
}

TEST_F(ObservableTest, EqualValueTellsNobodyUnlessForced) {
    value.Subscribe(&owner, Hear("a"));
    // The observable already holds 5, so the one entry counted below is the immediate call made on
    // subscribing.
    value.SetValue(5);
    EXPECT_EQ(heard.size(), 1u);
    value.SetValueAndForceNotify(5);
    EXPECT_EQ(heard, (std::vector<std::string>{"a=5", "a=5"}));
}

TEST_F(ObservableTest, FilteredSubscriberReceivesTheCurrentValueOnlyWhenItPasses) {
    // The filter applies to the immediate call as well as to later changes: 5 and 3 are held back,
    // 0 goes through.
    auto onlyZero = [](const int& v) { return v == 0; };
    value.Subscribe(&owner, Hear("zero"), onlyZero);
    EXPECT_TRUE(heard.empty());
    value.SetValue(3);
    value.SetValue(0);
    EXPECT_EQ(heard, (std::vector<std::string>{"zero=0"}));
    Engine::Observable<int> atZero{0};
    atZero.Subscribe(&owner, Hear("now"), onlyZero);
    EXPECT_EQ(heard.back(), "now=0");
}

TEST_F(ObservableTest, SubscribersAreToldInSubscriptionOrder) {
    value.Subscribe(&owner, Hear("a"));
    value.Subscribe(&owner, Hear("b"));
    heard.clear();
    value.SetValue(1);
    EXPECT_EQ(heard, (std::vector<std::string>{"a=1", "b=1"}));
}

TEST_F(ObservableTest, SubscriberMadeDuringANotificationMissesThatNotification) {
    bool subscribed = false;
    value.Subscribe(&owner, [&](const int& v) {
        // The flag keeps the handler from adding another subscriber if it hears 7 again.
        if (v == 7 && !subscribed) {
            subscribed = true;
            value.Subscribe(&owner, Hear("late"));  // hears the current value at once, as any new one
        }
    });
    value.Subscribe(&owner, Hear("b"));
    heard.clear();
    value.SetValue(7);
    // The newcomer's entry comes from its own immediate call, made while the first handler is
    // still running, hence before b. It appears once because the notification in progress skips
    // subscribers added after it began.
    EXPECT_EQ(heard, (std::vector<std::string>{"late=7", "b=7"}));
    heard.clear();
    value.SetValue(8);
    // From the next change on, the newcomer is told in its place in the order, after b.
    EXPECT_EQ(heard, (std::vector<std::string>{"b=8", "late=8"}));
}

TEST_F(ObservableTest, SubscriptionEndedDuringANotificationIsNotCalledAfterwards) {
    // Declared before the handler that captures it by reference. It is still empty when that
    // handler hears 5, and is filled in by the second Subscribe.
    Engine::Subscription second;
    value.Subscribe(&owner, [&](const int& v) {
        if (v == 9) {
            second.End();
        }
    });
    second = value.Subscribe(&owner, Hear("second"));
    heard.clear();
    // The first handler ends the second link before its turn comes, so the second handler misses 9
    // as well as 10.
    value.SetValue(9);
    value.SetValue(10);
    EXPECT_TRUE(heard.empty());
    EXPECT_FALSE(second.Active());
}

TEST_F(ObservableTest, SubscriptionEndsWhenItsNodeIsDestroyed) {
    Engine::Node& other = context.CreateNode("other");
    Engine::Subscription s = value.Subscribe(&other, Hear("other"));
    value.Subscribe(&owner, Hear("owner"));
    other.Destroy();
    EXPECT_FALSE(s.Active());
    heard.clear();
    value.SetValue(1);
    EXPECT_EQ(heard, (std::vector<std::string>{"owner=1"}));
}

TEST_F(ObservableTest, SubscribingWithADestroyedNodeDoesNothing) {
    // The handle is taken while the node is alive, so the subscription can be tried with a node
    // that has since been destroyed. Even the immediate call must not happen then.
    Engine::NodeRef gone = context.CreateNode("gone").Handle();
    gone->Destroy();
    Engine::Subscription s = value.Subscribe(Engine::Ref<Engine::Object>(gone.Get()), Hear("gone"));
    EXPECT_FALSE(s.Active());
    EXPECT_TRUE(heard.empty());
}

// A subscriber that sets the value while hearing of it: the newer notification reaches everyone,
// and the older one stops, so nobody hears an older value after a newer one.
TEST_F(ObservableTest, ASetDuringANotificationOvertakesIt) {
    value.Subscribe(&owner, Hear("a"));
    value.Subscribe(&owner, [&](const int& v) {
        if (v == 1) {
            value.SetValue(2);
        }
    });
    value.Subscribe(&owner, Hear("b"));
    value.Subscribe(&owner, Hear("c"));
    heard.clear();
    value.SetValue(1);
    // Setting 1 tells a, then the second subscriber, which sets 2. That inner notification runs
    // through all four subscribers before returning, and the outer one then stops, so neither b=1
    // nor c=1 is heard.
    EXPECT_EQ(heard, (std::vector<std::string>{"a=1", "a=2", "b=2", "c=2"}));
    EXPECT_EQ(value.Value(), 2);

    heard.clear();
    value.SetValue(3);  // the next notification reaches everyone as before
    EXPECT_EQ(heard, (std::vector<std::string>{"a=3", "b=3", "c=3"}));
}

TEST_F(ObservableTest, ASubscriberThatSetsTheValueOnHearingItFirstHearsTheNewValueToo) {
    value.Subscribe(&owner, Hear("a"));
    value.Subscribe(&owner, [&](const int& v) {
        heard.push_back("s=" + std::to_string(v));
        // This runs inside Subscribe, during the immediate call with 5. The s=6 entry shows that
        // the subscriber is already listed by then, since the nested change reaches it too. The
        // condition also ends the recursion, as 6 does not set again.
        if (v == 5) {
            value.SetValue(6);
        }
    });
    EXPECT_EQ(heard, (std::vector<std::string>{"a=5", "s=5", "a=6", "s=6"}));
    EXPECT_EQ(value.Value(), 6);
}

TEST_F(ObservableTest, AScopedSubscriptionEndsItsLinkWhenItGoesAndHandsItOverWhenMoved) {
    // A copy would leave two owners of one link, and the first to go would end it for the other.
    static_assert(!std::is_copy_constructible_v<Engine::ScopedSubscription>);
    Engine::ScopedSubscription kept;
    {
        Engine::ScopedSubscription first(value.Subscribe(&owner, Hear("first")));
        Engine::ScopedSubscription second(value.Subscribe(&owner, Hear("second")));
        // The link passes to the outer variable, so leaving the block ends the second subscription
        // but not the first.
        kept = std::move(first);
        EXPECT_FALSE(first.Active());  // NOLINT(bugprone-use-after-move): a moved-from link is empty
        EXPECT_TRUE(kept.Active());
    }
    heard.clear();
    value.SetValue(6);
    EXPECT_EQ(heard, (std::vector<std::string>{"first=6"}));

    Engine::ScopedSubscription replacement(value.Subscribe(&owner, Hear("replacement")));
    // Move assignment has to end the link it overwrites; otherwise first=7 would be heard as well.
    kept = std::move(replacement);  // the link held before ends
    heard.clear();
    value.SetValue(7);
    EXPECT_EQ(heard, (std::vector<std::string>{"replacement=7"}));
}

struct Ping {
    int n = 0;
};
struct Pong {};
// Derives from Ping to show that delivery goes by the exact type published, not by whether it
// converts to the subscriber's type.
struct DerivedPing : Ping {};

class MessageBusTest : public ::testing::Test {
protected:
    Engine::Context context;
    Engine::Node& owner = context.CreateNode("owner");
    Engine::MessageBus& bus = context.Bus();
    std::vector<std::string> heard;
};

TEST_F(MessageBusTest, DeliversToSubscribersOfExactlyTheTypeInOrder) {
    bus.Subscribe<Ping>(&owner, [&](const Ping& p) { heard.push_back("a" + std::to_string(p.n)); });
    bus.Subscribe<Ping>(&owner, [&](const Ping& p) { heard.push_back("b" + std::to_string(p.n)); });
    bus.Subscribe<Pong>(&owner, [&](const Pong&) { heard.push_back("pong"); });
    bus.Publish(Ping{1});
    // Finds no subscriber of its own type, so a and b are not called a second time.
    bus.Publish(DerivedPing{});
    EXPECT_EQ(heard, (std::vector<std::string>{"a1", "b1"}));
}

TEST_F(MessageBusTest, MessageWithNoSubscriberIsLostAndNeverReplayed) {
    // Goes out before anyone subscribes. Unlike an observable, the bus does not hand it to the
    // later subscriber.
    bus.Publish(Ping{1});
    bus.Subscribe<Ping>(&owner, [&](const Ping& p) { heard.push_back(std::to_string(p.n)); });
    EXPECT_TRUE(heard.empty());
    bus.Publish(Ping{2});
    EXPECT_EQ(heard, (std::vector<std::string>{"2"}));
}

TEST_F(MessageBusTest, FilterDecidesWhichMessagesReachTheHandler) {
    bus.Subscribe<Ping>(
        &owner, [&](const Ping& p) { heard.push_back(std::to_string(p.n)); },
        [](const Ping& p) { return p.n > 1; });
    bus.Publish(Ping{1});
    bus.Publish(Ping{2});
    EXPECT_EQ(heard, (std::vector<std::string>{"2"}));
}

TEST_F(MessageBusTest, NestedPublishIsDeliveredBeforeTheOuterPublishReturns) {
    bus.Subscribe<Ping>(&owner, [&](const Ping&) {
        heard.push_back("ping");
        // Publishing is a plain nested call: the Pong handler finishes before this one goes on,
        // and the second Ping handler waits until this one has returned. Nothing is queued.
        bus.Publish(Pong{});
        heard.push_back("ping-after-pong");
    });
    bus.Subscribe<Pong>(&owner, [&](const Pong&) { heard.push_back("pong"); });
    bus.Subscribe<Ping>(&owner, [&](const Ping&) { heard.push_back("second-ping"); });
    bus.Publish(Ping{});
    EXPECT_EQ(heard, (std::vector<std::string>{"ping", "pong", "ping-after-pong", "second-ping"}));
}

TEST_F(MessageBusTest, SubscriptionMadeOrEndedDuringAPublish) {
    // Empty until the second Subscribe fills it. The first handler holds it by reference and so
    // ends the link that is current when the message arrives.
    Engine::Subscription victim;
    bus.Subscribe<Ping>(&owner, [&](const Ping&) {
        heard.push_back("first");
        victim.End();
        // Added while the publish is under way, so it is not called for this message. The inner
        // handler can append to the list later because it refers to the fixture's member, not to a
        // local of this call.
        bus.Subscribe<Ping>(&owner, [&](const Ping&) { heard.push_back("newcomer"); });
    });
    victim = bus.Subscribe<Ping>(&owner, [&](const Ping&) { heard.push_back("victim"); });
    bus.Publish(Ping{});
    EXPECT_EQ(heard, (std::vector<std::string>{"first"}));
}

TEST_F(MessageBusTest, SubscriptionEndsWithItsNode) {
    Engine::Node& other = context.CreateNode("other");
    bus.Subscribe<Ping>(&other, [&](const Ping&) { heard.push_back("other"); });
    bus.Subscribe<Ping>(&owner, [&](const Ping&) { heard.push_back("owner"); });
    other.Destroy();
    bus.Publish(Ping{});
    EXPECT_EQ(heard, (std::vector<std::string>{"owner"}));
}

TEST_F(MessageBusTest, PublishObserverSeesEveryMessageTypeEvenWithoutSubscribers) {
    std::vector<std::type_index> seen;
    // The observer receives just the type, not the message, and is told although neither type has
    // a subscriber here.
    bus.SetPublishObserver([&](std::type_index t) { seen.push_back(t); });
    bus.Publish(Ping{});
    bus.Publish(Pong{});
    EXPECT_EQ(seen, (std::vector<std::type_index>{typeid(Ping), typeid(Pong)}));
}

}  // namespace THEGAME_FILE_ID
}  // namespace
