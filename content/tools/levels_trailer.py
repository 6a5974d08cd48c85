"""The trailer group's levels: one entry per level, in playing order (make_level_scene.py builds
them into the scene; run it after an edit). Difficulty rises through the list: longer roads, more
turns, tighter streets, time limits and hazards."""
from farm_map import along, road_path

# One level: start (x, z, heading), bay (x, z, heading), route points for the autopilot,
# obstacles [(kind, x, z, heading)], parked cars [(x, z, heading)], time limit (minutes, seconds).
# The road of the level, in driving order: checkpoints (x, z, heading), passed one after another;
# the loading point (x, z, heading) of the trailer group, a point of the route where the
# autopilot waits until the cargo is loaded; hazards: failure zones ("pond", "ditch" or "river",
# x, z, size x, size z; a river zone draws nothing, the map's water is there) beside the road and
# rock traps ("rocks", x, z, heading): the trap on the lane right of the heading, its rocks on a
# slope beyond it. The route keeps to the other lane past a trap (its detour points are plain
# route points). `along` and `road_path` (farm_map.py) lay points on the map's roads.
TRAILER_LEVELS = [
    # 1. The farm lane: straight ahead to the bay.
    dict(start=(0, 8, 0), bay=(0, 80, 0), route=[(0, 40), (0, 62), (0, 80)],
         checkpoints=[(0, 26, 0), (0, 40, 0), (0, 50, 0)], loading=(0, 62, 0), hazards=[],
         obstacles=[("bale", 5, 40, 0), ("bale", -5, 55, 0), ("crate", 4, 70, 0)], cars=[], limit=None),
    # 2. The east road past the fields, straight.
    dict(start=along("east_road", 25), bay=(178, 100, 90), route=[(50, 100), (85, 100), (115, 100), (145, 100), (178, 100)],
         checkpoints=[(50, 100, 90), (85, 100, 90), (115, 100, 90)], loading=(145, 100, 90), hazards=[],
         obstacles=[("bale", 70, 104.8, 0), ("bale", 100, 95.2, 0), ("crate", 130, 104.8, 0)], cars=[], limit=None),
    # 3. Home from the west: over the river on the bridge, seen from the start.
    dict(start=along("west_road", 300, back=True), bay=(-112, 60, 90), route=[(-262, 60), (-230, 60), (-196, 60), (-160, 60), (-112, 60)],
         checkpoints=[(-262, 60, 90), (-230, 60, 90), (-196, 60, 90)], loading=(-160, 60, 90), hazards=[],
         obstacles=[("bale", -245, 64.8, 0), ("crate", -180, 55.2, 0), ("bale", -135, 64.8, 0)], cars=[(-205, 66.5, 270)], limit=None),
    # 4. Up the farm lane to the petrol station at the village's entrance, then right onto the north road; timed.
    dict(start=along("farm_lane", 240), bay=(92, 300, 90),
         route=[(0, 235), (0, 258), (0, 280), (0, 291), (8, 300), (20, 300), (50, 300), (92, 300)],
         checkpoints=[(0, 235, 0), (0, 258, 0), (0, 280, 0)], loading=(50, 300, 90), hazards=[],
         obstacles=[("bale", -4.6, 250, 0), ("crate", 4.6, 268, 0), ("post", 70, 304.8, 0)], cars=[(4.8, 244, 0)], limit=(1, 45)),
    # 5. The south track across the river at the ford (mind the deep water beside it); timed.
    dict(start=along("south_track", 100), bay=(-311, -90, 270), route=[(-136.38, -85.28), (-160, -90), (-205.91, -90), (-240, -90), (-276, -90), (-311, -90)],
         checkpoints=[(-136.38, -85.28, 258.69), (-205.91, -90, 270), (-240, -90, 270)], loading=(-276, -90, 270),
         hazards=[("river", -246, -124, 14, 14), ("river", -238, -56, 14, 14)],
         obstacles=[("bale", -180, -85.2, 0), ("crate", -215, -94.8, 0), ("bale", -290, -85.2, 0)], cars=[], limit=(2, 0)),
    # 6. The forest track between the trees, out onto the west road's end; timed.
    dict(start=along("forest_track", 12), bay=(-350, 60, 90),
         route=[(-355.67, -62.56), (-372, -50), (-381.06, -27.35), (-392, 0), (-394.72, 20.36), (-398.02, 45.14), (-399.4, 55), (-393, 60), (-350, 60)],
         checkpoints=[(-355.67, -62.56, 307.57), (-381.06, -27.35, 338.2), (-394.72, 20.36, 352.41)], loading=(-398.02, 45.14, 352.41), hazards=[],
         obstacles=[("post", *along("forest_track", 112, 3.4)[:2], 0), ("bale", *along("forest_track", 60, -3.6)[:2], 0), ("bale", -372, 64.6, 0)],
         cars=[], limit=(2, 0)),
    # 7. Through the village's narrow street between the houses and the parked cars; timed.
    dict(start=along("farm_lane", 290), bay=(0, 440, 0), route=[(0, 315), (0, 345), (0, 372), (0, 400), (0, 440)],
         checkpoints=[(0, 315, 0), (0, 345, 0), (0, 372, 0)], loading=(0, 400, 0), hazards=[],
         obstacles=[("crate", 2.9, 392, 0), ("bale", -3.2, 425, 0)], cars=[], limit=(1, 50)),
    # 8. The hill road: east, then up the slope round both hairpins to the lookout.
    # The autopilot's creep onto a stop is too weak on the slope: the loading point and the bay
    # lie on the level top.
    dict(start=along("east_road", 268), bay=along("hill_road", 397),
         route=[(300, 100)] + road_path("hill_road", 0, 368)[1:] + [along("hill_road", 397)[:2]],
         checkpoints=[along("hill_road", 60), along("hill_road", 156), along("hill_road", 291)], loading=along("hill_road", 368), hazards=[],
         obstacles=[("bale", 372, 141, 0), ("crate", 380, 186.5, 0), ("bale", 395, 232, 0)], cars=[], limit=None),
    # 9. Over the bridge with the river either side, past a rock trap on the west road; timed.
    dict(start=along("west_road", 115), bay=(-330, 60, 270),
         route=[(-140, 60), (-148, 57.8), (-176, 57.8), (-184, 60), (-205, 60), (-230, 60), (-260, 60), (-290, 60), (-330, 60)],
         checkpoints=[(-140, 60, 270), (-205, 60, 270), (-260, 60, 270)], loading=(-290, 60, 270),
         hazards=[("rocks", -162, 60, 270), ("river", -232, 72, 12, 7), ("river", -228, 48, 12, 7)],
         obstacles=[("bale", -125, 55.2, 0), ("crate", -270, 64.8, 0), ("bale", -305, 55.2, 0)], cars=[(-312, 66.5, 270)], limit=(2, 10)),
    # 10. Down the village from its north end through the narrow street, then to the plough's field; tight time.
    dict(start=along("village_street", 140, back=True), bay=(-52, 230, 270),
         route=[(0, 400), (0, 372), (0, 330), (0, 270), (0, 240), (-8, 230), (-52, 230)],
         checkpoints=[(0, 400, 180), (0, 372, 180), (0, 330, 180)], loading=(0, 270, 180), hazards=[],
         obstacles=[("crate", -3.0, 362, 0), ("bale", 3.2, 318, 0), ("crate", -4.5, 255, 0)], cars=[(4.8, 290, 180)], limit=(1, 40)),
]
