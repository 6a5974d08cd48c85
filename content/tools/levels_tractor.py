"""The tractor-only group's levels: one entry per level, in playing order (make_level_scene.py
builds them into the scene; run it after an edit)."""
from farm_map import PLOUGH_FIELD

# One level: start (x, z, heading), bay (x, z, heading), route points for the autopilot,
# obstacles [(kind, x, z, heading)], parked cars [(x, z, heading)], time limit (minutes, seconds).
# The road of the level, in driving order: checkpoints (x, z, heading), passed one after another;
# the loading point (x, z, heading) of the trailer group, a point of the route where the
# autopilot waits until the cargo is loaded; hazards of the no-trailer group: failure zones
# ("pond" or "ditch", x, z, size x, size z) beside the road and rock traps ("rocks", x, z,
# heading): the trap on the lane right of the heading, its rocks on a slope beyond it. The route
# keeps to the other lane past a trap (its detour points are plain route points). A route point
# (x, z, "reverse") is reached driving backwards from the point before it (a bay parked in
# reverse: the bay's heading is the way the tractor faces in it).
TRACTOR_LEVELS = [
    dict(start=(0, 8, 0), bay=(0, 80, 0), route=[(0, 40), (0, 62), (0, 80)],
         checkpoints=[(0, 26, 0), (0, 40, 0), (0, 50, 0)], loading=(0, 62, 0), hazards=[],
         obstacles=[("bale", 5, 40, 0), ("bale", -5, 55, 0), ("crate", 4, 70, 0)], cars=[], limit=None,
         plough=dict(field=(38, 76, 24, 20, 0), rows=3, side=-1, way=-1, after=1, enter=[(0, 84), (6, 95), (24, 98)], leave=[(40, 57), (12, 59), (2, 67)])),
    # 2: from the north road by the village down the farm lane past its pond and out along the
    # field track to the map's plough field: four rows across it, then into the bay by its corner.
    dict(start=(60, 300, 270), bay=(-46, 211.25, 90),
         route=[(10, 300), (0, 290), (0, 240), (-10, 230), (-30, 230), (-46, 211.25)],
         checkpoints=[(34, 300, 270), (0, 272, 180), (-18, 230, 270)], loading=(-30, 230, 270), hazards=[("pond", -9, 258, 4, 8)],
         obstacles=[("crate", 22, 306, 0), ("bale", 6, 246, 0), ("post", -20, 236, 0)], cars=[], limit=None,
         plough=dict(field=PLOUGH_FIELD[:2] + (PLOUGH_FIELD[3], PLOUGH_FIELD[2], 270), rows=4, side=1, way=1, after=4,
                     enter=[(-44, 236), (-54, 246)], leave=[])),
    dict(start=(0, -24, 0), bay=(-80, 60, 270),
         route=[(0, 52), (-10, 60), (-16, 57.8), (-40, 57.8), (-48, 60), (-60, 60), (-80, 60)],
         checkpoints=[(0, 28, 0), (0, 44, 0), (-46, 60, 270)], loading=(-60, 60, 270), hazards=[("rocks", -28, 60, 270)],
         obstacles=[("crate", 6, 60, 0), ("bale", -40, 67, 0), ("bale", -55, 53, 0)], cars=[], limit=(2, 30)),
    dict(start=(45, 100, 270), bay=(0, 190, 0),
         route=[(10, 100), (0, 110), (0, 116), (2.2, 124), (2.2, 144), (0, 152), (0, 162), (0, 190)],
         checkpoints=[(28, 100, 270), (0, 114, 0), (0, 158, 0)], loading=(0, 162, 0),
         hazards=[("ditch", 22, 109, 14, 4), ("rocks", 0, 134, 180)],
         obstacles=[("bale", 6, 120, 0), ("crate", -6, 150, 0), ("post", 5, 175, 0)], cars=[(-7, 185, 0), (7, 196, 0)], limit=(1, 50)),
    dict(start=(-45, 60, 90), bay=(140, 100, 90), route=[(-10, 60), (0, 70), (0, 92), (10, 100), (112, 100), (140, 100)],
         checkpoints=[(0, 80, 0), (40, 100, 90), (80, 100, 90)], loading=(112, 100, 90), hazards=[("pond", 60, 91, 10, 4)],
         obstacles=[("crate", 100, 106, 0), ("bale", 120, 94, 0), ("post", 135, 106, 0)], cars=[(150, 108, 90)], limit=(2, 0)),
    # 6: out of the yard down the south track and through the ford, against the clock.
    dict(start=(0, -20, 180), bay=(-290, -90, 270),
         route=[(0, -32), (-60, -70), (-160, -90), (-227, -90), (-240, -90), (-253, -90), (-290, -90)],
         checkpoints=[(-30, -50, 236), (-110, -80, 259), (-200, -90, 270)], loading=(-253, -90, 270),
         hazards=[("pond", -195, -99, 10, 4)],
         obstacles=[("bale", -100, -70, 0), ("crate", -190, -84, 0), ("post", -270, -96, 0)], cars=[], limit=(2, 0)),
    # 7: the forest track between the trees, against the clock.
    dict(start=(-300, -90, 270), bay=(-396, 30, 352),
         route=[(-320, -90), (-372, -50), (-392, 0), (-396, 30)],
         checkpoints=[(-346, -70, 308), (-382, -25, 338), (-393, 10, 352)], loading=(-392, 0, 352),
         hazards=[("pond", -312, -99, 8, 4)],
         obstacles=[("post", -310, -84, 0), ("crate", -368, -40, 0)], cars=[], limit=(1, 15)),
    # 8: up the farm lane into the village and through its narrow street, against the clock.
    dict(start=(0, 250, 0), bay=(0, 425, 0), route=[(0, 300), (0, 340), (0, 372), (0, 400), (0, 425)],
         checkpoints=[(0, 285, 0), (0, 340, 0), (0, 380, 0)], loading=(0, 400, 0), hazards=[("pond", -9, 262, 4, 8)],
         obstacles=[("bale", 8, 270, 0), ("crate", -7, 292, 0)], cars=[], limit=(1, 10)),
    # 9: west over the bridge, past a rock trap on the far bank, and backwards into the bay
    # beside the road by the forest.
    dict(start=(-100, 60, 270), bay=(-365, 74, 180),
         route=[(-160, 60), (-230, 60), (-276, 60), (-282, 57.8), (-306, 57.8), (-314, 60), (-320, 60), (-380, 60),
                (-374, 60.5, "reverse"), (-369, 62.5, "reverse"), (-366, 65.5, "reverse"), (-365, 69, "reverse"),
                (-365, 74, "reverse")],
         checkpoints=[(-140, 60, 270), (-200, 60, 270), (-264, 60, 270)], loading=(-320, 60, 270), hazards=[("rocks", -294, 60, 270)],
         obstacles=[("bale", -180, 67, 0), ("crate", -250, 53, 0), ("bale", -345, 67, 0)], cars=[], limit=None),
    # 10: the longest: from the plough field's track up to the north road, past its pond, against the clock.
    dict(start=(-60, 230, 90), bay=(220, 300, 90),
         route=[(-10, 230), (0, 240), (0, 290), (10, 300), (120, 300), (220, 300)],
         checkpoints=[(0, 262, 0), (60, 300, 90), (150, 300, 90)], loading=(120, 300, 90), hazards=[("pond", 100, 291, 10, 4)],
         obstacles=[("bale", -30, 237, 0), ("crate", 80, 307, 0), ("bale", 190, 293, 0)], cars=[(235, 308, 90)], limit=(1, 40)),
]
