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

# The driver's eye in the cab (height, z): a seated driver's, a little ahead of the cab's middle.
# The closed cabs' walls are boxes whose inner faces are culled, so from here the eye sees out
# through them; the wheel stands below it on the cab's lower frame.
def driver_eye(t, hood_top, zr):
    cab_h = t["cabin"][1]
    cab_y = hood_top + cab_h / 2 - 0.1
    # Inside a closed cab's glass band (seen from above, its top would hide the road); an open
    # cab has no band, and its driver sits higher.
    return cab_y + (0.4 if t["cabin_shape"] == "open" else 0.34) * cab_h, zr + 0.2 + 0.2

# Where the hood and wheel views sit: the hood view at the driver's eye, looking down the road
# over the wheel and the hood; the wheel view outside the front left tyre, above it. Both look a
# little down.
def camera_anchors(t, body_y, hood_top, zf, zr):
    fr, track = t["front_radius"], t["track"]
    tyre_out = track / 2 - 0.05 + t["front_width"] / 2
    eye_y, eye_z = driver_eye(t, hood_top, zr)
    return [obj("HoodCamera", (0, eye_y, eye_z), rot=[HOOD_PITCH, 0, 0], comps=[{"type": "HoodCamera"}]),
            obj("WheelCamera", (-tyre_out - 0.3, 2 * fr + 0.3, zf - 0.2), rot=[12, 0, 0], comps=[{"type": "WheelCamera"}])]

# Down enough that the wheel's upper half shows at the bottom of the hood view, the road ahead in
# its middle.
HOOD_PITCH = 12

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
    kids += camera_anchors(t, body_y, hood_top, zf, zr)
    kids += cab_fittings(t, cab_y, cab_z, body_y, zf, zr)
    comps = [
        {"type": "RigidBody", "fields": {"mass": t["mass"], "centerOfMass": [0, 0.7, (zf + zr) / 2 - 0.2]}},
        {"type": "Vehicle", "fields": driving(i, t)},
        {"type": "VehicleController2017", "fields": {"enginePower": t["power"], "maxSpeed": t["top"], "brakePower": t["brake"]}},
        # Mostly 2D: the chase view sits 8-12 m back, and the player should hear their own engine.
        {"type": "AudioSource", "fields": {"clip": "engine", "loop": True, "playOnCreate": True, "spatialBlend": 0.3,
                                            "minDistance": 10}},
    ]
    root = obj(f"Tractor{i}", tag="Player", comps=comps, children=kids)
    return {"objects": [root]}

# In the cab: a steering wheel in front of the driver's eye that turns with the road wheels (its
# column leans towards the driver), its rim rising above the lower frame; and a blank number plate
# at each end of the body, which the game writes the plate text on.
def cab_fittings(t, cab_y, cab_z, body_y, zf, zr):
    hood_top = body_y + t["body"][1] / 2
    eye_y, eye_z = driver_eye(t, hood_top, zr)
    wheel_y, wheel_z = eye_y - 0.45, eye_z + 0.5
    rim = obj("SteeringWheel", (0, wheel_y, wheel_z), rot=[35, 0, 0],
              comps=[{"type": "SteeringWheel", "fields": {"steeringRatio": 5}}],
              children=rim_ring(0.17) + [box("Spoke", (0, 0, -0.01), (0.32, 0.04, 0.02), "#5a5a5a"),
                                         box("Knob", (0, 0.17, -0.03), (0.05, 0.05, 0.04), "#d8b02a")])
    # Along the wheel's axis, down and forward from the hub into the dashboard.
    column = cyl("Column", (0, round(wheel_y - 0.28 * math.sin(math.radians(35)), 4),
                            round(wheel_z + 0.28 * math.cos(math.radians(35)), 4)), 0.03, 0.5, "#2a2a2a", rot=[125, 0, 0])
    bh, bl = t["body"][1], t["body"][2]
    front, back = (zf + zr) / 2 + 0.3 + bl / 2, (zf + zr) / 2 + 0.3 - bl / 2
    # Low on the body, where the cab's overhang does not hide the back one from the chase view.
    plate_y = body_y - bh / 2 + 0.14
    plate = lambda name, z, heading: obj(name, (0, plate_y, z), rot=[-90, heading, 0], scale=(0.052, 1, 0.013),
                                         comps=mesh("plane", "#f4f4f4", "Unlit"))
    return [rim, column, plate("PlateFront", front + 0.01, 180), plate("PlateBack", back - 0.01, 0)]

