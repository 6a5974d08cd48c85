#!/usr/bin/env python3
"""Writes content/scenes/level.json: the farm map with its two level groups and the HUD.

The scene file is what the game loads; this script is how we lay it out. The levels are the tables
in levels_trailer.py and levels_tractor.py, the map's places and roads are in farm_map.py; edit
them and run it again: python3 content/tools/make_level_scene.py
"""
import json
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "scenes", "level.json")
# The garage's tractors with their upgrade tables (make_vehicle_content.py writes them).
TRACTORS = ["PlayerTractor%d" % i for i in range(5)]

from farm_map import *  # noqa: F401,F403 (the map's places and roads)
from levels_tractor import TRACTOR_LEVELS
from levels_trailer import TRAILER_LEVELS



def obj(name, pos=(0, 0, 0), rot=None, scale=None, comps=None, children=None, tag=None, active=None, layer=None):
    o = {"name": name, "position": [round(v, 3) for v in pos]}
    if rot is not None:
        o["rotation"] = list(rot)
    if scale is not None:
        o["scale"] = list(scale)
    if tag:
        o["tag"] = tag
    if active is not None:
        o["active"] = active
    if layer is not None:
        o["layer"] = layer
    if comps:
        o["components"] = comps
    if children:
        o["children"] = children
    return o


def mesh(m, material, shadows=True):
    r = {"type": "MeshRenderer", "fields": {"materials": [material]}}
    if not shadows:
        r["fields"]["castShadows"] = False
    return [{"type": "MeshFilter", "fields": {"mesh": m}}, r]


def box(name, pos, size, material, heading=0, collider=True, extra=None):
    comps = mesh("box", material)
    if collider:
        comps.append({"type": "BoxCollider"})
    return obj(name, pos, (0, heading, 0), size, comps + (extra or []))


# Collider sizes are in the object's local units (the engine scales them by the object's scale),
# so a collider that matches its mesh is given the mesh's own size. Round things collide as the
# hull of the mesh they draw: a capsule would round off a bale's flat ends.
def drawn_hull(m):
    return {"type": "MeshCollider", "fields": {"mesh": m, "convex": True}}


def local(origin, heading, dx, dz):
    h = math.radians(heading)
    return (origin[0] + dx * math.cos(h) + dz * math.sin(h), origin[1] - dx * math.sin(h) + dz * math.cos(h))


def obstacle(kind, i, x, z, heading):
    item = [{"type": "CollisionItem"}]
    if kind == "bale":
        return obj("Bale%d" % i, (x, 0.7, z), (0, heading, 90), (1.4, 1.2, 1.4), mesh("cylinder", "Lit:#d8b24c") + [drawn_hull("cylinder")] + item)
    if kind == "crate":
        return box("Crate%d" % i, (x, 0.6, z), (1.2, 1.2, 1.2), "Lit:#a0703a", heading, True, item)
    return box("Post%d" % i, (x, 0.9, z), (0.3, 1.8, 0.3), "Lit:#6b4a2a", heading, True, item)


def parked_car(i, x, z, heading, path):
    # One collider per drawn block, both on the car so its CollisionItemCar hears either. Its
    # hazard lamps blink when the alarm goes off (each light shows its lamp while it is on).
    body, cabin = ((0, 0.65, 0), (1.9, 0.8, 4.2)), ((0, 1.35, -0.2), (1.7, 0.6, 2.2))
    # Corner lamps stand 15 mm out of the side and the end, so they show from every side.
    lamps = [("Lamp%s%s" % (fb, lr), (sx * 0.8, 0.9, sz * 1.98)) for fb, sz in (("F", 1), ("B", -1)) for lr, sx in (("L", -1), ("R", 1))]
    me = "%s/Car%d" % (path, i)
    return obj("Car%d" % i, (x, 0, z), (0, heading, 0), None, [
        {"type": "BoxCollider", "fields": {"center": list(body[0]), "size": list(body[1])}},
        {"type": "BoxCollider", "fields": {"center": list(cabin[0]), "size": list(cabin[1])}},
        {"type": "AudioSource", "fields": {"clip": "alarm", "spatialBlend": 1, "minDistance": 5}},
        {"type": "CollisionItemCar", "fields": {"AlarmLights": ["%s/%s:Light" % (me, n) for n, _ in lamps], "AlarmDelay": 0.5}},
    ], [
        box("Body", body[0], body[1], "Lit:#2a5aa0", 0, False),
        box("Cabin", cabin[0], cabin[1], "Lit:#8fb8d8", 0, False),
    ] + [obj(n, p, None, (0.33, 0.14, 0.27), mesh("box", "Unlit:#ffa21a", False) + [
        {"type": "Light", "enabled": False, "fields": {"type": "Point", "color": [1, 0.64, 0.1], "intensity": 2.0}}]) for n, p in lamps])


# ---- The road of a level: hitch, camera zone, checkpoints, loading, hazards, the route ----
# What the failure panel says when the tractor drives into a hazard's failure zone.
HAZARD_REASONS = {"pond": "You drove into the pond: the level is failed.",
                  "ditch": "You drove into the ditch: the level is failed.",
                  "river": "You drove into the river: the level is failed."}
CARGO_PIECES = 14  # the slots of CargoLoaders


def trigger(name, pos, size, comps, heading=0, center=(0, 0, 0), children=None, scale=None):
    return obj(name, pos, (0, heading, 0), scale, [{"type": "BoxCollider", "fields": {
        "isTrigger": True, "size": list(size), "center": list(center)}}] + comps, children)


def look(frm, to):
    """Euler angles (pitch, heading, 0) of a view from `frm` towards `to`."""
    dx, dy, dz = (to[i] - frm[i] for i in range(3))
    return (round(math.degrees(math.atan2(-dy, math.hypot(dx, dz))), 2), round(math.degrees(math.atan2(dx, dz)) % 360, 2), 0)


def route_stop(kind, wait_for=None, until=None):
    fields = {"kind": kind}
    if wait_for:
        fields["waitFor"] = wait_for
    if until:
        fields["until"] = until
    return [{"type": "RouteStop", "fields": fields}]


def trailer_cargo(path, index):
    # The trailer's hook shows its empty pallets once it is hitched; the loading puts this
    # level's share of the fourteen bales on them.
    pallets = obj("Load", comps=[{"type": "CargoManager", "fields": {"cargo": path + "/Trailer/Load/Pallets"}}], children=[
        box("Pallets", (0, 1.24, 0), (1.8, 0.12, 4.0), "Lit:#b89060", 0, False)])
    pallets["children"][0]["active"] = False
    pieces = []
    for k in range(CARGO_PIECES):
        layer, slot = divmod(k, 8)
        col, row = slot % 2, slot // 2
        pieces.append(obj("Piece%d" % k, ((col - 0.5) * 0.9, 1.62 + layer * 0.72, -1.5 + row * 1.0), (0, 0, 90), (0.7, 0.8, 0.7),
                          mesh("cylinder", "Lit:#d8b24c"), active=False))
    fields = {"Cargo0%d" % k: "%s/Trailer/Cargo/Piece%d" % (path, k) for k in range(CARGO_PIECES)}
    loads = 4 + 2 * index
    fields.update({"Cargo%d" % k: k < loads for k in range(CARGO_PIECES)})
    return [pallets, obj("Cargo", comps=[{"type": "CargoLoaders", "fields": fields}], children=pieces)]


def hitch_stage(path, index, spec):
    """The trailer behind the start, the zone by it with its fixed view, and the stage switch
    the trailer drives through once it is hitched."""
    sx, sz, sh = spec["start"]
    tx, tz = local((sx, sz), sh, 0, -9.6)
    hx, hz = local((sx, sz), sh, 0, -5.6)
    # The package's hitch calls the cargo hook and removes the hitch marker 3 s after hitching.
    trailer = {"name": "Trailer", "template": "PlayerTrailer", "position": [round(tx, 3), 0.05, round(tz, 3)], "rotation": [0, sh, 0],
               "components": [{"type": "TrailerHitch", "fields": {"cargoManager": path + "/Trailer/Load:CargoManager",
                                                                    "Destinationtrigger": path + "/HitchStage/HitchMarker"}}],
               "children": trailer_cargo(path, index)}
    zx, zz = local((sx, sz), sh, 0, -6.5)
    stage = obj("HitchStage", children=[
        trigger("CameraZone", (zx, 1.5, zz), (8, 3, 6), [{"type": "TrailerCamera", "fields": {
            "cameraIndex": LEVEL_CAMERAS.index(HITCH_CAMERA), "helpArrow": path + "/HitchStage/HelpArrow",
            "checkPoints": path + "/Checkpoints", "viewPoint": path + "/HitchStage/HitchView"}}], sh),
        obj("HitchView", *hitch_view(spec["start"])),
        obj("HelpArrow", (tx, 4.2, tz), (180, sh, 0), (0.9, 1.2, 0.9), mesh("cone", "Unlit:#ffcc22", False)),
        obj("HitchMarker", (hx, 0.03, hz), (0, sh, 0), (0.3, 1, 0.2), mesh("plane", "Unlit:#ffcc22", False)),
    ])
    ex, ez = local((sx, sz), sh, 0, 14)
    switch = {"Level00": path + "/HitchStage", "Level0": False, "Level01": path + "/Checkpoints", "Level1": True}
    zone = trigger("StageZone", (ex, 1.5, ez), (10, 3, 2), [{"type": "Entermission", "fields": switch}], sh)
    return [trailer, stage, zone]


def hitch_view(start):
    """Where the hitch's fixed view stands and looks for a level starting at `start`: from beside
    and ahead of the start, down onto the coupling."""
    sx, sz, sh = start
    cx, cz = local((sx, sz), sh, 6, 5)
    kx, kz = local((sx, sz), sh, 0, -7)
    return (cx, 7.5, cz), look((cx, 7.5, cz), (kx, 0.8, kz))


