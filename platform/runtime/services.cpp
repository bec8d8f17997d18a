/*
 * Assembles a world's runtime systems and registers the component types that scene files may name.
 * The two functions are independent: install_services works on one given world, while
 * register_platform_types takes no world. In install_services the lines stand in frame order, so
 * the place of a new system among them matters.
 */
#include "platform/runtime/services.h"

#include "platform/ads/ad_system.h"
#include "platform/ads/local_ad_provider.h"
#include "platform/animation/animation_system.h"
#include "platform/animation/animator.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/sound_cue.h"
#include "platform/core/appearance.h"
#include "platform/core/assets.h"
#include "platform/core/camera.h"
#include "platform/core/feedback.h"
#include "platform/core/registry.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/input/input_system.h"
#include "platform/input/register_input_types.h"
#include "platform/navigation/navigation_system.h"
#include "platform/navigation/static_geometry.h"
#include "platform/net/page_fetch_service.h"
#include "platform/physics/physics_system.h"
#include "platform/ui/register_ui_types.h"
#include "platform/ui/ui_system.h"
#include "platform/vehicles/vehicle_system.h"

namespace toni {

void install_services(World& world) {
    world.add_system<PhysicsSystem>();
    world.add_system<VehicleSystem>(); // right after the physics step
    // The returned reference lets the system be set up in place, here with the function that
    // supplies its geometry.
    auto& navigation = world.add_system<NavigationSystem>();
    navigation.set_geometry_source(gather_static_colliders);
    world.add_system<AnimationSystem>();
    // The tap listener captures nothing and reaches the root through the tapped control, so it
    // holds no reference that could go stale.
    auto& ui = world.add_system<UiSystem>();
    // A tap's click plays on the UI root, which outlives the panel the tap may close.
    ui.set_tap_listener(
        [](SceneObject& control) { play_cue(control.root(), "button_tap", false); });
    world.add_system<AudioSystem>();
    world.add_system<PageFetchService>(load_connectivity_config(asset_path("config.json")));
    AdConfig ads = load_ad_config(asset_path("config.json"));
    // The provider takes its part of the settings before the next line moves the whole of ads
    // away; swapping the two would read a moved-from object.
    auto provider = std::make_unique<LocalAdProvider>(world, ads.local);
    world.add_system<AdSystem>(std::move(provider), std::move(ads));
    world.add_system<InputSystem>();
    world.add_system<FeedbackBoard>();
}

// Call this before loading a scene that uses these components, as the loader must know a type to
// create it.
void register_platform_types() {
    register_physics_types();
    register_navigation_types();
    register_animation_types(Registry::shared());
    register_ui_types();
    register_audio_types(Registry::shared());
    register_input_types();
    register_vehicle_types();
    register_camera_type();
    register_appearance_type();
}

} // namespace toni
