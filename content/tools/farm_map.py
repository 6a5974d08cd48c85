"""The farm map's places and roads, in world metres (x east, z north; the ground of roads and bays
is at height 0). make_level_scene.py builds them into the scene; level tables lay their starts,
checkpoints and bays along these roads."""
import math


# The terrain spans -MAP_HALF..MAP_HALF on x and z; a fence stands just inside its edge.
MAP_HALF = 500
FENCE_HALF = 492
# Metres between the terrain's height samples: fine enough for the river's banks and the hill
# road's bends, coarse enough for the load, the memory and the software rasteriser's frame.
TERRAIN_RESOLUTION = 321  # samples along a side: 1000 m / 320 = 3.125 m

# Dirt roads by name (x, z polylines); the terrain is kept flat along them, each road at the
# height of the ground under it (the hill road climbs the mound). Roads are 7 m wide but where
# ROAD_WIDTHS says otherwise.
ROADS = {
    "farm_lane": [(0, -30), (0, 0), (0, 100), (0, 200), (0, 300)],
    "east_road": [(0, 100), (70, 100), (150, 100), (230, 100), (300, 100)],
    "west_road": [(0, 60), (-80, 60), (-160, 60), (-230, 60), (-320, 60), (-400, 60)],
    "village_street": [(0, 300), (0, 340), (0, 400), (0, 450)],
    "north_road": [(0, 300), (120, 300), (240, 300)],
    "south_track": [(0, -30), (-60, -70), (-160, -90), (-227, -90), (-253, -90), (-320, -90)],
    "forest_track": [(-320, -90), (-372, -50), (-392, 0), (-400, 60)],
    "field_track": [(0, 230), (-66, 230)],
    "hill_road": [(300, 100), (330, 128), (420, 146), (432, 166), (420, 186), (330, 196), (318, 214), (330, 232), (376, 238), (420, 244)],
}
ROAD_WIDTHS = {"village_street": 5.0, "forest_track": 5.5, "field_track": 5.0}
# Roads that climb: (metres along the road, height) where the slope changes; between them the
# road rises evenly (the hill road climbs 10 m and ends on a level top at the lookout).
ROAD_CLIMBS = {"hill_road": [(0, 0.0), (360, 10.0), (404.1, 10.0)]}
HILL_LOOKOUT = (420, 244)  # the hill road's end, 10 m up on its level top

# A round hill east of the farm that the hill road climbs in hairpins: x, z, height (metres).
MOUNDS = [(390, 210, 12)]
MOUND_RADIUS = 150

# The river from the south edge to the north edge (x, z, depth of its bed): 2.5 m deep, shallow
# at the ford of the south track; the west road crosses it on the bridge.
RIVER = [(-250, -500, 2.5), (-236, -300, 2.5), (-245, -150, 2.5), (-241, -108, 0.45), (-240, -72, 0.45),
         (-234, -20, 2.5), (-230, 60, 2.5), (-245, 200, 2.5), (-235, 350, 2.5), (-250, 500, 2.5)]
RIVER_WIDTH = 14
WATER_LEVEL = -0.3
BRIDGE = (-230, 60, 90)  # centre x, z, heading of its deck (along the west road)
FORD = (-240, -90)  # the track's surface stops at the banks: the ford is the river's bed

# The village along the narrow street: houses (x, z, heading, width, depth), the petrol station at
# the village's entrance (forecourt centre x, z) and cars parked in the street and at the pumps.
VILLAGE_HOUSES = [(-9.5, 318, 90, 8, 7), (9.5, 322, 270, 8, 7), (-9.5, 336, 90, 8, 7), (9.5, 344, 270, 9, 7),
                  (-6.4, 362, 90, 8, 6), (6.4, 366, 270, 10, 6), (-6.4, 378, 90, 10, 6), (6.4, 386, 270, 8, 6),
                  (-10, 404, 90, 8, 8), (10, 414, 270, 10, 8), (-10, 426, 90, 9, 8)]
NARROW_STREET = (0, 372)  # where the houses stand closest (6.8 m between their walls)
PETROL_STATION = (26, 282)
VILLAGE_CARS = [(4.6, 330, 0), (-4.6, 352, 180), (-5.0, 412, 0), (22, 278, 90), (32, 287, 270)]

# The machine shed south-east of the yard (x, z, heading; open to the north).
MACHINE_SHED = (24, -48, 0)

# The forest along the forest track: clusters of trees (x, z, heading) either side of it.
FOREST = [(-360, -80, 0), (-345, -55, 40), (-388, -72, 80), (-362, -20, 20), (-410, -30, 60), (-378, 20, 10),
          (-415, 10, 70), (-380, 50, 30), (-420, 45, 50), (-335, -110, 15), (-300, -115, 45), (-300, -65, 75)]

# The field for the plough: flat grass (centre x, z, size x, z); the level that ploughs it marks it
# out with its own tape and pegs (a soil-coloured cover would hide the furrows dug under it).
PLOUGH_FIELD = (-100, 230, 60, 50)

# Places by name (x, z): what a level's table lays its starts, checkpoints and bays near.
PLACES = {
    "farmyard": (0, -10), "barn": (-22, -14), "silo": (-34, 0), "machine_shed": MACHINE_SHED[:2],
    "meadow": (31, 2), "pond": (-24, 26), "plough_field": PLOUGH_FIELD[:2],
    "village": (0, 380), "narrow_street": NARROW_STREET, "petrol_station": PETROL_STATION,
    "bridge": BRIDGE[:2], "ford": FORD, "forest": (-380, -20),
    "hill_foot": (300, 100), "hill_top": HILL_LOOKOUT,
}

