/*
 * Ties the names used in the row template to the widget references that the upgrade panel reads.
 */
#include "ui/UI_UpgradeElement.h"

#include "platform/scenedata/TypeRegistry.h"

void UI_UpgradeElement::Describe(Engine::TypeRegistry& registry) {
    // Only the pips are optional, because the panel lights no more of them than the row has; the
    // strings must match the names in the template data.
    registry.Behaviour<UI_UpgradeElement>("UI_UpgradeElement")
        .Field("ActivationButton", &UI_UpgradeElement::ActivationButton)
        .Doc("The row's buy button.")
        .Required()
        .Field("Icon", &UI_UpgradeElement::Icon)
        .Doc("The row's icon.")
        .Required()
        .Field("Points", &UI_UpgradeElement::Points)
        .Doc("The level pips, one lit for each level bought.")
        .Field("PriceLabel", &UI_UpgradeElement::PriceLabel)
        .Doc("Shows the next level's price.")
        .Required()
        .Field("TitleLabel", &UI_UpgradeElement::TitleLabel)
        .Doc("Shows the row's name.")
        .Required()
        .Field("LevelLabel", &UI_UpgradeElement::LevelLabel)
        .Doc("Shows the row's level.")
        .Required();
}
