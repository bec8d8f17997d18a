#include "platform/render/figure_pose.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace toni {

namespace {

constexpr float k_two_pi = 6.2831853f;

// A walking or running cycle: limbs swing in opposition.
struct Gait {
    float legs;   // degrees each way
    float arms;   // degrees each way
    float rate;   // strides per second
    float bounce; // metres at each step
    float lean;   // degrees forward
};

FigurePose gait(float t, const Gait& g) {
    FigurePose p;
    const float s = std::sin(t * g.rate * k_two_pi);
    p.leg_swing[0] = g.legs * s;
    p.leg_swing[1] = -g.legs * s;
    p.arm_swing[0] = -g.arms * s;
    p.arm_swing[1] = g.arms * s;
    p.lift = g.bounce * std::abs(std::cos(t * g.rate * k_two_pi));
    p.torso_pitch = g.lean;
    return p;
}

FigurePose idle(float t) {
    FigurePose p;
    const float breath = std::sin(t * 1.3f);
    p.arm_spread[0] = p.arm_spread[1] = 8 + 2 * breath;
    p.head_pitch = 2 * breath;
    return p;
}

FigurePose walking(float t) {
    return gait(t, {25, 20, 0.9f, 0.02f, 2});
}
FigurePose running(float t) {
    return gait(t, {45, 50, 1.4f, 0.06f, 12});
}

// Jabs with alternating fists, three a second.
FigurePose punching(float t) {
    FigurePose p;
    const float phase = std::fmod(t * 3.0f, 2.0f);
    const int fist = phase < 1.0f ? 1 : 0;
    const float reach = std::sin(std::fmod(phase, 1.0f) * 3.14159f);
    p.arm_swing[fist] = 20 + 70 * reach;
    p.arm_swing[1 - fist] = 60;
    p.arm_spread[0] = p.arm_spread[1] = 0;
    p.leg_swing[0] = 15;
    p.leg_swing[1] = -10;
    p.torso_pitch = 8;
    return p;
}

// Both arms held level ahead.
FigurePose shooting(float) {
    FigurePose p;
    p.arm_swing[0] = p.arm_swing[1] = 85;
    p.arm_spread[0] = p.arm_spread[1] = -6;
    return p;
}

// Head thrown back, arms up, staggering.
FigurePose hurt(float t) {
    FigurePose p;
    const float wobble = std::sin(t * 9.0f);
    p.head_pitch = -25;
    p.torso_pitch = -12 + 4 * wobble;
    p.arm_swing[0] = p.arm_swing[1] = 40;
    p.arm_spread[0] = p.arm_spread[1] = 35 + 10 * wobble;
    p.leg_swing[0] = -10;
    return p;
}

// Falls on its back over a second, then lies still.
FigurePose dying(float t) {
    FigurePose p;
    const float k = std::clamp(t / 1.0f, 0.0f, 1.0f);
    p.fall = 90 * k * k;
    p.lift = 0.12f * k;
    p.arm_spread[0] = p.arm_spread[1] = 8 + 60 * k;
    p.leg_spread[0] = p.leg_spread[1] = 10 * k;
    return p;
}

// Lying, pushing itself up over the clip.
FigurePose getting_up(float t) {
    FigurePose p = dying(1.0f);
    const float k = std::clamp(t / 1.5f, 0.0f, 1.0f);
    p.fall *= 1 - k;
    p.lift *= 1 - k;
    return p;
}

// Seated: thighs forward, arms on the wheel.
FigurePose sitting(float) {
    FigurePose p;
    p.leg_swing[0] = p.leg_swing[1] = 90;
    p.arm_swing[0] = p.arm_swing[1] = 60;
    p.lift = -0.35f;
    return p;
}

// Ducking into the seat: a step, a crouch, then seated.
FigurePose entering_car(float t) {
    const float k = std::clamp(t / 1.5f, 0.0f, 1.0f);
    FigurePose p = sitting(t);
    for (int i = 0; i < 2; ++i) {
        p.leg_swing[i] *= k;
        p.arm_swing[i] = 30 + 30 * k;
    }
    p.torso_pitch = 25 * (1 - k);
    p.lift *= k;
    return p;
}

FigurePose getting_out(float t) {
    return entering_car(std::max(0.0f, 1.5f - t));
}

// Knees up in the air and arms high for half a second, then landing.
FigurePose jumping(float t) {
    FigurePose p;
    const float k = std::clamp(t / 0.8f, 0.0f, 1.0f);
    const float arc = std::sin(k * 3.14159f);
    p.lift = 0.5f * arc;
    p.leg_swing[0] = 50 * arc;
    p.leg_swing[1] = 20 * arc;
    p.arm_swing[0] = p.arm_swing[1] = 150 * arc;
    return p;
}

// Talking: one hand gesturing.
FigurePose talking(float t) {
    FigurePose p = idle(t);
    p.arm_swing[1] = 50 + 20 * std::sin(t * 4.0f);
    p.head_pitch = 5 * std::sin(t * 3.0f);
    return p;
}

// Dances: a step rhythm with arm figures of their own.
struct Dance {
    float beat;    // beats per second
    float arms_up; // degrees the arms rise on the beat
    float spread;  // degrees the arms open
    float sway;    // degrees the figure turns side to side
    float hop;     // metres on the beat
};

FigurePose dance(float t, const Dance& d) {
    FigurePose p;
    const float s = std::sin(t * d.beat * k_two_pi);
    const float c = std::cos(t * d.beat * k_two_pi);
    p.arm_swing[0] = d.arms_up * (0.5f + 0.5f * s);
    p.arm_swing[1] = d.arms_up * (0.5f - 0.5f * s);
    p.arm_spread[0] = p.arm_spread[1] = d.spread * (0.6f + 0.4f * c);
    p.leg_swing[0] = 15 * s;
    p.leg_swing[1] = -15 * s;
    p.turn = d.sway * s;
    p.lift = d.hop * std::abs(c);
    return p;
}

using PoseFunction = FigurePose (*)(float);

struct ClipPose {
    std::string_view clip;
    PoseFunction pose;
};

// Every clip the character animators play, by name.
const std::array<ClipPose, 25> k_clip_poses = {{
    {"Idle", idle},
    {"Guard Idle", idle},
    {"idle correct", idle},
    {"Walking", walking},
    {"walking", walking},
    {"twoheaded walking", walking},
    {"Running", running},
    {"Punching", punching},
    {"Guard Attack", punching},
    {"attack 3 big", punching},
    {"Shooting", shooting},
    {"Head Hit", hurt},
    {"Hurt", hurt},
    {"hit", hurt},
    {"Hit By Car", dying},
    {"Zombie Death", dying},
    {"Guard Death", dying},
    {"death", dying},
    {"Getting Up", getting_up},
    {"Sitting", sitting},
    {"Entering Car", entering_car},
    {"Getting Out Of Car", getting_out},
    {"Climbing Out", getting_out},
    {"Jump", jumping},
    {"Talking", talking},
}};

struct DancePose {
    std::string_view clip;
    Dance dance;
};

// The dancer's clips: beat, arms up, spread, sway, hop.
const std::array<DancePose, 7> k_dances = {{
    {"Belly Dance", {1.5f, 40, 70, 15, 0.0f}},
    {"Floor", {1.0f, 20, 80, 40, 0.0f}},
    {"Gangnam", {2.0f, 70, 10, 10, 0.12f}},
    {"Hip Hop", {1.8f, 90, 30, 25, 0.08f}},
    {"Salsa", {1.6f, 50, 50, 30, 0.03f}},
    {"Samba", {2.2f, 60, 60, 20, 0.05f}},
    {"Ymca", {1.0f, 160, 35, 0, 0.04f}},
}};

} // namespace

FigurePose pose_for_clip(std::string_view clip, float seconds) {
    for (const ClipPose& row : k_clip_poses)
        if (row.clip == clip) return row.pose(seconds);
    for (const DancePose& row : k_dances)
        if (row.clip == clip) return dance(seconds, row.dance);
    return idle(seconds);
}

bool has_pose(std::string_view clip) {
    for (const ClipPose& row : k_clip_poses)
        if (row.clip == clip) return true;
    for (const DancePose& row : k_dances)
        if (row.clip == clip) return true;
    return false;
}

} // namespace toni
