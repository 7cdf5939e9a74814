#include "standin/figure.h"

#include "maths/maths.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float Pi = 3.14159265f;
constexpr float GroundY = 168;
constexpr float FirstDrawnRow = 24;  // the show draws rows 18 to 174; keep clear of JPEG fringes

// A side-view pose. Limb angles are measured from straight down, positive towards the
// running direction (+x); knees bend the shin back, elbows bend the forearm forward.
struct Pose {
    float hipY = 118;
    float lean = 0.22f;  // torso, from straight up
    float thigh[2] {};
    float knee[2] {};
    float shoulder[2] {};
    float elbow[2] {};
    float spin = 0;  // whole-body rotation about the centre of mass, clockwise on screen
};

Pose blend(const Pose& a, const Pose& b, float t)
{
    auto lerp = [t](float x, float y) { return x + (y - x) * t; };
    Pose p;
    p.hipY = lerp(a.hipY, b.hipY);
    p.lean = lerp(a.lean, b.lean);
    p.spin = lerp(a.spin, b.spin);
    for (int i = 0; i < 2; ++i) {
        p.thigh[i] = lerp(a.thigh[i], b.thigh[i]);
        p.knee[i] = lerp(a.knee[i], b.knee[i]);
        p.shoulder[i] = lerp(a.shoulder[i], b.shoulder[i]);
        p.elbow[i] = lerp(a.elbow[i], b.elbow[i]);
    }
    return p;
}

// One stride per unit of `phase`; leg 0 is the near leg, arm 0 the near arm.
Pose runPose(float phase)
{
    Pose p;
    for (int i = 0; i < 2; ++i) {
        const float a = 2 * Pi * (phase + 0.5f * static_cast<float>(i));
        const float s = maths::sin(a);
        p.thigh[i] = 0.62f * s;
        p.knee[i] = 0.3f + 1.3f * maths::pow(std::max(0.0f, maths::cos(a - 0.4f)), 1.5f);
        p.shoulder[i] = -0.7f * s;
        p.elbow[i] = 1.35f + 0.25f * s;
    }
    p.hipY = 118 - 5 * std::fabs(maths::sin(2 * Pi * phase));
    return p;
}

Pose crouchPose()
{
    Pose p;
    p.hipY = 136;
    p.lean = 0.65f;
    p.thigh[0] = 1.25f;
    p.thigh[1] = 1.05f;
    p.knee[0] = 2.1f;
    p.knee[1] = 1.9f;
    p.shoulder[0] = -0.9f;
    p.shoulder[1] = -1.1f;
    p.elbow[0] = p.elbow[1] = 0.5f;
    return p;
}

Pose stretchPose()
{
    Pose p;
    p.hipY = 112;
    p.lean = -0.1f;
    p.thigh[0] = 0.1f;
    p.thigh[1] = -0.15f;
    p.knee[0] = 0.2f;
    p.knee[1] = 0.3f;
    p.shoulder[0] = 2.9f;
    p.shoulder[1] = 2.7f;
    p.elbow[0] = p.elbow[1] = 0.2f;
    return p;
}

Pose tuckPose()
{
    Pose p;
    p.lean = 0.35f;
    p.thigh[0] = 2.1f;
    p.thigh[1] = 1.9f;
    p.knee[0] = 2.6f;
    p.knee[1] = 2.5f;
    p.shoulder[0] = 1.3f;
    p.shoulder[1] = 1.1f;
    p.elbow[0] = p.elbow[1] = 0.9f;
    return p;
}

float ease(float t) { return smoothstep(0, 1, t); }

// The 76-frame sequence: two strides, a crouch, a back flip through the air, a landing
// and two more strides ending where frame 0 begins.
Pose poseAt(int frame)
{
    const float f = static_cast<float>(frame % 76);
    if (f < 20)
        return runPose(f / 10);
    if (f < 26)
        return blend(runPose(0), crouchPose(), ease((f - 20) / 5));
    if (f < 50) {
        const float t = (f - 26) / 24;  // flight
        Pose shape = t < 0.2f ? blend(stretchPose(), tuckPose(), ease(t / 0.2f))
                   : t < 0.75f ? tuckPose()
                               : blend(tuckPose(), stretchPose(), ease((t - 0.75f) / 0.25f));
        const float takeOff = ease(std::min(1.0f, t / 0.08f));
        const float base = 136 + (112 - 136) * takeOff;
        shape.hipY = base - 78 * 4 * t * (1 - t);
        shape.spin = -2 * Pi * smoothstep(0.08f, 0.85f, t);
        return shape;
    }
    if (f < 56)
        return blend(crouchPose(), runPose(0), ease((f - 50) / 6));
    return runPose((f - 56) / 10);
}

struct Tube {
    Vec2 a, b;
    float radius;
    Colour colour;
};

Vec2 limb(Vec2 from, float angle, float length)
{
    return {from.x + length * maths::sin(angle), from.y + length * maths::cos(angle)};
}

Vec2 rotateAbout(Vec2 p, Vec2 centre, float angle)
{
    const float c = maths::cos(angle), s = maths::sin(angle);
    const float x = p.x - centre.x, y = p.y - centre.y;
    return {centre.x + x * c - y * s, centre.y + x * s + y * c};
}

const Colour Outline = rgb(0x1B1530);