def hitch_camera():
    """The fixed view of the hitch; each trailer level's camera zone places it for its start."""
    pos, rot = hitch_view(HITCH_START)
    # Switched off until a trailer level's camera zone places it: levels without a trailer have
    # no hitch to look at, so the camera switch does not offer it there.
    return obj(HITCH_CAMERA, pos, rot, None, [{"type": "Camera", "enabled": False, "fields": {"fieldOfView": 62, "farClip": 600}}], active=False)


def checkpoint_marker(name, x, z, heading):
    # It pulses in height (its local y scale), so its band, posts and volume are one metre tall
    # at scale 1 and stand on the ground.
    band = obj("Band", (0, 0.5, 0), None, (6, 1, 0.12), mesh("box", "Transparent:#ffd02070", False))
    posts = [obj("Post%s" % s, (sx * 3.1, 0.5, 0), None, (0.22, 1, 0.22), mesh("box", "Unlit:#ffb000", False))
             for s, sx in (("L", -1), ("R", 1))]
    return trigger(name, (x, 0, z), (6, 1, 1.5), [{"type": "Checkpoint"}], heading, (0, 0.5, 0), [band] + posts, (1, 1.4, 1))


def checkpoints(path, spec, trailer):
    # The first marker shows from the start (outside the list); each one passed shows the next,
    # and the last shows what comes after them: the loading point, or the bay.
    cps = spec["checkpoints"]
    listed = ["%s/Checkpoints/Checkpoint%d" % (path, i) for i in range(1, len(cps))]
    listed.append(path + ("/LoadingPoint" if trailer else "/Bay"))
    return obj("Checkpoints", comps=[{"type": "CheckpointManager", "fields": {"currentCheckpoint": -1, "checkpoints": listed}}],
               children=[checkpoint_marker("Checkpoint%d" % i, x, z, h) for i, (x, z, h) in enumerate(cps)])


