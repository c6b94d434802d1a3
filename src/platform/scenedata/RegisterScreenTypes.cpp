/*
 * Makes the camera, the renderers, particle effects and the user-interface widgets known to the
 * type registry, with the settings scene data may give them. Each type gets a builder, and Doc,
 * Range and NameOf apply to the setting added just before them. The three widgets share their
 * `size` setting through Placement, which is called once a widget's own settings are in.
 */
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

// Upper bound, in screen units, shared by widget sizes, the camera's screen size and the font
// size.
constexpr double kLargestScreen = 16384.0;

// `T` must derive from Widget, whose accessors are used. A size of 0 is accepted here, whereas the
// camera's `screenSize` starts at 1.
template <typename T>
void Placement(TypeBuilder<T>& builder) {
    builder.Property("size", &Widget::Size, &Widget::SetSize)
        .Doc("Width and height in screen units.")
        .Range(0, kLargestScreen);
}

}  // namespace

void RegisterScreenTypes(TypeRegistry& registry) {
    // The field of view takes its limits from Camera's own constants, so changing them there also
    // changes what scene data may hold.
    registry.Behaviour<Camera>("Camera")
        .Property("fieldOfView", &Camera::FieldOfView, &Camera::SetFieldOfView)
        .Doc("Vertical field of view in degrees.")
        .Range(Camera::kMinFieldOfView, Camera::kMaxFieldOfView)
        .Property("screenSize", &Camera::ScreenSize, &Camera::SetScreenSize)
        .Doc("The game's screen in screen units (width, height); widgets are placed in it.")
        .Range(1, kLargestScreen);

    registry.Behaviour<MeshRenderer>("MeshRenderer")
        .Property("mesh", &MeshRenderer::SharedMesh, &MeshRenderer::SetSharedMesh)
        .Doc("The mesh drawn, by its name in the mesh catalogue (assets/meshes/catalogue.json).")
        .NameOf("mesh");
    registry.Behaviour<LineRenderer>("LineRenderer")
        .Property("positions", &LineRenderer::Positions, &LineRenderer::ReplacePositions)
        .Doc("The line's points, in the node's own frame.");
    // Registered without settings, so that scene data can place one and event actions can target
    // it.
    registry.Behaviour<ParticleEffect>("ParticleEffect");

    // Kept in a variable, as are the image and the button, because Placement needs a builder it
    // can take by reference.
    auto label = registry.Behaviour<TextLabel>("TextLabel");
    label.Property("text", &TextLabel::Text, &TextLabel::SetText)
        .Doc("The text shown.")
        .Property("color", &TextLabel::GetColor, &TextLabel::SetColor)
        .Doc("The colour (channels 0 to 1, or \"#rrggbb\").")
        .Property("fontSize", &TextLabel::FontSize, &TextLabel::SetFontSize)
        .Doc("Text height in screen units.")
        .Range(1, kLargestScreen);
    Placement(label);

    auto image = registry.Behaviour<Image>("Image");
    // A `fillAmount` of 0.25 shows a quarter of the image.
    image.Property("sprite", &Image::Sprite, &Image::SetSprite)
        .Doc("The sprite drawn, by name; empty for a plain rectangle.")
        .Property("color", &Image::GetColor, &Image::SetColor)
        .Doc("The colour (channels 0 to 1, or \"#rrggbb\").")
        .Property("fillAmount", &Image::FillAmount, &Image::SetFillAmount)
        .Doc("The share of the image shown, 0 to 1 (a bar's fill).")
        .Range(0, 1);
    Placement(image);

    auto button = registry.Behaviour<Button>("Button");
    button.Property("interactable", &Button::Interactable, &Button::SetInteractable)
        .Doc("Whether a press does something; a button that is not is drawn dimmed.");
    Placement(button);
}

}  // namespace Engine
