; The impostor quad (material data): the position through the
; world-view-projection; texture coordinate 0 is (u, v, 1) through the two
; rows of texture transform 0; the vertex colour is the haze amount
; h = 1 - m in all four components, with w the world height and e the view
; depth:
;   m = max(1 - e grHazeHeight.y,
;           min(grHazeHeight.w - w grHazeHeight.z, grHazeParams.w - e grHazeParams.z)).
; The fog output is 1 (no fog of its own).
vs_1_1
dcl_position v0
dcl_texcoord v7
const grWorldViewProj c0 4
const grWorld c4 3
const grWorldView c7 3
const grTexTrans0 c10 2
const grHazeHeight c12
const grHazeParams c13
def c14, 1, 0, 0, 0
dp4 oPos.x, v0, c0
dp4 oPos.y, v0, c1
dp4 oPos.z, v0, c2
dp4 oPos.w, v0, c3
mov r3, c14
mov r0.xy, v7
mov r0.z, r3.x
dp3 oT0.x, r0, c10
dp3 oT0.y, r0, c11
dp4 r1.x, v0, c6
dp4 r1.y, v0, c9
mad r2.x, -r1.y, c12.y, r3.x
mad r2.y, -r1.x, c12.z, c12.w
mad r2.z, -r1.y, c13.z, c13.w
min r2.y, r2.y, r2.z
max r2.x, r2.x, r2.y
sub oD0, r3.x, r2.x
mov oFog, r3.x
