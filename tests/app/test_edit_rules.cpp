// The editor's plain rules without any GUI: the movement step's cap, the key
// groups, the shortcuts, and a history deep enough for a working session.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "app/EditHistory.h"
#include "app/InputRouting.h"
#include "params/ParameterSets.h"

TEST(MovementStep, isTheFrameTimeCappedAtATenthOfASecond) {
    const struct {
        float measured;
        float used;
    } cases[] = {{0.016f, 0.016f}, {0.1f, 0.1f},  {14.0f, 0.1f},
                 {0.0f, 0.0f},     {-1.0f, 0.0f}, {std::numeric_limits<float>::quiet_NaN(), 0.0f}};
    for (const auto& c : cases) {
        EXPECT_EQ(movementTimeStep(c.measured), c.used) << c.measured;
    }
    // a 14-second frame with D held moves as far as a tenth of a second does
    HeldKeys keys;
    keys.d = true;
    glm::vec3 position(0.0f), rotation(0.0f);
    applyMovementKeys(keys, movementTimeStep(14.0f), position, rotation);
    EXPECT_NEAR(position.x, 0.3f, 1e-6f);
}

TEST(KeyRouter, shortcutsActOncePerPressAndCtrlStopsMovement) {
    KeyRouter router;
    HeldKeys keys;
    keys.ctrl = keys.z = true;
    KeyCommands first = router.route(keys, false);
    EXPECT_TRUE(first.undo);
    EXPECT_FALSE(first.move);
    EXPECT_FALSE(router.route(keys, false).undo) << "a held ctrl+Z undoes once";
    keys.shift = true;
    keys.z = false;
    router.route(keys, false);
    keys.z = true;
    EXPECT_TRUE(router.route(keys, false).redo) << "ctrl+shift+Z redoes";

    KeyRouter plain;
    HeldKeys home;
    home.home = true;
    EXPECT_TRUE(plain.route(home, false).resetView);
    EXPECT_FALSE(plain.route(home, true).resetView) << "Home in a text field belongs to the field";
}

TEST(EditHistory, keepsAtLeastAHundredStepsExactly) {
    EditHistory history;
    PlanetSettings settings = defaultSettings(GeneratorKind::MarchingCubes);
    const PlanetParameter& scale = *findPlanetParameter("noiseScale");
    history.record(settings);
    for (int i = 1; i <= 150; ++i) {
        settings.valueOf(scale) = 0.01f + 0.001f * static_cast<float>(i);
        EXPECT_TRUE(history.record(settings));
        EXPECT_FALSE(history.record(settings)) << "an unchanged set is no step";
    }
    for (int i = 149; i >= 50; --i) {
        const PlanetSettings* back = history.undo();
        ASSERT_NE(back, nullptr) << i;
        EXPECT_EQ(std::get<float>(back->valueOf(scale)), 0.01f + 0.001f * static_cast<float>(i));
    }
    // a new edit drops what could have been redone
    settings.valueOf(scale) = 0.2f;
    history.record(settings);
    EXPECT_FALSE(history.canRedo());
}