FARM = (0, -10)
# Fields beside the roads: centre x, z, size x, z, colour.
FIELDS = [(32, 40, 40, 50, "#c9a94a"), (-34, 130, 44, 60, "#7a5a3a"), (70, 150, 60, 70, "#8fb04a"),
          (-90, 20, 60, 40, "#c9a94a"), (100, 60, 60, 50, "#7a5a3a")]

# The fenced meadow of the herd: centre x, z, half size x, z; each cow: script, x, z, heading, coat.
MEADOW = (31, 2, 12, 9)
HERD = [("cowgrazing", 24, -3, 30, 0), ("cowgrazing", 36, 5, 200, 1), ("cowgrazing", 29, 7, 110, 0),
        ("CowIdle", 38, -4, 320, 1), ("CowIdle", 22, 5, 160, 0), ("Cowrest", 32, -1, 250, 1)]

# Tree clusters beside the roads (x, z, heading), clear of the routes, fields and power lines.
TREE_CLUSTERS = [(50, -20, 0), (30, 190, 40), (125, 135, 80), (145, 60, 20), (-125, 90, 60),
                 (-140, 20, 10), (-30, 85, 70), (-25, 175, 30)]
MACHINE_YARD = (-50, -25, 30)

# Power lines beside the roads (x, z of each pole; a line's poles face along it), with service
# lines from two poles to the house and the barn. Layout only: `furrow author powerlines Level`
# builds the wire meshes into content/powerlines/level.plm, which the Wires object reads.
POWER_LINES = [
    [(9, -22), (9, 8), (9, 38), (9, 66), (9, 88), (9, 112), (9, 142), (9, 172), (9, 198), (9, 228), (9, 258), (9, 290)],
    [(9, 112), (38, 110), (68, 110), (98, 110), (128, 110), (156, 110), (186, 110), (216, 110), (246, 110), (276, 110)],
    [(9, 38), (-20, 50), (-50, 50), (-80, 50), (-110, 50), (-140, 50), (-170, 50), (-200, 50), (-260, 50), (-290, 50), (-320, 50)],
    [(9, 290), (40, 310), (70, 310), (100, 310), (130, 310), (160, 310), (190, 310), (220, 310)],
]
# Poles where a branch leaves carry their points on both faces, joined by jumpers.
POWER_BRANCHES = [(9, 38), (9, 112), (9, 290)]


# ---- Laying levels out along the roads ----
def road_points(name):
    """The road's polyline with heights: (x, y, z) at each point (a climbing road rises evenly)."""
    line = ROADS[name]
    climb = ROAD_CLIMBS.get(name)
    return [(x, height_along(climb, d) if climb else 0, z) for (x, z), d in zip(line, road_lengths(name))]


def height_along(profile, d):
    for (d0, h0), (d1, h1) in zip(profile, profile[1:]):
        if d <= d1:
            return round(h0 + (h1 - h0) * max(0.0, d - d0) / (d1 - d0), 3)
    return profile[-1][1]


def road_lengths(name):
    """Metres along the road at each of its points."""
    line = ROADS[name]
    out = [0.0]
    for (ax, az), (bx, bz) in zip(line, line[1:]):
        out.append(out[-1] + math.hypot(bx - ax, bz - az))
    return out


def along(name, d, side=0.0, back=False):
    """(x, z, heading) `d` metres along the road, `side` metres right of its centre; `back` faces
    the other way (towards the road's start)."""
    line, lengths = ROADS[name], road_lengths(name)
    d = min(max(d, 0.0), lengths[-1])
    k = max(i for i in range(len(line) - 1) if lengths[i] <= d)
    (ax, az), (bx, bz) = line[k], line[k + 1]
    t = (d - lengths[k]) / (lengths[k + 1] - lengths[k])
    heading = math.degrees(math.atan2(bx - ax, bz - az)) % 360
    if back:
        heading, side = (heading + 180) % 360, -side
    h = math.radians(heading)
    x, z = ax + (bx - ax) * t + side * math.cos(h), az + (bz - az) * t - side * math.sin(h)
    return (round(x, 2), round(z, 2), round(heading, 2))


def road_path(name, d0, d1, side=0.0):
    """Route points (x, z) along the road from d0 to d1 metres (either way): both ends and the
    road's bends between them."""
    lengths = road_lengths(name)
    back = d1 < d0
    inner = [d for d in lengths if min(d0, d1) < d < max(d0, d1)]
    ds = [d0] + (sorted(inner, reverse=True) if back else inner) + [d1]
    return [along(name, d, side, back)[:2] for d in ds]


def ground_height(x, z):
    """Height of the road ground at (x, z): the nearest road's, 0 away from the roads."""
    best, height = 9.0, 0.0
    for name in ROADS:
        if not ROAD_CLIMBS.get(name):
            continue
        pts = road_points(name)
        for (ax, ay, az), (bx, by, bz) in zip(pts, pts[1:]):
            abx, abz = bx - ax, bz - az
            t = max(0.0, min(1.0, ((x - ax) * abx + (z - az) * abz) / (abx * abx + abz * abz)))
            d = math.hypot(x - ax - abx * t, z - az - abz * t)
            if d < best:
                best, height = d, ay + (by - ay) * t
    return round(height, 3)
