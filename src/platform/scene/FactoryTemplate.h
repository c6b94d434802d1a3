#pragma once

#include <functional>
#include <string>
#include <utility>

#include "platform/scene/Template.h"

namespace Engine {

/// A template whose tree is built by code: for tests and for things made before scene data exists.
class FactoryTemplate final : public Template {
public:
    using Factory = std::function<Node&(Context&, Node* parent)>;

    FactoryTemplate(std::string name, Factory factory) : name(std::move(name)), factory(std::move(factory)) {}

    const std::string& Name() const override { return name; }
    Node& Build(Context& context, Node* parent) const override { return factory(context, parent); }

private:
    std::string name;
    Factory factory;
};

}  // namespace Engine
