// The reference for the physics tests: builds a world with plain Box2D calls
// from a scene description on standard input (tests/support/PhysicsScene.h
// writes it) and prints what the engine's world must match. It follows only
// the documented rules: metres = pixels x scale, body angle = -degrees x pi
// / 180, a body is dynamic when its density is above 0, a frame advances the
// world by 1 / room speed in sub-steps of 1 / update speed (the last one
// shorter), 10 velocity and position iterations.
//
// Input lines: "scale s", "gravity x y", "speeds update room", "frames n",
// "every k", "mode bodies|contacts|rest", then one "body x y angle density
// friction restitution linear-damping angular-damping sensor category mask
// group n x0 y0 ..." per body (floats may be hex floats; points in pixels).
//
// After the bodies, "joint kind a b ..." lines join bodies a and b (input
// indices) as the engine's joint built-ins would, from the same pixels and
// degrees: points x scale, angles x pi / 180, each library definition
// initialised from its anchors, a spring's frequency and damping ratio made
// stiffness and damping by b2LinearStiffness (a springing distance joint
// from 0 to FLT_MAX in length), and a rope as a distance joint with only a
// maximum length:
//   joint revolute a b x y lower upper limit max-torque speed motor
//   joint rope a b ax ay bx by max-length
//   joint distance a b ax ay bx by frequency damping-ratio
//   joint wheel a b x y axis-x axis-y motor max-torque speed frequency damping-ratio
//   joint prismatic a b x y axis-x axis-y lower upper limit max-force speed motor
//
// Output, bodies indexed in input order, floats as the hex of their bits:
//   bodies:   every k frames, "body frame index x y angle awake" per body;
//   contacts: per frame, "contact frame a b n nx ny x0 y0 x1 y1" per solve
//             of a contact in the frame's last sub-step, in the order of the
//             library's PostSolve calls (a time-of-impact solve adds a
//             second line for its pair; world manifold, metres);
//   rest:     the frames until every body sleeps (at most n), then the
//             "body" lines of that frame.
#include <box2d/box2d.h>

#include <cfloat>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

uint32_t Bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

float Read(std::istream& in) {
    std::string word;
    in >> word;
    return std::strtof(word.c_str(), nullptr);
}

struct Recorder : b2ContactListener {
    int32_t frame = 0;
    bool lastStep = false;
    std::vector<std::string> lines;
    void PostSolve(b2Contact* contact, const b2ContactImpulse*) override {
        if (!lastStep) return;
        b2WorldManifold m;
        m.normal.SetZero();
        m.points[0].SetZero();
        m.points[1].SetZero();
        contact->GetWorldManifold(&m);
        char line[256];
        std::snprintf(line, sizeof line, "contact %d %d %d %d %08x %08x %08x %08x %08x %08x", frame,
                      int(contact->GetFixtureA()->GetBody()->GetUserData().pointer),
                      int(contact->GetFixtureB()->GetBody()->GetUserData().pointer), contact->GetManifold()->pointCount,
                      Bits(m.normal.x), Bits(m.normal.y), Bits(m.points[0].x), Bits(m.points[0].y), Bits(m.points[1].x),
                      Bits(m.points[1].y));
        lines.emplace_back(line);
    }
};

void PrintBodies(int32_t frame, const std::vector<b2Body*>& bodies) {
    for (size_t i = 0; i < bodies.size(); ++i) {
        const b2Body* b = bodies[i];
        std::printf("body %d %zu %08x %08x %08x %d\n", frame, i, Bits(b->GetPosition().x), Bits(b->GetPosition().y),
                    Bits(b->GetAngle()), b->IsAwake() ? 1 : 0);
    }
}

b2Vec2 Point(std::istream& in, float scale) {
    const float x = Read(in), y = Read(in);
    return b2Vec2(x * scale, y * scale);
}