# The wheel's rim as twelve short bars round its hub, open between them, so the road shows through.
def rim_ring(r, n=12):
    seg = 2 * math.pi * r / n * 1.05
    return [box(f"Rim{k}", (round(r * math.cos(a), 4), round(r * math.sin(a), 4), 0), (seg, 0.035, 0.035), "#1c1c1c",
                rot=[0, 0, round(math.degrees(a) + 90, 2)])
            for k, a in ((k, 2 * math.pi * k / n) for k in range(n))]

# Driving: the steering lock sets the turning circle (the small orange tractor turns on about
# 5.5 m, the big ones wider); the engine braking is a deceleration, the same for every weight.
# One entry per tractor, in TRACTORS' order: steering lock in degrees.
DRIVING_STEER = [30, 29, 28, 27, 27]
ENGINE_BRAKING = 1.8  # m/s²

def driving(i, t):
    return {"bodyMass": t["mass"], "maxSteerAngle": DRIVING_STEER[i], "engineBraking": ENGINE_BRAKING}

# The tractor as the game spawns it (garage display spot and level): the package's tractor with
# the garage's upgrade tables and its customisation scripts. They stay out of the package's
# templates, which know nothing of the game.
def player_tractor(i, t, customisation):
    upgrades = {"type": "UpgradeLoader", "fields": {
        "enginePower": [t["power"], round(t["power"] * 1.15), round(t["power"] * 1.3)],
        "maxSpeed": [t["top"], t["top"] + 4, t["top"] + 8],
        "brakeUpgrade": [t["brake"], round(t["brake"] * 1.25)]}}
    return {"objects": [{"name": f"Tractor{i}", "template": f"Tractor{i}", "components": [upgrades] + customisation + plate_writer(i)}]}

# The game writes the plate text made from the player's name on the package tractor's blank plates.
def plate_writer(i):
    return [{"type": "NumberPlate", "fields": {"plates": [f"Tractor{i}/PlateFront:MeshRenderer", f"Tractor{i}/PlateBack:MeshRenderer"]}}]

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

# Paints of the garage's colour buttons and of every tractor's paint loader (the same list).
PALETTE = ["#c23b22", "#2f7d32", "#1f4e9c", "#e08a1e", "#6b6f73", "#f2d31b", "#f4f4f4", "#6a2c91"]

def child(o, name):
    return next(k for k in o["children"] if k["name"] == name)

# Variant objects of one kind under a group object; only variant 0 is switched on as authored, so
# a tractor never shows two of a kind before its holder has started.
def variants(group, pos, items):
    kids = [obj(n, p, children=c, active=None if k == 0 else False) for k, (n, p, c) in enumerate(items)]
    return obj(group, pos, children=kids)

def variant_paths(i, group, o):
    return [f"Tractor{i}/{group}/{k['name']}" for k in o["children"]]