// A glossy tube, lit from the upper left, with a dark outline so it stands out on any
// background the sprite slides over.
void drawTube(Canvas& canvas, const Tube& tube)
{
    const int x0 = static_cast<int>(std::min(tube.a.x, tube.b.x) - tube.radius - 2);
    const int y0 = static_cast<int>(std::min(tube.a.y, tube.b.y) - tube.radius - 2);
    const int x1 = static_cast<int>(std::max(tube.a.x, tube.b.x) + tube.radius + 3);
    const int y1 = static_cast<int>(std::max(tube.a.y, tube.b.y) + tube.radius + 3);
    const float lx = -0.55f, ly = -0.65f, lz = 0.52f;
    paint(canvas, x0, y0, x1, y1, [&](Vec2 p, Colour& c) {
        const float dx = tube.b.x - tube.a.x, dy = tube.b.y - tube.a.y;
        const float len2 = dx * dx + dy * dy;
        const float t = len2 > 0 ? clamp01(((p.x - tube.a.x) * dx + (p.y - tube.a.y) * dy) / len2) : 0;
        const float nx = (p.x - (tube.a.x + t * dx)) / tube.radius;
        const float ny = (p.y - (tube.a.y + t * dy)) / tube.radius;
        const float d = std::sqrt(nx * nx + ny * ny);
        const float nz = std::sqrt(std::max(0.0f, 1 - d * d));
        const float diffuse = std::max(0.0f, nx * lx + ny * ly + nz * lz);
        const float hz = nz * 0.83f + (nx * lx + ny * ly) * 0.55f;
        const float specular = maths::pow(std::max(0.0f, hz), 24.0f);
        Colour body = tube.colour * (0.35f + 0.75f * diffuse) + White * (0.8f * specular);
        const float rim = smoothstep(tube.radius - 2.6f, tube.radius - 1.4f, d * tube.radius);
        c = mix(body, Outline, rim);
        return d * tube.radius - tube.radius;
    });
}

}  // namespace

Canvas drawFigureFrame(int index)
{
    Canvas canvas(FigureWidth, FigureHeight, White);
    const Pose pose = poseAt(index);
    const Vec2 hip {100, pose.hipY};
    const Vec2 neck {hip.x + 34 * maths::sin(pose.lean), hip.y - 34 * maths::cos(pose.lean)};
    const Vec2 head {neck.x + 13 * maths::sin(pose.lean * 0.6f), neck.y - 13 * maths::cos(pose.lean * 0.6f)};
    const Vec2 shoulder {neck.x - 2 * maths::sin(pose.lean), neck.y + 3};

    const Colour nearLimb = rgb(0xFF7A1A), farLimb = rgb(0xB0461A);
    const Colour torso = rgb(0x1FA6B0), helmet = rgb(0xFFD23F);
    std::vector<Tube> tubes;
    auto addLeg = [&](int i, Colour c) {
        const Vec2 knee = limb(hip, pose.thigh[i], 27);
        tubes.push_back({hip, knee, 7.5f, c});
        tubes.push_back({knee, limb(knee, pose.thigh[i] - pose.knee[i], 26), 6.0f, c});
    };
    auto addArm = [&](int i, Colour c) {
        const Vec2 elbow = limb(shoulder, pose.shoulder[i], 20);
        tubes.push_back({shoulder, elbow, 5.0f, c});
        tubes.push_back({elbow, limb(elbow, pose.shoulder[i] + pose.elbow[i], 19), 4.5f, c});
    };
    addArm(1, farLimb);
    addLeg(1, farLimb);
    tubes.push_back({hip, neck, 10.5f, torso});
    addLeg(0, nearLimb);
    tubes.push_back({head, head, 11.5f, helmet});
    addArm(0, nearLimb);

    // The flip turns everything about the body's middle; at the top of the jump the
    // figure is held inside the rows the show draws.
    const Vec2 centre {hip.x, hip.y - 16};
    float lowest = -1e9f, highest = 1e9f;
    for (Tube& t : tubes) {
        t.a = rotateAbout(t.a, centre, pose.spin);
        t.b = rotateAbout(t.b, centre, pose.spin);
        lowest = std::max({lowest, t.a.y + t.radius, t.b.y + t.radius});
        highest = std::min({highest, t.a.y - t.radius, t.b.y - t.radius});
    }
    const float drop = std::max(0.0f, FirstDrawnRow - highest);
    for (Tube& t : tubes) {
        t.a.y += drop;
        t.b.y += drop;
    }
    lowest += drop;

    // A crisp shadow on the ground that shrinks as the figure leaves it.
    const float lift = std::max(0.0f, GroundY - lowest);
    const float shadowWidth = 34 - 0.25f * std::min(lift, 80.0f);
    paint(canvas, 40, 160, 160, 176, [&](Vec2 p, Colour& c) {
        c = rgb(0xC9C3D6);
        const float ex = (p.x - 100) / shadowWidth, ey = (p.y - GroundY) / 4.0f;
        return (std::sqrt(ex * ex + ey * ey) - 1) * 4.0f;
    });

    for (const Tube& t : tubes)
        drawTube(canvas, t);

    // A visor on the helmet, facing the running direction.
    const Vec2 h = tubes[tubes.size() - 3].a;
    Vec2 visor = rotateAbout({head.x + 6, head.y - 1}, centre, pose.spin);
    visor.y += drop;
    paint(canvas, static_cast<int>(h.x) - 14, static_cast<int>(h.y) - 14, static_cast<int>(h.x) + 15,
          static_cast<int>(h.y) + 15, [&](Vec2 p, Colour& c) {
              const float inHead = maths::hypot(p.x - h.x, p.y - h.y) - 9.5f;
              const float inVisor = distanceToBox(p, visor, {5, 3}, 2.5f);
              c = mix(rgb(0x2A2F5E), rgb(0x8FE3FF), clamp01((visor.y + 1 - p.y) / 4));
              return std::max(inHead, inVisor);
          });
    return canvas;
}
