/*
 * Flattens the node tree into a list of drawable widgets in window pixels and finds the button
 * under a point in such a list. Walk goes depth first from each root, adding a node's own widgets
 * before its children's, and ButtonAt reads the list backwards so that the one added last wins.
 */
#include "play/WidgetLayout.h"

#include "platform/core/Context.h"
#include "platform/scene/Node.h"
#include "platform/ui/Image.h"
#include "platform/ui/TextLabel.h"

namespace TheGame::Play {

namespace {

void Walk(const Engine::Node& node, const ScreenView& view, std::vector<WidgetItem>& out) {
    if (!node.ActiveSelf()) {
        return;  // nothing below a hidden node shows
    }
    for (Engine::Behaviour* behaviour : node.Behaviours()) {
        const auto* widget = dynamic_cast<const Engine::Widget*>(behaviour);
        // A node behind the camera loses only its own widgets; its children are still walked and
        // judged by their own positions.
        if (widget == nullptr || !widget->IsActiveAndEnabled() || node.Position().z < 0.0f) {
            continue;
        }
        const Engine::Widget::Rect rect = widget->ScreenRect();
        WidgetItem item;
        // Screen y grows upwards, window y downwards: the rectangle's top is its screen max.
        item.min = view.ToWindow(glm::vec2(rect.min.x, rect.max.y));
        item.max = view.ToWindow(glm::vec2(rect.max.x, rect.min.y));
        if (const auto* image = dynamic_cast<const Engine::Image*>(widget)) {
            item.kind = WidgetItem::Kind::Image;
            item.color = image->GetColor();
            item.fill = image->FillAmount();
            item.text = image->ShownSprite();
        } else if (const auto* label = dynamic_cast<const Engine::TextLabel*>(widget)) {
            item.kind = WidgetItem::Kind::Text;
            item.color = label->GetColor();
            item.text = label->Text();
            // Font sizes are in screen units, so they need the same scale as the rectangle to keep
            // text in proportion to it.
            item.fontPixels = label->FontSize() * view.scale;
        } else if (auto* button = dynamic_cast<Engine::Button*>(behaviour)) {
            item.kind = WidgetItem::Kind::Button;
            item.interactable = button->Interactable();
            item.button = Engine::Ref<Engine::Button>(button);
        } else {
            // Widgets of other kinds are left out of the list altogether.
            continue;
        }
        out.push_back(std::move(item));
    }
    for (const Engine::Node* child : node.Children()) {
        Walk(*child, view, out);
    }
}

}  // namespace

std::vector<WidgetItem> WidgetLayout::Collect(Engine::Context& context, const ScreenView& view) {
    std::vector<WidgetItem> items;
    for (const Engine::Node* root : context.Roots()) {
        Walk(*root, view, items);
    }
    return items;
}

const WidgetItem* WidgetLayout::ButtonAt(const std::vector<WidgetItem>& items, glm::vec2 point) {
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        if (it->kind == WidgetItem::Kind::Button && it->Contains(point)) {
            // This points into the caller's list, so it holds only while that list is alive and
            // unchanged.
            return &*it;
        }
    }
    return nullptr;
}

}  // namespace TheGame::Play
