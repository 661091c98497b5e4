; A still ground-cover cluster (material data). The cluster's vertices are
; already in world space. Outputs: oT0 the terrain light texture's
; coordinates (the view-space position through the model's texture
; transform 0), oT1 the atlas coordinates as given, and the haze:
;   fog = max(1 - vz H.y, min(P.w - vz P.z, H.w - z H.z))
; with H = grHazeHeight, P = grHazeParams, vz the view-space z and z the
; world z. A vertex program reads one constant register per instruction.
vs_1_1
dcl_position v0
dcl_texcoord v7
const grWorldViewProj c0 4
const grWorldView c4 3
const grTexTrans0 c7 2
const grHazeHeight c9
const grHazeParams c10
def c11, 1, 0, 0, 0
dp4 oPos.x, v0, c0
dp4 oPos.y, v0, c1
dp4 oPos.z, v0, c2
dp4 oPos.w, v0, c3
dp4 r0.x, v0, c4
dp4 r0.y, v0, c5
dp4 r0.z, v0, c6
mov r0.w, c11.x
dp4 oT0.x, r0, c7
dp4 oT0.y, r0, c8
mov oT1.xy, v7
mov r6, c9
mad r1.x, -r0.z, r6.y, c11.x
mad r1.y, -r0.z, c10.z, c10.w
mad r1.z, -v0.z, c9.z, c9.w
min r1.y, r1.y, r1.z
max oFog, r1.x, r1.y