# Accessories of the six kinds, placed from the parts the tractor already has, as variant objects
# in the package's tractor; returns the game's holders and paint loader that switch them.
def dress(root, i, t):
    body, cabin, exhaust = child(root, "Body"), child(root, "Cabin"), child(root, "Exhaust")
    bx, by, bz = body["position"]
    bw, bh, bl = body["scale"]
    cx, cy, cz = cabin["position"]
    roof = child(cabin, "Roof")
    roof_top = cy + roof["position"][1] + roof["scale"][1] / 2
    rw, rl = roof["scale"][0], roof["scale"][2]
    front = bz + bl / 2
    kids = root["children"]
    kids.remove(exhaust)
    ex = exhaust["position"]
    ex_h = t["exhaust"]
    exhausts = variants("Exhausts", (0, 0, 0), [
        ("Standard", ex, exhaust["children"]),
        ("Twin", (0, ex[1], ex[2]), [cyl(f"Pipe{s}", (s * abs(ex[0]), 0, 0), 0.05, ex_h, "#3a3a3a") for s in (-1, 1)]
                                    + [cyl(f"Cap{s}", (s * abs(ex[0]), ex_h / 2, 0), 0.07, 0.05, "#1a1a1a") for s in (-1, 1)]),
        ("Chrome", (ex[0], ex[1] + 0.15, ex[2]), [cyl("Pipe", (0, 0, 0), 0.07, ex_h + 0.3, "#cfd4d8"),
                                                 box("Tip", (0, ex_h / 2 + 0.18, -0.06), (0.14, 0.06, 0.22), "#e4e7ea", rot=[-30, 0, 0])]),
    ])
    pole = lambda h: cyl("Pole", (0, h / 2, 0), 0.02, h, "#d8d8d8")
    fx, fz = -rw / 2 + 0.08, cz - rl / 2 + 0.1
    flags = variants("Flags", (fx, roof_top, fz), [
        ("None", (0, 0, 0), None),
        ("Red", (0, 0, 0), [pole(1.0), box("Cloth", (-0.28, 0.82, 0), (0.5, 0.32, 0.02), "#d62828")]),
        ("Blue", (0, 0, 0), [pole(1.0), box("Cloth", (-0.28, 0.82, 0), (0.5, 0.32, 0.02), "#1d4ed8"),
                             box("Stripe", (-0.28, 0.82, 0), (0.52, 0.08, 0.03), "#f2d31b")]),
        ("Chequered", (0, 0, 0), [pole(1.2)] + [box(f"Square{r}{c}", (-0.08 - 0.13 * c, 0.93 + 0.13 * r, 0), (0.13, 0.13, 0.02),
                                                    "#111111" if (r + c) % 2 else "#f4f4f4") for r in range(2) for c in range(4)]),
    ])
    gy, gz = by - bh / 2 + 0.35, front + 0.12
    guards = variants("Guards", (0, gy, gz), [
        ("None", (0, 0, 0), None),
        ("BullBar", (0, 0, 0), [box(f"Post{s}", (s * bw * 0.4, 0.1, 0), (0.07, 0.7, 0.07), "#1c1c1c") for s in (-1, 1)]
                               + [box(f"Bar{k}", (0, -0.1 + 0.35 * k, 0.02), (bw * 0.95, 0.07, 0.07), "#1c1c1c") for k in range(2)]),
        ("Grille", (0, 0, 0), [box("Plate", (0, 0.15, 0), (bw * 0.9, 0.6, 0.05), "#cfd4d8")]
                              + [box(f"Slot{k}", (0, -0.05 + 0.12 * k, 0.03), (bw * 0.8, 0.04, 0.02), "#2a2a2a") for k in range(4)]),
        ("Blade", (0, 0, 0.35), [box("Blade", (0, -0.05, 0), (bw * 1.7, 0.55, 0.08), "#f2c21b", rot=[-15, 0, 0]),
                                 box(f"Arm", (0, 0, -0.2), (0.1, 0.1, 0.45), "#1c1c1c")]),
    ])
    hz = cz + rl / 2 - 0.15
    horn = lambda x, r, c: cyl(f"Horn{'L' if x < 0 else 'R'}", (x, 0.08, 0), r, 0.35, c, rot=[90, 0, 0])
    horns = variants("Horns", (0, roof_top, hz), [
        ("None", (0, 0, 0), None),
        ("Twin", (0, 0, 0), [horn(-0.12, 0.04, "#cfd4d8"), horn(0.12, 0.05, "#cfd4d8")]),
        ("Air", (0, 0, 0), [horn(0.2, 0.07, "#b01e1e"), box("Mount", (0.2, 0.02, 0), (0.08, 0.04, 0.2), "#1c1c1c")]),
    ])
    roofs = variants("Roofs", (0, roof_top, cz), [
        ("None", (0, 0, 0), None),
        ("Beacon", (0, 0, 0), [cyl("Base", (0, 0.03, 0), 0.1, 0.06, "#1c1c1c"), cyl("Lamp", (0, 0.13, 0), 0.08, 0.16, "#ffb000")]),
        ("LightBar", (0, 0, 0.2), [box("Bar", (0, 0.05, 0), (rw * 0.8, 0.08, 0.12), "#1c1c1c")]
                                  + [box(f"Lamp{k}", (rw * (-0.3 + 0.2 * k), 0.05, 0.065), (0.12, 0.07, 0.02), "#fff6d0") for k in range(4)]),
        ("Rack", (0, 0, 0), [box(f"Rail{s}", (s * rw * 0.4, 0.1, 0), (0.05, 0.05, rl * 0.85), "#3a3a3a") for s in (-1, 1)]
                            + [box(f"Cross{k}", (0, 0.1, rl * (-0.3 + 0.3 * k)), (rw * 0.8, 0.04, 0.04), "#3a3a3a") for k in range(3)]),
    ])
    kids += [exhausts, flags, guards, horns, roofs]
    # Ring groups: a hub ring on the outer face of each wheel, under the wheel's mesh so it turns
    # with it (in the mesh's unit space: 0.35 wide, 1 across).
    rings = {}
    for g, color in enumerate(["#8a8a8a", "#dfe3e6", "#d4a017", "#c0282d"]):
        for w in ("WheelFL", "WheelFR", "WheelRL", "WheelRR"):
            mesh_obj = child(child(root, w), "Mesh")
            side = -1 if w.endswith("L") else 1
            ring = obj(f"Ring{g}", (side * 0.185, 0, 0), rot=[0, 0, 90], scale=(0.55, 0.01, 0.55),
                       comps=mesh("cylinder", color), active=None if g == 0 else False)
            mesh_obj.setdefault("children", []).append(ring)
            rings.setdefault(g, []).append(f"Tractor{i}/{w}/Mesh/Ring{g}")
    comps = []
    for kind, group in (("T_Exhaust", exhausts), ("T_Flag", flags), ("T_Guard", guards), ("T_Horn", horns), ("T_Roof", roofs)):
        field = {"T_Exhaust": "Exhausts", "T_Flag": "Flags", "T_Guard": "Guards", "T_Horn": "Horns", "T_Roof": "Roofs"}[kind]
        comps.append({"type": kind, "fields": {"carID": i, field: variant_paths(i, group["name"], group)}})
    comps.append({"type": "T_Rings", "fields": dict({"carID": i}, **{f"Ring_{g}": paths for g, paths in rings.items()})})
    comps.append({"type": "ColorLoader", "fields": {"Colors": PALETTE, "mat": f"Lit:{t['color']}", "CarID": str(i)}})
    return comps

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
        {"type": "TrailerHitch", "fields": {"coupling": "Trailer/Coupling"}},
    ]
    return {"objects": [obj("Trailer", comps=comps, children=kids)]}

