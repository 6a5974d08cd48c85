#!/usr/bin/env python3
"""Writes the tractor and trailer templates and the test track scene (run from anywhere)."""
import json, math, os
ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")

def obj(name, pos=(0,0,0), rot=None, scale=None, comps=None, children=None, tag=None, layer=None, active=None):
    o = {"name": name}
    if tag: o["tag"] = tag
    if layer is not None: o["layer"] = layer
    if active is not None: o["active"] = active
    o["position"] = [round(v, 4) for v in pos]
    if rot: o["rotation"] = list(rot)
    if scale: o["scale"] = [round(v, 4) for v in scale]
    if comps: o["components"] = comps
    if children: o["children"] = children
    return o

def mesh(m, color, shader="Lit"):
    return [{"type": "MeshFilter", "fields": {"mesh": m}},
            {"type": "MeshRenderer", "fields": {"materials": [f"{shader}:{color}"]}}]

def box(name, pos, size, color, collider=False, rot=None, tag=None, extra=None):
    comps = mesh("box", color)
    if collider: comps.append({"type": "BoxCollider"})
    if extra: comps += extra
    return obj(name, pos, rot=rot, scale=size, comps=comps, tag=tag)

def cyl(name, pos, radius, height, color, rot=None):
    return obj(name, pos, rot=rot, scale=(2*radius, height/2, 2*radius), comps=mesh("cylinder", color))

# Center and size of the box around unrotated box children (their position and scale).
def parts_box(kids):
    lo = [min(k["position"][a] - k["scale"][a] / 2 for k in kids) for a in range(3)]
    hi = [max(k["position"][a] + k["scale"][a] / 2 for k in kids) for a in range(3)]
    return {"center": [round((l + h) / 2, 4) for l, h in zip(lo, hi)], "size": [round(h - l, 4) for l, h in zip(lo, hi)]}

# Rest: a wheel hangs about 0.07 m below its mount (settings: 0.3 m travel resting near its middle).
HANG = 0.07

def wheel(name, x, z, radius, width, tyre="#262626", springs=None):
    mount_y = radius + HANG
    fields = {"radius": radius, "mass": round(40 + 60 * radius)}
    if springs: fields.update(springs)
    return obj(name, (x, mount_y, z), comps=[{"type": "WheelCollider", "fields": fields}],
               children=[obj("Mesh", scale=(width/0.35, 2*radius, 2*radius), comps=mesh("wheel", tyre, "VertexColor"))])