def loading_point(path, spec):
    x, z, h = spec["loading"]
    me = path + "/LoadingPoint:CargoLoading"
    volumes = [trigger(n, (0, 1.5, dz), (2.6, 3, depth), [{"type": "LoadingManager", "fields": {"manager": me, "triggerType": t}}])
               for n, dz, depth, t in (("FrontVolume", 2.25, 1.5, "Front"), ("BackVolume", -2.2, 1.6, "Back"))]
    pile = obj("CargoPile", (5.5, 0, 0), None, None, children=[
        obj("Bale%d" % k, ((k % 2) * 0.9, 0.4 + (k // 4) * 0.75, -1.5 + (k // 2 % 2) * 1.0), (0, 0, 90), (0.7, 0.8, 0.7),
            mesh("cylinder", "Lit:#d8b24c")) for k in range(6)])
    marker = obj("Marker", (0, 0.025, 0), None, (0.34, 1, 0.62), mesh("plane", "Unlit:#ffcc22", False))
    fields = {"cargoLoading": "Zones/Loading", "cargo": path + "/LoadingPoint/CargoPile", "Destination": path + "/LoadingPoint/Marker",
              "Parkingpoint": path + "/Bay", "cargoLoaders": path + "/Trailer/Cargo:CargoLoaders"}
    return obj("LoadingPoint", (x, 0, z), (0, h, 0), None, [{"type": "CargoLoading", "fields": fields}], volumes + [marker, pile])


def hazard(path, i, spec):
    kind = spec[0]
    if kind in HAZARD_REASONS:
        _, x, z, w, l = spec
        colour = "Lit:#3a6a9a" if kind == "pond" else "Lit:#5a4630"
        fields = {"Outofterrain": "HUD/Failed", "AlarmSound": "Sounds:AudioSource", "clipLost": "lost", "reason": HAZARD_REASONS[kind]}
        # The river's water is the map's; a pond or a ditch draws its own surface.
        surface = [] if kind == "river" else [obj("Surface", (0, 0.03, 0), None, (w / 10, 1, l / 10), mesh("plane", colour, False))]
        return trigger("%s%d" % (kind.capitalize(), i), (x, 0, z), (w, 2.0, l), [{"type": "LevelFailedcollider", "fields": fields}],
                       0, (0, 0.4, 0), surface)
    # A rock trap: the zone on the lane right of the heading, a slope rising away from the road
    # beyond it, and three rocks held on the slope until the tractor enters the zone.
    _, x, z, h = spec
    me = "%s/Trap%d" % (path, i)
    slope, length, tilt, thick = 7.5, 12.0, 18.0, 1.4
    rise, c, sn = math.tan(math.radians(tilt)), math.cos(math.radians(tilt)), math.sin(math.radians(tilt))
    rocks = []
    for k, (dx, dz) in enumerate(((7.0, -3.5), (8.5, 0.5), (7.5, 4.0))):
        y = 0.05 + (dx - 4.5) * rise + 0.7
        rocks.append(obj("Rock%d" % k, (dx, y, dz), None, (1.2, 1.2, 1.2), mesh("sphere", "Lit:#8a8478") + [
            {"type": "SphereCollider", "fields": {"radius": 0.5}},
            {"type": "RigidBody", "fields": {"mass": 500, "isKinematic": True}}]))
    fields = {"rock%d" % (k + 1): "%s/Rock%d:RigidBody" % (me, k) for k in range(3)}
    return obj("Trap%d" % i, (x, 0, z), (0, h, 0), None, None, [
        trigger("Zone", (2.0, 1.5, 0), (3.0, 3, length), [{"type": "landsliding", "fields": fields}]),
        obj("Slope", (4.5 + slope / 2 * c + thick / 2 * sn, slope / 2 * sn - thick / 2 * c + 0.05, 0),
            (0, 0, tilt), (slope, thick, length), mesh("box", "Lit:#7d6b4c") + [{"type": "BoxCollider"}]),
    ] + rocks)


def route(path, spec, trailer):
    waypoints = []
    if trailer:
        sx, sz, sh = spec["start"]
        hx, hz = local((sx, sz), sh, 0, -5.6)
        waypoints.append(obj("Hitch", (hx, 0, hz), comps=route_stop("Hitch")))
    loading = spec["loading"][:2]
    assert tuple(loading) in [tuple(p[:2]) for p in spec["route"]], "the loading point must be a point of the route"
    for i, point in enumerate(spec["route"]):
        x, z = point[:2]
        stop = route_stop("Wait", path + "/Bay", "Active") if trailer and (x, z) == tuple(loading) else None
        waypoints.append(obj("P%d" % i, (x, 0, z), comps=reverse_stop(point) or stop))
    return obj("Route", children=waypoints)


def reverse_stop(point):
    """A route point (x, z, "reverse") is reached driving backwards (a bay parked in reverse)."""
    return route_stop("Reverse") if point[2:] == ("reverse",) else None


def all_levels():
    return TRAILER_LEVELS + TRACTOR_LEVELS


def bay_ground():
    """Flat ground round every bay (a bay both groups share is listed once)."""
    spots = []
    for s in all_levels():
        spot = [s["bay"][0], 16, s["bay"][1]]
        # A bay on a climbing road keeps the road's own ground.
        if spot not in spots and not ground_height(s["bay"][0], s["bay"][1]):
            spots.append(spot)
    return spots


def hazard_ground():
    """Flat ground under the ponds, ditches and the slopes of the rock traps."""
    spots = []
    for spec in all_levels():
        for h in spec["hazards"]:
            if h[0] == "river":
                continue
            if h[0] in HAZARD_REASONS:
                spot = [h[1], max(h[3], h[4]) / 2 + 4, h[2]]
            else:
                x, z = local((h[1], h[2]), h[3], 8, 0)
                spot = [round(x, 2), 11, round(z, 2)]
            if spot not in spots:
                spots.append(spot)
    return spots


def road_stages(path, spec, trailer):
    index = int(path.rsplit("Level", 1)[1])
    out = hitch_stage(path, index, spec) if trailer else []
    out.append(checkpoints(path, spec, trailer))
    if trailer:
        out.append(loading_point(path, spec))
    out += [hazard(path, i, h) for i, h in enumerate(spec["hazards"])]
    out.append(route(path, spec, trailer))
    return out


def zone_panels():
    """The loading panel, on a canvas of its own over the HUD."""
    # Low in the picture, under the tractor and its trailer and clear of the objective line.
    loading = {"name": "Loading", "active": False, "components": [
        rect((0.5, 0.3), (0, 0), (760, 170)), image("#000000a0"),
        {"type": "LoadingTimer", "fields": {"uiFill": "Zones/Loading/Bar/Fill:Image", "uiText": "Zones/Loading/Count:Text", "Duration": 4}}],
        "children": [
            {"name": "Title", "components": [rect((0.5, 1), (0, -40), (700, 60)), text("Loading the cargo...", 44, "#f3e6b5")]},
            {"name": "Count", "components": [rect((1, 0), (-60, 50), (100, 70)), text("04", 52)]},
            {"name": "Bar", "components": [rect((0, 0), (320, 50), (560, 36)), image("#ffffff40", "")], "children": [
                {"name": "Fill", "components": [rect((0, 0), (0, 0), (0, 0), (1, 1)),
                                                {"type": "Image", "fields": {"color": "#f2c230", "sprite": "", "fillMethod": "Horizontal", "fillAmount": 1}}]}]},
        ]}
    return {"name": "Zones", "layer": 5, "components": [{"type": "Canvas", "fields": {"referenceResolution": [1920, 1080], "matchWidthOrHeight": 0.5, "sortOrder": 1}}],
            "children": [loading]}


def level(group, index, spec, trailer):
    name = "Level%d" % index
    path = "%s/%s" % (group, name)
    bx, bz, bh = spec["bay"]
    sx, sz, sh = spec["start"]
    bay_children = [
        obj("Marking", (0, 0.02, 0), None, (0.34, 1, 0.62), mesh("plane", "Lit:#ffffff", False)),
        obj("FrontVolume", (0, 1.5, 2.25), None, None, [
            {"type": "BoxCollider", "fields": {"isTrigger": True, "size": [2.6, 3, 1.5]}},
            {"type": "TriggerFrontBack", "fields": {"manager": path + "/Manager:ParkingManager", "triggerType": "Front"}}]),
        obj("BackVolume", (0, 1.5, -2.2), None, None, [
            {"type": "BoxCollider", "fields": {"isTrigger": True, "size": [2.6, 3, 1.6]}},
            {"type": "TriggerFrontBack", "fields": {"manager": path + "/Manager:ParkingManager", "triggerType": "Back"}}]),
    ]
    # Kerbs of the bay: visible, not counted.
    for side in (-1, 1):
        bay_children.append(box("Kerb%s" % ("L" if side < 0 else "R"), (side * 1.95, 0.08, 0), (0.15, 0.16, 6.0), "Lit:#d0d0d0", 0, False))
    manager_fields = {
        "FinishMenu": "HUD/Finish", "success": "HUD/Finish:Success", "TimerCountMen": "HUD/Countdown",
        "Controller": "HUD/Controls", "FailedMenu": "HUD/Failed", "CountDownText": "HUD/Countdown/Digit:Text",
        "ParkRenderer": path + "/Bay/Marking:MeshRenderer", "AlarmSound": "Sounds:AudioSource", "BumpText": "HUD/Bumps/Label:Text",
        "star1": "HUD/Finish/Stars/Star1", "star2": "HUD/Finish/Stars/Star2", "star3": "HUD/Finish/Stars/Star3",
        "clipSucces": "success", "clipLost": "lost", "TimeDownMenu": "HUD/Time", "_text": "HUD/Time/Label:Text",
        "FailedReason": "HUD/Failed/Reason:Text",
    }
    if spec["limit"]:
        manager_fields.update({"timeLimit": True, "minutes": spec["limit"][0], "seconds": spec["limit"][1]})
    children = [
        obj("Start", (sx, 0.6, sz), (0, sh, 0), None, [{"type": "VehicleLoader", "fields": {"Vehicle": TRACTORS}}]),
        obj("Manager", (bx, 0, bz), None, None, [{"type": "ParkingManager", "fields": manager_fields}], tag="Manager"),
        # In the trailer group the bay shows once the cargo is loaded.
        obj("Bay", (bx, 0, bz), (0, bh, 0), None, None, bay_children, active=False if trailer else None),
    ]
    children += road_stages(path, spec, trailer)
    for i, (kind, x, z, h) in enumerate(spec["obstacles"]):
        children.append(obstacle(kind, i, x, z, h))
    for i, (x, z, h) in enumerate(spec["cars"]):
        children.append(parked_car(i, x, z, h, path))
    if not trailer and spec.get("plough"):
        plough_field(path, spec, children)
    for c in children:
        on_the_ground(c)
    return obj(name, active=False, children=children)


def on_the_ground(o):
    """Lifts a level's object onto the road ground under it (the hill road climbs); groups at the
    origin pass it on to their children."""
    if "position" not in o:
        return  # a canvas
    x, y, z = o["position"]
    if (x, y, z) == (0, 0, 0) and not o.get("rotation"):
        for c in o.get("children", []):
            on_the_ground(c)
        return
    lift = ground_height(x, z)
    if lift:
        o["position"] = [x, round(y + lift, 3), z]


# ---- The ploughing stage ----
# A level's "plough" entry (no-trailer group only): the marked field, dug after the checkpoints
# and before the bay shows. field = (centre x, z, width across, length along, heading): its rows
# run along the heading. rows: how many rows the autopilot ploughs, first on the side `side` (-1
# the field's left, 1 its right) running `way` (1 along the heading, -1 against it). after: the
# index of the route point after which the autopilot drives to the field; enter and leave: plain
# route points from that point to the first row and from the last row back to the route.
PLOUGH_SHARE = 0.6  # of the field's cells dug before the bay shows


def plough_field(path, spec, children):
    """The field to plough: its outline, the stage's script, the chain and the route through it,
    and the plough on the tractor."""
    p = spec["plough"]
    cx, cz, w, l, h = p["field"]
    me = path + "/Field"
    # The last checkpoint shows the field instead of the bay; the field shows the bay.
    chain = next(c for c in children if c["name"] == "Checkpoints")
    listed = chain["components"][0]["fields"]["checkpoints"]
    listed[-1] = me
    next(c for c in children if c["name"] == "Bay")["active"] = False
    # A white tape round the field on short pegs, wide enough to read on the map; nothing of it
    # collides.
    tape = "Unlit:#f2eee0"
    marks = [obj("Tape%d" % i, (x, 0.06, z), None, (sx, 0.04, sz), mesh("box", tape, False))
             for i, (x, z, sx, sz) in enumerate([(0, -l / 2, w, 0.5), (0, l / 2, w, 0.5), (-w / 2, 0, 0.5, l), (w / 2, 0, 0.5, l)])]
    pegs = [(sx * w / 2, sz * l / 2) for sx in (-1, 1) for sz in (-1, 1)] + [(sx * w / 2, 0) for sx in (-1, 1)]
    marks += [obj("Peg%d" % i, (x, 0.45, z), None, (0.14, 0.9, 0.14), mesh("box", "Unlit:#ff7a1a", False)) for i, (x, z) in enumerate(pegs)]
    cells = (max(2, round(w / 6)), max(2, round(l / 6)))
    field = obj("Field", (cx, 0, cz), (0, h, 0), None, [{"type": "PloughField", "fields": {
        "terrain": "Terrain:Terrain", "size": [w, l], "columns": cells[0], "rows": cells[1], "depth": 0.05,
        "share": PLOUGH_SHARE, "Parkingpoint": path + "/Bay"}}], marks)
    children.append(field)
    children += plough(path)
    # The autopilot's rows: the plough hangs 3.1 m behind the tractor, so digging starts 3 m into
    # the field and stops 3 m past its end; the row's line runs on 6 m beyond both ends, so the
    # look-ahead steering turns only on the headland, where it swings round to the next row.
    dig = lambda on: [{"type": "RouteStop", "fields": {"onPass": [bind(path + "/Plough", "TerrainDeformerWithDetection.SetDigging", on)]}}]
    n, side, way = p["rows"], p["side"], p["way"]
    xs = [-w / 2 + (k + 0.5) * w / n for k in range(n)][::-side]
    points = [(x, z, None) for x, z in p["enter"]]
    for k, x in enumerate(xs):
        d = way if k % 2 == 0 else -way
        at = lambda dx, dz: local((cx, cz), h, dx, dz)
        points.append(at(x, -d * (l / 2 + 6)) + (None,))
        points.append(at(x, -d * (l / 2 - 3)) + (True,))
        points.append(at(x, d * (l / 2 + 3)) + (False,))
        points.append(at(x, d * (l / 2 + 6)) + (None,))
        if k + 1 < n:
            points.append(at((x + xs[k + 1]) / 2, d * (l / 2 + 10)) + (None,))
    points += [(x, z, None) for x, z in p["leave"]]
    route = next(c for c in children if c["name"] == "Route")
    at = next(i for i, c in enumerate(route["children"]) if c["name"] == "P%d" % p["after"]) + 1
    route["children"][at:at] = [obj("Field%d" % i, (round(x, 2), 0, round(z, 2)), comps=dig(on) if on is not None else None)
                                for i, (x, z, on) in enumerate(points)]


def plough_ground():
    """Flat ground under the fields to plough and their headlands."""
    return [[s["plough"]["field"][0], max(s["plough"]["field"][2:4]) / 2 + 10, s["plough"]["field"][1]] for s in TRACTOR_LEVELS if s.get("plough")]


def plough(path):
    """The plough on the tractor's back, its digger and the HUD's dig switch (key P too)."""
    me = path + "/Plough"
    # The terrain's samples lie 3.1 m apart: a dent of two samples is a furrow about 6 m wide, and
    # 0.0001 of the 40 m height range per 1/60 s sinks it 0.24 m a second under the plough.
    blades = [obj("Frame", (0, 0.35, 0), None, (2.4, 0.18, 0.3), mesh("box", "Lit:#8a2a1a"))]
    for i, x in enumerate((-0.8, 0, 0.8)):
        blades.append(obj("Share%d" % i, (x, 0.05, 0.1), (35, 0, 0), (0.12, 0.7, 0.5), mesh("box", "Lit:#4a4a4a")))
    digger = obj("Plough", comps=[
        {"type": "PloughMount"},
        {"type": "TerrainDeformerWithDetection", "fields": {
            "terrain": "Terrain:Terrain", "plowTransform": me, "digRadius": 2, "digDepth": 0.0001, "raiseHeight": 0.00004,
            "digLabel": path + "/PloughHud/Dig/Label:Text"}},
        {"type": "FurrowTrail", "fields": {"material": "VertexColor"}}], children=blades)
    hud_canvas = {"name": "PloughHud", "layer": 5, "components": [{"type": "Canvas", "fields": {"referenceResolution": [1920, 1080], "matchWidthOrHeight": 0.5}}],
                  "children": [button("Dig", "DIG: OFF", [bind(me, "TerrainDeformerWithDetection.ToggleDigging")], (1, 0), (-150, 420), (220, 100), "#7a5a2a", font=36)]}
    return [digger, hud_canvas]


def group(name, trailer):
    table = TRAILER_LEVELS if trailer else TRACTOR_LEVELS
    levels = [level(name, i, spec, trailer) for i, spec in enumerate(table)]
    return obj(name, comps=[{"type": "LevelLoader", "fields": {"Levels": ["%s/Level%d" % (name, i) for i in range(len(levels))]}}],
               children=levels)


def farm():
    fx, fz = FARM
    parts = [
        box("Barn", (fx - 22, 4, fz - 4), (12, 8, 18), "Lit:#9a3a2a"),
        box("BarnRoof", (fx - 22, 8.6, fz - 4), (12.6, 1.2, 18.6), "Lit:#5a4a40", 0, False),
        box("House", (fx + 20, 3, fz - 8), (10, 6, 8), "Lit:#e8dcc0"),
        box("HouseRoof", (fx + 20, 6.6, fz - 8), (10.6, 1.2, 8.6), "Lit:#6a3a2a", 0, False),
        obj("Silo", (fx - 34, 6, fz + 10), None, (5, 12, 5), mesh("cylinder", "Lit:#b8b8b0") + [drawn_hull("cylinder")]),
        obj("Pond", (fx + 45, 0.03, fz + 30), None, (1.8, 1, 1.2), mesh("plane", "Lit:#3a6a9a", False)),
    ]
    # Fences along the yard.
    for i in range(12):
        parts.append(box("FenceE%d" % i, (fx + 12, 0.6, fz + 14 + i * 3), (0.15, 1.2, 2.8), "Lit:#7a5a3a"))
        parts.append(box("FenceW%d" % i, (fx - 12, 0.6, fz + 14 + i * 3), (0.15, 1.2, 2.8), "Lit:#7a5a3a"))
    return obj("Farm", children=parts)


def fields():
    out = []
    for i, (x, z, w, l, colour) in enumerate(FIELDS):
        rows = [obj("Row%d" % r, (0, 0.01, -l / 2 + (r + 0.5) * l / 10), None, (w / 10 * 0.96, 1, 0.04),
                    mesh("plane", "Lit:#00000030" if False else "Lit:#5a4a30", False)) for r in range(10)] if colour == "#7a5a3a" else []
        out.append(obj("Field%d" % i, (x, 0.008, z), None, None, mesh("plane", "Lit:" + colour, False) and None, rows))
        out[-1]["children"] = [obj("Soil", (0, 0, 0), None, (w / 10, 1, l / 10), mesh("plane", "Lit:" + colour, False))] + rows
    return obj("Fields", children=out)


def road_meshes():
    out = []
    n = 0
    for name in ROADS:
        width = ROAD_WIDTHS.get(name, 7.0)
        points = road_points(name)
        for (ax, ay, az), (bx, by, bz) in zip(points, points[1:]):
            if math.hypot((ax + bx) / 2 - FORD[0], (az + bz) / 2 - FORD[1]) < 2:
                continue
            length = math.hypot(bx - ax, bz - az)
            heading = math.degrees(math.atan2(bx - ax, bz - az))
            if ay == by:
                pos, rot, along = ((ax + bx) / 2, ay + 0.015, (az + bz) / 2), (0, heading, 0), length + width
            else:
                # A climbing stretch lies along its slope, a little higher over the terrain's facets.
                pitch = -math.degrees(math.atan2(by - ay, length))
                pos, rot = ((ax + bx) / 2, (ay + by) / 2 + 0.05, (az + bz) / 2), (round(pitch, 3), heading, 0)
                along = math.hypot(length, by - ay) + 1.0
            out.append(obj("Road%d" % n, pos, rot, (width / 10, 1, along / 10), mesh("plane", "Lit:#9c8462", False), tag="Road"))
            n += 1
    return obj("Roads", children=out)


def text(t, size=40, color="#ffffff", bold=True):
    return {"type": "Text", "fields": {"text": t, "fontSize": size, "color": color, "bold": bold}}


def rect(amin, pos, size, amax=None, pivot=(0.5, 0.5)):
    return {"type": "UIRect", "fields": {"anchorMin": list(amin), "anchorMax": list(amax or amin), "anchoredPosition": list(pos),
                                          "sizeDelta": list(size), "pivot": list(pivot)}}


def image(color, sprite="rounded"):
    return {"type": "Image", "fields": {"color": color, "sprite": sprite}}


def button(name, label, binds, amin, pos, size=(320, 100), color="#3d7a2a", extra=None, font=40):
    return {"name": name, "components": [rect(amin, pos, size), image(color), {"type": "Button", "fields": {"onClick": binds}}] + (extra or []),
            "children": [{"name": "Label", "components": [rect((0, 0), (0, 0), (0, 0), (1, 1)), text(label, font)]}]}


def bind(target, call, arg=None):
    b = {"target": target, "call": call}
    if arg is not None:
        b["arg"] = arg
    return b


def panel(name, children, color="#000000a8", active=False, comps=None):
    return {"name": name, "active": active, "components": [rect((0, 0), (0, 0), (0, 0), (1, 1)), image(color, "")] + (comps or []),
            "children": children}


def touch(name, label, kind, amin, pos, size=(190, 190)):
    return {"name": name, "components": [rect(amin, pos, size), image("#ffffff55", "circle"), {"type": "TouchControl", "fields": {"type": kind}}],
            "children": [{"name": "Label", "components": [rect((0, 0), (0, 0), (0, 0), (1, 1)), text(label, 44, "#ffffffd0")]}]}


def map_edge():
    posts = []
    for side, (x, z, sx, sz) in enumerate([(0, FENCE_HALF, 2 * FENCE_HALF, 0.3), (0, -FENCE_HALF, 2 * FENCE_HALF, 0.3),
                                           (FENCE_HALF, 0, 0.3, 2 * FENCE_HALF), (-FENCE_HALF, 0, 0.3, 2 * FENCE_HALF)]):
        # Tall enough that the terrain's hills at the edge cannot carry a tractor over it; a hedge's
        # green, so it closes the view from the village and the hill without a brown wall.
        posts.append(box("Fence%d" % side, (x, 6, z), (sx, 30, sz), "Lit:#4a6e38"))
    bounds = obj("MapBounds", (0, 30, 0), comps=[{"type": "MapBounds", "fields": {
        "size": [2 * MAP_HALF - 4, 100, 2 * MAP_HALF - 4], "message": "You left the farm: the level is failed."}}])
    return [obj("MapEdge", children=posts), bounds]


# The HUD's reset control: puts the tractor back on the road (as R or the pad's X do).
def reset_control():
    return touch("Reset", "RESET", "Reset", (0, 1), (90, -200), (150, 100))


def bump_counter():
    # Counted collisions, under the pause and reset buttons; it flashes red at each one.
    flash = {"name": "Flash", "length": 0.6, "color": [[0, 0.9, 0.15, 0.1, 0.95], [0.6, 0, 0, 0, 0.53]],
             "scale": [[0, 1.25, 1.25, 1], [0.25, 1, 1, 1]]}
    return {"name": "Bumps", "components": [rect((0, 1), (130, -300), (220, 64)), image("#00000088"),
                                            {"type": "Animator", "fields": {"clips": [flash]}}],
            "children": [{"name": "Label", "components": [rect((0, 0), (0, 0), (0, 0), (1, 1)), text("Bumps: 0 / 4", 36)]}]}


# The horn (H too) and the stability button: it lowers the tractor's centre of mass to the
# marker's height mirrored.
def vehicle_aids():
    horn = button("Horn", "HORN", [bind("HUD/Horn", "VehicleHorn.HornOn")], (0, 0), (130, 330), (150, 100), "#00000088", [
        {"type": "VehicleHorn", "fields": {"horn": "horn", "horn1": "horn2"}}], 34)
    stability = button("Stability", "LOW", [bind("HUD/Stability", "MoveCenterOfMass.OnButtonClick")], (0, 0), (300, 330), (150, 100),
                       "#00000088", [{"type": "MoveCenterOfMass", "fields": {"centerOfMass": "HUD/Stability/Marker"}}], 34)
    stability["children"].append({"name": "Marker", "position": [0, 0.6, 0.1]})
    return [horn, stability]


# A developer's free-flying view (F6 in developer mode); its camera is off until then.
def free_view():
    return obj("FreeView", (0, 10, -20), comps=[{"type": "Camera", "enabled": False, "fields": {"depth": 50, "farClip": 1500}},
                                                {"type": "Player"}])


def label(name, t, amin, pos, size, font=40, back="#00000088", active=None):
    o = {"name": name, "components": [rect(amin, pos, size)] + ([image(back)] if back else []),
         "children": [{"name": "Label", "components": [rect((0, 0), (0, 0), (0, 0), (1, 1)), text(t, font)]}]}
    if active is not None:
        o["active"] = active
    return o


# The level's number and group, what to do next, the speed, and the camera switch (shown by
# LevelObjective only where the level has more than one camera).
def level_readouts():
    return [
        # Under the objective line: the top edge is full on a tall screen.
        label("Level", "Level 1", (0.5, 1), (20, -258), (640, 48), 30, None),
        # Clear of the reset control on a tall screen.
        label("Objective", "", (0.5, 1), (20, -200), (660, 64), 32),
        label("Speed", "0 km/h", (1, 1), (-610, -100), (240, 70), 40),
        label("Elapsed", "00 : 00 : 00", (0, 1), (130, -380), (220, 64), 32),
        button("NextCam", "CAMS", [bind("Cameras", "CameraManager.NextCam")], (1, 1), (-400, -100), (130, 130), "#00000088", font=32),
    ]


def level_hud_scripts():
    return [
        {"type": "Timer", "fields": {"timerLabel": "HUD/Elapsed/Label:Text"}},
        {"type": "LevelObjective", "fields": {"levelLabel": "HUD/Level/Label:Text", "objectiveText": "HUD/Objective/Label:Text",
                                              "speedText": "HUD/Speed/Label:Text", "cameraButton": "HUD/NextCam"}},
        {"type": "LevelReport", "fields": {"coinsText": "HUD/Finish/Coins/Label:Text", "experienceText": "HUD/Finish/Experience/Label:Text",
                                           "timeText": "HUD/Finish/Time/Label:Text", "bestText": "HUD/Finish/Best/Label:Text", "timer": "HUD:Timer"}},
    ]


# What the level paid and how long it took, under the stars.
def result_lines():
    return [
        label("Coins", "", (0.5, 0.47), (-260, 0), (480, 70), 46, None),
        label("Experience", "", (0.5, 0.47), (260, 0), (480, 70), 46, None),
        label("Time", "", (0.5, 0.40), (-260, 0), (480, 64), 40, None),
        label("Best", "", (0.5, 0.40), (260, 0), (480, 64), 40, None),
    ]


# The level's cameras, in switching order; the chase camera's is first.
HITCH_CAMERA = "HitchCamera"
LEVEL_CAMERAS = ["Camera", HITCH_CAMERA]
HITCH_START = (0, 8, 0)  # where the hitch camera stands until a level's zone places it


def cameras():
    return obj("Cameras", comps=[{"type": "CameraManager", "fields": {"camerasName": LEVEL_CAMERAS}}])


# The local time and date along the top right edge, as a phone's status bar shows them (clear of
# the view buttons under it and of the level timer on the narrowest screens).
def clock_label():
    return {"name": "Clock", "components": [rect((1, 1), (-160, -18), (300, 36)), text("", 28, "#ffffffd8", False),
                                            {"type": "ClockLabel", "fields": {"label": "HUD/Clock:Text"}}]}


# The player's name on the success panel, under the title.
def driver_name():
    # 940 units hold "Driver: " and the longest name of wide letters on one line, on the narrowest screen.
    return {"name": "Driver", "components": [rect((0.5, 0.74), (0, 0), (940, 60)), text("", 36, "#f3e6b5", False),
                                             {"type": "ProfileName", "fields": {"label": "HUD/Finish/Driver:Text", "prefix": "Driver: "}}]}


def hud():
    # StarN shows N stars (one of the three is switched on by the rating).
    def star_row(n):
        return {"name": "Star%d" % n, "active": False, "components": [rect((0.5, 0.5), (0, 0), (600, 160))], "children": [
            {"name": "S%d" % k, "components": [rect((0.5, 0.5), ((k - (n - 1) / 2) * 180, 0), (150, 150)), image("#f2c230", "star")]}
            for k in range(n)]}
    stars = {"name": "Stars", "components": [rect((0.5, 0.62), (0, 0), (600, 160))], "children": [star_row(n) for n in (1, 2, 3)]}
    return {"name": "HUD", "layer": 5, "components": [{"type": "Canvas", "fields": {"referenceResolution": [1920, 1080], "matchWidthOrHeight": 0.5}}]
            + level_hud_scripts(), "children": [
        {"name": "Controls", "components": [rect((0, 0), (0, 0), (0, 0), (1, 1))], "children": [
            # Drags that begin in the middle of the screen, clear of the other controls, orbit the view.
            {"name": "DragArea", "components": [rect((0.22, 0.3), (0, 0), (0, 0), (0.78, 0.86)), {"type": "TouchControl", "fields": {"type": "Drag"}}]},
            touch("Left", "<", "Left", (0, 0), (150, 150)), touch("Right", ">", "Right", (0, 0), (370, 150)),
            touch("Throttle", "GO", "Throttle", (1, 0), (-150, 170), (200, 240)), touch("Brake", "STOP", "Brake", (1, 0), (-380, 140)),
            touch("Handbrake", "P", "Handbrake", (1, 0), (-380, 360), (130, 130)),
            touch("Camera", "CAM", "Camera", (1, 1), (-100, -100), (130, 130)), touch("LookBack", "BACK", "LookBack", (1, 1), (-250, -100), (130, 130)),
            reset_control(),
        ]},
        button("PauseButton", "II", [bind("Pause", "PauseMen.Pause")], (0, 1), (90, -80), (120, 100), "#00000088"),
        *vehicle_aids(),
        *level_readouts(),
        bump_counter(),
        clock_label(),
        minimap_hud(),
        {"name": "Time", "active": False, "components": [rect((0.5, 1), (0, -322), (240, 64)), image("#00000088")],
         "children": [{"name": "Label", "components": [rect((0, 0), (0, 0), (0, 0), (1, 1)), text("00:00", 52)]}]},
        {"name": "Countdown", "active": False, "components": [rect((0.5, 0.7), (0, 0), (200, 200)), image("#00000088", "circle")],
         "children": [{"name": "Digit", "components": [rect((0, 0), (0, 0), (0, 0), (1, 1)), text("3", 120)]}]},
        panel("PauseMenu", [
            {"name": "Title", "components": [rect((0.5, 0.75), (0, 0), (900, 120)), text("Paused", 90, "#f3e6b5")]},
            button("Resume", "Resume", [bind("Pause", "PauseMen.Resume")], (0.5, 0.5), (0, 60)),
            button("Retry", "Retry", [bind("Pause", "PauseMen.Retry")], (0.5, 0.5), (0, -60), color="#7a5a2a"),
            button("Exit", "Garage", [bind("Pause", "PauseMen.Exit")], (0.5, 0.5), (0, -180), color="#8a2a2a"),
            sun_slider(),
        ]),
        panel("Finish", [
            {"name": "Title", "components": [rect((0.5, 0.82), (0, 0), (1200, 120)), text("Parked!", 96, "#f3e6b5")]},
            stars,
            driver_name(),
            *result_lines(),
            button("Continue", "Continue", [bind("HUD/Finish", "Success.Continue")], (0.5, 0.3), (330, 0)),
            button("Retry", "Retry", [bind("HUD/Finish", "Success.Retry")], (0.5, 0.3), (0, 0), color="#7a5a2a"),
            button("Exit", "Garage", [bind("HUD/Finish", "Success.Exit")], (0.5, 0.3), (-330, 0), color="#8a2a2a"),
            replay_button(),
        ], comps=[{"type": "Success", "fields": {"LoadingScreen": "HUD/Loading", "Timermen": "HUD/Timermen"}},
                  {"type": "Animator", "fields": {"playOnEnable": "Open", "clips": [{"name": "Open", "length": 0.3, "scale": [[0, 0.7, 0.7, 1], [0.3, 1, 1, 1]]}]}},
                  {"type": "PopupAnimatorManager"}]),
        watch_panel(),
        panel("Failed", [
            {"name": "Title", "components": [rect((0.5, 0.7), (0, 0), (1200, 120)), text("Level failed", 90, "#f0a090")]},
            {"name": "Reason", "components": [rect((0.5, 0.58), (0, 0), (1400, 80)), text("", 48, "#f3e6b5", False)]},
            button("Retry", "Retry", [bind("Pause", "PauseMen.Retry")], (0.5, 0.4), (180, 0)),
            button("Exit", "Garage", [bind("Pause", "PauseMen.Exit")], (0.5, 0.4), (-180, 0), color="#8a2a2a"),
        ]),
        panel("Timermen", [{"name": "Label", "components": [rect((0.5, 0.5), (0, 0), (1200, 120)), text("Loading the next drive...", 60, "#f3e6b5")]}], "#101808e0"),
        panel("Loading", [{"name": "Label", "components": [rect((0.5, 0.5), (0, 0), (1200, 120)), text("Loading...", 72, "#f3e6b5")]}], "#101808f0"),
    ]}


# ---- The best drive's ghost and the success panel's replay ----
def ghost_and_watch():
    return [obj("Ghost", comps=[{"type": "GhostDriver"}]),
            obj("Watch", comps=[{"type": "DriveWatch", "fields": {"finishPanel": "HUD/Finish", "watchPanel": "HUD/Watch"}}])]


# Under the three choices: the drive just finished, played again.
def replay_button():
    return button("Replay", "Replay", [bind("Watch", "DriveWatch.Play")], (0.5, 0.3), (0, -130), (320, 90), "#2a5a7a")


# Over the replay: what it is and the way back (Escape too).
def watch_panel():
    return panel("Watch", [
        # Along the bottom edge, clear of the read-outs at the top that stay on screen.
        label("Title", "Replay of your drive  (Esc: back)", (0.5, 0), (0, 110), (900, 80), 44),
        button("Back", "Back", [bind("Watch", "DriveWatch.Back")], (1, 0), (-200, 110), (280, 100), "#7a5a2a"),
    ], "#00000000")


def sun_slider():
    # The sun's brightness on the pause panel; the Sun's DirectionalLightController drives it.
    return {"name": "SunBrightness", "components": [rect((0.5, 0.5), (0, -300), (820, 86))], "children": [
        {"name": "Label", "components": [rect((0.5, 0.5), (-210, 0), (380, 80)), {"type": "Text", "fields": {**text("Sun", 38)["fields"], "alignment": "MiddleLeft"}}]},
        {"name": "Slider", "components": [rect((0.5, 0.5), (200, 0), (400, 56)), {"type": "Slider", "fields": {"minValue": 0.3, "maxValue": 1.6, "value": 1.05}}]},
    ]}


def living_world(objects):
    # The sun's brightness slider, the wind that sways the trees (their shared "Foliage" material),
    # the trees' tints pulled a little towards white, a wind pump by the farm facing the wind with
    # its rotor turning, and a weather vane on the barn.
    sun = next(o for o in objects if o["name"] == "Sun")
    sun["components"].append({"type": "DirectionalLightController", "fields": {
        "directionalLight": "Sun:Light", "brightnessSlider": "HUD/PauseMenu/SunBrightness/Slider:Slider", "minBrightness": 0.3, "maxBrightness": 1.6}})
    objects.append(obj("Wind", (0, 0, 0), (0, 60, 0), comps=[{"type": "Wind", "fields": {"animatedMaterials": ["Foliage"], "Factor": 1}},
                                                          {"type": "UpdateTreeColorVariation", "fields": {"terrain": "Terrain:Terrain", "newColorVariation": 0.8}}]))
    fx, fz = FARM
    blades = [obj("Blade%d" % i, (0, 0, 0), (i * 90, 0, 0), None, [], [obj("Vane", (0, 1.6, 0), None, (0.12, 3.0, 0.5), mesh("box", "Lit:#d8d8d0"))]) for i in range(4)]
    # The pump stands at the corner of the field right of the start, where the chase view sees it.
    pump = obj("WindPump", (22, 0, 78), (0, 60, 0), children=[
        obj("Tower", (0, 5, 0), None, (0.6, 10, 0.6), mesh("cylinder", "Lit:#8a8a84") + [drawn_hull("cylinder")]),
        obj("Head", (0, 10.2, 0), None, None, [], [
            obj("Nacelle", (0, 0, 0), None, (0.8, 0.8, 1.6), mesh("box", "Lit:#6a6a66")),
            obj("Tail", (0, 0.2, -1.8), None, (0.1, 1.2, 1.6), mesh("box", "Lit:#b03a2a")),
            # The rotor faces along the wind: local x of the hub is the wind's axis.
            obj("Rotor", (0, 0, 1.0), (0, 90, 0), None, [{"type": "WindRotate"}], blades),
        ]),
    ])
    vane = obj("WeatherVane", (fx - 22, 9.6, fz - 4), None, None, [{"type": "CraneRotate", "fields": {"speed": 25}}], [
        obj("Arrow", (0, 0.3, 0), None, (0.08, 0.15, 1.6), mesh("box", "Lit:#2e2e2e"))])
    objects += [pump, vane]
    # The pond's trees sway with the rest.
    farm = next(o for o in objects if o["name"] == "Farm")
    for tree in (c for c in farm["children"] if c["name"].startswith("PondTree")):
        for c in tree["components"]:
            if c["type"] == "MeshRenderer":
                c["fields"]["materials"] = ["Foliage"]


# The map in the HUD: a round picture from the map camera, framed, under the level timer.
def minimap_hud():
    return {"name": "Minimap", "components": [rect((0, 1), (160, -555), (270, 270)), image("#f3e6b5e0", "circle")], "children": [
        {"name": "Map", "components": [rect((0.5, 0.5), (0, 0), (252, 252)), image("#ffffff", "circle"),
                                       {"type": "MinimapRenderer"}]}]}


# The map camera over the player, the route it shows, and the link that starts both. The map's
# ground colour is the terrain's, so roads, fields and water read as they do in the world.
def minimap(objects):
    objects.append(obj("Minimap", comps=[
        {"type": "MinimapCamera", "fields": {"zoom": 45, "headingUp": True, "textureSize": 256, "backgroundColor": [0.48, 0.64, 0.32]}},
        {"type": "MinimapRoute"},
        {"type": "MinimapConnectionManager", "fields": {"minimapRoutesObject": "Minimap:MinimapRoute"}},
    ]))


def ambient_bed():
    # Wind over the fields, everywhere and quiet: the engine and the alarms sit well above it.
    return obj("Ambient", comps=[{"type": "AudioSource", "fields": {"clip": "ambient", "loop": True, "playOnCreate": True, "volume": 0.18}}])


def mirror_pond(objects):
    # The farm's pond is a live mirror, moved to where the chase view sees it: beyond the yard's
    # west fence, ahead on the left of every level's start, on flat ground, with two trees on
    # its far bank to show in it. Layer 4 is never reflected, so the pond keeps layer 0.
    farm = next(o for o in objects if o["name"] == "Farm")
    pond = next(c for c in farm["children"] if c["name"] == "Pond")
    x, z = -24, 26
    pond["position"] = [x, 0.03, z]
    pond["scale"] = [1.4, 1, 1.0]
    for c in pond["components"]:
        if c["type"] == "MeshRenderer":
            c["fields"]["materials"] = ["Mirror:#a8c8dc"]
    pond["components"].append({"type": "MirrorReflection", "fields": {"m_TextureSize": 256}})
    farm["children"] += [obj("PondTree%d" % i, (x + dx, 0, z + dz), (0, 40 * i, 0), (s, s, s), mesh("tree", "VertexColor"))
                         for i, (dx, dz, s) in enumerate([(-4, 8, 1.3), (3, 9, 1.0)])]
    terrain = next(o for o in objects if o["name"] == "Terrain")
    farm_terrain = next(c for c in terrain["components"] if c["type"] == "FarmTerrain")
    farm_terrain["fields"]["flatSpots"].append([x, 16, z])


COW_COATS = [("Lit:#f0ece2", "Lit:#2a2420"), ("Lit:#8a5634", "Lit:#f0ece2")]


def cow_clips():
    def rot(keys):
        return [[t, x, y, z] for t, x, y, z in keys]
    tail = {"path": "Body/Tail", "rotation": rot([(0, 12, 0, -22), (1, 12, 0, 22), (2, 12, 0, -22)])}
    legs_up = [{"path": "Body/" + leg, "rotation": rot([(0, 0, 0, 0)])} for leg in ("LegFL", "LegFR", "LegRL", "LegRR")]
    eating = {"name": "Eating", "length": 4.8, "loop": True, "tracks": [
        {"path": "Body", "position": [[0, 0, 0, 0]]},
        {"path": "Body/Neck", "rotation": rot([(0, 50, 0, 0), (1.2, 58, -8, 0), (2.4, 50, 8, 0), (3.6, 58, 0, 0), (4.8, 50, 0, 0)])},
        {"path": "Body/Neck/Head", "rotation": rot([(0, 25, 0, 0), (0.6, 32, 0, 0), (1.2, 25, 0, 0), (1.8, 32, 0, 0), (2.4, 25, 0, 0),
                                                    (3.0, 32, 0, 0), (3.6, 25, 0, 0), (4.2, 32, 0, 0), (4.8, 25, 0, 0)])},
        {"path": "Body/LegFL", "rotation": rot([(0, 0, 0, 0), (2.2, 0, 0, 0), (2.6, -14, 0, 0), (3.0, 0, 0, 0), (4.8, 0, 0, 0)])},
        tail] + legs_up[1:]}
    chewing = {"name": "Mastticate", "length": 2.0, "loop": True, "tracks": [
        {"path": "Body", "position": [[0, 0, 0, 0]]},
        {"path": "Body/Neck", "rotation": rot([(0, 12, 0, 0), (1, 16, 0, 0), (2, 12, 0, 0)])},
        {"path": "Body/Neck/Head", "rotation": rot([(0, 8, -7, 0), (0.25, 10, 7, 0), (0.5, 8, -7, 0), (0.75, 10, 7, 0), (1.0, 8, -7, 0),
                                                    (1.25, 10, 7, 0), (1.5, 8, -7, 0), (1.75, 10, 7, 0), (2.0, 8, -7, 0)])},
        tail] + legs_up}
    # Front legs fold back and hind legs forward, both under the belly.
    folded = [{"path": "Body/" + leg, "rotation": rot([(0, pitch, 0, 0)])}
              for leg, pitch in (("LegFL", 88), ("LegFR", 88), ("LegRL", -88), ("LegRR", -88))]
    resting = {"name": "Rest", "length": 4.0, "loop": True, "tracks": [
        {"path": "Body", "position": [[0, 0, -0.58, 0]]},
        {"path": "Body/Neck", "rotation": rot([(0, -5, -10, 0), (2, 0, 10, 0), (4, -5, -10, 0)])},
        {"path": "Body/Neck/Head", "rotation": rot([(0, 10, 0, 0), (2, 14, 0, 0), (4, 10, 0, 0)])},
        {"path": "Body/Tail", "rotation": rot([(0, 40, 0, -10), (2, 40, 0, 10), (4, 40, 0, -10)])}] + folded}
    return [eating, chewing, resting]


def cow(i, script, x, z, heading, coat):
    hide, patch = COW_COATS[coat]
    pink, hoof = "Lit:#d89a8a", "Lit:#2a2420"
    def part(name, pos, size, material):
        return box(name, pos, size, material, 0, False)
    def pivot(name, pos, children, rot=None):
        return obj(name, pos, rot, None, None, children)
    legs = [pivot(name, (sx * 0.28, 0.8, sz * 0.68), [part("Leg", (0, -0.4, 0), (0.18, 0.8, 0.18), hide),
                                                      part("Hoof", (0, -0.76, 0), (0.2, 0.1, 0.2), hoof)])
            for name, sx, sz in (("LegFL", -1, 1), ("LegFR", 1, 1), ("LegRL", -1, -1), ("LegRR", 1, -1))]
    head = pivot("Head", (0, -0.02, 0.5), [part("Skull", (0, -0.1, 0.24), (0.38, 0.38, 0.52), hide),
                                           part("Muzzle", (0, -0.2, 0.54), (0.32, 0.22, 0.14), pink),
                                           part("Horns", (0, 0.12, 0.06), (0.56, 0.07, 0.07), "Lit:#d8cfb8")])
    neck = pivot("Neck", (0, 1.38, 0.82), [part("NeckBox", (0, 0, 0.26), (0.34, 0.42, 0.58), hide), head])
    body = obj("Body", children=[part("Torso", (0, 1.18, 0), (0.86, 0.8, 1.8), hide),
                                 part("Patch0", (0, 1.3, 0.35), (0.88, 0.46, 0.55), patch),
                                 part("Patch1", (0, 1.12, -0.5), (0.88, 0.5, 0.4), patch),
                                 part("Udder", (0, 0.74, -0.45), (0.32, 0.14, 0.3), pink),
                                 neck, *legs,
                                 pivot("Tail", (0, 1.5, -0.9), [part("TailBox", (0, -0.36, -0.02), (0.06, 0.72, 0.06), hide)])])
    comps = [{"type": "Animator", "fields": {"clips": cow_clips()}}, {"type": script}]
    return obj("Cow%d" % i, (x, 0, z), (0, heading, 0), None, comps, [body])


def meadow_fence(cx, cz, hx, hz):
    parts, post = [], "Lit:#6a4a30"
    for side, (ax, az, bx, bz) in enumerate([(-hx, -hz, hx, -hz), (hx, -hz, hx, hz), (hx, hz, -hx, hz), (-hx, hz, -hx, -hz)]):
        length = math.hypot(bx - ax, bz - az)
        heading = math.degrees(math.atan2(bx - ax, bz - az))
        n = int(length // 3)
        for k in range(n):
            t = k / n
            parts.append(box("Post%d_%d" % (side, k), (cx + ax + (bx - ax) * t, 0.7, cz + az + (bz - az) * t), (0.16, 1.4, 0.16), post))
        for r, y in enumerate((0.55, 1.1)):
            parts.append(box("Rail%d_%d" % (side, r), (cx + (ax + bx) / 2, y, cz + (az + bz) / 2), (0.08, 0.12, length), post, heading))
    return parts


def herd(objects):
    cx, cz, hx, hz = MEADOW
    cows = [cow(i, script, x, z, heading, coat) for i, (script, x, z, heading, coat) in enumerate(HERD)]
    objects.append(obj("Meadow", children=meadow_fence(cx, cz, hx, hz) + cows))
    terrain = next(o for o in objects if o["name"] == "Terrain")
    farm_terrain = next(c for c in terrain["components"] if c["type"] == "FarmTerrain")
    farm_terrain["fields"]["flatSpots"].append([cx, max(hx, hz) + 6, cz])


def power_lines(objects):
    wire = {"material": "Lit:#2e2e2e", "radius": 0.035, "h": 1.4, "segments": 10, "angleDelta": 60, "angleOffset": 0}
    service = {"material": "Lit:#2e2e2e", "radius": 0.025, "h": 0.7, "segments": 8, "angleDelta": 60, "angleOffset": 0}
    jumper = {"material": "Lit:#2e2e2e", "radius": 0.025, "h": 0.25, "segments": 4, "angleDelta": 60, "angleOffset": 0}
    arm = [[-1.05, 8.25, 0], [0, 9.15, 0], [1.05, 8.25, 0]]
    spots = []
    for line in POWER_LINES:
        for p in line:
            if p not in spots:
                spots.append(p)

    def heading_at(p):
        # Along the first line through the pole, towards its next pole (the last looks back).
        for line in POWER_LINES:
            if p in line:
                i = line.index(p)
                q, r = (line[i], line[i + 1]) if i + 1 < len(line) else (line[i - 1], line[i])
                return round(math.degrees(math.atan2(r[0] - q[0], r[1] - q[1])), 3)

    poles = []
    for i, p in enumerate(spots):
        branch = p in POWER_BRANCHES
        fields = {"connectors": arm}
        if branch:
            fields.update({"mirror": True, "connectionBetween": True, "betweenWire": jumper})
            fields["connectors"] = [[x, y, 0.3] for x, y, _ in arm]
        poles.append(obj("Pole%d" % i, (p[0], 0, p[1]), (0, heading_at(p), 0), None, [{"type": "PowerPole", "fields": fields}], [
            obj("Post", (0, 4.3, 0), None, (0.26, 9.6, 0.26), mesh("cylinder", "Lit:#6b5a48")),
            obj("Arm", (0, 8.1, 0), None, (2.5, 0.14, 0.14), mesh("box", "Lit:#54463a")),
        ]))
    path = lambda p: "PowerLines/Poles/Pole%d:PowerPole" % spots.index(p)
    connections = [{"a": path(a), "b": path(b), "wire": wire} for line in POWER_LINES for a, b in zip(line, line[1:])]
    top = [0, 9.15, 0]
    servicelines = [
        {"wire": service, "aTran": path((9, -22)).split(":")[0], "aP": top, "bTran": "Farm/House", "bP": [-0.5, 0.4, 0.15]},
        {"wire": service, "aTran": path((9, 8)).split(":")[0], "aP": top, "bTran": "Farm/Barn", "bP": [0.5, 0.3, 0.2]},
    ]
    lod = [dict(wire, segments=5, angleDelta=120, angleOffset=30), dict(wire, segments=2, angleDelta=120, angleOffset=30)]
    network = obj("Wires", comps=[
        # Wires a few centimetres thick cast only a broken dotted line into the shadow map.
        {"type": "PowerlinesRenderer", "fields": {"meshAsset": "powerlines/level.plm", "distance1": 30, "distance2": 90, "castShadows": False}},
        {"type": "Powerlines", "fields": {"_Renderer": "PowerLines/Wires:PowerlinesRenderer", "useLODTechnique": True, "wires": [wire, service, jumper],
                                          "LODWires": lod, "poles": [path(p) for p in spots], "connections": connections, "servicelines": servicelines}},
    ])
    objects.append(obj("PowerLines", children=[obj("Poles", children=poles), network]))
    # The quality level shows the poles from level 4 and the wires at 5.
    for o in objects:
        for c in o.get("components", []):
            if c["type"] == "SettingsLoader1":
                c.setdefault("fields", {}).update({"poles": "PowerLines/Poles", "wires": "PowerLines/Wires"})


def scene():
    flat_spots = [[FARM[0], 45, FARM[1]]] + bay_ground()
    flat_spots += [[x, max(w, l) / 2 + 4, z] for x, z, w, l, _ in FIELDS]
    flat_spots += hazard_ground()
    flat_spots += plough_ground()
    objects = [
        {"name": "Ads", "tag": "Ads", "components": [{"type": "Mediation_Manager"}]},
        obj("Environment", comps=[{"type": "RenderEnvironment", "fields": {"ambientLight": [0.42, 0.45, 0.52], "fog": True, "fogMode": "ExponentialSquared",
                                                                        "fogColor": [0.74, 0.83, 0.92], "fogDensity": 0.004, "skybox": "Skybox:#3f7fc4"}}]),
        obj("Sun", (0, 60, 0), (50, 35, 0), None, [{"type": "Light", "fields": {"color": [1, 0.95, 0.86], "intensity": 1.05, "shadows": "Soft", "shadowStrength": 0.7}},
                                                 {"type": "ShadowToggler", "fields": {"directionalLight": "Sun:Light"}}]),
        obj("Sounds", comps=[{"type": "AudioSource", "fields": {"clip": "alarm"}}]),
        obj("Pause", comps=[{"type": "PauseMen", "fields": {"PauseMenu": "HUD/PauseMenu", "LoadingScreen": "HUD/Loading"}}]),
        obj("LevelType", comps=[{"type": "WithTrailerWithoutTrailer", "fields": {"LevelswithTrailer": "TrailerLevels", "LevelswithoutTrailer": "Levels"}}]),
    ]
    objects.append(obj("Terrain", (-MAP_HALF, -6, -MAP_HALF), tag="Terrain", comps=[
        {"type": "Terrain", "fields": {"heightmapResolution": TERRAIN_RESOLUTION, "size": [2 * MAP_HALF, 40, 2 * MAP_HALF]}},
        {"type": "TerrainCollider"},
        {"type": "TerrainRenderer", "fields": {"material": "Terrain:#7aa452", "treeBillboardDistance": 400}},
        {"type": "terrainsettings"},
    ]))
    objects.append(farm())
    objects += map_edge()
    objects.append(obj("Reset", comps=[{"type": "VehicleReset"}]))
    objects.append(fields())
    objects.append(road_meshes())
    objects.append(group("TrailerLevels", True))
    objects.append(group("Levels", False))
    # The chase camera brings its own canvas: the zoom buttons, the view-settings button and the
    # camera settings panel sit on the HUD's right edge.
    objects.append({"name": "ChaseCamera", "template": "ChaseCamera", "position": [0, 6, -14]})
    objects.append(hud())
    objects.append(zone_panels())
    objects.append(free_view())
    objects.append(cameras())
    objects.append(hitch_camera())
    # The stored quality level: the chase camera's far distance and the scenery groups it shows.
    objects.append(obj("Quality", comps=[{"type": "camerafar", "fields": {"maincamera": "ChaseCamera/Pivot/Camera:Camera"}},
                                         {"type": "SettingsLoader1"}]))
    objects.append(ambient_bed())
    objects += ghost_and_watch()
    power_lines(objects)
    minimap(objects)
    # The terrain stays flat along every road segment and around the farm and the bays.
    roads = []
    for name in ROADS:
        points = road_points(name)
        for a, b in zip(points, points[1:]):
            roads += [list(a), list(b)]
    terrain = objects[6]
    terrain["components"].append({"type": "FarmTerrain", "fields": {"seed": 11, "flatHeight": 6, "hillHeight": 16, "flatSpots": flat_spots,
                                                                  "roads": roads, "treeCount": 300, "roadWidth": 14}})
    mirror_pond(objects)
    distance_activation(objects)
    herd(objects)
    living_world(objects)
    map_places(objects)
    return {"name": "MainLevel", "objects": objects}


def tree_cluster(i, x, z, heading):
    # Each tree's trunk collides, so a visible tree is never driven through. The trees share the
    # "Foliage" material with the terrain's, so the wind sways them too.
    spots = [(0, 0, 2.6), (4.2, 1.5, 2.1), (-3.4, 2.8, 2.4), (1.2, -4.0, 1.8)]
    trunk = obj("Trunk", (0, 0.7, 0), None, (0.3, 1.4, 0.3), [{"type": "BoxCollider"}])
    trees = [obj("Tree%d" % t, (dx, 0, dz), (0, 70 * t, 0), (sc, sc, sc), mesh("tree", "Foliage"), [trunk])
             for t, (dx, dz, sc) in enumerate(spots)]
    return obj("TreeCluster%d" % i, (x, 0, z), (0, heading, 0), None, None, trees)


def machine_yard():
    # An open shelter with a parked wagon of hay and an old machine under it. The roof and the
    # hay are fine detail: disableroof shows them by the quality level.
    x, z, heading = MACHINE_YARD
    posts = [box("Post%d" % i, (sx * 4, 1.6, sz * 3), (0.25, 3.2, 0.25), "Lit:#6b4a2a") for i, (sx, sz) in enumerate([(-1, -1), (1, -1), (-1, 1), (1, 1)])]
    roof = box("Roof", (0, 3.3, 0), (9, 0.2, 7), "Lit:#5a5a5e", 0, False)
    wheels = lambda zs, y, r: [obj("Wheel%d" % i, (sx * 1.15, y, wz), (0, 0, 90), (r, 0.3, r), mesh("cylinder", "Lit:#262626"))
                               for i, (sx, wz) in enumerate([(sx, wz) for wz in zs for sx in (-1, 1)])]
    hay = [obj("Hay%d" % i, (0, 1.75, dz), None, (2.0, 1.0, 1.4), mesh("box", "Lit:#d8b24c") + [{"type": "BoxCollider"}]) for i, dz in enumerate([-1.6, 0, 1.6])]
    wagon = obj("Wagon", (-1.8, 0, 0), None, None, None,
                [box("Bed", (0, 1.0, 0), (2.2, 0.3, 5), "Lit:#7a3a2a")] + wheels([-1.5, 1.5], 0.45, 0.9) + [obj("Cargo", children=hay)])
    machine = obj("OldTractor", (2.2, 0, 0.5), None, None, None, [
        box("Body", (0, 1.1, 0), (1.4, 1.0, 3.0), "Lit:#5f7f3a"),
        box("Cab", (0, 2.1, -0.6), (1.3, 1.1, 1.3), "Lit:#4a4a4a"),
    ] + wheels([-1.0, 1.1], 0.6, 1.2))
    return obj("MachineYard", (x, 0, z), (0, heading, 0), None, None, [obj("Shelter", children=posts + [roof]), wagon, machine])


def distance_activation(objects):
    # Scenery the ItemActivator switches by the player's distance (far beyond the camera's far
    # distance at every quality level). Only plain scenery: the level's own objects never register.
    scenery = obj("Scenery", children=[tree_cluster(i, *c) for i, c in enumerate(TREE_CLUSTERS)] + [machine_yard()])
    objects.append(scenery)
    terrain = next(o for o in objects if o["name"] == "Terrain")
    farm_terrain = next(c for c in terrain["components"] if c["type"] == "FarmTerrain")
    farm_terrain["fields"]["flatSpots"] += [[x, 12, z] for x, z, _ in TREE_CLUSTERS] + [[MACHINE_YARD[0], 12, MACHINE_YARD[1]]]
    farm = next(o for o in objects if o["name"] == "Farm")
    farm_items = ["Farm/" + c["name"] for c in farm["children"]
                  if not c.get("components") or all(k["type"] in ("MeshFilter", "MeshRenderer", "BoxCollider", "MeshCollider") for k in c["components"])]
    items = farm_items + ["Scenery/" + c["name"] for c in scenery["children"]]
    yard = "Scenery/MachineYard/"
    objects.append(obj("Activation", comps=[
        {"type": "ItemActivator", "fields": {"scenery": items}},
        {"type": "disableroof", "fields": {"roof": yard + "Shelter/Roof", "cargo": yard + "Wagon/Cargo"}},
        {"type": "dontstretch"},
    ]))



# ---- The map's places beyond the farm: river, bridge and ford, village, petrol station, machine
# shed, forest and the hill road's lookout (the plough's field is flat ground: the level that
# ploughs it lays its tape and pegs round it) ----
def map_places(objects):
    terrain = next(o for o in objects if o["name"] == "Terrain")
    ground = next(c for c in terrain["components"] if c["type"] == "FarmTerrain")["fields"]
    ground.update({"mounds": [[x, h, z] for x, z, h in MOUNDS], "moundRadius": MOUND_RADIUS,
                   "rivers": [v for a, b in zip(RIVER, RIVER[1:]) for v in ([a[0], a[2], a[1]], [b[0], b[2], b[1]])],
                   "riverWidth": RIVER_WIDTH})
    # The river runs through flat meadows: its line is kept flat as a road is, before the bed is cut.
    ground["roads"] += [v for a, b in zip(RIVER, RIVER[1:]) for v in ([a[0], 0, a[1]], [b[0], 0, b[1]])]
    places = [river_water(), bridge(), village(), petrol_station(), machine_shed(), forest(), lookout()]
    ground["flatSpots"] += place_ground()
    objects.append(obj("Places", children=places))


def place_ground():
    """Flat ground under the village's houses, the station, the shed, the forest and the field."""
    spots = [[x, max(w, d) / 2 + 3, z] for x, z, _, w, d in VILLAGE_HOUSES]
    spots += [[PETROL_STATION[0], 18, PETROL_STATION[1]], [MACHINE_SHED[0], 14, MACHINE_SHED[1]]]
    spots += [[x, 10, z] for x, z, _ in FOREST]
    x, z, w, l = PLOUGH_FIELD
    spots.append([x, max(w, l) / 2 + 4, z])
    return spots


def river_water():
    # The water's surface over the bed, wide enough to meet the banks; nothing to stand on.
    out = []
    for i, (a, b) in enumerate(zip(RIVER, RIVER[1:])):
        length = math.hypot(b[0] - a[0], b[1] - a[1])
        heading = math.degrees(math.atan2(b[0] - a[0], b[1] - a[1]))
        out.append(obj("Water%d" % i, ((a[0] + b[0]) / 2, WATER_LEVEL, (a[1] + b[1]) / 2), (0, round(heading, 3), 0),
                       (1.7, 1, (length + 17) / 10), mesh("plane", "Lit:#3d6f96", False)))
    return obj("River", children=out)


def bridge():
    # A plank deck over the river on the west road, its top a few centimetres over the road, with
    # railings either side and piers in the water.
    x, z, heading = BRIDGE
    span, width = 25.0, 7.6
    parts = [box("Deck", (0, -0.18, 0), (width, 0.44, span), "Lit:#7a6048")]
    for side in (-1, 1):
        parts.append(box("Rail%s" % ("L" if side < 0 else "R"), (side * (width / 2 + 0.1), 0.55, 0), (0.2, 1.0, span), "Lit:#5a4634"))
        for k, dz in enumerate((-6.0, 0.0, 6.0)):
            parts.append(box("Pier%s%d" % ("L" if side < 0 else "R", k), (side * 2.6, -1.6, dz), (0.6, 2.4, 0.6), "Lit:#8a8478"))
    return obj("Bridge", (x, 0, z), (0, heading, 0), None, None, parts)


def house(i, x, z, heading, width, depth):
    # Walls that collide as drawn; the roof, the door and the windows are drawn only.
    wall, roof = ("Lit:#e8dcc0", "Lit:#a04a32") if i % 2 == 0 else ("Lit:#d8c8a0", "Lit:#6a3a2a")
    height = 5.5 + (i % 3) * 0.8
    # The front (local +z) faces the street.
    return obj("House%d" % i, (x, 0, z), (0, heading, 0), None, None, [
        box("Walls", (0, height / 2, 0), (width, height, depth), wall),
        box("Roof", (0, height + 0.5, 0), (width + 0.6, 1.0, depth + 0.6), roof, 0, False),
        box("Door", (0, 1.1, depth / 2 + 0.03), (1.1, 2.2, 0.06), "Lit:#5a3a22", 0, False),
        box("WindowL", (-width / 4 - 0.3, 3.2, depth / 2 + 0.03), (1.2, 1.0, 0.06), "Lit:#8fb8d8", 0, False),
        box("WindowR", (width / 4 + 0.3, 3.2, depth / 2 + 0.03), (1.2, 1.0, 0.06), "Lit:#8fb8d8", 0, False),
    ])


def street_car(i, x, z, heading, colour):
    # A parked car of the map: two blocks, each colliding as drawn.
    return obj("Car%d" % i, (x, 0, z), (0, heading, 0), None, None, [
        box("Body", (0, 0.65, 0), (1.9, 0.8, 4.2), colour),
        box("Cabin", (0, 1.35, -0.2), (1.7, 0.6, 2.2), "Lit:#8fb8d8"),
    ])


def village():
    colours = ["Lit:#a03030", "Lit:#2a5aa0", "Lit:#e0e0d8", "Lit:#3a7a3a", "Lit:#404040"]
    return obj("Village", children=[house(i, *h) for i, h in enumerate(VILLAGE_HOUSES)] +
               [street_car(i, x, z, h, colours[i % len(colours)]) for i, (x, z, h) in enumerate(VILLAGE_CARS)])


def petrol_station():
    x, z = PETROL_STATION
    posts = [box("Post%d" % k, (x + sx * 5.5, 2.25, z + sz * 3.5), (0.4, 4.5, 0.4), "Lit:#d0d0d0") for k, (sx, sz) in
             enumerate([(-1, -1), (1, -1), (-1, 1), (1, 1)])]
    return obj("PetrolStation", children=posts + [
        box("Canopy", (x, 4.8, z), (13, 0.6, 9), "Lit:#e8e8e0", 0, False),
        box("CanopyBand", (x, 4.8, z - 4.52), (13, 0.5, 0.06), "Lit:#c83a2a", 0, False),
        box("Pump0", (x - 2.5, 0.8, z), (0.8, 1.6, 0.6), "Lit:#c83a2a"),
        box("Pump1", (x + 2.5, 0.8, z), (0.8, 1.6, 0.6), "Lit:#c83a2a"),
        box("Kiosk", (x, 1.6, z + 8.5), (9, 3.2, 5), "Lit:#e8dcc0"),
        box("KioskRoof", (x, 3.35, z + 8.5), (9.4, 0.3, 5.4), "Lit:#4a4a4e", 0, False),
        box("SignPole", (x - 8.5, 3, z - 5), (0.3, 6, 0.3), "Lit:#8a8a84"),
        box("Sign", (x - 8.5, 6.3, z - 5), (0.2, 1.2, 2.4), "Lit:#c83a2a", 0, False),
        obj("Forecourt", (x, 0.012, z + 1), None, (1.8, 1, 1.6), mesh("plane", "Lit:#8a8a86", False)),
    ])


def machine_shed():
    # Three walls and a roof, open to the north, a tractor's width and more inside.
    x, z, heading = MACHINE_SHED
    w, d, h = 14.0, 10.0, 6.0
    return obj("MachineShed", (x, 0, z), (0, heading, 0), None, None, [
        box("Back", (0, h / 2, -d / 2), (w, h, 0.3), "Lit:#7a7a72"),
        box("WallW", (-w / 2, h / 2, 0), (0.3, h, d), "Lit:#7a7a72"),
        box("WallE", (w / 2, h / 2, 0), (0.3, h, d), "Lit:#7a7a72"),
        box("Roof", (0, h + 0.15, 0), (w + 0.6, 0.3, d + 0.6), "Lit:#4a5a6a", 0, False),
        obj("Floor", (0, 0.012, 0), None, (w / 10, 1, d / 10), mesh("plane", "Lit:#8a8478", False)),
    ])


def forest():
    return obj("Forest", children=[tree_cluster(i, x, z, h) for i, (x, z, h) in enumerate(FOREST)])


def lookout():
    # The hill road's end: a bench and a sign where the road stops, 10 m over the farm.
    x, z = HILL_LOOKOUT
    y = road_points("hill_road")[-1][1]
    return obj("Lookout", children=[
        box("Bench", (x + 6, y + 0.25, z + 5), (2.0, 0.5, 0.6), "Lit:#6b4a2a"),
        box("SignPole", (x + 5, y + 1.2, z - 5), (0.2, 2.4, 0.2), "Lit:#6b4a2a"),
        box("Sign", (x + 5, y + 2.2, z - 5), (1.6, 0.8, 0.1), "Lit:#3d7a2a", 0, False),
    ])

if __name__ == "__main__":
    with open(OUT, "w") as f:
        json.dump(scene(), f, indent=1)
        f.write("\n")
    print("wrote", os.path.relpath(OUT))
