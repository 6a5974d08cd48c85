"""The farm map's places and roads, in world metres (x east, z north; the ground of roads and bays
is at height 0). make_level_scene.py builds them into the scene; level tables lay their starts,
checkpoints and bays along these roads."""

# The terrain spans -MAP_HALF..MAP_HALF on x and z; a fence stands just inside its edge.
MAP_HALF = 300
FENCE_HALF = 292

# Dirt roads by name (x, z polylines); the terrain is kept flat along them.
ROADS = {
    "farm_lane": [(0, -30), (0, 0), (0, 100), (0, 200)],
    "east_road": [(0, 100), (70, 100), (150, 100)],
    "west_road": [(0, 60), (-80, 60), (-160, 60)],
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
    [(9, -22), (9, 8), (9, 38), (9, 66), (9, 88), (9, 112), (9, 142), (9, 172), (9, 198)],
    [(9, 112), (38, 110), (68, 110), (98, 110), (128, 110), (156, 110)],
    [(9, 38), (-20, 50), (-50, 50), (-80, 50), (-110, 50), (-140, 50)],
]
# Poles where a branch leaves carry their points on both faces, joined by jumpers.
POWER_BRANCHES = [(9, 38), (9, 112)]
