#include "platform/scenedata/RegisterScreenTypes.h"

#include "platform/render/Camera.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleEffect.h"
#include "platform/scenedata/TypeRegistry.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/TextLabel.h"

namespace Engine {

namespace {

constexpr double kLargestScreen = 16384.0;

template <typename T>
void Placement(TypeBuilder<T>& builder) {
    builder.Property("size", &Widget::Size, &Widget::SetSize).Range(0, kLargestScreen);
}

}  // namespace

void RegisterScreenTypes(TypeRegistry& registry) {
    registry.Behaviour<Camera>("Camera")
        .Property("fieldOfView", &Camera::FieldOfView, &Camera::SetFieldOfView)
        .Range(Camera::kMinFieldOfView, Camera::kMaxFieldOfView)
        .Property("screenSize", &Camera::ScreenSize, &Camera::SetScreenSize)
        .Range(1, kLargestScreen);

    registry.Behaviour<MeshRenderer>("MeshRenderer")
        .Property("mesh", &MeshRenderer::SharedMesh, &MeshRenderer::SetSharedMesh)
        .NameOf("mesh");
    registry.Behaviour<LineRenderer>("LineRenderer")
        .Property("positions", &LineRenderer::Positions, &LineRenderer::ReplacePositions);
    registry.Behaviour<ParticleEffect>("ParticleEffect");

    auto label = registry.Behaviour<TextLabel>("TextLabel");
    label.Property("text", &TextLabel::Text, &TextLabel::SetText)
        .Property("color", &TextLabel::GetColor, &TextLabel::SetColor)
        .Property("fontSize", &TextLabel::FontSize, &TextLabel::SetFontSize)
        .Range(1, kLargestScreen);
    Placement(label);

    auto image = registry.Behaviour<Image>("Image");
    image.Property("sprite", &Image::Sprite, &Image::SetSprite)
        .Property("color", &Image::GetColor, &Image::SetColor)
        .Property("fillAmount", &Image::FillAmount, &Image::SetFillAmount)
        .Range(0, 1);
    Placement(image);

    auto button = registry.Behaviour<Button>("Button");
    button.Property("interactable", &Button::Interactable, &Button::SetInteractable);
    Placement(button);
}

}  // namespace Engine
