#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <utility>

#include "platform/reactive/Signal.h"

namespace Engine {

/// Publish and subscribe keyed by the exact message type. Delivery is synchronous, inside Publish,
/// in subscription order; a message with no subscriber is lost, and nothing is replayed later.
class MessageBus {
public:
    template <typename M>
    using Handler = std::function<void(const M&)>;
    template <typename M>
    using Filter = std::function<bool(const M&)>;
    /// Told of every publish, before delivery: the trace records messages through it.
    using PublishObserver = std::function<void(std::type_index)>;

    MessageBus() = default;
    MessageBus(const MessageBus&) = delete;
    MessageBus& operator=(const MessageBus&) = delete;

    /// Subscribes for the lifetime of `owner` (a scene node).
    template <typename M>
    Subscription Subscribe(Ref<Object> owner, Handler<M> handler, Filter<M> filter = {}) {
        if (!owner.Alive()) {
            return {};
        }
        return SignalFor<M>().Connect(owner, true, Wrap<M>(std::move(handler), std::move(filter)));
    }

    template <typename M>
    Subscription SubscribeUnbound(Handler<M> handler, Filter<M> filter = {}) {
        return SignalFor<M>().Connect({}, false, Wrap<M>(std::move(handler), std::move(filter)));
    }

    template <typename M>
    void Publish(const M& message) {
        if (observer) {
            observer(std::type_index(typeid(M)));
        }
        auto it = signals.find(std::type_index(typeid(M)));
        if (it != signals.end()) {
            static_cast<Channel<M>&>(*it->second).signal.Emit(message);
        }
    }

    void SetPublishObserver(PublishObserver next) { observer = std::move(next); }

    /// Subscriptions to M still active (owner alive, not ended): what a level left behind when it
    /// went shows here.
    template <typename M>
    std::size_t SubscriberCount() const {
        auto it = signals.find(std::type_index(typeid(M)));
        return it == signals.end() ? 0u : static_cast<const Channel<M>&>(*it->second).signal.ActiveCount();
    }

private:
    struct ChannelBase {
        virtual ~ChannelBase() = default;
    };
    template <typename M>
    struct Channel : ChannelBase {
        Signal<M> signal;
    };

    template <typename M>
    Signal<M>& SignalFor() {
        auto& slot = signals[std::type_index(typeid(M))];
        if (!slot) {
            slot = std::make_unique<Channel<M>>();
        }
        return static_cast<Channel<M>&>(*slot).signal;
    }

    template <typename M>
    static Handler<M> Wrap(Handler<M> handler, Filter<M> filter) {
        if (!filter) {
            return handler;
        }
        return [handler = std::move(handler), filter = std::move(filter)](const M& m) {
            if (filter(m)) {
                handler(m);
            }
        };
    }

    std::unordered_map<std::type_index, std::unique_ptr<ChannelBase>> signals;
    PublishObserver observer;
};

}  // namespace Engine
