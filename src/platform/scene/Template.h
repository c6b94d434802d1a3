#pragma once

#include <memory>
#include <string>

namespace Engine {

class Context;
class Node;

/// Something that can be instanced into the scene: a node tree with its behaviours.
/// Build makes the tree under `parent` (null for a root) and returns its root; placing the root and
/// telling the new behaviours they were created is Context::Instantiate's work.
class Template {
public:
    virtual ~Template() = default;
    virtual const std::string& Name() const = 0;
    virtual Node& Build(Context& context, Node* parent) const = 0;
};

/// How scene settings and code hold a template: shared, since a loaded template outlives the file
/// it came from and every component that names it keeps it.
using TemplateHandle = std::shared_ptr<const Template>;

}  // namespace Engine