bool MakeJoint(b2World& world, const std::vector<b2Body*>& bodies, float scale, const std::string& text) {
    std::istringstream in(text);
    std::string key, kind;
    size_t a = 0, b = 0;
    in >> key >> kind >> a >> b;
    if (a >= bodies.size() || b >= bodies.size()) return false;
    b2Body* bodyA = bodies[a];
    b2Body* bodyB = bodies[b];
    constexpr float kRadians = b2_pi / 180.0f;
    if (kind == "revolute") {
        b2RevoluteJointDef def;
        def.Initialize(bodyA, bodyB, Point(in, scale));
        def.lowerAngle = Read(in) * kRadians;
        def.upperAngle = Read(in) * kRadians;
        def.enableLimit = Read(in) != 0.0f;
        def.maxMotorTorque = Read(in);
        def.motorSpeed = Read(in);
        def.enableMotor = Read(in) != 0.0f;
        world.CreateJoint(&def);
    } else if (kind == "rope") {
        b2DistanceJointDef def;
        def.bodyA = bodyA;
        def.bodyB = bodyB;
        def.localAnchorA = bodyA->GetLocalPoint(Point(in, scale));
        def.localAnchorB = bodyB->GetLocalPoint(Point(in, scale));
        def.minLength = 0.0f;
        def.maxLength = Read(in) * scale;
        def.stiffness = 0.0f;
        world.CreateJoint(&def);
    } else if (kind == "distance") {
        b2DistanceJointDef def;
        const b2Vec2 pa = Point(in, scale), pb = Point(in, scale);
        def.Initialize(bodyA, bodyB, pa, pb);
        const float frequency = Read(in), ratio = Read(in);
        b2LinearStiffness(def.stiffness, def.damping, frequency, ratio, bodyA, bodyB);
        if (frequency > 0.0f) {
            def.minLength = 0.0f;
            def.maxLength = FLT_MAX;
        }
        world.CreateJoint(&def);
    } else if (kind == "wheel") {
        b2WheelJointDef def;
        const b2Vec2 anchor = Point(in, scale);
        const float ax = Read(in), ay = Read(in);
        def.Initialize(bodyA, bodyB, anchor, b2Vec2(ax, ay));
        def.enableMotor = Read(in) != 0.0f;
        def.maxMotorTorque = Read(in);
        def.motorSpeed = Read(in);
        const float frequency = Read(in), ratio = Read(in);
        b2LinearStiffness(def.stiffness, def.damping, frequency, ratio, bodyA, bodyB);
        world.CreateJoint(&def);
    } else if (kind == "prismatic") {
        b2PrismaticJointDef def;
        const b2Vec2 anchor = Point(in, scale);
        const float ax = Read(in), ay = Read(in);
        def.Initialize(bodyA, bodyB, anchor, b2Vec2(ax, ay));
        def.lowerTranslation = Read(in) * scale;
        def.upperTranslation = Read(in) * scale;
        def.enableLimit = Read(in) != 0.0f;
        def.maxMotorForce = Read(in);
        def.motorSpeed = Read(in);
        def.enableMotor = Read(in) != 0.0f;
        world.CreateJoint(&def);
    } else {
        return false;
    }
    return true;
}

}  // namespace

int main() {
    float scale = 0.1f;
    b2Vec2 gravity(0.0f, 10.0f);
    int32_t updateSpeed = 30, roomSpeed = 30, frames = 0, every = 1;
    std::string mode = "bodies";
    std::vector<std::string> bodyLines, jointLines;
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string key;
        in >> key;
        if (key == "scale") {
            scale = Read(in);
        } else if (key == "gravity") {
            gravity.x = Read(in);
            gravity.y = Read(in);
        } else if (key == "speeds") {
            in >> updateSpeed >> roomSpeed;
        } else if (key == "frames") {
            in >> frames;
        } else if (key == "every") {
            in >> every;
        } else if (key == "mode") {
            in >> mode;
        } else if (key == "body") {
            bodyLines.push_back(line);
        } else if (key == "joint") {
            jointLines.push_back(line);
        }
    }
    if (roomSpeed <= 0 || every <= 0) return 2;

    b2World world(gravity);
    Recorder recorder;
    world.SetContactListener(&recorder);
    std::vector<b2Body*> bodies;
    for (const std::string& text : bodyLines) {
        std::istringstream in(text);
        std::string key;
        in >> key;
        const float x = Read(in), y = Read(in), degrees = Read(in);
        b2FixtureDef fd;
        fd.density = Read(in);
        fd.friction = Read(in);
        fd.restitution = Read(in);
        b2BodyDef bd;
        bd.linearDamping = Read(in);
        bd.angularDamping = Read(in);
        int sensor = 0, n = 0, group = 0;
        uint32_t category = 0, mask = 0;
        in >> sensor >> category >> mask >> group >> n;
        fd.isSensor = sensor != 0;
        fd.filter.categoryBits = uint16(category);
        fd.filter.maskBits = uint16(mask);
        fd.filter.groupIndex = int16(group);
        std::vector<b2Vec2> points;
        for (int i = 0; i < n; ++i) {
            const float px = Read(in), py = Read(in);
            points.emplace_back(px * scale * 1.0f, py * scale * 1.0f);
        }
        bd.type = fd.density > 0.0f ? b2_dynamicBody : b2_staticBody;
        bd.position.Set(x * scale, y * scale);
        bd.angle = -degrees * b2_pi / 180.0f;
        bd.userData.pointer = bodies.size();
        b2Body* body = world.CreateBody(&bd);
        b2PolygonShape shape;
        shape.Set(points.data(), int32(points.size()));
        fd.shape = &shape;
        body->CreateFixture(&fd);
        bodies.push_back(body);
    }

    for (const std::string& text : jointLines) {
        if (!MakeJoint(world, bodies, scale, text)) return 3;
    }

    const float dt = 1.0f / float(updateSpeed);
    for (int32_t frame = 1; frame <= frames; ++frame) {
        recorder.frame = frame;
        float e = float(updateSpeed) / float(roomSpeed);
        while (updateSpeed > 0 && e > 0.0f) {
            recorder.lastStep = e <= 1.0f;
            world.Step(e > 1.0f ? dt : e * dt, 10, 10);
            e -= 1.0f;
        }
        if (mode == "bodies" && frame % every == 0) PrintBodies(frame, bodies);
        if (mode == "contacts") {
            for (const std::string& l : recorder.lines) std::printf("%s\n", l.c_str());
        }
        recorder.lines.clear();
        if (mode == "rest") {
            bool asleep = true;
            for (const b2Body* b : bodies) asleep = asleep && !b->IsAwake();
            if (asleep || frame == frames) {
                std::printf("frames %d\n", frame);
                PrintBodies(frame, bodies);
                break;
            }
        }
    }
    return 0;
}
