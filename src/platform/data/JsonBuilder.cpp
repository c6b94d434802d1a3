/*
 * Each builder owns one nlohmann ordered_json value inside a heap-allocated Node, which keeps the
 * JSON library out of the header. Trees grow from the inside out: Set and Add take a finished
 * builder by value, move its tree into their own and return themselves so that calls chain. Dump
 * and DumpIndented then write the whole tree.
 */
#include "platform/data/JsonBuilder.h"

#include <cassert>
#include <nlohmann/json.hpp>

namespace Engine {

struct JsonBuilder::Node {
    nlohmann::ordered_json json;
};

JsonBuilder::JsonBuilder(std::unique_ptr<Node> made) : node(std::move(made)) {}

JsonBuilder JsonBuilder::Object() {
    // The empty object is made explicitly because a default ordered_json is null, which Set would
    // refuse.
    return JsonBuilder(std::make_unique<Node>(Node{nlohmann::ordered_json::object()}));
}

JsonBuilder JsonBuilder::Array() {
    return JsonBuilder(std::make_unique<Node>(Node{nlohmann::ordered_json::array()}));
}

JsonBuilder::JsonBuilder(bool value) : node(std::make_unique<Node>(Node{value})) {}
JsonBuilder::JsonBuilder(int value) : node(std::make_unique<Node>(Node{value})) {}
JsonBuilder::JsonBuilder(std::int64_t value) : node(std::make_unique<Node>(Node{value})) {}
// The library stores a double, so a float is written with its widened digits: 0.1f comes out as
// 0.10000000149011612.
JsonBuilder::JsonBuilder(float value) : node(std::make_unique<Node>(Node{value})) {}
JsonBuilder::JsonBuilder(double value) : node(std::make_unique<Node>(Node{value})) {}
JsonBuilder::JsonBuilder(std::string_view value) : node(std::make_unique<Node>(Node{std::string(value)})) {}
// Without this overload a string literal would convert to bool before string_view and be written
// as true. The pointer must not be null.
JsonBuilder::JsonBuilder(const char* value) : node(std::make_unique<Node>(Node{std::string(value)})) {}
JsonBuilder::JsonBuilder(const std::string& value) : node(std::make_unique<Node>(Node{value})) {}

JsonBuilder::JsonBuilder(const JsonBuilder& other) : node(std::make_unique<Node>(*other.node)) {}

JsonBuilder& JsonBuilder::operator=(const JsonBuilder& other) {
    if (this != &other) {
        // The deep copy is complete before the old node is released, so a failed allocation leaves
        // this builder as it was.
        node = std::make_unique<Node>(*other.node);
    }
    return *this;
}

// Defaulted here because unique_ptr needs the complete Node to delete it. A moved-from builder has
// no node, so assign to it before using or copying it.
JsonBuilder::JsonBuilder(JsonBuilder&& other) noexcept = default;
JsonBuilder& JsonBuilder::operator=(JsonBuilder&& other) noexcept = default;
JsonBuilder::~JsonBuilder() = default;

JsonBuilder& JsonBuilder::Set(std::string_view name, JsonBuilder value) {
    assert(node->json.is_object() && "Set is for objects");
    // Where NDEBUG removes the assert, this test makes Set on anything but an object drop the
    // value and change nothing.
    if (node->json.is_object()) {
        node->json[std::string(name)] = std::move(value.node->json);
    }
    return *this;
}

JsonBuilder& JsonBuilder::Add(JsonBuilder value) {
    assert(node->json.is_array() && "Add is for arrays");
    if (node->json.is_array()) {
        node->json.push_back(std::move(value.node->json));
    }
    return *this;
}

std::string JsonBuilder::Dump() const {
    // Text that is not UTF-8 cannot be written as JSON; replacing the bad bytes beats throwing.
    return node->json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// An indent of 0 still breaks lines, while a negative one gives the compact form of Dump.
std::string JsonBuilder::DumpIndented(int indent) const {
    return node->json.dump(indent, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace Engine