def tractor(i, t):
    rr, fr = t["rear_radius"], t["front_radius"]
    wb, track = t["wheelbase"], t["track"]
    zr, zf = -wb * 0.4, wb * 0.6   # rear axle behind the origin, front ahead
    bw, bh, bl = t["body"]
    body_y = max(fr + 0.35, 0.75) + bh / 2
    hood_top = body_y + bh / 2
    cab_w, cab_h, cab_l = t["cabin"]
    cab_z = zr + 0.2
    cab_y = hood_top + cab_h / 2 - 0.1
    kids = []
    kids.append(box("Body", (0, body_y, (zf + zr) / 2 + 0.3), (bw, bh, bl), t["color"], collider=True))
    kids.append(box("Hood", (0, hood_top + 0.08, zf - 0.2), (bw * 0.85, 0.16, bl * 0.45), t["color"]))
    # Cabin: closed glass box, tall box, or an open frame with a roof.
    cabin_kids = []
    if t["cabin_shape"] == "open":
        for sx in (-1, 1):
            for sz in (-1, 1):
                cabin_kids.append(box(f"Post{'L' if sx < 0 else 'R'}{'F' if sz > 0 else 'B'}",
                                      (sx * (cab_w / 2 - 0.05), 0, sz * (cab_l / 2 - 0.05)), (0.08, cab_h, 0.08), "#303030"))
        cabin_kids.append(box("Roof", (0, cab_h / 2, 0), (cab_w + 0.2, 0.08, cab_l + 0.2), t["cabin_color"]))
        cabin_kids.append(box("Seat", (0, -cab_h / 2 + 0.35, -0.2), (0.5, 0.3, 0.5), "#202020"))
    else:
        glass = "#9fc9e0" if t["cabin_shape"] == "glass" else "#c8d8e0"
        cabin_kids.append(box("Glass", (0, 0.1, 0), (cab_w * 0.98, cab_h * 0.6, cab_l * 1.01), glass))
        cabin_kids.append(box("Roof", (0, cab_h / 2, 0), (cab_w + 0.1, 0.1, cab_l + 0.1), t["cabin_color"]))
        cabin_kids.append(box("Frame", (0, -cab_h / 4, 0), (cab_w, cab_h / 2, cab_l), t["cabin_color"]))
    # The cabin collides as the box around its parts, the roof's overhang included.
    cab_comps = [{"type": "BoxCollider", "fields": parts_box(cabin_kids)}]
    kids.append(obj("Cabin", (0, cab_y, cab_z), comps=cab_comps, children=cabin_kids))
    # Exhaust stack in front of the cabin, its height and side per model.
    ex_h = t["exhaust"]
    ex_x = t["exhaust_side"] * (bw / 2 - 0.12)
    kids.append(obj("Exhaust", (ex_x, hood_top + ex_h / 2, cab_z + cab_l / 2 + 0.25),
                    children=[cyl("Pipe", (0, 0, 0), 0.06, ex_h, "#3a3a3a"), cyl("Cap", (0, ex_h / 2, 0), 0.08, 0.06, "#1a1a1a")]))
    # Fenders over the rear wheels.
    for sx in (-1, 1):
        kids.append(box(f"Fender{'L' if sx < 0 else 'R'}", (sx * (track / 2), 2 * rr + HANG + 0.08, zr),
                        (t["rear_width"] + 0.1, 0.06, rr * 1.6), t["color"]))
    kids.append(wheel("WheelFL", -track / 2 + 0.05, zf, fr, t["front_width"]))
    kids.append(wheel("WheelFR", track / 2 - 0.05, zf, fr, t["front_width"]))
    kids.append(wheel("WheelRL", -track / 2, zr, rr, t["rear_width"]))
    kids.append(wheel("WheelRR", track / 2, zr, rr, t["rear_width"]))
    front_z = (zf + zr) / 2 + 0.3 + bl / 2
    back_z = zr - rr - 0.1
    kids.append(obj("Front", (0, body_y, front_z), tag="Front",
                    comps=[{"type": "BoxCollider", "fields": {"isTrigger": True, "size": [0.4, 0.4, 0.3]}}]))
    kids.append(obj("Back", (0, body_y, back_z), tag="Back",
                    comps=[{"type": "BoxCollider", "fields": {"isTrigger": True, "size": [0.4, 0.4, 0.3]}}]))
    kids.append(obj("HitchPoint", (0, 0.7, zr - rr - 0.25), comps=[{"type": "HitchPoint"}],
                    children=[box("Drawbar", (0, 0, 0.15), (0.12, 0.08, 0.4), "#2b2b2b")]))
    kids.append(obj("HoodCamera", (0, cab_y + 0.15, cab_z + 0.1), comps=[{"type": "HoodCamera"}]))
    kids.append(obj("WheelCamera", (-track / 2 - 0.45, fr + 0.2, zf - 0.3), comps=[{"type": "WheelCamera"}]))
    comps = [
        {"type": "RigidBody", "fields": {"mass": t["mass"], "centerOfMass": [0, 0.7, (zf + zr) / 2 - 0.2]}},
        {"type": "Vehicle", "fields": {"bodyMass": t["mass"], "maxSteerAngle": t["steer"]}},
        {"type": "VehicleController2017", "fields": {"enginePower": t["power"], "maxSpeed": t["top"], "brakePower": t["brake"]}},
        # Mostly 2D: the chase view sits 8-12 m back, and the player should hear their own engine.
        {"type": "AudioSource", "fields": {"clip": "engine", "loop": True, "playOnCreate": True, "spatialBlend": 0.3,
                                            "minDistance": 10}},
    ]
    root = obj(f"Tractor{i}", tag="Player", comps=comps, children=kids)
    return {"objects": [root]}

