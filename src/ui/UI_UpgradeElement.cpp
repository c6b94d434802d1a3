/*
 * Ties a row's widget references to field names for the type registry; all but the level pips are
 * marked required, and the panel copes with a short or empty pip list.
 */
#include "ui/UI_UpgradeElement.h"

#include "platform/scenedata/TypeRegistry.h"

void UI_UpgradeElement::Describe(Engine::TypeRegistry& registry) {
    registry.Behaviour<UI_UpgradeElement>("UI_UpgradeElement")
        .Field("ActivationButton", &UI_UpgradeElement::ActivationButton)
        .Required()
        .Field("Icon", &UI_UpgradeElement::Icon)
        .Required()
        .Field("Points", &UI_UpgradeElement::Points)
        .Field("PriceLabel", &UI_UpgradeElement::PriceLabel)
        .Required()
        .Field("TitleLabel", &UI_UpgradeElement::TitleLabel)
        .Required()
        .Field("LevelLabel", &UI_UpgradeElement::LevelLabel)
        .Required();
}