# The level's trailer: the package's trailer with the game's Trailer script beside its hitch. The
# script keeps the wheel meshes on the physics wheels and sets the body's own centre of mass, so
# the two agree.
def player_trailer(package):
    root = package["objects"][0]
    wheels = [c["name"] for c in root["children"] if c["name"].startswith("Wheel")]
    body = next(c for c in root["components"] if c["type"] == "RigidBody")
    game = {"type": "Trailer", "fields": {
        "Wheel_Colliders": [f"Trailer/{w}:WheelCollider" for w in wheels],
        "Wheel_Transforms": [f"Trailer/{w}/Mesh" for w in wheels],
        "centerOfMass": body["fields"]["centerOfMass"]}}
    return {"objects": [{"name": "Trailer", "template": "Trailer", "components": [game]}]}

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

# Skid marks of the player's tractor: one watcher per wheel, beside the wheel in the game's
# template (the package's tractor knows nothing of the game); the marks go to the contact point.
def skid_marks(player, root, i):
    wheels = [c for c in root["children"] if c["name"] in ("WheelFL", "WheelFR", "WheelRL", "WheelRR")]
    player["objects"][0]["children"] = [obj("Skid" + w["name"][5:], tuple(w["position"]), comps=[{"type": "SkidMarks", "fields": {
        "CorrespondingCollider": f"Tractor{i}/{w['name']}:WheelCollider", "skidMark": "SkidMark", "maxMarks": 24}}]) for w in wheels]
    return player

os.makedirs(f"{ROOT}/templates", exist_ok=True)
for i, t in enumerate(TRACTORS):
    root = tractor(i, t)["objects"][0]
    customisation = dress(root, i, t)
    write(f"{ROOT}/templates/Tractor{i}.json", {"objects": [on_layer(root, VEHICLE_LAYER)]})
    write(f"{ROOT}/templates/PlayerTractor{i}.json", skid_marks(player_tractor(i, t, customisation), root, i))
write(f"{ROOT}/templates/Trailer.json", {"objects": [on_layer(o, VEHICLE_LAYER) for o in trailer()["objects"]]})
write(f"{ROOT}/templates/PlayerTrailer.json", player_trailer(trailer()))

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