# The tractor as the game spawns it in a level: the package's tractor with the garage's upgrade
# tables. They stay out of the package's templates, which know nothing of the game.
def player_tractor(i, t):
    upgrades = {"type": "UpgradeLoader", "fields": {
        "enginePower": [t["power"], round(t["power"] * 1.15), round(t["power"] * 1.3)],
        "maxSpeed": [t["top"], t["top"] + 4, t["top"] + 8],
        "brakeUpgrade": [t["brake"], round(t["brake"] * 1.25)]}}
    return {"objects": [{"name": f"Tractor{i}", "template": f"Tractor{i}", "components": [upgrades]}]}

TRACTORS = [
    dict(color="#c23b22", cabin_color="#e8e8e8", cabin_shape="glass", mass=3200, power=5200, top=38, brake=4500,
         rear_radius=0.8, front_radius=0.45, rear_width=0.45, front_width=0.28, wheelbase=2.6, track=1.9,
         body=(1.0, 0.8, 3.0), cabin=(1.3, 1.5, 1.3), exhaust=1.1, exhaust_side=1, steer=38),
    dict(color="#2f7d32", cabin_color="#f2d31b", cabin_shape="glass", mass=4200, power=7500, top=42, brake=6000,
         rear_radius=0.9, front_radius=0.55, rear_width=0.55, front_width=0.32, wheelbase=2.9, track=2.0,
         body=(1.1, 0.9, 3.3), cabin=(1.4, 1.6, 1.5), exhaust=1.3, exhaust_side=-1, steer=35),
    dict(color="#1f4e9c", cabin_color="#d9d9d9", cabin_shape="tall", mass=5200, power=10000, top=46, brake=8000,
         rear_radius=1.0, front_radius=0.6, rear_width=0.6, front_width=0.35, wheelbase=3.1, track=2.1,
         body=(1.2, 1.0, 3.6), cabin=(1.5, 1.9, 1.6), exhaust=1.5, exhaust_side=1, steer=33),
    dict(color="#e08a1e", cabin_color="#303030", cabin_shape="open", mass=2400, power=3600, top=32, brake=3500,
         rear_radius=0.7, front_radius=0.4, rear_width=0.4, front_width=0.25, wheelbase=2.2, track=1.6,
         body=(0.9, 0.7, 2.6), cabin=(1.2, 1.3, 1.1), exhaust=0.9, exhaust_side=-1, steer=40),
    dict(color="#6b6f73", cabin_color="#b01e1e", cabin_shape="tall", mass=6500, power=13500, top=50, brake=10000,
         rear_radius=1.05, front_radius=0.75, rear_width=0.7, front_width=0.5, wheelbase=3.3, track=2.2,
         body=(1.3, 1.1, 3.9), cabin=(1.6, 1.9, 1.7), exhaust=1.7, exhaust_side=1, steer=32),
]

def trailer():
    bed_y = 1.05
    kids = [
        box("Bed", (0, bed_y, 0), (2.0, 0.25, 4.4), "#8a5a2b", collider=True, tag="Trailer"),
        box("SideL", (-0.97, bed_y + 0.4, 0), (0.06, 0.55, 4.4), "#a36a33"),
        box("SideR", (0.97, bed_y + 0.4, 0), (0.06, 0.55, 4.4), "#a36a33"),
        box("Headboard", (0, bed_y + 0.4, 2.17), (2.0, 0.55, 0.06), "#a36a33"),
        box("Drawbar", (0, 0.75, 2.9), (0.14, 0.1, 1.4), "#2b2b2b"),
        obj("Coupling", (0, 0.7, 3.55), children=[cyl("Ring", (0, 0, 0), 0.08, 0.06, "#111111")]),
    ]
    for z, tag in ((1.3, "F"), (-1.3, "B")):
        for sx in (-1, 1):
            kids.append(wheel(f"Wheel{tag}{'L' if sx < 0 else 'R'}", sx * 0.85, z, 0.45, 0.3,
                              springs={"suspensionSpring": 40000, "suspensionDamper": 4000, "suspensionDistance": 0.25}))
        kids.append(box(f"Axle{tag}", (0, 0.45 + HANG, z), (1.7, 0.08, 0.08), "#333333"))
    comps = [
        {"type": "RigidBody", "fields": {"mass": 1800, "isKinematic": True, "interpolate": True, "centerOfMass": [0, 0.8, 0.1]}},
        {"type": "Trailer", "fields": {"coupling": "Trailer/Coupling"}},
    ]
    return {"objects": [obj("Trailer", comps=comps, children=kids)]}

