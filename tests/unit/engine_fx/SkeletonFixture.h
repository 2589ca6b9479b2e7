#pragma once
// A small skeleton whose every timeline value at a few times can be worked out by hand.
//
// Bones: root; body (child of root) at (10, 0), turned 90, scaled (2, 0.5); lid (child of body) at (20, 0).
// Animation "animation", 2 s:
//   body rotate    0 s: 0, 1 s: 90 (stepped), 2 s: 0                 -> offsets on the setup 90
//   body translate 0.5 s: (0, 0) with bezier (1/3, 0, 2/3, 1), 1.5 s: (100, -40)
//       (x(s) = s for those control points, so the eased fraction is 3(1-s)s^2 + s^3)
//   body scale     0 s: (1, 1), 2 s: (3, 2)                          -> factors on the setup (2, 0.5)
//   lid rotate     0 s: 170, 1 s: -170                               -> the short way, through 180
//   box colour     0 s: white, 2 s: transparent black
//   box attachment 1 s: "box-open", 1.5 s: none

inline const char* const kSkeletonJson = R"({
  "skeleton": { "hash": "x", "spine": "3.8.99", "width": 200, "height": 180, "images": "./" },
  "bones": [
    { "name": "root" },
    { "name": "body", "parent": "root", "length": 50, "x": 10, "y": 0, "rotation": 90, "scaleX": 2, "scaleY": 0.5 },
    { "name": "lid", "parent": "body", "x": 20 }
  ],
  "slots": [
    { "name": "box", "bone": "body", "attachment": "box", "color": "ff8000c0" },
    { "name": "glow", "bone": "lid", "attachment": "glow", "blend": "additive" }
  ],
  "skins": {
    "default": {
      "box": {
        "box": { "x": 1, "y": 2, "rotation": 30, "scaleX": 1.5, "scaleY": 0.75, "width": 128, "height": 110 },
        "box-open": { "path": "box2", "width": 128, "height": 110 }
      },
      "glow": {
        "glow": { "width": 32, "height": 32, "color": "ffffff80" },
        "mesh1": { "type": "mesh", "uvs": [], "triangles": [], "vertices": [] }
      }
    },
    "winter": { "box": { "box": { "width": 1, "height": 1 } } }
  },
  "animations": {
    "animation": {
      "bones": {
        "body": {
          "rotate": [ { "time": 0, "angle": 0 }, { "time": 1, "angle": 90, "curve": "stepped" }, { "time": 2, "angle": 0 } ],
          "translate": [ { "time": 0.5, "x": 0, "y": 0, "curve": [ 0.33333333, 0, 0.66666667, 1 ] },
                         { "time": 1.5, "x": 100, "y": -40 } ],
          "scale": [ { "time": 0 }, { "time": 2, "x": 3, "y": 2 } ]
        },
        "lid": {
          "rotate": [ { "time": 0, "angle": 170 }, { "time": 1, "angle": -170 } ],
          "shear": [ { "time": 0 } ]
        }
      },
      "slots": {
        "box": {
          "color": [ { "time": 0, "color": "ffffffff" }, { "time": 2, "color": "00000000" } ],
          "attachment": [ { "time": 1, "name": "box-open" }, { "time": 1.5, "name": null } ]
        }
      },
      "events": [ { "time": 0.5, "name": "pop" } ]
    },
    "idle": {}
  }
})";
