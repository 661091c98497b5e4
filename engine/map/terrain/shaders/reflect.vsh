; The added reflection pass of a shiny chunk, lighter form (material data):
; the position exactly as the first pass's generated program makes it (the
; pass draws where depth is equal); oT0 the direction from the eye to the
; vertex reflected about the vertex normal, in world space, for the cube
; map; oD0 the reflection weight in every component,
;   strength (1 - s^2 (3 - 2 s)), s = clamp((z trnShinyHeight.x + trnShinyStep.x) trnShinyStep.y, 0, 1)
; with z the world height (trnShinyStep.zw = -2, 3); oFog the distance fog
; of the scene, which the pass's black fog colour turns into a fade.
vs_1_1
dcl_position v0
dcl_normal v3
const grWorldViewProj c0 4
const grWorld c4 3
const grCameraPosition c7
const trnShinyHeight c8
const trnShinyStep c9
const trnShinyStrength c10
const grWorldView c11 3
const grHazeParams c14
def c15, 1, 0, 2, 0
dp4 oPos.x, v0, c0
dp4 oPos.y, v0, c1
dp4 oPos.z, v0, c2
dp4 oPos.w, v0, c3
dp4 r0.x, v0, c4
dp4 r0.y, v0, c5
dp4 r0.z, v0, c6
; E: the unit direction from the eye to the vertex
add r1.xyz, r0, -c7
dp3 r1.w, r1, r1
rsq r1.w, r1.w
mul r1.xyz, r1, r1.w
; N: the unit world normal
dp3 r2.x, v3, c4
dp3 r2.y, v3, c5
dp3 r2.z, v3, c6
dp3 r2.w, r2, r2
rsq r2.w, r2.w
mul r2.xyz, r2, r2.w
; R = E - 2 (N.E) N
dp3 r3.x, r2, r1
mul r3.x, r3.x, c15.z
mad oT0.xyz, r2, -r3.x, r1
; the weight
mul r4.x, r0.z, c8.x
add r4.x, r4.x, c9.x
mul r4.x, r4.x, c9.y
max r4.x, r4.x, c15.y
min r4.x, r4.x, c15.x
mad r5.x, r4.x, c9.z, c9.w
mul r5.x, r5.x, r4.x
mul r5.x, r5.x, r4.x
add r5.x, c15.x, -r5.x
mul oD0, r5.x, c10
; fog: 1 at the eye, falling with the view depth as the scene's
dp4 r6.z, v0, c13
mad oFog, -r6.z, c14.z, c14.w