# Tractors and trailers live on their own layer, so the chase camera's occlusion test (its mask
# leaves the layer out) never takes a hitched trailer for a wall.
VEHICLE_LAYER = 8

def on_layer(o, layer):
    o["layer"] = layer
    for c in o.get("children", []):
        on_layer(c, layer)
    return o

def write(path, data):
    with open(path, "w") as f:
        json.dump(data, f, indent=1)
        f.write("\n")

os.makedirs(f"{ROOT}/templates", exist_ok=True)
for i, t in enumerate(TRACTORS):
    write(f"{ROOT}/templates/Tractor{i}.json", {"objects": [on_layer(o, VEHICLE_LAYER) for o in tractor(i, t)["objects"]]})
    write(f"{ROOT}/templates/PlayerTractor{i}.json", player_tractor(i, t))
write(f"{ROOT}/templates/Trailer.json", {"objects": [on_layer(o, VEHICLE_LAYER) for o in trailer()["objects"]]})

# Test track: flat ground, a 10 degree ramp up to a plateau, a hill, a bank of obstacles.
def ground_box(name, pos, size, color, rot=None):
    comps = mesh("box", color) + [{"type": "BoxCollider"}]
    return obj(name, pos, rot=rot, scale=size, comps=comps)

objs = []
objs.append(obj("Sun", (0, 50, 0), rot=[50, 30, 0], comps=[{"type": "Light", "fields": {"intensity": 1.1}}]))
objs.append(obj("Environment", comps=[{"type": "RenderEnvironment"}]))
objs.append(ground_box("Ground", (0, -0.5, 0), (400, 1, 400), "#6e9a48"))
# Slope: 10 degrees rising towards +z, 40 m long, at x = 30.
L, ang = 40, 10
rise = L * math.sin(math.radians(ang))
objs.append(ground_box("Slope", (30, rise / 2 - 0.5 * math.cos(math.radians(ang)), 60 + L * math.cos(math.radians(ang)) / 2),
                       (12, 1, L), "#9c8c6a", rot=[-ang, 0, 0]))
objs.append(ground_box("Plateau", (30, rise / 2 - 0.5, 60 + L * math.cos(math.radians(ang)) + 10), (12, rise, 20), "#9c8c6a"))
# Hill: a squashed sphere with a sphere collider sunk into the ground.
objs.append(obj("Hill", (-40, -14, 60), scale=(1, 1, 1),
                comps=[{"type": "SphereCollider", "fields": {"radius": 18}}],
                children=[obj("Mesh", scale=(36, 36, 36), comps=mesh("sphere", "#5f8a3c"))]))
# Obstacles: a row of crates, barrels and a wall at x = -30.
for k in range(6):
    objs.append(ground_box(f"Crate{k}", (-30 + (k % 3) * 2.5, 0.6, -40 - (k // 3) * 3), (1.2, 1.2, 1.2), "#a0703a"))
for k in range(4):
    objs.append(obj(f"Barrel{k}", (-20 + k * 1.5, 0.6, -40),
                    comps=mesh("cylinder", "#2a5aa0") + [{"type": "CapsuleCollider", "fields": {"radius": 0.5, "height": 2}}],
                    scale=(0.8, 0.6, 0.8)))
objs.append(ground_box("Wall", (-25, 1, -55), (16, 2, 0.5), "#8a8a8a"))
objs.append(obj("Start", (0, 0, 0)))
objs.append(obj("TrailerSpot", (0, 0, -12), template="Trailer") if False else None)
objs = [o for o in objs if o]
objs.append({"name": "Tractor", "template": "Tractor0", "position": [0, 0, 0]})
objs.append({"name": "Trailer", "template": "Trailer", "position": [6, 0, -8]})
objs.append(obj("MainCamera", (0, 6, -14), rot=[15, 0, 0], tag="MainCamera",
                comps=[{"type": "Camera", "fields": {"fieldOfView": 60, "farClip": 800}}, {"type": "FollowCamera"}]))
write(f"{ROOT}/scenes/test_track.json", {"name": "TestTrack", "objects": objs})
print("ok")
